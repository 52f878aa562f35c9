#pragma once
// The string conversions as std strings, for tables of cases: a conversion that gives
// null fails the running test and reads as an empty text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "YbStrings.h"

namespace tessuro::test {

inline std::u16string Wide(const char* narrow) {
    char16_t* w = NarrowToWide(narrow);
    EXPECT_NE(w, nullptr) << narrow;
    std::u16string s = w ? std::u16string(w) : std::u16string();
    std::free(w);
    return s;
}

inline std::string Narrow(const char16_t* wide) {
    char* n = WideToNarrow(wide);
    EXPECT_NE(n, nullptr);
    std::string s = n ? std::string(n) : std::string();
    std::free(n);
    return s;
}

}  // namespace tessuro::test
