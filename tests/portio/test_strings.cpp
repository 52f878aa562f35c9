// The string functions under an installed locale. The conversions make the user's locale
// once, on first use, so the program's environment names it before main.

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Conversions.h"
#include "LocaleEnvironment.h"
#include "YbStrings.h"

namespace {

using tessuro::test::Narrow;
using tessuro::test::OneLocaleEnvironment;
using tessuro::test::Wide;

const OneLocaleEnvironment installed("C.UTF-8");

struct Case {
    const char* narrow;
    std::u16string wide;
};

TEST(Strings, ConvertThroughAnInstalledLocale) {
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

// The conversions use the user's locale without setting it: a program that chose the C
// locale keeps it, and so does the calling thread's own locale.
TEST(Strings, ConversionLeavesTheProgramsLocaleAlone) {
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

// The first conversions of a program, on several threads at once, all use the one locale
// made for them.
TEST(Strings, FirstConversionsOnSeveralThreadsAtOnce) {
    constexpr int kThreads = 8;
    std::atomic<int> ready{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            for (int i = 0; i < 200; ++i) {
                char16_t* w = NarrowToWide("\xC3\xA9\xE4\xBD\xA0");
                char* n = WideToNarrow(u"\u4F60\u00E9");
                if (!w || std::u16string(w) != u"\u00E9\u4F60") wrong.fetch_add(1);
                if (!n || std::string(n) != "\xE4\xBD\xA0\xC3\xA9") wrong.fetch_add(1);
                std::free(w);
                std::free(n);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The user's locale is the process's, made once, not each thread's: a thread started after
// the environment has come to name another locale still converts through the one made
// first.
TEST(Strings, AThreadStartedLaterConvertsThroughTheLocaleMadeFirst) {
    ASSERT_EQ(Wide("\xC3\xA9"), u"\u00E9");
    char16_t* onThread = nullptr;
    setenv("LC_ALL", "xx_YY.UTF-8", 1);  // not installed: bytes would be widened one by one
    std::thread([&] { onThread = NarrowToWide("\xC3\xA9"); }).join();
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_NE(onThread, nullptr);
    EXPECT_EQ(std::u16string(onThread), u"\u00E9");
    std::free(onThread);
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
