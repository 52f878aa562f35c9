// Label printer commands: the label-mode switch, calibration, feed and the label page.

#include <cstdint>
#include <cstring>

#include "YbCommandBytes.h"
#include "YbPrinter.h"

// EnableLabelMode and DisableLabelMode send the same six bytes and differ only in the last one,
// 0x31 to switch label mode on and 0x00 to switch it off.
bool YbLabelPrinter::EnableLabelMode() {
    const unsigned char cmd[] = {0x1F, 0x28, 0x4C, 0x01, 0x00, 0x31};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbLabelPrinter::DisableLabelMode() {
    const unsigned char cmd[] = {0x1F, 0x28, 0x4C, 0x01, 0x00, 0x00};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbLabelPrinter::CalibrateLabel() {
    const unsigned char cmd[] = {0x1F, 0x63};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbLabelPrinter::FeedLabel() {
    const unsigned char cmd[] = {0x1A, 0x0C, 0x00};
    return WriteCommand(cmd, sizeof cmd);
}

// Each of x, y, width and height goes out as two bytes, split by YbLo and YbHi, and rotation as
// the single byte YbLo gives, so the header is always 12 bytes.
bool YbLabelPrinter::PageBegin(int x, int y, int width, int height, int rotation) {
    const unsigned char cmd[] = {0x1A,        0x5B,         0x01,         YbLo(x),
                                 YbHi(x),     YbLo(y),      YbHi(y),      YbLo(width),
                                 YbHi(width), YbLo(height), YbHi(height), YbLo(rotation)};
    return WriteCommand(cmd, sizeof cmd);
}

// The block holds 3 command bytes, four 16-bit fields (8 bytes) and the text with its NUL: "AB"
// makes 3 + 8 + 3 = 13 bytes of the len + 12 = 14 reserved.
bool YbLabelPrinter::DrawText(int x, int y, int fontSize, int style, const char* text) {
    if (!text) return false;
    std::uint64_t len = std::strlen(text);
    YbCommandBlock block(len + 12);
    if (!block.ok()) return false;
    YbCommandWriter w(block.data());
    w.Bytes({0x1A, 0x54, 0x01});
    w.Le16(x);
    w.Le16(y);
    w.Le16(fontSize);
    w.Le16(style);
    w.Data(text, len + 1);  // with its terminating NUL
    return WriteCommand(block.data(), block.size());
}

// Same size as DrawText: 3 command bytes, x and y as 16-bit fields (4 bytes), one byte each for
// type, height, unitWidth and rotation, then the data and its NUL.
bool YbLabelPrinter::DrawBarcode(int x, int y, int type, int height, int unitWidth, int rotation,
                                 const char* data) {
    if (!data) return false;
    std::uint64_t len = std::strlen(data);
    YbCommandBlock block(len + 12);
    if (!block.ok()) return false;
    YbCommandWriter w(block.data());
    w.Bytes({0x1A, 0x30, 0x00});
    w.Le16(x);
    w.Le16(y);
    w.Bytes({YbLo(type), YbLo(height), YbLo(unitWidth), YbLo(rotation)});
    w.Data(data, len + 1);  // with its terminating NUL
    return WriteCommand(block.data(), block.size());
}

bool YbLabelPrinter::PageEnd() {
    const unsigned char cmd[] = {0x1A, 0x5D, 0x00};
    return WriteCommand(cmd, sizeof cmd);
}

// Only the byte YbLo takes from copies reaches the printer.
bool YbLabelPrinter::PagePrint(int copies) {
    const unsigned char cmd[] = {0x1A, 0x4F, 0x01, YbLo(copies)};
    return WriteCommand(cmd, sizeof cmd);
}
