// The test pages of the UnicodeTest group: every code point of one block of the Basic
// Multilingual Plane, rendered into a memory port and written to the printer in one write.

#include "UnicodePages.h"

#include <cstdio>

#include "YbApi.h"

namespace {

// The size handed to YbPort_OpenMemory for one page; the whole page, header and feeds included, is
// rendered into this memory port before anything reaches the printer.
const int kPageCapacity = 1048576;
// The data time-out, as the compressed raster image has: the largest page takes some 15 s of
// a serial line at 115200 baud, and a write cut short would leave the printer reading the
// next job's first bytes as the parameters of a command.
const int kPageWriteTimeoutMs = 600000;

// Combining marks are printed after a base character so that they show at all; the
// listed exceptions of a range are printed alone.
struct BaseRange {
    // first and last bound the range inclusively; a range of one mark, such as 0x0670, has both
    // equal.
    char16_t first;
    char16_t last;
    char16_t base;  // 0: "a" before even code points, "A" before odd ones
    // Code points of the range that print without a base; unused slots are zero and are skipped,
    // so a range can list at most four.
    char16_t except[4];
};

// Sorted by first and disjoint, so the first match in baseCharacterOf is the only one; every base
// lies outside every range, so a base character's own cell on its page prints alone.
const BaseRange kBaseRanges[] = {
    {0x0300, 0x036F, 0, {}},
    {0x0483, 0x0489, 0x0061, {}},
    {0x0591, 0x05C7, 0x05D0, {0x05BE, 0x05C0, 0x05C3, 0x05C6}},
    {0x0610, 0x061A, 0x0640, {}},
    {0x064B, 0x065F, 0x0640, {}},
    {0x0670, 0x0670, 0x0640, {}},
    {0x06D6, 0x06DC, 0x0640, {}},
    {0x06DF, 0x06E4, 0x0640, {}},
    {0x06E7, 0x06E8, 0x0640, {}},
    {0x06EA, 0x06ED, 0x0640, {}},
    {0x0711, 0x0711, 0x072B, {}},
    {0x0730, 0x074A, 0x072B, {}},
    {0x07A6, 0x07B0, 0x0784, {}},
    {0x0816, 0x082D, 0x0814, {0x081A, 0x0824, 0x0828}},
    {0x0898, 0x089F, 0x0887, {}},
    {0x08CA, 0x08FF, 0x08AD, {0x08E2}},
    {0x0E31, 0x0E31, 0x0E4F, {}},
    {0x0E34, 0x0E3A, 0x0E4F, {}},
    {0x0E47, 0x0E4E, 0x0E4F, {}},
    {0x0EB1, 0x0EB1, 0x0ED0, {}},
    {0x0EB4, 0x0EBC, 0x0ED0, {}},
    {0x0EC8, 0x0ECE, 0x0ED0, {}},
    {0x135D, 0x135F, 0x1320, {}},
    {0x1AB0, 0x1ACE, 0x002D, {}},
    {0x1CD0, 0x1CE8, 0x1CE9, {0x1CD3}},
    {0x1CED, 0x1CED, 0x1CE9, {}},
    {0x1CF4, 0x1CF4, 0x1CE9, {}},
    {0x1CF7, 0x1CF9, 0x1CE9, {}},
    {0x1DC0, 0x1DFF, 0x002D, {}},
    {0x20D0, 0x20F0, 0x002D, {}},
    {0x2DE0, 0x2DFF, 0x002D, {}},
    {0xA66F, 0xA672, 0xA69B, {}},
    {0xA674, 0xA67D, 0xA69B, {}},
    {0xA69E, 0xA69F, 0xA69B, {}},
    {0xA6F0, 0xA6F1, 0x002D, {}},
    {0xFE20, 0xFE2F, 0x002D, {}},
};

// The base character printed before c, or 0 when c stands alone.
char16_t baseCharacterOf(int c) {
    // A linear scan of the 36 entries for each code point, stopping at the first range that holds
    // c.
    for (const BaseRange& r : kBaseRanges) {
        if (c < r.first || c > r.last) continue;
        // An exception wins over the range's base: 0x05BE lies in 0x0591..0x05C7 yet returns 0 and
        // prints alone, while 0x05B0 gets 0x05D0 before it.
        for (char16_t e : r.except)
            if (e != 0 && e == c) return 0;
        // The parity of c picks the letter: 0x0300 gets "a", 0x0301 gets "A".
        if (r.base == 0) return c % 2 == 0 ? u'a' : u'A';
        return r.base;
    }
    // Also reached for code points between ranges, such as 0x0482, which print alone.
    return 0;
}

}  // namespace

