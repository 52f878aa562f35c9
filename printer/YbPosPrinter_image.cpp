// The receipt printer's image commands: bit-image band, stored raster graphics, raster
// bands with selectable compression and the user-defined character.

#include <cstring>

#include "YbApi.h"
#include "YbImage.h"
#include "YbMallocPtr.h"
#include "YbPrinter.h"
#include "YbRaster.h"

namespace {

// The converted 1-bit rows of a caller's image, or null when the arguments do not describe
// a readable image of a known format and method.
YbMallocPtr ConvertImage(const unsigned char* pixels, int pixelsLen, int width, int height,
                         int bytesPerLine, int pixelFormat, int method, int* rowBytes) {
    if (!ImageFitsBuffer(pixels, pixelsLen, width, height, bytesPerLine, pixelFormat))
        return nullptr;
    return YbMallocPtr(
        ImageToMono(pixels, width, height, bytesPerLine, pixelFormat, method, nullptr, rowBytes));
}

// The top 24 rows of the image as width columns of 3 bytes.
YbMallocPtr ImageColumns(const unsigned char* pixels, int pixelsLen, int width, int height,
                         int bytesPerLine, int pixelFormat, int method, int columns) {
    int rowBytes = 0;
    YbMallocPtr rows = ConvertImage(pixels, pixelsLen, width, height, bytesPerLine, pixelFormat,
                                    method, &rowBytes);
    if (!rows) return nullptr;
    YbMallocPtr dots(UnpackMono(rowBytes, width, height, rows.get()));
    if (!dots) return nullptr;
    return YbMallocPtr(PackColumns(width, height, dots.get(), columns));
}

}  // namespace

bool YbPosPrinter::PrintBitImage(const unsigned char* pixels, int pixelsLen, int width, int height,
                                 int bytesPerLine, int pixelFormat, int binarizationMethod) {
    // The column count is a 16-bit field.
    if (width > 0xFFFF) return false;
    YbMallocPtr columns = ImageColumns(pixels, pixelsLen, width, height, bytesPerLine, pixelFormat,
                                       binarizationMethod, width);
    if (!columns) return false;
    YbCommandBlock cmd(5 + 3 * static_cast<std::uint64_t>(width));
    if (!cmd.ok()) return false;
    unsigned char* p = cmd.data();
    p[0] = 0x1B;
    p[1] = 0x2A;
    p[2] = 0x21;
    p[3] = static_cast<unsigned char>(width & 0xFF);
    p[4] = static_cast<unsigned char>((width >> 8) & 0xFF);
    std::memcpy(p + 5, columns.get(), 3 * static_cast<std::size_t>(width));
    return WriteCommand(cmd.data(), cmd.size());
}

bool YbPosPrinter::PrintRasterImage(const unsigned char* pixels, int pixelsLen, int width,
                                    int height, int bytesPerLine, int pixelFormat,
                                    int binarizationMethod) {
    int rowBytes = 0;
    YbMallocPtr rows = ConvertImage(pixels, pixelsLen, width, height, bytesPerLine, pixelFormat,
                                    binarizationMethod, &rowBytes);
    if (!rows) return false;
    YbMallocPtr cleared(ClearPadBits(rowBytes, width, height, rows.get()));
    if (!cleared) return false;
    int length = 0;
    YbMallocPtr cmd(BuildStoredGraphics(rowBytes, height, cleared.get(), &length));
    if (!cmd) return false;
    return WriteCommand(cmd.get(), length);
}

bool YbPosPrinter::PrintCompressedRasterImage(const unsigned char* pixels, int pixelsLen, int width,
                                              int height, int bytesPerLine, int bankHeight,
                                              int pixelFormat, int binarizationMethod,
                                              int compressionMode) {
    if (compressionMode < StandardRasterCmd || compressionMode > CompressRasterCmd2) return false;
    // The bands are cut by bankHeight; the run-length lines do not use it.
    if (compressionMode != CompressRasterCmd1 && bankHeight <= 0) return false;
    int rowBytes = 0;
    YbMallocPtr rows = ConvertImage(pixels, pixelsLen, width, height, bytesPerLine, pixelFormat,
                                    binarizationMethod, &rowBytes);
    if (!rows) return false;
    YbMallocPtr cleared(ClearPadBits(rowBytes, width, height, rows.get()));
    if (!cleared) return false;
    rows.reset();
    int length = 0;
    YbMallocPtr cmd;
    switch (compressionMode) {
        case StandardRasterCmd:
            cmd.reset(BuildRasterBands(rowBytes, height, cleared.get(), bankHeight, &length));
            break;
        case CompressRasterCmd1:
            cmd.reset(BuildRunLengthLines(rowBytes, height, cleared.get(), &length));
            break;
        default:
            cmd.reset(BuildJbigBands(rowBytes, height, cleared.get(), bankHeight, &length));
            break;
    }
    if (!cmd) return false;
    return WriteCommand(cmd.get(), length, dataTimeoutMs);
}

bool YbPosPrinter::SetUserKanjiImage(int c1, int c2, const unsigned char* pixels, int pixelsLen,
                                     int width, int height, int bytesPerLine, int pixelFormat) {
    YbMallocPtr columns =
        ImageColumns(pixels, pixelsLen, width, height, bytesPerLine, pixelFormat, Thresholding, 24);
    if (!columns) return false;
    unsigned char cmd[76];
    cmd[0] = 0x1C;
    cmd[1] = 0x32;
    cmd[2] = static_cast<unsigned char>(c1 & 0xFF);
    cmd[3] = static_cast<unsigned char>(c2 & 0xFF);
    std::memcpy(cmd + 4, columns.get(), 72);
    return WriteCommand(cmd, sizeof cmd);
}
