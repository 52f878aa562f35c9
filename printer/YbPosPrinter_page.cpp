// The receipt printer's page-mode commands and rectangles.

#include "YbCommandBytes.h"
#include "YbPrinter.h"

// Page-mode commands are plain writes under the command time-out, and none of them checks whether
// page mode was begun.
bool YbPosPrinter::BeginPageMode() {
    const unsigned char cmd[] = {0x1B, 0x4C};
    return WriteCommand(cmd, sizeof cmd);
}

// Each of the four values goes out as a 16-bit field, low byte first; width 384, for example, is
// sent as 80 01.
bool YbPosPrinter::SetPageArea(int x, int y, int width, int height) {
    const unsigned char cmd[] = {0x1B,    0x57,        YbLo(x),     YbHi(x),      YbLo(y),
                                 YbHi(y), YbLo(width), YbHi(width), YbLo(height), YbHi(height)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetPageDirection(int n) {
    const unsigned char cmd[] = {0x1B, 0x54, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetVerticalPosition(int y) {
    const unsigned char cmd[] = {0x1D, 0x24, YbLo(y), YbHi(y)};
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

// The 0A 00 pair counts the ten bytes after it: eight coordinate bytes, the fill byte and the
// closing 01.
bool YbPosPrinter::DrawRect(int x1, int y1, int x2, int y2, int fill) {
    // The coordinates of this command are big-endian.
    const unsigned char cmd[] = {0x1F,     0x28,     0x52,     0x0A,       0x00,
                                 YbHi(x1), YbLo(x1), YbHi(y1), YbLo(y1),   YbHi(x2),
                                 YbLo(x2), YbHi(y2), YbLo(y2), YbLo(fill), 0x01};
    return WriteCommand(cmd, sizeof cmd);
}
