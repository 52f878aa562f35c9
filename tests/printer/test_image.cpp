// Conversion of pixel buffers to 1-bit rows: grey formula, the three binarisations, the
// 1-bit layouts and the column packing of the 24-dot commands.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <set>
#include <vector>

#include "ImageReference.h"
#include "YbApi.h"
#include "YbImage.h"
#include "YbMallocPtr.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool Bit(const std::uint8_t* rows, int rowBytes, int x, int y) {
    return (rows[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

struct Mono {
    YbMallocPtr rows;
    int length = -1;
    int rowBytes = -1;
};

Mono Convert(const Bytes& pixels, int width, int height, int bytesPerLine, int format, int method) {
    Mono m;
    m.rows.reset(ImageToMono(pixels.data(), width, height, bytesPerLine, format, method, &m.length,
                             &m.rowBytes));
    return m;
}

int CountBlack(const Mono& m, int width, int height) {
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            n += Bit(m.rows.get(), m.rowBytes, x, y);
    return n;
}

TEST(DitherMatrix, IsTheOrder16IndexMatrixWithoutA255) {
    const int row0[] = {0, 128, 32, 160, 8, 136, 40, 168, 2, 130, 34, 162, 10, 138, 42, 170};
    const int row1[] = {192, 64, 224, 96, 200, 72, 232, 104, 194, 66, 226, 98, 202, 74, 234, 106};
    const int row15[] = {254, 127, 223, 95, 247, 119, 215, 87,
                         253, 125, 221, 93, 245, 117, 213, 85};
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(DitherMatrix[0][c], row0[c]) << c;
        EXPECT_EQ(DitherMatrix[1][c], row1[c]) << c;
        EXPECT_EQ(DitherMatrix[15][c], row15[c]) << c;
    }
    std::multiset<int> values;
    for (auto& row : DitherMatrix)
        for (std::uint8_t v : row)
            values.insert(v);
    EXPECT_EQ(values.count(254), 2u);
    EXPECT_EQ(values.count(255), 0u);
    for (int v = 0; v < 254; ++v)
        EXPECT_EQ(values.count(v), 1u) << v;
}

// A uniform grey image under each method: how many of its dots print black.
struct UniformCase {
    int gray;
    int method;
    int black;  // of 32 x 32 = 1024 dots
};

void PrintTo(const UniformCase& c, std::ostream* os) {
    *os << "gray " << c.gray << " method " << c.method;
}

class UniformGray : public ::testing::TestWithParam<UniformCase> {};

TEST_P(UniformGray, PrintsTheExpectedShare) {
    const UniformCase& c = GetParam();
    Bytes pixels(32 * 32, static_cast<std::uint8_t>(c.gray));
    Mono m = Convert(pixels, 32, 32, 32, Gray8, c.method);
    ASSERT_TRUE(m.rows);
    EXPECT_EQ(m.rowBytes, 4);
    EXPECT_EQ(m.length, 128);
    EXPECT_EQ(CountBlack(m, 32, 32), c.black);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, UniformGray,
    ::testing::Values(UniformCase{255, Dithering, 0}, UniformCase{255, Thresholding, 0},
                      UniformCase{255, ErrorDiffusion, 0}, UniformCase{0, Dithering, 1024},
                      UniformCase{0, ErrorDiffusion, 1024},
                      // nothing lies below the mean of a uniform image
                      UniformCase{0, Thresholding, 0}, UniformCase{128, Thresholding, 0},
                      // 128 of the 256 matrix entries are 128 or more
                      UniformCase{128, Dithering, 4 * 128},
                      // 254 is reached by two entries of each tile
                      UniformCase{254, Dithering, 4 * 2}));

TEST(Dithering, BlackWhereTheMatrixReachesTheGrey) {
    Bytes pixels(20 * 18);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 37 % 256);
    Mono m = Convert(pixels, 20, 18, 20, Gray8, Dithering);
    ASSERT_TRUE(m.rows);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(Bit(m.rows.get(), 3, x, y),
                      DitherMatrix[y % 16][x % 16] >= pixels[y * 20 + x])
                << x << "," << y;
}

TEST(Thresholding, SplitsAtTheMeanAndAValueEqualToItIsWhite) {
    // Mean of 0, 20, 40 is 20.
    Bytes pixels = {0, 20, 40};
    Mono m = Convert(pixels, 3, 1, 3, Gray8, Thresholding);
    ASSERT_TRUE(m.rows);
    EXPECT_EQ(m.rows.get()[0], 0x80);
    // Two values: the darker half prints.
    Bytes two = {10, 30, 30, 10, 10, 30, 30, 10};
    m = Convert(two, 4, 2, 4, Gray8, Thresholding);
    ASSERT_TRUE(m.rows);
    EXPECT_EQ(m.rows.get()[0], 0x90);
    EXPECT_EQ(m.rows.get()[1], 0x90);
}

