// Receipt printer barcode settings, barcodes, two-dimensional codes, printed lines and the
// stored image.

#include <cstdint>
#include <cstring>

#include "YbCommandBytes.h"
#include "YbPrinter.h"

namespace {
// The two-dimensional codes carry their data length in a 16-bit field. Data the field
// cannot describe is refused: the printer would take the bytes past the length as
// commands.
constexpr std::uint64_t kMax16 = 0xFFFF;
}  // namespace

// The four settings below each send two fixed bytes and YbLo of n, so only that single byte of n
// reaches the printer.
bool YbPosPrinter::SetBarcodeUnitWidth(int n) {
    const unsigned char cmd[] = {0x1D, 0x77, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetBarcodeHeight(int n) {
    const unsigned char cmd[] = {0x1D, 0x68, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetBarcodeHriPosition(int n) {
    const unsigned char cmd[] = {0x1D, 0x48, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetBarcodeHriFont(int n) {
    const unsigned char cmd[] = {0x1D, 0x66, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

// The block is four header bytes, the last being YbLo of the length, then the data without its
// NUL.
bool YbPosPrinter::PrintBarcode(int type, const char* data) {
    if (!data) return false;
    std::uint64_t len = std::strlen(data);
    // The printer would take the bytes past the length as text to print.
    if (len > kMaxBarcodeData) return false;
    YbCommandBlock block(len + 4);
    if (!block.ok()) return false;
    YbCommandWriter w(block.data());
    w.Bytes({0x1D, 0x6B, YbLo(type), YbLo(len)});
    w.Data(data, len);
    return WriteCommand(block.data(), block.size());
}

// One block carries four sub-commands: module size, error level, the stored data and the print
// request, 8 + 8 + 8 + len + 8 = len + 32 bytes. The stored-data length field counts the three
// bytes after it, hence len + 3 and its check against kMax16.
bool YbPosPrinter::PrintQrCode(int moduleSize, int errorLevel, const char* data) {
    if (!data) return false;
    std::uint64_t len = std::strlen(data);
    if (len + 3 > kMax16) return false;
    YbCommandBlock block(len + 32);
    if (!block.ok()) return false;
    YbCommandWriter w(block.data());
    w.Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, YbLo(moduleSize)});
    w.Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45,
             YbLo(static_cast<std::uint64_t>(static_cast<std::int64_t>(errorLevel) + 47))});
    w.Bytes({0x1D, 0x28, 0x6B});
    w.Le16(len + 3);
    w.Bytes({0x31, 0x50, 0x30});
    w.Data(data, len);
    w.Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
    return WriteCommand(block.data(), block.size());
}

// Five header bytes, a 16-bit length and the data make len + 7 bytes.
bool YbPosPrinter::PrintBarcodeQr(int version, int errorLevel, const char* data) {
    if (!data) return false;
    std::uint64_t len = std::strlen(data);
    if (len > kMax16) return false;
    YbCommandBlock block(len + 7);
    if (!block.ok()) return false;
    YbCommandWriter w(block.data());
    w.Bytes({0x1D, 0x6B, 0x61, YbLo(version), YbLo(errorLevel)});
    w.Le16(len);
    w.Data(data, len);
    return WriteCommand(block.data(), block.size());
}

// Six settings, five of 8 bytes and the error level of 9, make 49 bytes; the 8-byte store header
// and 8-byte print request bring the block to len + 65.
bool YbPosPrinter::PrintPdf417(int columns, int rows, int moduleWidth, int rowHeight,
                               int errorLevel, int options, const char* data) {
    if (!data) return false;
    std::uint64_t len = std::strlen(data);
    if (len + 3 > kMax16) return false;
    YbCommandBlock block(len + 65);
    if (!block.ok()) return false;
    YbCommandWriter w(block.data());
    w.Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x30, 0x41, YbLo(columns)});
    w.Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x30, 0x42, YbLo(rows)});
    w.Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x30, 0x43, YbLo(moduleWidth)});
    w.Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x30, 0x44, YbLo(rowHeight)});
    w.Bytes({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x30, 0x45, 0x30,
             YbLo(static_cast<std::uint64_t>(static_cast<std::int64_t>(errorLevel) + 0x30))});
    w.Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x30, 0x46, YbLo(options)});
    w.Bytes({0x1D, 0x28, 0x6B});
    w.Le16(len + 3);
    w.Bytes({0x30, 0x50, 0x30});
    w.Data(data, len);
    w.Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x30, 0x51, 0x30});
    return WriteCommand(block.data(), block.size());
}

// Four header bytes, then for each code its position and length through Be16 (two bytes each, as
// sized here) and two single bytes: 4 + 2 × 6 = 16 bytes besides the data.
bool YbPosPrinter::PrintDoubleQrCode(const char* data1, int x1, int b1, int c1, const char* data2,
                                     int x2, int b2, int c2, int n) {
    if (!data1 || !data2) return false;
    std::uint64_t len1 = std::strlen(data1);
    std::uint64_t len2 = std::strlen(data2);
    if (len1 > kMax16 || len2 > kMax16) return false;
    YbCommandBlock block(len1 + len2 + 16);
    if (!block.ok()) return false;
    YbCommandWriter w(block.data());
    w.Bytes({0x1F, 0x51, 0x02, YbLo(n)});
    w.Be16(x1);
    w.Be16(len1);
    w.Bytes({YbLo(b1), YbLo(c1)});
    w.Data(data1, len1);
    w.Be16(x2);
    w.Be16(len2);
    w.Bytes({YbLo(b2), YbLo(c2)});
    w.Data(data2, len2);
    return WriteCommand(block.data(), block.size());
}

bool YbPosPrinter::PrintHorizontalLine(int x1, int x2, int rows) {
    // No rows is no command; a negative count is no valid size.
    if (rows <= 0) return false;
    // Each row repeats the same 7-byte segment command, so 3 rows make 21 bytes; the count is
    // widened to 64 bits before it is multiplied.
    YbCommandBlock block(7 * static_cast<std::uint64_t>(rows));
    if (!block.ok()) return false;
    YbCommandWriter w(block.data());
    for (int i = 0; i < rows; ++i) {
        w.Bytes({0x1D, 0x27, 0x01});
        w.Le16(x1);
        w.Le16(x2);
    }
    return WriteCommand(block.data(), block.size());
}

bool YbPosPrinter::PrintLineSegments(int count, const int* x1s, const int* x2s) {
    if (!x1s || !x2s) return false;
    // The count is cut to the byte YbLo gives; k pairs are then read from x1s and x2s, which must
    // each hold at least k entries, and k of 0 sends only the 3 header bytes.
    unsigned k = YbLo(count);
    YbCommandBlock block(4 * static_cast<std::uint64_t>(k) + 3);
    if (!block.ok()) return false;
    YbCommandWriter w(block.data());
    w.Bytes({0x1D, 0x27, YbLo(k)});
    for (unsigned i = 0; i < k; ++i) {
        w.Le16(x1s[i]);
        w.Le16(x2s[i]);
    }
    return WriteCommand(block.data(), block.size());
}

bool YbPosPrinter::PrintNvImage(int index) {
    // The stored image is chosen by YbLo of index, followed by a zero byte.
    const unsigned char cmd[] = {0x1C, 0x70, YbLo(index), 0x00};
    return WriteCommand(cmd, sizeof cmd);
}
