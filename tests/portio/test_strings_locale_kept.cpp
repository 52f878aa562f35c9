// The user's locale is made once, on first use, and kept: later conversions neither load
// its files again nor depend on them. The program's locale comes from a folder of the
// test's own (LOCPATH), which goes away after the first conversion.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Conversions.h"
#include "LocaleEnvironment.h"
#include "YbStrings.h"

namespace {

namespace fs = std::filesystem;
using tessuro::test::Wide;

// Before main, so that no conversion can come first: LOCPATH names a folder of the test's
// own with a copy of the installed C.UTF-8 locale under a name that only it has, and LC_ALL
// names that locale.
struct KeptLocale {
    tessuro::test::OneLocaleEnvironment environment{"xx_KEPT.UTF-8"};
    tessuro::test::CopiedLocale copy{"xx_KEPT.utf8"};
    KeptLocale() { copy.Use(); }
} kept;

TEST(LocaleKept, ConversionsGoOnThroughTheLocaleAfterItsFilesAreGone) {
    ASSERT_TRUE(fs::exists(kept.copy.Folder() + "/xx_KEPT.utf8/LC_CTYPE")) << kept.copy.Folder();
    ASSERT_EQ(Wide("\xC3\xA9"), u"\u00E9");
    kept.copy.Remove();
    // A locale made again for each conversion would not be found now, and the bytes would
    // be widened one by one.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Wide("\xC3\xA9"), u"\u00E9") << "conversion " << i;
    char* n = WideToNarrow(u"\u4F60");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(std::string(n), "\xE4\xBD\xA0");
    std::free(n);
}

}  // namespace