TEST(ErrorDiffusion, FirstDotOfGrey127IsBlackAndPushesItsNeighbourWhite) {
    Bytes pixels(4, 127);
    Mono m = Convert(pixels, 4, 1, 4, Gray8, ErrorDiffusion);
    ASSERT_TRUE(m.rows);
    // 127 black, then 127 + 55 = 182 white, whose error -73 brings the next to 96: black.
    EXPECT_EQ(m.rows.get()[0] & 0xE0, 0xA0);
}

TEST(ErrorDiffusion, MatchesTheFullImageProcedureAndLeavesThePixelsAlone) {
    std::mt19937 rng(7);
    const int width = 37, height = 23, stride = 40;
    Bytes pixels(static_cast<std::size_t>(stride) * height);
    for (auto& p : pixels)
        p = static_cast<std::uint8_t>(rng());
    Bytes before = pixels;
    Mono m = Convert(pixels, width, height, stride, Gray8, ErrorDiffusion);
    ASSERT_TRUE(m.rows);
    EXPECT_EQ(pixels, before);
    // The plain procedure, on a full working copy of the image.
    const Bytes expected =
        tessuro::test::RefGrayToMono(pixels.data(), width, height, stride, ErrorDiffusion).rows;
    EXPECT_EQ(Bytes(m.rows.get(), m.rows.get() + m.length), expected);
}

// One pixel of every colour format: its grey value seen through Thresholding against a
// second, known pixel is awkward, so the grey conversion is read directly.
struct ColorCase {
    int format;
    Bytes pixel;  // one pixel in that format's byte order
    int gray;
};

void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << "format " << c.format << " gray " << c.gray;
}

class ColorFormats : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorFormats, GreyOfOnePixel) {
    const ColorCase& c = GetParam();
    YbMallocPtr gray(ColorToGray(c.pixel.data(), 1, 1, static_cast<int>(c.pixel.size()), c.format));
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray.get()[0], c.gray);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ColorFormats,
    ::testing::Values(ColorCase{Rgb24, {255, 255, 255}, 255}, ColorCase{Rgb24, {1, 1, 1}, 0},
                      ColorCase{Rgb24, {0, 0, 255}, 29}, ColorCase{Rgb24, {255, 0, 0}, 76},
                      ColorCase{Bgr24, {255, 0, 0}, 29}, ColorCase{Xrgb32, {255, 0, 0, 255}, 29},
                      ColorCase{Rgbx32, {0, 0, 255, 0}, 29}, ColorCase{Xbgr32, {0, 255, 0, 0}, 29},
                      ColorCase{Bgrx32, {255, 0, 0, 0}, 29},
                      ColorCase{Bgrx32, {0, 255, 0, 0}, 149}));

TEST(ColorFormats, ConvertThroughGreyWithRowPadding) {
    // Two rows of 3 Rgb24 pixels in rows of 12 bytes: black, white, black.
    Bytes pixels = {0,   0,   0,   255, 255, 255, 0,   0,   0,   9, 9, 9,
                    255, 255, 255, 0,   0,   0,   255, 255, 255, 9, 9, 9};
    Mono m = Convert(pixels, 3, 2, 12, Rgb24, Dithering);
    ASSERT_TRUE(m.rows);
    EXPECT_EQ(m.rowBytes, 1);
    EXPECT_EQ(m.rows.get()[0], 0xA0);
    EXPECT_EQ(m.rows.get()[1], 0x40);
}

TEST(MonoFormats, MsbKeepsTheRowLengthAndClearsThePad) {
    Bytes pixels(4 * 2, 0xFF);
    Mono m = Convert(pixels, 10, 2, 4, Mono1Msb, 99);  // the method is not used
    ASSERT_TRUE(m.rows);
    EXPECT_EQ(m.rowBytes, 4);
    EXPECT_EQ(m.length, 8);
    Bytes expected = {0xFF, 0xC0, 0, 0, 0xFF, 0xC0, 0, 0};
    EXPECT_EQ(Bytes(m.rows.get(), m.rows.get() + 8), expected);
}

TEST(MonoFormats, LsbReversesTheBitsOfEveryByte) {
    Bytes pixels = {0x01, 0x0F, 0x80, 0xA5};
    Mono m = Convert(pixels, 16, 2, 2, Mono1Lsb, 99);
    ASSERT_TRUE(m.rows);
    EXPECT_EQ(m.rowBytes, 2);
    Bytes expected = {0x80, 0xF0, 0x01, 0xA5};
    EXPECT_EQ(Bytes(m.rows.get(), m.rows.get() + 4), expected);
}

