// The string functions under an installed locale and under a locale name that is not
// installed (the user's locale cannot be made then, and the byte rule applies).

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "YbFileIO.h"
#include "YbStrings.h"

namespace {

class LocaleScope {
public:
    explicit LocaleScope(const char* name) {
        const char* old = std::getenv("LC_ALL");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("LC_ALL", name, 1);
    }
    ~LocaleScope() {
        if (hadOld_)
            setenv("LC_ALL", old_.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

std::u16string Wide(const char* narrow) {
    char16_t* w = NarrowToWide(narrow);
    EXPECT_NE(w, nullptr);
    std::u16string s = w ? std::u16string(w) : std::u16string();
    std::free(w);
    return s;
}

std::string Narrow(const char16_t* wide) {
    char* n = WideToNarrow(wide);
    EXPECT_NE(n, nullptr);
    std::string s = n ? std::string(n) : std::string();
    std::free(n);
    return s;
}

struct Case {
    const char* narrow;
    std::u16string wide;
};

TEST(Strings, ConvertThroughAnInstalledLocale) {
    LocaleScope scope("C.UTF-8");
    std::vector<Case> cases = {
        {"", u""},
        {"COM3", u"COM3"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", u"\u4F60\u597D"},
        {"\xF0\x9F\x98\x80!", u"\U0001F600!"},  // a surrogate pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.narrow);
        EXPECT_EQ(Wide(c.narrow), c.wide);
        EXPECT_EQ(Narrow(c.wide.c_str()), c.narrow);
    }
    // A bad byte, a cut sequence or a lone surrogate fails the whole text: its prefix would
    // be another name.
    for (const char* bad : {"ab\xFF"
                            "cd",
                            "\xFF", "ab\xC3"}) {
        SCOPED_TRACE(bad);
        char16_t* w = NarrowToWide(bad);
        EXPECT_EQ(w, nullptr);
        std::free(w);
    }
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    const char16_t trailing[] = {u'a', 0xDC00, 0};
    for (const char16_t* bad : {lone, trailing}) {
        char* n = WideToNarrow(bad);
        EXPECT_EQ(n, nullptr);
        std::free(n);
    }
}

TEST(Strings, WithoutALocaleBytesWidenAsSignedAndUnitsKeepTheirLowByte) {
    LocaleScope scope("xx_NOWHERE.UTF-8");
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
    LocaleScope scope("xx_YY.UTF-8");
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

// The conversions use the user's locale without setting it: a program that chose the C
// locale keeps it, and so does the calling thread's own locale.
TEST(Strings, ConversionLeavesTheProgramsLocaleAlone) {
    LocaleScope scope("C.UTF-8");
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const locale_t threadLocale = uselocale(static_cast<locale_t>(0));
    EXPECT_EQ(Wide("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(Narrow(u"\u4F60"), "\xE4\xBD\xA0");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), threadLocale);

    // A thread with a locale of its own keeps it too, and still converts with the user's.
    locale_t own = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    ASSERT_NE(own, static_cast<locale_t>(0));
    uselocale(own);
    EXPECT_EQ(Wide("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), own);
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(own);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

TEST(Strings, NullInNullOut) {
    EXPECT_EQ(NarrowToWide(nullptr), nullptr);
    EXPECT_EQ(WideToNarrow(nullptr), nullptr);
    EXPECT_EQ(DupString(nullptr), nullptr);
    EXPECT_EQ(WideDup(nullptr), nullptr);
    EXPECT_EQ(WideLength(nullptr), 0u);
}

TEST(Strings, DupCopies) {
    char* d = DupString("abc");
    EXPECT_STREQ(d, "abc");
    std::free(d);
    char16_t* w = WideDup(u"xy");
    EXPECT_EQ(std::u16string(w), u"xy");
    EXPECT_EQ(WideLength(w), 2u);
    std::free(w);
}

}  // namespace
