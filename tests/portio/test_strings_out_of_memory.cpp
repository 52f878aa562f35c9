// The first conversion of a program when memory runs out while it makes the user's locale:
// that conversion does not throw (it gives null, or the byte rule's text as for a locale
// that cannot be made), and the ones after it, with memory back, go through the locale.
// Each try runs in a child process of its own, since the locale is made once per process;
// the program itself never converts. The C library's allocations fail as well as operator
// new's, for the locale is made inside it.

#include <gtest/gtest.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ostream>
#include <string>

#include "CAllocationFailure.h"
#include "LocaleEnvironment.h"
#include "YbStrings.h"

namespace {

using tessuro::test::AllowAllocations;
using tessuro::test::FailAllocationsAfter;
using tessuro::test::FailOneAllocationAfter;
using tessuro::test::RefusedAllocations;

const tessuro::test::OneLocaleEnvironment installed("C.UTF-8");

// What the C library itself makes of the environment's locale now, in this process.
enum class Library { NoLocale, Converts, DoesNotConvert };

Library WhatTheLibraryDoes() {
    locale_t made = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (!made) return Library::NoLocale;
    locale_t previous = uselocale(made);
    std::mbstate_t state{};
    wchar_t wc = 0;
    std::size_t n = std::mbrtowc(&wc, "\xC3\xA9", 2, &state);
    uselocale(previous);
    freelocale(made);
    return n == 2 && wc == 0xE9 ? Library::Converts : Library::DoesNotConvert;
}

// How memory runs short during the first conversion: from the k-th allocation on, or for
// the k-th alone (the C library then goes on allocating, and may fail without ENOMEM).
enum class Shortage { FromTheKthOn, TheKthAlone };

const char* Name(Shortage s) {
    return s == Shortage::FromTheKthOn ? "FromTheKthOn" : "TheKthAlone";
}

void PrintTo(Shortage s, std::ostream* os) {
    *os << Name(s);
}

// What a child saw, sent back through a pipe.
struct Report {
    long refused = 0;
    bool firstThrew = false;
    bool firstNull = false;
    char16_t first[16] = {};
    // The conversions after the first, with every allocation allowed again.
    bool wideNull = false;
    char16_t wide[16] = {};
    bool narrowNull = false;
    char narrow[16] = {};
    Library library = Library::NoLocale;
};

void RunFirstConversions(Shortage shortage, long allowed, Report& r) {
    if (shortage == Shortage::FromTheKthOn)
        FailAllocationsAfter(allowed);
    else
        FailOneAllocationAfter(allowed);
    try {
        char16_t* first = NarrowToWide("caf\xC3\xA9");
        r.firstNull = first == nullptr;
        if (first && WideLength(first) < 16)
            std::memcpy(r.first, first, WideLength(first) * sizeof(char16_t));
        std::free(first);
    } catch (...) {
        r.firstThrew = true;
    }
    r.refused = RefusedAllocations();
    AllowAllocations();
    char16_t* w = NarrowToWide("caf\xC3\xA9");
    r.wideNull = w == nullptr;
    if (w && WideLength(w) < 16) std::memcpy(r.wide, w, WideLength(w) * sizeof(char16_t));
    std::free(w);
    char* n = WideToNarrow(u"caf\u00E9");
    r.narrowNull = n == nullptr;
    if (n && std::strlen(n) < 16) std::memcpy(r.narrow, n, std::strlen(n));
    std::free(n);
    r.library = WhatTheLibraryDoes();
}

// The first conversion in a new process, with the (allowed + 1)-th allocation refused, or
// every one from it on.
bool InChild(Shortage shortage, long allowed, Report& r) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        Report mine;
        RunFirstConversions(shortage, allowed, mine);
        bool sent = write(fds[1], &mine, sizeof mine) == static_cast<ssize_t>(sizeof mine);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    bool got = read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FirstConversionShortOfMemory : public testing::TestWithParam<Shortage> {};

TEST_P(FirstConversionShortOfMemory, SpoilsNoLaterOne) {
    const std::u16string right = u"caf\u00E9";
    const std::u16string widened{u'c', u'a', u'f', 0xFFC3, 0xFFA9};
    long recovered = 0;
    for (long allowed = 0;; ++allowed) {
        SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
        Report r;
        ASSERT_TRUE(InChild(GetParam(), allowed, r));
        EXPECT_FALSE(r.firstThrew);
        if (r.refused == 0) {
            EXPECT_FALSE(r.firstNull);
            EXPECT_EQ(std::u16string(r.first), right);
            break;
        }
        // The conversion during the shortage fails, or takes the byte rule as for a locale
        // that cannot be made; it may also have lived through the refusal.
        if (!r.firstNull) {
            const std::u16string first(r.first);
            EXPECT_TRUE(first == widened || first == right) << "first: " << first.size();
        }
        // Some refusals leave the C library itself, for the rest of the process, unable to
        // make the locale (to the conversions it is then a locale that is not installed) or
        // to convert through it: later conversions can do no better than it does.
        switch (r.library) {
            case Library::Converts:
                EXPECT_FALSE(r.wideNull);
                EXPECT_EQ(std::u16string(r.wide), right);
                EXPECT_FALSE(r.narrowNull);
                EXPECT_EQ(std::string(r.narrow), "caf\xC3\xA9");
                ++recovered;
                break;
            case Library::NoLocale:
                EXPECT_EQ(std::u16string(r.wide), widened);
                EXPECT_EQ(std::string(r.narrow), "caf\xE9");
                break;
            case Library::DoesNotConvert:
                EXPECT_TRUE(r.wideNull);
                EXPECT_TRUE(r.narrowNull);
                break;
        }
        ASSERT_LT(allowed, 2000);
    }
    // Making the locale allocates: many first conversions ran short for it and recovered.
    EXPECT_GT(recovered, 10);
}

INSTANTIATE_TEST_SUITE_P(Shortages, FirstConversionShortOfMemory,
                         testing::Values(Shortage::FromTheKthOn, Shortage::TheKthAlone),
                         [](const testing::TestParamInfo<Shortage>& info) {
                             return std::string(Name(info.param));
                         });

// Once the locale is made, a conversion during which memory runs out gives null, as its
// other failures do: a throw would leave a caller's other conversions unfreed and end a
// thread that does not catch (the network search reports each printer so).
TEST(StringsOutOfMemory, ALaterConversionWithoutMemoryGivesNull) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char16_t* made = NarrowToWide("caf\xC3\xA9");
        if (!made) _exit(2);
        std::free(made);
        const char* longText = "caf\xC3\xA9 on a line longer than any short string holds";
        int code = 0;
        for (long allowed = 0; allowed < 4 && code == 0; ++allowed) {
            FailAllocationsAfter(allowed);
            try {
                char16_t* w = NarrowToWide(longText);
                if (w && RefusedAllocations() > 0) code = 3;  // it could not have allocated
                std::free(w);
            } catch (...) {
                code = 4;
            }
            AllowAllocations();
        }
        char16_t* again = NarrowToWide(longText);
        if (code == 0 && (!again || again[3] != u'\u00E9')) code = 5;
        std::free(again);
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // 2: the locale was not made; 3: a result although memory ran out; 4: it threw; 5: the
    // conversion after memory came back went wrong.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
