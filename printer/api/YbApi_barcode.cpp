// The receipt printer's barcode settings, barcodes, two-dimensional codes, printed lines and
// stored image.

#include "YbApiCall.h"
#include "YbMallocPtr.h"
#include "YbTextEncoding.h"

extern "C" {

// Through YB_POS_SETTER the width is recorded in c.settings.barcodeUnitWidth only after the
// command went out in full, so a failed write leaves the recorded value as it was; a null or
// unregistered handle gives 0 and changes neither.
int YbPos_SetBarcodeUnitWidth(YbHandle handle, int n) {
    return YB_POS_SETTER(handle, SetBarcodeUnitWidth(n), c.settings.barcodeUnitWidth = n);
}

int YbPos_SetBarcodeHeight(YbHandle handle, int n) {
    return YB_POS_SETTER(handle, SetBarcodeHeight(n), c.settings.barcodeHeight = n);
}

int YbPos_SetBarcodeHriPosition(YbHandle handle, int n) {
    return YB_POS_SETTER(handle, SetBarcodeHriPosition(n), c.settings.hriPosition = n);
}

// As with the three setters above, hriFont changes only on a full write.
int YbPos_SetBarcodeHriFont(YbHandle handle, int n) {
    return YB_POS_SETTER(handle, SetBarcodeHriFont(n), c.settings.hriFont = n);
}

// The data string reaches the printer as given, with no text conversion, unlike the UTF-16 QR call
// below.
int YbPos_PrintBarcode(YbHandle handle, int type, const char* data) {
    return YB_POS_COMMAND(handle, PrintBarcode(type, data));
}

int YbPos_PrintQrCode(YbHandle handle, int moduleSize, int errorLevel, const char* data) {
    return YB_POS_COMMAND(handle, PrintQrCode(moduleSize, errorLevel, data));
}

int YbPos_PrintBarcodeQrUtf8(YbHandle handle, int version, int errorLevel, const char16_t* text) {
    return YbWithContext(handle, 0, [&](YbPortContext& c) {
        // The conversion runs only once the handle is found registered, and the converted text
        // stays owned by utf8 while it is sent.
        YbMallocText utf8(WideToEncoding(text, "UTF-8"));
        // A conversion that yields null ends the call with 0 and sends nothing.
        if (!utf8) return 0;
        return c.posPrinter.PrintBarcodeQr(version, errorLevel, utf8.get()) ? 1 : 0;
    });
}

int YbPos_PrintPdf417(YbHandle handle, int columns, int rows, int moduleWidth, int rowHeight,
                      int errorLevel, int options, const char* data) {
    return YB_POS_COMMAND(
        handle, PrintPdf417(columns, rows, moduleWidth, rowHeight, errorLevel, options, data));
}

// For each code the caller's (x, c, b) reach the method as (data, x, b, c), and n, given first
// here, goes last.
int YbPos_PrintDoubleQrCode(YbHandle handle, int n, int x1, int c1, int b1, const char* data1,
                            int x2, int c2, int b2, const char* data2) {
    // The method takes its values in the order of the command record.
    return YB_POS_COMMAND(handle, PrintDoubleQrCode(data1, x1, b1, c1, data2, x2, b2, c2, n));
}

int YbPos_PrintHorizontalLine(YbHandle handle, int x1, int x2, int rows) {
    return YB_POS_COMMAND(handle, PrintHorizontalLine(x1, x2, rows));
}

// count and both arrays pass through unchanged; this layer checks neither count nor the pointers.
int YbPos_PrintLineSegments(YbHandle handle, int count, const int* x1s, const int* x2s) {
    return YB_POS_COMMAND(handle, PrintLineSegments(count, x1s, x2s));
}

int YbPos_PrintNvImage(YbHandle handle, int index) {
    return YB_POS_COMMAND(handle, PrintNvImage(index));
}

}  // extern "C"

// Each second name runs the same code as its underscored name; SetBarcodeHriFont, PrintQrCode,
// PrintPdf417 and PrintDoubleQrCode have no second name.
YB_SECOND_NAME(YbPosSetBarcodeUnitWidth, YbPos_SetBarcodeUnitWidth);
YB_SECOND_NAME(YbPosSetBarcodeHeight, YbPos_SetBarcodeHeight);
YB_SECOND_NAME(YbPosSetBarcodeHriPosition, YbPos_SetBarcodeHriPosition);
YB_SECOND_NAME(YbPosPrintBarcode, YbPos_PrintBarcode);
YB_SECOND_NAME(YbPosPrintBarcodeQrUtf8, YbPos_PrintBarcodeQrUtf8);
YB_SECOND_NAME(YbPosPrintHorizontalLine, YbPos_PrintHorizontalLine);
YB_SECOND_NAME(YbPosPrintLineSegments, YbPos_PrintLineSegments);
YB_SECOND_NAME(YbPosPrintNvImage, YbPos_PrintNvImage);
