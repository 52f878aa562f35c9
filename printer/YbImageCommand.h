#pragma once
// The first steps every image command shares: the caller's pixels checked against their
// byte count and converted to 1-bit rows, with the padding bits of each row cleared.

#include "YbImage.h"
#include "YbMallocPtr.h"

// The converted rows, or null when the arguments do not describe a readable image of a
// known format and method.
inline YbMallocPtr ConvertImage(const unsigned char* pixels, int pixelsLen, int width, int height,
                                int bytesPerLine, int pixelFormat, int method, int* rowBytes) {
    if (!ImageFitsBuffer(pixels, pixelsLen, width, height, bytesPerLine, pixelFormat))
        return nullptr;
    return YbMallocPtr(
        ImageToMono(pixels, width, height, bytesPerLine, pixelFormat, method, nullptr, rowBytes));
}

// The same rows with every bit past the width cleared, as the raster commands send them.
inline YbMallocPtr ConvertClearedImage(const unsigned char* pixels, int pixelsLen, int width,
                                       int height, int bytesPerLine, int pixelFormat, int method,
                                       int* rowBytes) {
    YbMallocPtr rows =
        ConvertImage(pixels, pixelsLen, width, height, bytesPerLine, pixelFormat, method, rowBytes);
    if (!rows) return nullptr;
    return YbMallocPtr(ClearPadBits(*rowBytes, width, height, rows.get()));
}
