// Entering page mode with its defaults, and the drawing functions that measure an element,
// align it in the area and send its position before the element's own command. Each step
// is an API call of its own, under its own reference.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "YbMeasure.h"
#include "YbPageCall.h"
#include "YbStrings.h"

namespace {

// The text cells scaled by the character scale the printer was sent.
YbTextExtent MeasureScaledText(const YbPageSettings& s, const char16_t* text) {
    std::int64_t sw = static_cast<std::int64_t>(s.charScaleWidth) + 1;
    std::int64_t sh = static_cast<std::int64_t>(s.charScaleHeight) + 1;
    return MeasureText(text, YbPageSaturate(s.halfCellWidth * sw),
                       YbPageSaturate(s.halfCellHeight * sh), YbPageSaturate(s.fullCellWidth * sw),
                       YbPageSaturate(s.fullCellHeight * sh));
}

// The position of a text: aligned, then moved down to its baseline.
YbPagePoint TextPosition(const YbPageSettings& s, int x, int y, const char16_t* text) {
    YbTextExtent extent = MeasureScaledText(s, text);
    YbPagePoint p = YbPageAlign(s, x, y, extent.width, extent.height);
    if (p.y >= 0)
        p.y = YbPageLow32(static_cast<std::int64_t>(p.y) + extent.height - s.baselineOffset);
    return p;
}

// The absolute horizontal and vertical position commands, each under its own reference.
bool MoveTo(YbHandle handle, YbPagePoint p) {
    if (!YB_POS_COMMAND(handle, SetHorizontalPosition(p.x))) return false;
    return YbPage_SetVerticalPosition(handle, p.y) == 1;
}

}  // namespace

extern "C" {

int YbPage_Begin(YbHandle handle, int unitX, int unitY, int x, int y, int width, int height) {
    if (!YB_POS_COMMAND(handle, SetMotionUnits(unitX, unitY))) return 0;
    if (!YB_POS_COMMAND(handle, BeginPageMode())) return 0;
    if (!YbPage_SetArea(handle, x, y, width, height)) return 0;
    if (!YbPage_SetDirection(handle, 0)) return 0;
    if (!YbPos_SetLineSpacing(handle, 32)) return 0;
    if (!YbPos_SetCharRightSpacing(handle, 0)) return 0;
    if (!YbPos_SetKanjiSpacing(handle, 0, 0)) return 0;
    if (!YbPos_SetCharScale(handle, 0, 0)) return 0;
    if (!YbPos_SetBarcodeUnitWidth(handle, 2)) return 0;
    if (!YbPos_SetBarcodeHeight(handle, 60)) return 0;
    if (!YbPos_SetBarcodeHriPosition(handle, 2)) return 0;
    if (!YbPos_SetBarcodeHriFont(handle, 0)) return 0;
    return 1;
}

int YbPage_DrawText(YbHandle handle, int x, int y, const char* text) {
    if (!text) return 0;
    YbPageSettings s;
    if (!YbPageReadSettings(handle, &s)) return 0;
    YbPagePoint p{x, y};
    // Measured in wide units; text that does not convert goes where the caller said.
    char16_t* wide = NarrowToWide(text);
    if (wide) {
        p = TextPosition(s, x, y, wide);
        std::free(wide);
    }
    if (!MoveTo(handle, p)) return 0;
    return YbPos_PrintText(handle, text);
}

int YbPage_DrawTextGbk(YbHandle handle, int x, int y, const char16_t* text) {
    if (!text) return 0;
    YbPageSettings s;
    if (!YbPageReadSettings(handle, &s)) return 0;
    if (!MoveTo(handle, TextPosition(s, x, y, text))) return 0;
    return YbPos_PrintTextGbk(handle, text);
}

int YbPage_DrawTextUtf8(YbHandle handle, int x, int y, const char16_t* text) {
    if (!text) return 0;
    YbPageSettings s;
    if (!YbPageReadSettings(handle, &s)) return 0;
    if (!MoveTo(handle, TextPosition(s, x, y, text))) return 0;
    return YbPos_PrintTextUtf8(handle, text);
}

int YbPage_DrawBarcode(YbHandle handle, int x, int y, int type, const char* data) {
    // Data the barcode command refuses gets no position either.
    if (!data || std::strlen(data) > YbPosPrinter::kMaxBarcodeData) return 0;
    YbPageSettings s;
    if (!YbPageReadSettings(handle, &s)) return 0;
    std::int64_t lineHeight = s.hriFont != 0 ? 18 : 24;
    std::int64_t lines = ((s.hriPosition & 3) + 1) / 2;  // 0, 1, 1, 2 text lines
    std::int64_t w = static_cast<std::int64_t>(s.barcodeUnitWidth) * BarcodeModules(data, type);
    std::int64_t h = s.barcodeHeight + lineHeight * lines;
    YbPagePoint p = YbPageAlign(s, x, y, YbPageSaturate(w), YbPageSaturate(h));
    // The bottom row of the bars.
    if (p.y >= 0)
        p.y = YbPageLow32(static_cast<std::int64_t>(p.y) + (s.hriPosition & 1) * lineHeight +
                          s.barcodeHeight - 1);
    if (!MoveTo(handle, p)) return 0;
    return YbPos_PrintBarcode(handle, type, data);
}

int YbPage_DrawQrCode(YbHandle handle, int x, int y, int moduleSize, int errorLevel,
                      const char* data) {
    if (!data) return 0;
    YbPageSettings s;
    if (!YbPageReadSettings(handle, &s)) return 0;
    int side = YbPageSaturate(static_cast<std::int64_t>(moduleSize) * QrModules(data, errorLevel));
    if (!MoveTo(handle, YbPageAlign(s, x, y, side, side))) return 0;
    return YbPos_PrintQrCode(handle, moduleSize, errorLevel, data);
}

int YbPage_DrawRasterImage(YbHandle handle, int x, int y, const unsigned char* pixels,
                           int pixelsLen, int width, int height, int bytesPerLine, int pixelFormat,
                           int binarizationMethod) {
    if (!pixels) return 0;
    YbPageSettings s;
    if (!YbPageReadSettings(handle, &s)) return 0;
    YbPagePoint p = YbPageAlign(s, x, y, width, height);
    // The stored graphics are placed by their bottom row.
    if (p.y >= 0) p.y = YbPageLow32(static_cast<std::int64_t>(p.y) + height - 1);
    if (!MoveTo(handle, p)) return 0;
    return YbPos_PrintRasterImage(handle, pixels, pixelsLen, width, height, bytesPerLine,
                                  pixelFormat, binarizationMethod);
}

}  // extern "C"

YB_SECOND_NAME(YbPageBegin, YbPage_Begin);
YB_SECOND_NAME(YbPageDrawBarcode, YbPage_DrawBarcode);
YB_SECOND_NAME(YbPageDrawQrCode, YbPage_DrawQrCode);
YB_SECOND_NAME(YbPageDrawRasterImage, YbPage_DrawRasterImage);
YB_SECOND_NAME(YbPageDrawText, YbPage_DrawText);
YB_SECOND_NAME(YbPageDrawTextGbk, YbPage_DrawTextGbk);
YB_SECOND_NAME(YbPageDrawTextUtf8, YbPage_DrawTextUtf8);