// Returns the page's bytes, or an empty array when no memory port can be opened; first and last
// are inclusive and only their low 16 bits count.
QByteArray buildUnicodeBlockPage(int first, int last) {
    void* m = YbPort_OpenMemory(kPageCapacity);
    if (!m) return QByteArray();
    // Masked to the Basic Multilingual Plane: 0x1F600 would become 0xF600, so a caller must pass
    // BMP bounds to get the block it means.
    const int from = first & 0xFFFF;
    const int to = last & 0xFFFF;

    char header[32];
    // 32 bytes hold the 15-character header, "[0x0100-0x017F]" for example, with its NUL.
    std::snprintf(header, sizeof header, "[0x%04X-0x%04X]", from, to);
    YbPos_PrintText(m, header);
    YbPos_FeedLines(m, 1);

    // An int counter, so that a block ending at U+FFFF ends the loop as well.
    for (int c = from; c <= to; ++c) {
        // Room for the base, the code point and the closing NUL; zero-filled, so the text ends
        // after one or two units, whichever case applies.
        char16_t text[3] = {};
        int n = 0;
        // For 0x0301 this gives {'A', 0x0301, 0}; for 0x0041 it gives {0x0041, 0}.
        if (const char16_t base = baseCharacterOf(c)) text[n++] = base;
        text[n] = static_cast<char16_t>(c);
        // Kanji mode and the encoding are set again before every character rather than once per
        // page, so each character's bytes follow the same two commands.
        YbPos_EnableKanjiMode(m);
        YbPos_SetTextEncoding(m, 1);
        YbPos_PrintTextUtf8(m, text);
        // Rows of sixteen aligned on code points: a line feed follows each cell ending in F, so
        // the 0x0020 page starts its rows at 0x20, 0x30 and so on, and the 0x00A0 page at 0xA0.
        if (c % 16 == 15) YbPos_FeedLines(m, 1);
    }
    // Every listed block ends in F, so the last row already has its feed and this adds one more
    // before the cut.
    YbPos_FeedLines(m, 1);
    YbPos_FeedAndHalfCutPaper(m);

    // QByteArray copies the memory port's bytes here, so the page stays valid after YbPort_Close
    // on the next line; the copy has to come before the close.
    const QByteArray page(YbPort_GetMemoryBuffer(m), YbPort_GetMemoryLength(m));
    YbPort_Close(m);
    return page;
}

// Renders the whole page before sending it as one write bounded by kPageWriteTimeoutMs, 600000 ms
// or ten minutes; the count written is not checked, and an empty page from a failed build still
// leads to the flush.
void printUnicodeBlockPage(void* handle, int first, int last) {
    const QByteArray page = buildUnicodeBlockPage(first, last);
    YbPort_Write(handle, page.constData(), page.size(), kPageWriteTimeoutMs);
    // Each page is a job of its own on a spooler port.
    YbPort_Flush(handle);
}

// The control characters of the first two blocks are left out of their pages.
int testUnicode_0000_007F(void* handle) {
    // Starts at 0x0020, space, leaving out the first 32 code points; the header reads
    // [0x0020-0x007F].
    printUnicodeBlockPage(handle, 0x0020, 0x007F);
    return 0;
}

int testUnicode_0080_00FF(void* handle) {
    // 0x00A0 leaves out the 32 code points from 0x0080.
    printUnicodeBlockPage(handle, 0x00A0, 0x00FF);
    return 0;
}

// Each argument is four hexadecimal digits written bare: pasted after testUnicode_ it names the
// function, and pasted after 0x it is the literal, so UNICODE_BLOCK_TEST(0100, 017F) defines
// testUnicode_0100_017F, which prints 0x0100..0x017F and returns 0.
#define UNICODE_BLOCK_TEST(first, last)                     \
    int testUnicode_##first##_##last(void* handle) {        \
        printUnicodeBlockPage(handle, 0x##first, 0x##last); \
        return 0;                                           \
    }

