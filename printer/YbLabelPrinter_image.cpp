// The label printer's bitmap command.

#include <cstring>

#include "YbImage.h"
#include "YbMallocPtr.h"
#include "YbPrinter.h"

bool YbLabelPrinter::DrawImage(int x, int y, const unsigned char* pixels, int pixelsLen, int width,
                               int height, int bytesPerLine, int pixelFormat,
                               int binarizationMethod) {
    if (!ImageFitsBuffer(pixels, pixelsLen, width, height, bytesPerLine, pixelFormat)) return false;
    int rowBytes = 0;
    YbMallocPtr rows(ImageToMono(pixels, width, height, bytesPerLine, pixelFormat,
                                 binarizationMethod, nullptr, &rowBytes));
    if (!rows) return false;
    // Width and height are 16-bit fields; the printer sizes the data that follows by them.
    std::int64_t dots = static_cast<std::int64_t>(rowBytes) * 8;
    if (dots > 0xFFFF || height > 0xFFFF) return false;
    YbMallocPtr cleared(ClearPadBits(rowBytes, width, height, rows.get()));
    if (!cleared) return false;
    std::uint64_t data = static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(height);
    YbCommandBlock cmd(13 + data);
    if (!cmd.ok()) return false;
    unsigned char* p = cmd.data();
    auto put16 = [](unsigned char* at, std::int64_t v) {
        at[0] = static_cast<unsigned char>(v & 0xFF);
        at[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    };
    p[0] = 0x1A;
    p[1] = 0x21;
    p[2] = 0x01;
    put16(p + 3, x);
    put16(p + 5, y);
    put16(p + 7, dots);
    put16(p + 9, height);
    put16(p + 11, 0);
    std::memcpy(p + 13, cleared.get(), static_cast<std::size_t>(data));
    return WriteCommand(cmd.data(), cmd.size());
}
