// The page-mode functions of the API that send page-mode commands only: the print area and
// direction, the vertical position, printing and leaving the page, and rectangles.

#include <cstdint>

#include "YbPageCall.h"

extern "C" {

int YbPage_SetArea(YbHandle handle, int x, int y, int width, int height) {
    return YB_POS_SETTER(handle, SetPageArea(x, y, width, height), {
        c.settings.pageAreaX = x;
        c.settings.pageAreaY = y;
        c.settings.pageAreaWidth = width;
        c.settings.pageAreaHeight = height;
    });
}

int YbPage_SetDirection(YbHandle handle, int n) {
    return YB_POS_SETTER(handle, SetPageDirection(n), c.settings.pageDirection = n);
}

int YbPage_SetVerticalPosition(YbHandle handle, int y) {
    return YB_POS_COMMAND(handle, SetVerticalPosition(y));
}

int YbPage_Print(YbHandle handle) {
    return YB_POS_COMMAND(handle, PrintPage());
}

int YbPage_End(YbHandle handle) {
    return YB_POS_COMMAND(handle, EndPageMode());
}

int YbPage_DrawRect(YbHandle handle, int x, int y, int width, int height, int fill) {
    YbPageSettings s;
    if (!YbPageReadSettings(handle, &s)) return 0;
    YbPagePoint p = YbPageAlign(s, x, y, width, height);
    int x2 = YbPageLow32(static_cast<std::int64_t>(p.x) + width - 1);
    int y2 = YbPageLow32(static_cast<std::int64_t>(p.y) + height - 1);
    return YB_POS_COMMAND(handle, DrawRect(p.x, p.y, x2, y2, fill));
}

int YbPage_DrawFrame(YbHandle handle, int x, int y, int width, int height, int thickness,
                     int fill) {
    YbPageSettings s;
    if (!YbPageReadSettings(handle, &s)) return 0;
    YbPagePoint p = YbPageAlign(s, x, y, width, height);
    // The far corner as a 16-bit value, as the command carries it.
    auto corner = [](int from, int size) {
        return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(
            YbPageLow32(static_cast<std::int64_t>(from) + size - 1) & 0xFFFF)));
    };
    int x2 = corner(p.x, width);
    int y2 = corner(p.y, height);
    int t = thickness & 0xFF;
    int innerFill = (fill & 0xFF) == 0 ? 1 : 0;
    return YbWithContext(handle, 0, [&](YbPortContext& c) {
        // The inner rectangle goes out even when the outer one did not; the frame is drawn
        // only when both were.
        bool outer = c.posPrinter.DrawRect(p.x, p.y, x2, y2, fill);
        bool inner = c.posPrinter.DrawRect(YbPageLow32(static_cast<std::int64_t>(p.x) + t),
                                           YbPageLow32(static_cast<std::int64_t>(p.y) + t), x2 - t,
                                           y2 - t, innerFill);
        return outer && inner ? 1 : 0;
    });
}

}  // extern "C"

YB_SECOND_NAME(YbPageDrawFrame, YbPage_DrawFrame);
YB_SECOND_NAME(YbPageDrawRect, YbPage_DrawRect);
YB_SECOND_NAME(YbPageEnd, YbPage_End);
YB_SECOND_NAME(YbPagePrint, YbPage_Print);
YB_SECOND_NAME(YbPageSetArea, YbPage_SetArea);
YB_SECOND_NAME(YbPageSetDirection, YbPage_SetDirection);
