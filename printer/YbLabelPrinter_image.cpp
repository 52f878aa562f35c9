// The label printer's bitmap command.

#include <cstdint>

#include "YbCommandBytes.h"
#include "YbImageCommand.h"
#include "YbPrinter.h"

// Sends a 13-byte header (3 command bytes, then x, y, width in dots, height and a 0 as five 16-bit
// fields), followed by rowBytes × height bytes of rows whose padding bits are cleared.
bool YbLabelPrinter::DrawImage(int x, int y, const unsigned char* pixels, int pixelsLen, int width,
                               int height, int bytesPerLine, int pixelFormat,
                               int binarizationMethod) {
    int rowBytes = 0;
    YbMallocPtr cleared = ConvertClearedImage(pixels, pixelsLen, width, height, bytesPerLine,
                                              pixelFormat, binarizationMethod, &rowBytes);
    if (!cleared) return false;
    // Width and height are 16-bit fields; the printer sizes the data that follows by them.
    std::int64_t dots = static_cast<std::int64_t>(rowBytes) * 8;
    if (dots > 0xFFFF || height > 0xFFFF) return false;
    // Formed in 64 bits so the product cannot wrap before YbCommandBlock sizes the command from
    // it.
    std::uint64_t data = static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(height);
    YbCommandBlock cmd(13 + data);
    if (!cmd.ok()) return false;
    YbCommandWriter w(cmd.data());
    w.Bytes({0x1A, 0x21, 0x01});
    w.Le16(static_cast<std::uint64_t>(x));
    w.Le16(static_cast<std::uint64_t>(y));
    // The width sent is whole bytes of dots: a 100-pixel grey image has rowBytes 13 and goes out
    // as 104 dots, its last 4 bits cleared so they print white.
    w.Le16(static_cast<std::uint64_t>(dots));
    w.Le16(static_cast<std::uint64_t>(height));
    w.Le16(0);
    w.Data(cleared.get(), static_cast<std::size_t>(data));
    return WriteCommand(cmd.data(), cmd.size());
}
