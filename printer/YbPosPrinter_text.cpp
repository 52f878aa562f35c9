// Receipt printer text, character, line, position, paper, drawer, beeper, self-test,
// reset, black-mark, density, speed and heat commands.

#include <climits>
#include <cstring>

#include "YbCommandBytes.h"
#include "YbPrinter.h"

namespace {

// The three bytes the printer expects after the function byte (80 or 81) of its 1F 1B 1F
// setting commands before it accepts them; the same three serve every one of them.
constexpr unsigned char kBlackMarkGuard[3] = {0x04, 0x05, 0x06};

}  // namespace

// A null text writes nothing and returns false. An empty string makes a zero-length write, which
// succeeds when the port reports zero bytes taken.
bool YbPosPrinter::PrintText(const char* text) {
    if (!text) return false;
    std::size_t len = std::strlen(text);
    // WriteCommand takes an int length, so longer text is refused here rather than cut short.
    if (len > static_cast<std::size_t>(INT_MAX)) return false;
    // The text is the command: no copy is needed to write it in one piece.
    return WriteCommand(text, static_cast<int>(len), dataTimeoutMs);
}

bool YbPosPrinter::SetCharRightSpacing(int n) {
    const unsigned char cmd[] = {0x1B, 0x20, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetUnderline(int n) {
    const unsigned char cmd[] = {0x1B, 0x2D, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetKanjiUnderline(int n) {
    const unsigned char cmd[] = {0x1C, 0x2D, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetEmphasized(int n) {
    const unsigned char cmd[] = {0x1B, 0x45, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

// Each scale keeps only its low three bits, with width in the high nibble: width 1 and height 2
// give 0x12, and width 9 is taken as 1.
bool YbPosPrinter::SetCharScale(int widthScale, int heightScale) {
    unsigned s =
        ((static_cast<unsigned>(widthScale) & 7u) << 4) | (static_cast<unsigned>(heightScale) & 7u);
    const unsigned char cmd[] = {0x1D, 0x21, YbLo(s)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetKanjiSpacing(int left, int right) {
    const unsigned char cmd[] = {0x1C, 0x53, YbLo(left), YbLo(right)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::EnableKanjiMode() {
    const unsigned char cmd[] = {0x1C, 0x26};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetTextEncoding(int n) {
    const unsigned char cmd[] = {0x1B, 0x39, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetLineSpacing(int n) {
    const unsigned char cmd[] = {0x1B, 0x33, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetAlignment(int n) {
    const unsigned char cmd[] = {0x1B, 0x61, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

// The margin is sent as two bytes, low first, so values up to 65535 fit. The one-byte setters
// above send only YbLo of their value.
bool YbPosPrinter::SetLeftMargin(int n) {
    const unsigned char cmd[] = {0x1D, 0x4C, YbLo(n), YbHi(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetHorizontalPosition(int x) {
    const unsigned char cmd[] = {0x1B, 0x24, YbLo(x), YbHi(x)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetMotionUnits(int x, int y) {
    const unsigned char cmd[] = {0x1D, 0x50, YbLo(x), YbLo(y)};
    return WriteCommand(cmd, sizeof cmd);
}

// Only YbLo of the count is sent, and no range check is made here.
bool YbPosPrinter::FeedLines(int lines) {
    const unsigned char cmd[] = {0x1B, 0x64, YbLo(lines)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::FeedDots(int dots) {
    const unsigned char cmd[] = {0x1B, 0x4A, YbLo(dots)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::FullCutPaper() {
    const unsigned char cmd[] = {0x1B, 0x69};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::HalfCutPaper() {
    const unsigned char cmd[] = {0x1B, 0x6D};
    return WriteCommand(cmd, sizeof cmd);
}

// Unlike the two cuts above, this one goes through the 1D 56 command with function 42 and
// parameter 00.
bool YbPosPrinter::FeedAndHalfCutPaper() {
    const unsigned char cmd[] = {0x1D, 0x56, 0x42, 0x00};
    return WriteCommand(cmd, sizeof cmd);
}

// The two black-mark cuts differ only in their last byte: 00 for full and 01 for half.
bool YbPosPrinter::FullCutBlackMarkPaper() {
    const unsigned char cmd[] = {0x1D, 0x56, 0x00};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::HalfCutBlackMarkPaper() {
    const unsigned char cmd[] = {0x1D, 0x56, 0x01};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::FindBlackMark() {
    const unsigned char cmd[] = {0x1D, 0x0C};
    return WriteCommand(cmd, sizeof cmd);
}

// Pin and both times go out as single bytes in the order given.
bool YbPosPrinter::KickOutDrawer(int pin, int onTime, int offTime) {
    const unsigned char cmd[] = {0x1B, 0x70, YbLo(pin), YbLo(onTime), YbLo(offTime)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::Beep(int count, int t) {
    const unsigned char cmd[] = {0x1B, 0x42, YbLo(count), YbLo(t)};
    return WriteCommand(cmd, sizeof cmd);
}

// The self-test starts with 12, not with the 1B, 1C, 1D or 1F lead bytes of the other commands.
bool YbPosPrinter::PrintSelfTestPage() {
    const unsigned char cmd[] = {0x12, 0x54};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::ResetPrinter() {
    const unsigned char cmd[] = {0x1B, 0x40};
    return WriteCommand(cmd, sizeof cmd);
}

// The 1F 1B 1F prefix, function byte 80 and the guard bytes are shared with DisableBlackMarkMode.
// Only the final byte selects the setting: 44 here and 66 there.
bool YbPosPrinter::EnableBlackMarkMode() {
    const unsigned char cmd[] = {
        0x1F, 0x1B, 0x1F, 0x80, kBlackMarkGuard[0], kBlackMarkGuard[1], kBlackMarkGuard[2], 0x44};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::DisableBlackMarkMode() {
    const unsigned char cmd[] = {
        0x1F, 0x1B, 0x1F, 0x80, kBlackMarkGuard[0], kBlackMarkGuard[1], kBlackMarkGuard[2], 0x66};
    return WriteCommand(cmd, sizeof cmd);
}

// This command uses function byte 81 instead of 80, followed by a 16-bit length, low byte first.
bool YbPosPrinter::SetBlackMarkFindLength(int n) {
    const unsigned char cmd[] = {
        0x1F,    0x1B,   0x1F, 0x81, kBlackMarkGuard[0], kBlackMarkGuard[1], kBlackMarkGuard[2],
        YbLo(n), YbHi(n)};
    return WriteCommand(cmd, sizeof cmd);
}

// The 04 00 pair counts the four bytes after it: the sub-function 01, m, and n as two bytes, low
// first. The cut-position command differs only in using sub-function 02.
bool YbPosPrinter::SetBlackMarkPaperPrintPosition(int m, int n) {
    const unsigned char cmd[] = {0x1D, 0x28, 0x46, 0x04, 0x00, 0x01, YbLo(m), YbLo(n), YbHi(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetBlackMarkPaperCutPosition(int m, int n) {
    const unsigned char cmd[] = {0x1D, 0x28, 0x46, 0x04, 0x00, 0x02, YbLo(m), YbLo(n), YbHi(n)};
    return WriteCommand(cmd, sizeof cmd);
}

// The byte pair after 73 matches the number of value bytes that follow: one here and two for
// SetPrintSpeed.
bool YbPosPrinter::SetPrintDensity(int n) {
    const unsigned char cmd[] = {0x1F, 0x28, 0x73, 0x01, 0x00, YbLo(n)};
    return WriteCommand(cmd, sizeof cmd);
}

bool YbPosPrinter::SetPrintSpeed(int n) {
    const unsigned char cmd[] = {0x1F, 0x28, 0x73, 0x02, 0x00, YbLo(n), YbHi(n)};
    return WriteCommand(cmd, sizeof cmd);
}

// The three heating values are sent as single bytes in argument order.
bool YbPosPrinter::SetPrintHeatPara(int d, int on, int off) {
    const unsigned char cmd[] = {0x1B, 0x37, YbLo(d), YbLo(on), YbLo(off)};
    return WriteCommand(cmd, sizeof cmd);
}