TEST(ImageToMono, RefusesWhatItCannotConvert) {
    Bytes pixels(64, 0);
    int length = 123, rowBytes = 456;
    struct Bad {
        int width, height, bytesPerLine, format, method;
    } cases[] = {
        {0, 4, 8, Gray8, Dithering},
        {4, 0, 8, Gray8, Dithering},
        {-4, 4, 8, Gray8, Dithering},
        {4, 4, 0, Mono1Msb, Dithering},
        {4, 4, 8, 0, Dithering},
        {4, 4, 8, 10, Dithering},
        {4, 4, 8, Gray8, 3},
        {4, 4, 8, Rgb24, -1},
        {9, 4, 8, Gray8, Dithering},     // row too short for the grey pixels
        {3, 4, 8, Rgbx32, Dithering},    // 12 bytes of pixels in an 8-byte row
        {65, 4, 8, Mono1Msb, Dithering}  // more dots than the row holds
    };
    for (const Bad& b : cases) {
        EXPECT_EQ(ImageToMono(pixels.data(), b.width, b.height, b.bytesPerLine, b.format, b.method,
                              &length, &rowBytes),
                  nullptr)
            << b.width << " " << b.height << " " << b.bytesPerLine << " " << b.format << " "
            << b.method;
    }
    EXPECT_EQ(length, 123);
    EXPECT_EQ(rowBytes, 456);
    EXPECT_EQ(ImageToMono(nullptr, 4, 4, 8, Gray8, Dithering, nullptr, nullptr), nullptr);
}

TEST(ImageToMono, RefusesSizesThatDoNotFitInsteadOfWrapping) {
    // Neither buffer is read: the sizes are refused first.
    std::uint8_t pixel = 0;
    EXPECT_EQ(ImageToMono(&pixel, INT_MAX, INT_MAX, INT_MAX, Gray8, Dithering, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(ImageToMono(&pixel, 8, 65536, 65536, Mono1Msb, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(ColorToGray(&pixel, 65536, 65536, INT_MAX, Rgb24), nullptr);
    EXPECT_EQ(UnpackMono(65536, 65536 * 8, 65536, &pixel), nullptr);
    EXPECT_EQ(PackColumns(1, 1, &pixel, INT_MAX), nullptr);
    EXPECT_EQ(ReverseBits(&pixel, 65536, 65536), nullptr);
    EXPECT_EQ(ClearPadBits(65536, 1, 65536, &pixel), nullptr);
}

TEST(ImageFitsBuffer, NeedsEveryRowOfTheStatedLength) {
    std::uint8_t buf[40] = {};
    EXPECT_TRUE(ImageFitsBuffer(buf, 40, 10, 4, 10, Gray8));
    EXPECT_FALSE(ImageFitsBuffer(buf, 39, 10, 4, 10, Gray8));
    EXPECT_FALSE(ImageFitsBuffer(buf, 40, 11, 4, 10, Gray8));
    EXPECT_TRUE(ImageFitsBuffer(buf, 40, 80, 4, 10, Mono1Lsb));
    EXPECT_FALSE(ImageFitsBuffer(buf, 40, 81, 4, 10, Mono1Lsb));
    EXPECT_FALSE(ImageFitsBuffer(buf, 40, 4, 4, 10, Rgbx32));
    EXPECT_FALSE(ImageFitsBuffer(nullptr, 40, 10, 4, 10, Gray8));
    EXPECT_FALSE(ImageFitsBuffer(buf, INT_MAX, 65536, 65536, 65536, Gray8));
}

TEST(UnpackMono, OneBytePerDotUpToTheWidth) {
    Bytes rows = {0xA0, 0xFF, 0x01, 0x80};  // two rows of 2 bytes, width 9
    YbMallocPtr dots(UnpackMono(2, 9, 2, rows.data()));
    ASSERT_TRUE(dots);
    Bytes expected = {1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    EXPECT_EQ(Bytes(dots.get(), dots.get() + 18), expected);
}

TEST(PackColumns, TakesTheFirstColumnsAndTheTop24Rows) {
    // 30 wide, 40 high: the dot at (x, y) is black when x == y, and every dot of rows 24
    // to 39 is black; none of those may reach the columns.
    const int width = 30, height = 40;
    Bytes dots(width * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dots[y * width + x] = (x == y || y >= 24) ? 1 : 0;
    YbMallocPtr cols(PackColumns(width, height, dots.data(), 24));
    ASSERT_TRUE(cols);
    for (int j = 0; j < 24; ++j)
        for (int k = 0; k < 3; ++k) {
            int expected = (j / 8 == k) ? (0x80 >> (j % 8)) : 0;
            EXPECT_EQ(cols.get()[3 * j + k], expected) << j << " " << k;
        }
    // A narrower image leaves the columns on the right white.
    YbMallocPtr wide(PackColumns(width, height, dots.data(), 40));
    ASSERT_TRUE(wide);
    for (int j = 30; j < 40; ++j)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(wide.get()[3 * j + k], 0);
}

}  // namespace
