// The string functions when the environment names a locale that is not installed (an ssh
// session that forwards the client's locale, say): the user's locale cannot be made, and
// the byte rule applies. The environment is set before main, so that no conversion meets
// another locale first.

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Conversions.h"
#include "LocaleEnvironment.h"
#include "YbFileIO.h"
#include "YbStrings.h"

namespace {

using tessuro::test::Narrow;
using tessuro::test::Wide;

const tessuro::test::OneLocaleEnvironment missing("xx_YY.UTF-8");

TEST(Strings, WithoutALocaleBytesWidenAsSignedAndUnitsKeepTheirLowByte) {
    EXPECT_EQ(Wide("A\xC3\xA9"), (std::u16string{u'A', 0xFFC3, 0xFFA9}));
    EXPECT_EQ(Narrow(u"A\u00E9"), "A\xE9");
    // The widened bytes come back as the bytes they were.
    EXPECT_EQ(Narrow(std::u16string{u'A', 0xFFC3, 0xFFA9}.c_str()), "A\xC3\xA9");
    EXPECT_EQ(Wide(""), u"");
    // A unit that is no byte of its own fails the whole text: its low byte alone would
    // end the name (U+0100) or be another character (U+4E2D is '-', U+FF21 '!').
    const char16_t pair[] = {u'a', 0xD83D, 0xDE00, 0};
    for (const char16_t* bad :
         {u"A\u4F60\u00E9", u"d\u0100.bin", u"x\u4E2D.bin", u"\uFF21", pair}) {
        char* n = WideToNarrow(bad);
        EXPECT_EQ(n, nullptr);
        std::free(n);
    }
}

TEST(Strings, WithoutALocaleAWideFileNameOpensNoOtherFile) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/tessuro-strings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::ofstream(dir + "/d", std::ios::binary) << "keep me";
    const std::u16string base(dir.begin(), dir.end());
    YbFileIO file;
    for (const char16_t* name : {u"/d\u0100.bin", u"/x\u4E2D.bin"}) {
        EXPECT_FALSE(file.Create((base + name).c_str()));
        EXPECT_FALSE(file.IsOpened());
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"d"});
    std::ifstream in(dir + "/d", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "keep me");
    fs::remove_all(dir);
}

// That the locale could not be made is not kept: once the C library can make it (a folder
// named by LOCPATH holds it now), the next conversion goes through it, and the locale made
// then is kept when its files go again.
TEST(Strings, ALocaleThatCanBeMadeLaterIsUsedFromThen) {
    ASSERT_EQ(Wide("\xC3\xA9"), (std::u16string{0xFFC3, 0xFFA9}));
    ASSERT_EQ(Narrow(u"\u00E9"), "\xE9");
    const tessuro::test::CopiedLocale copy("xx_YY.utf8");
    ASSERT_TRUE(copy.Copied());
    copy.Use();
    EXPECT_EQ(Wide("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(Narrow(u"\u00E9"), "\xC3\xA9");
    unsetenv("LOCPATH");
    copy.Remove();
    EXPECT_EQ(Wide("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(Narrow(u"\u4F60"), "\xE4\xBD\xA0");
}

}  // namespace
