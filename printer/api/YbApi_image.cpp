// The image functions of the API: bit image, stored raster graphics, compressed raster,
// user-defined character and the label bitmap.

#include "YbApiCall.h"

extern "C" {

// The pixel buffer, its length, width, height and bytes per line pass unchanged, with the pixel
// format and binarization method the caller chose; the result is 1 only when the command went out
// in full, and anything the work throws becomes 0.
int YbPos_PrintBitImage(YbHandle handle, const unsigned char* pixels, int pixelsLen, int width,
                        int height, int bytesPerLine, int pixelFormat, int binarizationMethod) {
    return YB_POS_COMMAND(handle, PrintBitImage(pixels, pixelsLen, width, height, bytesPerLine,
                                                pixelFormat, binarizationMethod));
}

// It takes the same arguments as the bit image, but the receipt printer sends them as a stored
// raster graphic.
int YbPos_PrintRasterImage(YbHandle handle, const unsigned char* pixels, int pixelsLen, int width,
                           int height, int bytesPerLine, int pixelFormat, int binarizationMethod) {
    return YB_POS_COMMAND(handle, PrintRasterImage(pixels, pixelsLen, width, height, bytesPerLine,
                                                   pixelFormat, binarizationMethod));
}

// bankHeight follows bytesPerLine and compressionMode comes last, in the same order the method
// takes them.
int YbPos_PrintCompressedRasterImage(YbHandle handle, const unsigned char* pixels, int pixelsLen,
                                     int width, int height, int bytesPerLine, int bankHeight,
                                     int pixelFormat, int binarizationMethod, int compressionMode) {
    return YB_POS_COMMAND(handle, PrintCompressedRasterImage(pixels, pixelsLen, width, height,
                                                             bytesPerLine, bankHeight, pixelFormat,
                                                             binarizationMethod, compressionMode));
}

// This call takes no binarization method: c1 and c2 go first, then the pixel buffer and its
// layout.
int YbPos_SetUserKanjiImage(YbHandle handle, int c1, int c2, const unsigned char* pixels,
                            int pixelsLen, int width, int height, int bytesPerLine,
                            int pixelFormat) {
    return YB_POS_COMMAND(handle, SetUserKanjiImage(c1, c2, pixels, pixelsLen, width, height,
                                                    bytesPerLine, pixelFormat));
}

// This goes to the label printer, not the receipt printer, with the position x, y before the
// image; both printers write to the same port.
int YbLabel_DrawImage(YbHandle handle, int x, int y, const unsigned char* pixels, int pixelsLen,
                      int width, int height, int bytesPerLine, int pixelFormat,
                      int binarizationMethod) {
    return YB_LABEL_COMMAND(handle, DrawImage(x, y, pixels, pixelsLen, width, height, bytesPerLine,
                                              pixelFormat, binarizationMethod));
}

}  // extern "C"
