// Symbol widths in modules for page-mode layout, and the alignment and text measuring that
// place elements in the page area.

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "YbMeasure.h"
#include "YbPageLayout.h"

namespace {

struct BarcodeCase {
    int type;
    const char* data;
    int modules;
};

void PrintTo(const BarcodeCase& c, std::ostream* os) {
    *os << "type " << c.type << " \"" << c.data << "\"";
}

class Barcodes : public ::testing::TestWithParam<BarcodeCase> {};

TEST_P(Barcodes, MeasureTheirModules) {
    const BarcodeCase& c = GetParam();
    EXPECT_EQ(BarcodeModules(c.data, c.type), c.modules);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Barcodes,
    ::testing::Values(
        // Code 39: 16 per character with start and stop, less the last gap; no check digit.
        BarcodeCase{4, "ABC", 79}, BarcodeCase{69, "abc", 79}, BarcodeCase{69, "A*C", 0},
        BarcodeCase{69, "", 0}, BarcodeCase{69, "-. $/+%09XZ", 16 * 13 - 1},
        // Codabar: 12 or 14 per character, the start and stop being part of the data.
        BarcodeCase{6, "A123B", 64}, BarcodeCase{71, "123", 0}, BarcodeCase{71, "a1b", 40},
        BarcodeCase{71, "A-$:/.+D", 14 + 12 + 12 + 14 * 4 + 14}, BarcodeCase{71, "A1E", 0},
        BarcodeCase{71, "", 0},
        // Interleaved 2 of 5: 8n + 9 with n rounded up to even; the data is not checked.
        BarcodeCase{5, "12345678", 73}, BarcodeCase{70, "1234567", 73}, BarcodeCase{70, "", 9},
        BarcodeCase{70, "AB", 25},
        // Fixed widths.
        BarcodeCase{2, "", 97}, BarcodeCase{67, "4006381333931", 97}, BarcodeCase{3, "x", 67},
        BarcodeCase{68, "", 67},
        // zint's kinds.
        BarcodeCase{0, "12345678901", 95}, BarcodeCase{65, "123456789012", 95},
        BarcodeCase{66, "1234567", 51}, BarcodeCase{1, "123456", 51}, BarcodeCase{72, "ABC", 64},
        BarcodeCase{73, "ABC", 68}, BarcodeCase{8, "1234567890", 90}, BarcodeCase{65, "", 0},
        BarcodeCase{66, "", 0}, BarcodeCase{72, "", 0}, BarcodeCase{73, "", 0},
        BarcodeCase{65, "ABC", 0},
        // Codes outside the eighteen.
        BarcodeCase{9, "123", 0}, BarcodeCase{74, "123", 0}, BarcodeCase{-1, "123", 0},
        BarcodeCase{64, "123", 0}));

TEST(Barcodes, LengthLimitsOfTheOwnEncoders) {
    EXPECT_EQ(Code39Modules(std::string(74, 'A').c_str()), 16 * 76 - 1);
    EXPECT_EQ(Code39Modules(std::string(75, 'A').c_str()), 0);
    EXPECT_EQ(CodabarModules(("A" + std::string(58, '1') + "B").c_str()), 14 + 58 * 12 + 14);
    EXPECT_EQ(CodabarModules(("A" + std::string(59, '1') + "B").c_str()), 0);
    EXPECT_EQ(BarcodeModules(nullptr, 2), 0);
    EXPECT_EQ(ItfModules(nullptr), 0);
}

TEST(QrCodes, MeasureTheSmallestSymbol) {
    EXPECT_EQ(QrModules("hello", 1), 21);
    EXPECT_EQ(QrModules("hello", 4), 21);
    // 8-bit data: 17 bytes still fit version 1 at L, 18 do not.
    EXPECT_EQ(QrModules(std::string(17, 'a').c_str(), 1), 21);
    EXPECT_EQ(QrModules(std::string(18, 'a').c_str(), 1), 25);
    EXPECT_EQ(QrModules(std::string(100, 'a').c_str(), 4), 57);  // version 10 at H
    // Beyond what any version holds, or no such level.
    EXPECT_EQ(QrModules(std::string(3000, 'a').c_str(), 4), 0);
    EXPECT_EQ(QrModules("hello", 5), 0);
    EXPECT_EQ(QrModules("hello", 0), 0);
    EXPECT_EQ(QrModules(nullptr, 1), 0);
}

// The layout table on an area of 576 x 400.
struct AlignCase {
    int direction, x, y, w, h;
    int X, Y;
};

void PrintTo(const AlignCase& c, std::ostream* os) {
    *os << "direction " << c.direction << " (" << c.x << ", " << c.y << ") " << c.w << " x " << c.h;
}

class Alignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Alignment, ResolvesTheCodesAgainstTheArea) {
    const AlignCase& c = GetParam();
    YbPagePoint p = AlignElement(576, 400, c.direction, c.x, c.y, c.w, c.h);
    EXPECT_EQ(p.x, c.X);
    EXPECT_EQ(p.y, c.Y);
}

