// The rows of ApiFailureRows.h.

#include "ApiFailureRows.h"

namespace tessuro::test {

// Only the first eight bytes are listed. Aggregate initialization sets the remaining 56 to zero,
// so each image row can pass all 64 bytes as an 8 by 8 Gray8 picture.
const unsigned char kPixels[64] = {0x00, 0xFF, 0x80, 0x7F, 0x10, 0xF0, 0x00, 0xFF};
// These are the starts of two line segments, paired by index with kX2s. Each start lies left of
// its end (10 before 100, 200 before 300), and the rows pass the count 2 with both arrays.
const int kXs[2] = {10, 200};
const int kX2s[2] = {100, 300};
// The read row asks for 16 bytes, exactly this buffer's size.
char g_readBuffer[16];
// Both callbacks below increment this counter. A test can read it to see whether a callback
// installed by a row was ever called.
int g_callbacks = 0;

namespace {

// The arguments are ignored, because only the fact that a call happened is counted.
void OnRead(const char*, int, void*) {
    ++g_callbacks;
}
void OnClosed(void*) {
    ++g_callbacks;
}

}  // namespace

// The # before fn turns the function name into the row's name. The lambda passes the handle first
// and then the fixed arguments, and its result is widened to Result. So a function returning int
// is compared with fail as a long long.
#define ROW(fail, fn, ...)                                                 \
    FailRow {                                                              \
#fn, [](YbHandle h) -> Result { return fn(h, __VA_ARGS__); }, fail \
    }
// This is for functions that take only the handle. ROW cannot serve them, since an empty
// __VA_ARGS__ would leave fn(h, ) with a trailing comma.
#define ROW0(fail, fn)                                        \
    FailRow {                                                 \
#fn, [](YbHandle h) -> Result { return fn(h); }, fail \
    }
// This is for functions returning void. Both the call's result and the failure value are kNothing,
// so such a row's result always equals its failure. Only the fact that the call runs and returns
// with the given handle is exercised.
#define VOID_ROW(fn)                 \
    FailRow {                        \
#fn,                               \
            [](YbHandle h) -> Result {     \
                fn(h);                     \
                return kNothing;           \
            },                             \
            kNothing \
    }
// This is for functions returning a pointer. A non-null pointer becomes 1 and a null one becomes
// 0, and the failure value is 0, so a failed call is expected to give null.
#define POINTER_ROW(fn)                                            \
    FailRow {                                                      \
#fn, [](YbHandle h) -> Result { return fn(h) ? 1 : 0; }, 0 \
    }

// A fresh vector is built on each call. No lambda captures anything, so each row needs only the
// handle, and a frame test can run every row with any handle it chooses.
std::vector<FailRow> FailRows() {
    // Functions reachable under a second entry name repeat the arguments and failure value of
    // their first row. Both names of one function are therefore held to the same result.
    return {
        // Ports.
        VOID_ROW(YbPort_Close),
        ROW(-1, YbPort_Read, g_readBuffer, 16, 100),
        ROW(-1, YbPort_Discard, 16),
        ROW(-1, YbPort_Write, "AB", 2, 100),
        VOID_ROW(YbPort_Flush),
        ROW(0, YbPort_SetReadCallback, &OnRead, nullptr),
        ROW(0, YbPort_SetClosedCallback, &OnClosed, nullptr),
        VOID_ROW(YbPort_ResetMemory),
        POINTER_ROW(YbPort_GetMemoryBuffer),
        ROW0(0, YbPort_GetMemoryLength),
        // Receipt printer: text, characters, lines, positions.
        ROW(0, YbPos_PrintText, "AB"),
        ROW(0, YbPos_PrintTextGbk, u"AB"),
        ROW(0, YbPos_PrintTextUtf8, u"AB"),
        ROW(0, YbPos_SetCharRightSpacing, 1),
        ROW(0, YbPos_SetUnderline, 1),
        ROW(0, YbPos_SetEmphasized, 1),
        ROW(0, YbPos_SetCharScale, 1, 1),
        ROW(0, YbPos_SetKanjiSpacing, 1, 1),
        ROW0(0, YbPos_EnableKanjiMode),
        ROW(0, YbPos_SetTextEncoding, 1),
        ROW(0, YbPos_SetLineSpacing, 40),
        ROW(0, YbPos_SetAlignment, 1),
        ROW(0, YbPos_SetLeftMargin, 1),
        ROW(0, YbPos_SetHorizontalPosition, 1),
        ROW(0, YbPos_SetMotionUnits, 1, 1),
        // Paper, drawer, beeper, self-test, reset.
        ROW(0, YbPos_FeedLines, 1),
        ROW(0, YbPos_FeedDots, 1),
        ROW0(0, YbPos_FullCutPaper),
        ROW0(0, YbPos_HalfCutPaper),
        ROW0(0, YbPos_FeedAndHalfCutPaper),
        ROW0(0, YbPos_FullCutBlackMarkPaper),
        ROW0(0, YbPos_HalfCutBlackMarkPaper),
        ROW0(0, YbPos_FindBlackMark),
        ROW(0, YbPos_KickOutDrawer, 0, 1, 1),
        ROW(0, YbPos_Beep, 1, 100),
        ROW0(0, YbPos_PrintSelfTestPage),
        ROW0(0, YbPos_ResetPrinter),
        // Black mark, density, speed, heating.
        ROW0(0, YbPos_EnableBlackMarkMode),
        ROW0(0, YbPos_DisableBlackMarkMode),
        ROW(0, YbPos_SetBlackMarkFindLength, 1),
        ROW(0, YbPos_SetBlackMarkPaperPrintPosition, 1),
        ROW(0, YbPos_SetBlackMarkPaperCutPosition, 1),
        ROW(0, YbPos_SetPrintDensity, 1),
        ROW(0, YbPos_SetPrintSpeed, 1),
        ROW(0, YbPos_SetPrintHeatPara, 64, 800, 80),
        // Barcodes, two-dimensional codes, lines, stored images.
        ROW(0, YbPos_SetBarcodeUnitWidth, 3),
        ROW(0, YbPos_SetBarcodeHeight, 80),
        ROW(0, YbPos_SetBarcodeHriPosition, 1),
        ROW(0, YbPos_SetBarcodeHriFont, 1),
        ROW(0, YbPos_PrintBarcode, 65, "12345678901"),
        ROW(0, YbPos_PrintQrCode, 4, 2, "AB"),
        ROW(0, YbPos_PrintBarcodeQrUtf8, 0, 1, u"AB"),
        ROW(0, YbPos_PrintPdf417, 3, 5, 2, 3, 1, 0, "AB"),
        ROW(0, YbPos_PrintDoubleQrCode, 4, 0, 0, 3, "A", 200, 0, 4, "BC"),
        ROW(0, YbPos_PrintHorizontalLine, 10, 300, 2),
        ROW(0, YbPos_PrintLineSegments, 2, kXs, kX2s),
        ROW(0, YbPos_PrintNvImage, 1),
        // Queries.
        ROW(-1, YbPos_QueryPrintResult, 100),
        ROW(-1, YbPos_QueryPrinterStatus, 100),
        ROW(-1, YbPos_QueryPrinterBufferEmpty, 100),
        ROW(-1, YbPos_CheckPrinter, 100),
        // Images.
        ROW(0, YbPos_PrintBitImage, kPixels, 64, 8, 8, 8, Gray8, Thresholding),
        ROW(0, YbPos_PrintRasterImage, kPixels, 64, 8, 8, 8, Gray8, Thresholding),
        ROW(0, YbPos_PrintCompressedRasterImage, kPixels, 64, 8, 8, 8, 8, Gray8, Thresholding,
            CompressRasterCmd1),
        ROW(0, YbPos_SetUserKanjiImage, 0xFE, 0xA1, kPixels, 64, 8, 8, 8, Gray8),
        // Page mode.
        ROW(0, YbPage_Begin, 0, 0, 0, 0, 576, 400),
        ROW(0, YbPage_SetArea, 0, 0, 576, 400),
        ROW(0, YbPage_SetDirection, 1),
        ROW(0, YbPage_SetVerticalPosition, 10),
        ROW0(0, YbPage_Print),
        ROW0(0, YbPage_End),
        ROW(0, YbPage_DrawText, -2, -2, "AB"),
        ROW(0, YbPage_DrawTextGbk, -2, -2, u"AB"),
        ROW(0, YbPage_DrawTextUtf8, -2, -2, u"AB"),
        ROW(0, YbPage_DrawBarcode, -2, -2, 65, "12345678901"),
        ROW(0, YbPage_DrawQrCode, -2, -2, 4, 2, "AB"),
        ROW(0, YbPage_DrawRasterImage, -2, -2, kPixels, 64, 8, 8, 8, Gray8, Thresholding),
        ROW(0, YbPage_DrawRect, 0, 0, 10, 10, 1),
        ROW(0, YbPage_DrawFrame, 0, 0, 10, 10, 2, 1),
        // Label printer.
        ROW0(0, YbLabel_EnableLabelMode),
        ROW0(0, YbLabel_DisableLabelMode),
        ROW0(0, YbLabel_CalibrateLabel),
        ROW0(0, YbLabel_FeedLabel),
        ROW(0, YbLabel_PageBegin, 0, 0, 384, 200, 0),
        ROW(0, YbLabel_DrawTextGbk, 0, 0, 24, 0, u"AB"),
        ROW(0, YbLabel_DrawTextUtf8, 0, 0, 24, 0, u"AB"),
        ROW(0, YbLabel_DrawBarcode, 10, 70, 8, 60, 2, 0, "No.1"),
        ROW(0, YbLabel_DrawImage, 0, 0, kPixels, 64, 8, 8, 8, Gray8, Thresholding),
        ROW0(0, YbLabel_PageEnd),
        ROW(0, YbLabel_PagePrint, 1),
        // Second entry names.
        VOID_ROW(YbPortClose),
        ROW(-1, YbPortWrite, "AB", 2, 100),
        POINTER_ROW(YbPortGetMemoryBuffer),
        ROW0(0, YbPortGetMemoryLength),
        ROW(0, YbPosBeep, 1, 100),
        ROW0(0, YbPosEnableKanjiMode),
        ROW0(0, YbPosFeedAndHalfCutPaper),
        ROW(0, YbPosFeedDots, 1),
        ROW(0, YbPosFeedLines, 1),
        ROW(0, YbPosKickOutDrawer, 0, 1, 1),
        ROW(0, YbPosPrintBarcode, 65, "12345678901"),
        ROW(0, YbPosPrintBarcodeQrUtf8, 0, 1, u"AB"),
        ROW(0, YbPosPrintHorizontalLine, 10, 300, 2),
        ROW(0, YbPosPrintLineSegments, 2, kXs, kX2s),
        ROW(0, YbPosPrintNvImage, 1),
        ROW(0, YbPosPrintText, "AB"),
        ROW(0, YbPosPrintTextUtf8, u"AB"),
        ROW0(0, YbPosResetPrinter),
        ROW(0, YbPosSetAlignment, 1),
        ROW(0, YbPosSetBarcodeHeight, 80),
        ROW(0, YbPosSetBarcodeHriPosition, 1),
        ROW(0, YbPosSetBarcodeUnitWidth, 3),
        ROW(0, YbPosSetCharScale, 1, 1),
        ROW(0, YbPosSetEmphasized, 1),
        ROW(0, YbPosSetHorizontalPosition, 1),
        ROW(0, YbPosSetLeftMargin, 1),
        ROW(0, YbPosSetLineSpacing, 40),
        ROW(0, YbPosSetMotionUnits, 1, 1),
        ROW(0, YbPosSetPrintHeatPara, 64, 800, 80),
        ROW(0, YbPosSetTextEncoding, 1),
        ROW(0, YbPosSetUnderline, 1),
        ROW(0, YbPageBegin, 0, 0, 0, 0, 576, 400),
        ROW(0, YbPageDrawBarcode, -2, -2, 65, "12345678901"),
        ROW(0, YbPageDrawFrame, 0, 0, 10, 10, 2, 1),
        ROW(0, YbPageDrawQrCode, -2, -2, 4, 2, "AB"),
        ROW(0, YbPageDrawRasterImage, -2, -2, kPixels, 64, 8, 8, 8, Gray8, Thresholding),
        ROW(0, YbPageDrawRect, 0, 0, 10, 10, 1),
        ROW(0, YbPageDrawText, -2, -2, "AB"),
        ROW(0, YbPageDrawTextGbk, -2, -2, u"AB"),
        ROW(0, YbPageDrawTextUtf8, -2, -2, u"AB"),
        ROW0(0, YbPageEnd),
        ROW0(0, YbPagePrint),
        ROW(0, YbPageSetArea, 0, 0, 576, 400),
        ROW(0, YbPageSetDirection, 1),
        ROW(0, YbLabelDrawBarcode, 10, 70, 8, 60, 2, 0, "No.1"),
        ROW(0, YbLabelDrawTextGbk, 0, 0, 24, 0, u"AB"),
        ROW(0, YbLabelDrawTextUtf8, 0, 0, 24, 0, u"AB"),
        ROW(0, YbLabelPageBegin, 0, 0, 384, 200, 0),
        ROW0(0, YbLabelPageEnd),
        ROW(0, YbLabelPagePrint, 1),
    };
}

}  // namespace tessuro::test
