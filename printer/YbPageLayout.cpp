/*
 * Places page-mode elements and measures text. AlignElement limits the element to the area, picks
 * which area side each coordinate runs along, and hands each to Resolve, which swaps alignment
 * codes for offsets. MeasureText sums per-unit cell widths in 64 bits and holds the total at the
 * int limits.
 */
#include "YbPageLayout.h"

#include <climits>
#include <cstdint>

namespace {

// Start is 0 whatever the direction; centre and end need a known direction, or the code is
// returned as it is. With extent 384 and size 100, centre gives 142 and end gives 284.
int Resolve(int code, bool alongWidth, bool known, std::int64_t areaWidth, std::int64_t areaHeight,
            std::int64_t size) {
    std::int64_t extent = alongWidth ? areaWidth : areaHeight;
    switch (code) {
        case kAlignStart:
            return 0;
        case kAlignCentre:
            return known ? YbPageLow32((extent - size) / 2) : code;
        case kAlignEnd:
            return known ? YbPageLow32(extent - size) : code;
        default:
            return code;
    }
}

}  // namespace

YbPagePoint AlignElement(int areaWidth, int areaHeight, int direction, int x, int y,
                         int elementWidth, int elementHeight) {
    int w = elementWidth < areaWidth ? elementWidth : areaWidth;
    int h = elementHeight < areaHeight ? elementHeight : areaHeight;
    bool known = direction >= 0 && direction <= 3;
    bool upright = direction == 0 || direction == 2;
    // Upright, x runs along the width and y along the height; turned, the other way.
    return {Resolve(x, upright, known, areaWidth, areaHeight, w),
            Resolve(y, !upright, known, areaWidth, areaHeight, h)};
}

YbTextExtent MeasureText(const char16_t* text, int halfWidth, int halfHeight, int fullWidth,
                         int fullHeight) {
    std::int64_t width = 0;
    if (text) {
        // The loop also ends at the NUL, since 0 is below 0x20; one unit adds at most an int, so
        // width cannot overflow 64 bits before the break.
        for (const char16_t* p = text; *p >= 0x20; ++p) {
            width += *p < 0x100 ? halfWidth : fullWidth;
            if (width > INT_MAX || width < INT_MIN) break;
        }
    }
    return {YbPageSaturate(width), halfHeight > fullHeight ? halfHeight : fullHeight};
}
