#pragma once
// Every API function that takes a handle, each with valid arguments and the value it returns
// when it fails: the rows of the API frame tests (built once, in ApiFailureRows.cpp).

#include <functional>
#include <string>
#include <vector>

#include "YbApi.h"

namespace tessuro::test {

// Arguments the rows pass; valid, so that only the handle can make a call fail.
extern const unsigned char kPixels[64];
extern const int kXs[2];
extern const int kX2s[2];
// The buffer the read row reads into, and the count of calls of the callbacks the
// callback rows install.
extern char g_readBuffer[16];
extern int g_callbacks;

using Result = long long;
constexpr Result kNothing = 0x7E57;  // what the rows of functions without a result return

struct FailRow {
    std::string name;
    std::function<Result(YbHandle)> call;
    Result failure;
};

std::vector<FailRow> FailRows();

}  // namespace tessuro::test