INSTANTIATE_TEST_SUITE_P(
    Area576x400, Alignment,
    ::testing::Values(AlignCase{0, -2, -1, 36, 24, 270, 0}, AlignCase{0, -3, -3, 72, 48, 504, 352},
                      AlignCase{0, -2, 0, 194, 84, 191, 0}, AlignCase{0, -3, 10, 84, 84, 492, 10},
                      AlignCase{2, -3, -2, 100, 50, 476, 175},
                      // turned: x along the height, y along the width
                      AlignCase{1, -2, -2, 100, 50, 150, 263},
                      AlignCase{3, -3, -3, 100, 50, 300, 526},
                      // limited to the area's width first, then centred against its height
                      AlignCase{1, -2, 0, 600, 10, -88, 0},
                      // too big for the area in both directions
                      AlignCase{0, -2, -3, 700, 500, 0, 0},
                      // unknown directions keep -2 and -3 but still resolve -1
                      AlignCase{5, -2, -3, 10, 10, -2, -3}, AlignCase{-1, -1, -1, 10, 10, 0, 0},
                      // other values are positions, negative ones too
                      AlignCase{0, -5, 17, 10, 10, -5, 17},
                      // truncation toward zero of an odd difference, and a negative one
                      AlignCase{0, -2, -2, 575, 399, 0, 0}, AlignCase{1, -2, 0, 401, 1, 0, 0}));

TEST(Alignment, ExtremeSizesDoNotOverflow) {
    YbPagePoint p = AlignElement(INT_MAX, INT_MAX, 0, -3, -2, INT_MIN, INT_MIN);
    // INT_MAX - INT_MIN does not fit an int; its low 32 bits are what the printer would see.
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, INT_MAX);
}

TEST(MeasureText, CountsHalfAndFullCellsUpToTheFirstControlUnit) {
    struct Case {
        std::u16string text;
        int width;
    } cases[] = {
        {u"ABC", 36},
        {u"\u4F60A", 36},  // one full, one half
        {u"AB\nCD", 24},   // stops at the line feed
        {u"", 0},
        {u"\u00FF\u0100", 36},  // FF is half, 100 full
        {u"\U0001F600", 48},    // two surrogate units, both full
        {u"\x1F"
         u"ABC",
         0},
        {u" ", 12},
    };
    for (const Case& c : cases) {
        YbTextExtent e = MeasureText(c.text.c_str(), 12, 24, 24, 24);
        EXPECT_EQ(e.width, c.width) << c.text.size();
        EXPECT_EQ(e.height, 24);
    }
    EXPECT_EQ(MeasureText(u"A", 12, 30, 24, 20).height, 30);
    EXPECT_EQ(MeasureText(u"A", 24, 48, 48, 48).width, 24);
    EXPECT_EQ(MeasureText(nullptr, 12, 24, 24, 24).width, 0);
    EXPECT_EQ(MeasureText(u"AAAA", INT_MAX, 1, 1, 1).width, INT_MAX);
}

}  // namespace