// Blocks in ascending order up to U+FFFF; nothing covers 0xD800 to 0xF8FF, so those code points
// have no page.
UNICODE_BLOCK_TEST(0100, 017F)
UNICODE_BLOCK_TEST(0180, 024F)
UNICODE_BLOCK_TEST(0250, 02AF)
UNICODE_BLOCK_TEST(02B0, 02FF)
UNICODE_BLOCK_TEST(0300, 036F)
UNICODE_BLOCK_TEST(0370, 03FF)
UNICODE_BLOCK_TEST(0400, 04FF)
UNICODE_BLOCK_TEST(0500, 052F)
UNICODE_BLOCK_TEST(0530, 058F)
UNICODE_BLOCK_TEST(0590, 05FF)
UNICODE_BLOCK_TEST(0600, 06FF)
UNICODE_BLOCK_TEST(0700, 074F)
UNICODE_BLOCK_TEST(0750, 077F)
UNICODE_BLOCK_TEST(0780, 07BF)
UNICODE_BLOCK_TEST(07C0, 07FF)
UNICODE_BLOCK_TEST(0800, 083F)
UNICODE_BLOCK_TEST(0840, 085F)
UNICODE_BLOCK_TEST(0860, 086F)
UNICODE_BLOCK_TEST(0870, 089F)
UNICODE_BLOCK_TEST(08A0, 08FF)
UNICODE_BLOCK_TEST(0900, 097F)
UNICODE_BLOCK_TEST(0980, 09FF)
UNICODE_BLOCK_TEST(0A00, 0A7F)
UNICODE_BLOCK_TEST(0A80, 0AFF)
UNICODE_BLOCK_TEST(0B00, 0B7F)
UNICODE_BLOCK_TEST(0B80, 0BFF)
UNICODE_BLOCK_TEST(0C00, 0C7F)
UNICODE_BLOCK_TEST(0C80, 0CFF)
UNICODE_BLOCK_TEST(0D00, 0D7F)
UNICODE_BLOCK_TEST(0D80, 0DFF)
UNICODE_BLOCK_TEST(0E00, 0E7F)
UNICODE_BLOCK_TEST(0E80, 0EFF)
UNICODE_BLOCK_TEST(0F00, 0FFF)
UNICODE_BLOCK_TEST(1000, 109F)
UNICODE_BLOCK_TEST(10A0, 10FF)
UNICODE_BLOCK_TEST(1100, 11FF)
UNICODE_BLOCK_TEST(1200, 137F)
UNICODE_BLOCK_TEST(1380, 139F)
UNICODE_BLOCK_TEST(13A0, 13FF)
UNICODE_BLOCK_TEST(1400, 167F)
UNICODE_BLOCK_TEST(1680, 169F)
UNICODE_BLOCK_TEST(16A0, 16FF)
UNICODE_BLOCK_TEST(1700, 171F)
UNICODE_BLOCK_TEST(1720, 173F)
UNICODE_BLOCK_TEST(1740, 175F)
UNICODE_BLOCK_TEST(1760, 177F)
UNICODE_BLOCK_TEST(1780, 17FF)
UNICODE_BLOCK_TEST(1800, 18AF)
UNICODE_BLOCK_TEST(18B0, 18FF)
UNICODE_BLOCK_TEST(1900, 194F)
UNICODE_BLOCK_TEST(1950, 197F)
UNICODE_BLOCK_TEST(1980, 19DF)
UNICODE_BLOCK_TEST(19E0, 19FF)
UNICODE_BLOCK_TEST(1A00, 1A1F)
UNICODE_BLOCK_TEST(1A20, 1AAF)
UNICODE_BLOCK_TEST(1AB0, 1AFF)
UNICODE_BLOCK_TEST(1B00, 1B7F)
UNICODE_BLOCK_TEST(1B80, 1BBF)
UNICODE_BLOCK_TEST(1BC0, 1BFF)
UNICODE_BLOCK_TEST(1C00, 1C4F)
UNICODE_BLOCK_TEST(1C50, 1C7F)
UNICODE_BLOCK_TEST(1C80, 1C8F)
UNICODE_BLOCK_TEST(1C90, 1CBF)
UNICODE_BLOCK_TEST(1CC0, 1CCF)
UNICODE_BLOCK_TEST(1CD0, 1CFF)
UNICODE_BLOCK_TEST(1D00, 1D7F)
UNICODE_BLOCK_TEST(1D80, 1DBF)
UNICODE_BLOCK_TEST(1DC0, 1DFF)
UNICODE_BLOCK_TEST(1E00, 1EFF)
UNICODE_BLOCK_TEST(1F00, 1FFF)
UNICODE_BLOCK_TEST(2000, 206F)
UNICODE_BLOCK_TEST(2070, 209F)
UNICODE_BLOCK_TEST(20A0, 20CF)
UNICODE_BLOCK_TEST(20D0, 20FF)
UNICODE_BLOCK_TEST(2100, 214F)
UNICODE_BLOCK_TEST(2150, 218F)
UNICODE_BLOCK_TEST(2190, 21FF)
UNICODE_BLOCK_TEST(2200, 22FF)
UNICODE_BLOCK_TEST(2300, 23FF)
UNICODE_BLOCK_TEST(2400, 243F)
UNICODE_BLOCK_TEST(2440, 245F)
UNICODE_BLOCK_TEST(2460, 24FF)
UNICODE_BLOCK_TEST(2500, 257F)
UNICODE_BLOCK_TEST(2580, 259F)
UNICODE_BLOCK_TEST(25A0, 25FF)
UNICODE_BLOCK_TEST(2600, 26FF)
UNICODE_BLOCK_TEST(2700, 27BF)
UNICODE_BLOCK_TEST(27C0, 27EF)
UNICODE_BLOCK_TEST(27F0, 27FF)
UNICODE_BLOCK_TEST(2800, 28FF)
UNICODE_BLOCK_TEST(2900, 297F)
UNICODE_BLOCK_TEST(2980, 29FF)
UNICODE_BLOCK_TEST(2A00, 2AFF)
UNICODE_BLOCK_TEST(2B00, 2BFF)
UNICODE_BLOCK_TEST(2C00, 2C5F)
UNICODE_BLOCK_TEST(2C60, 2C7F)
UNICODE_BLOCK_TEST(2C80, 2CFF)
UNICODE_BLOCK_TEST(2D00, 2D2F)
UNICODE_BLOCK_TEST(2D30, 2D7F)
UNICODE_BLOCK_TEST(2D80, 2DDF)
UNICODE_BLOCK_TEST(2DE0, 2DFF)
UNICODE_BLOCK_TEST(2E00, 2E7F)
UNICODE_BLOCK_TEST(2E80, 2EFF)
UNICODE_BLOCK_TEST(2F00, 2FDF)
UNICODE_BLOCK_TEST(2FF0, 2FFF)
UNICODE_BLOCK_TEST(3000, 303F)
UNICODE_BLOCK_TEST(3040, 309F)
UNICODE_BLOCK_TEST(30A0, 30FF)
UNICODE_BLOCK_TEST(3100, 312F)
UNICODE_BLOCK_TEST(3130, 318F)
UNICODE_BLOCK_TEST(3190, 319F)
UNICODE_BLOCK_TEST(31A0, 31BF)
UNICODE_BLOCK_TEST(31C0, 31EF)
UNICODE_BLOCK_TEST(31F0, 31FF)
UNICODE_BLOCK_TEST(3200, 32FF)
UNICODE_BLOCK_TEST(3300, 33FF)
UNICODE_BLOCK_TEST(3400, 4DBF)
UNICODE_BLOCK_TEST(4DC0, 4DFF)
UNICODE_BLOCK_TEST(4E00, 9FFF)
UNICODE_BLOCK_TEST(A000, A48F)
UNICODE_BLOCK_TEST(A490, A4CF)
UNICODE_BLOCK_TEST(A4D0, A4FF)
UNICODE_BLOCK_TEST(A500, A63F)
UNICODE_BLOCK_TEST(A640, A69F)
UNICODE_BLOCK_TEST(A6A0, A6FF)
UNICODE_BLOCK_TEST(A700, A71F)
UNICODE_BLOCK_TEST(A720, A7FF)
UNICODE_BLOCK_TEST(A800, A82F)
UNICODE_BLOCK_TEST(A830, A83F)
UNICODE_BLOCK_TEST(A840, A87F)
UNICODE_BLOCK_TEST(A880, A8DF)
UNICODE_BLOCK_TEST(A8E0, A8FF)
UNICODE_BLOCK_TEST(A900, A92F)
UNICODE_BLOCK_TEST(A930, A95F)
UNICODE_BLOCK_TEST(A960, A97F)
UNICODE_BLOCK_TEST(A980, A9DF)
UNICODE_BLOCK_TEST(A9E0, A9FF)
UNICODE_BLOCK_TEST(AA00, AA5F)
UNICODE_BLOCK_TEST(AA60, AA7F)
UNICODE_BLOCK_TEST(AA80, AADF)
UNICODE_BLOCK_TEST(AAE0, AAFF)
UNICODE_BLOCK_TEST(AB00, AB2F)
UNICODE_BLOCK_TEST(AB30, AB6F)
UNICODE_BLOCK_TEST(AB70, ABBF)
UNICODE_BLOCK_TEST(ABC0, ABFF)
UNICODE_BLOCK_TEST(AC00, D7AF)
UNICODE_BLOCK_TEST(D7B0, D7FF)
UNICODE_BLOCK_TEST(F900, FAFF)
UNICODE_BLOCK_TEST(FB00, FB4F)
UNICODE_BLOCK_TEST(FB50, FDFF)
UNICODE_BLOCK_TEST(FE00, FE0F)
UNICODE_BLOCK_TEST(FE10, FE1F)
UNICODE_BLOCK_TEST(FE20, FE2F)
UNICODE_BLOCK_TEST(FE30, FE4F)
UNICODE_BLOCK_TEST(FE50, FE6F)
UNICODE_BLOCK_TEST(FE70, FEFF)
UNICODE_BLOCK_TEST(FF00, FFEF)
UNICODE_BLOCK_TEST(FFF0, FFFF)
#undef UNICODE_BLOCK_TEST
