// The receipt printer's image commands: bit-image band, stored raster graphics, raster
// bands with selectable compression and the user-defined character.

#include <cstdint>

#include "YbApi.h"
#include "YbCommandBytes.h"
#include "YbImageCommand.h"
#include "YbPrinter.h"
#include "YbRaster.h"

namespace {

// The top 24 rows of the image as width columns of 3 bytes.
YbMallocPtr ImageColumns(const unsigned char* pixels, int pixelsLen, int width, int height,
                         int bytesPerLine, int pixelFormat, int method, int columns) {
    // ConvertImage reports the byte stride of its output rows through rowBytes, and UnpackMono
    // reads the converted rows by that stride. A null from any of the three stages makes the whole
    // result null, so callers need test only the return.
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
    // There is one column per pixel of width, so the block holds 3 * width bytes, and the copy
    // below takes all of them.
    YbMallocPtr columns = ImageColumns(pixels, pixelsLen, width, height, bytesPerLine, pixelFormat,
                                       binarizationMethod, width);
    if (!columns) return false;
    // Three command bytes and the two-byte column count come before the data. The sum is formed in
    // 64 bits, so for width 384 the block is 5 + 1152 = 1157 bytes and no int overflow can occur.
    YbCommandBlock cmd(5 + 3 * static_cast<std::uint64_t>(width));
    // A length over INT_MAX or a failed allocation leaves the block empty, and the image is not
    // printed.
    if (!cmd.ok()) return false;
    YbCommandWriter w(cmd.data());
    w.Bytes({0x1B, 0x2A, 0x21});
    w.Le16(width);
    w.Data(columns.get(), 3 * static_cast<std::size_t>(width));
    return WriteCommand(cmd.data(), cmd.size());
}

bool YbPosPrinter::PrintRasterImage(const unsigned char* pixels, int pixelsLen, int width,
                                    int height, int bytesPerLine, int pixelFormat,
                                    int binarizationMethod) {
    int rowBytes = 0;
    YbMallocPtr cleared = ConvertClearedImage(pixels, pixelsLen, width, height, bytesPerLine,
                                              pixelFormat, binarizationMethod, &rowBytes);
    if (!cleared) return false;
    int length = 0;
    // BuildStoredGraphics sets length to the size of the command it returns, and that length is
    // what is written.
    YbMallocPtr cmd(BuildStoredGraphics(rowBytes, height, cleared.get(), &length));
    if (!cmd) return false;
    // This command is written under the command time-out, unlike the banded forms, which use the
    // data time-out.
    return WriteCommand(cmd.get(), length);
}

bool YbPosPrinter::PrintCompressedRasterImage(const unsigned char* pixels, int pixelsLen, int width,
                                              int height, int bytesPerLine, int bankHeight,
                                              int pixelFormat, int binarizationMethod,
                                              int compressionMode) {
    // Modes outside the two named ends are refused before any conversion. Every mode between them
    // other than the first two reaches the default branch.
    if (compressionMode < StandardRasterCmd || compressionMode > CompressRasterCmd2) return false;
    // The bands are cut by bankHeight; the run-length lines do not use it.
    if (compressionMode != CompressRasterCmd1 && bankHeight <= 0) return false;
    int rowBytes = 0;
    YbMallocPtr cleared = ConvertClearedImage(pixels, pixelsLen, width, height, bytesPerLine,
                                              pixelFormat, binarizationMethod, &rowBytes);
    if (!cleared) return false;
    int length = 0;
    YbMallocPtr cmd;
    switch (compressionMode) {
        case StandardRasterCmd:
            // bankHeight arrives here only when positive, as checked above.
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
    // The character is always binarized by Thresholding and packed as exactly 24 columns, whatever
    // width is given.
    YbMallocPtr columns =
        ImageColumns(pixels, pixelsLen, width, height, bytesPerLine, pixelFormat, Thresholding, 24);
    if (!columns) return false;
    // Two command bytes, the two code bytes and 24 columns of 3 bytes make 2 + 2 + 72 = 76.
    unsigned char cmd[76];
    YbCommandWriter w(cmd);
    w.Bytes({0x1C, 0x32});
    w.Byte(static_cast<std::uint64_t>(c1));
    w.Byte(static_cast<std::uint64_t>(c2));
    w.Data(columns.get(), 72);
    return WriteCommand(cmd, sizeof cmd);
}
