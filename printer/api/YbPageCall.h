#pragma once
// What the page-mode functions of the API share: a copy of the handle's settings taken
// under a reference, alignment against the mirrored area and 64-bit position arithmetic.

#include <cstdint>

#include "YbApiCall.h"
#include "YbPageLayout.h"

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
