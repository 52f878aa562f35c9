#pragma once
// What the page-mode functions of the API share: a copy of the handle's settings taken
// under a reference, alignment against the mirrored area and 64-bit position arithmetic.

#include <cstdint>

#include "YbApiCall.h"
#include "YbPageLayout.h"

// The low 32 bits of a position computed in 64 bits; the printer takes its low 16.
inline int YbPageLow32(std::int64_t v) {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

inline int YbPageSaturate(std::int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

// A copy of the handle's settings, taken under a reference of its own.
inline bool YbPageReadSettings(YbHandle handle, YbContextSettings* settings) {
    return YbWithContext(handle, 0, [&](YbPortContext& c) {
               *settings = c.settings;
               return 1;
           }) == 1;
}

inline YbPagePoint YbPageAlign(const YbContextSettings& s, int x, int y, int w, int h) {
    return AlignElement(s.pageAreaWidth, s.pageAreaHeight, s.pageDirection, x, y, w, h);
}
