// The receipt printer's page-mode commands and rectangles.

#include "YbPrinter.h"

namespace {

unsigned char Low(int v) {
    return static_cast<unsigned char>(v & 0xFF);
}
unsigned char High(int v) {
    return static_cast<unsigned char>((v >> 8) & 0xFF);
}

}  // namespace

bool YbPosPrinter::BeginPageMode() {
    const unsigned char cmd[] = {0x1B, 0x4C};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetPageArea(int x, int y, int width, int height) {
    const unsigned char cmd[] = {0x1B,    0x57,       Low(x),      High(x),     Low(y),
                                 High(y), Low(width), High(width), Low(height), High(height)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetPageDirection(int n) {
    const unsigned char cmd[] = {0x1B, 0x54, Low(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetVerticalPosition(int y) {
    const unsigned char cmd[] = {0x1D, 0x24, Low(y), High(y)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::PrintPage() {
    const unsigned char cmd[] = {0x1B, 0x0C};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::EndPageMode() {
    const unsigned char cmd[] = {0x1B, 0x53};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::DrawRect(int x1, int y1, int x2, int y2, int fill) {
    // The coordinates of this command are big-endian.
    const unsigned char cmd[] = {0x1F,     0x28,     0x52,     0x0A,      0x00,
                                 High(x1), Low(x1),  High(y1), Low(y1),   High(x2),
                                 Low(x2),  High(y2), Low(y2),  Low(fill), 0x01};
    return WriteCommand(cmd, sizeof cmd);
}
