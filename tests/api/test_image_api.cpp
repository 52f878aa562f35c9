// The image commands through the API on memory handles: the exact bytes of each form, the
// refusals that write nothing, and the time-out each command is written with.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "JbigDecode.h"
#include "ScriptedPort.h"
#include "YbApi.h"
#include "YbHandleTable.h"
#include "YbPrinter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Owns a memory handle for one test and closes it at scope end. The default capacity of 1 << 20
// bytes is far above any command here, so only the deliberately small handles run out of room.
class MemoryHandle {
public:
    explicit MemoryHandle(int capacity = 1 << 20) : h(YbPort_OpenMemory(capacity)) {}
    ~MemoryHandle() { YbPort_Close(h); }
    // Copies what the port holds without resetting it, so the result covers every command written
    // so far. A null buffer gives an empty result.
    Bytes Written() const {
        const char* p = YbPort_GetMemoryBuffer(h);
        int n = YbPort_GetMemoryLength(h);
        return p ? Bytes(p, p + n) : Bytes();
    }
    YbHandle h;
};

// Joins the expected pieces in order, so a header, the row bytes and any padding can each be
// written as a separate literal.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A Gray8 image of black (0) and white (255) pixels; under Dithering 0 always prints and
// 255 never does, so the expected bits follow from the picture alone.
struct GrayImage {
    int width, height, bytesPerLine;
    Bytes pixels;
    // The stride may exceed the width. Bytes past the width keep 0x55, which is neither 0 nor 255,
    // so a converter that read them would produce bits the expectation does not have.
    GrayImage(int w, int h, int stride) : width(w), height(h), bytesPerLine(stride) {
        pixels.assign(static_cast<std::size_t>(stride) * h, 0x55);  // padding, never read
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, false);
    }
    void Set(int x, int y, bool black) { pixels[y * bytesPerLine + x] = black ? 0 : 255; }
    int len() const { return static_cast<int>(pixels.size()); }
    // The 1-bit rows that this picture converts to.
    Bytes MonoRows() const {
        int rowBytes = (width + 7) / 8;
        Bytes rows(static_cast<std::size_t>(rowBytes) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[y * bytesPerLine + x] == 0)
                    rows[y * rowBytes + x / 8] |= 0x80 >> (x % 8);
        return rows;
    }
};

// Black where (x + 2y) % 5 == 0, a slanted pattern whose rows all differ, so a row sent in the
// wrong order or place shows in the comparison.
GrayImage Diagonal(int w, int h, int stride) {
    GrayImage img(w, h, stride);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.Set(x, y, (x + 2 * y) % 5 == 0);
    return img;
}

TEST(ImageApi, StoredRasterGraphicsOfA10By5Image) {
    MemoryHandle m;
    GrayImage img = Diagonal(10, 5, 12);
    ASSERT_EQ(
        YbPos_PrintRasterImage(m.h, img.pixels.data(), img.len(), 10, 5, 12, Gray8, Dithering), 1);
    // The bytes agree with this trace. The little-endian 0x1A (26) counts the ten header bytes
    // after it plus 10 row bytes and 6 zeros. The width field 0x10 (16) is 10 dots rounded to
    // whole bytes, and 0x08 is the 5 rows rounded up to 8. The 3 added rows of 2 bytes give the 6
    // zeros, and 17 + 10 + 6 + 9 = 42.
    Bytes expected = Concat({{0x1D, 0x38, 0x4C, 0x1A, 0x00, 0x00, 0x00, 0x30, 0x70, 0x30, 0x01,
                              0x01, 0x31, 0x10, 0x00, 0x08, 0x00},
                             img.MonoRows(),
                             Bytes(6, 0x00),
                             {0x1D, 0x38, 0x4C, 0x02, 0x00, 0x00, 0x00, 0x30, 0x02}});
    EXPECT_EQ(m.Written(), expected);
    EXPECT_EQ(expected.size(), 42u);
}

TEST(ImageApi, BitImageSendsTheTop24RowsAsColumns) {
    MemoryHandle m;
    GrayImage img(30, 40, 32);
    for (int x = 0; x < 24; ++x)
        img.Set(x, x, true);  // one dot per column on the diagonal
    for (int y = 24; y < 40; ++y)
        for (int x = 0; x < 30; ++x)
            img.Set(x, y, true);  // rows that must not be sent
    ASSERT_EQ(YbPos_PrintBitImage(m.h, img.pixels.data(), img.len(), 30, 40, 32, Gray8, Dithering),
              1);
    // 0x1E is the width of 30 columns. Each column follows as 3 bytes covering rows 0 to 23, top
    // row in the high bit, so the dot at (x, x) becomes bit 0x80 >> (x % 8) of byte x / 8. Columns
    // 24 to 29 are all zero.
    Bytes expected = {0x1B, 0x2A, 0x21, 0x1E, 0x00};
    for (int j = 0; j < 30; ++j)
        for (int k = 0; k < 3; ++k)
            expected.push_back(j < 24 && j / 8 == k ? 0x80 >> (j % 8) : 0);
    EXPECT_EQ(m.Written(), expected);
}

TEST(ImageApi, LabelBitmapAtItsPosition) {
    MemoryHandle m;
    GrayImage img = Diagonal(12, 3, 12);
    ASSERT_EQ(
        YbLabel_DrawImage(m.h, 10, 20, img.pixels.data(), img.len(), 12, 3, 12, Gray8, Dithering),
        1);
    // After the three fixed bytes come x = 10 (0x0A), y = 20 (0x14), the 12 dots rounded up to 16
    // (0x10) and 3 rows, each as little-endian 16 bits. Two zero bytes and the unchanged rows
    // follow.
    Bytes expected =
        Concat({{0x1A, 0x21, 0x01, 0x0A, 0x00, 0x14, 0x00, 0x10, 0x00, 0x03, 0x00, 0x00, 0x00},
                img.MonoRows()});
    EXPECT_EQ(m.Written(), expected);
}

TEST(ImageApi, UserCharacterFromAMonoPicture) {
    MemoryHandle m;
    // 24 x 24 Mono1Msb in rows of 4 bytes, as a toolkit mono image lays them out, with
    // ones in the padding that must not reach the character.
    Bytes pixels(4 * 24, 0);
    for (int y = 0; y < 24; ++y) {
        // Row y has its single set bit at column y, a diagonal, and byte 3 of each row lies wholly
        // past the 24 dots.
        pixels[y * 4 + y / 8] = static_cast<std::uint8_t>(0x80 >> (y % 8));
        pixels[y * 4 + 3] = 0xFF;
    }
    // The code 0x1FE reaches the output as 0xFE, its low byte. The picture is then sent column by
    // column, 3 bytes each, and the transposed diagonal gives the same pattern as the rows.
    ASSERT_EQ(YbPos_SetUserKanjiImage(m.h, 0x1FE, 0xA1, pixels.data(), 96, 24, 24, 4, Mono1Msb), 1);
    Bytes expected = {0x1C, 0x32, 0xFE, 0xA1};
    for (int j = 0; j < 24; ++j)
        for (int k = 0; k < 3; ++k)
            expected.push_back(j / 8 == k ? 0x80 >> (j % 8) : 0);
    EXPECT_EQ(m.Written(), expected);
}

TEST(ImageApi, PlainRasterBandsOfFiveRows) {
    MemoryHandle m;
    GrayImage img = Diagonal(16, 5, 16);
    ASSERT_EQ(YbPos_PrintCompressedRasterImage(m.h, img.pixels.data(), img.len(), 16, 5, 16, 2,
                                               Gray8, Dithering, StandardRasterCmd),
              1);
    Bytes rows = img.MonoRows();
    // A bank height of 2 splits the 5 rows into bands of 2, 2 and 1. Each band repeats the header
    // with the width in bytes (2) and its own row count, followed by that band's 2-byte rows.
    Bytes expected = Concat({{0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x02, 0x00},
                             Bytes(rows.begin(), rows.begin() + 4),
                             {0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x02, 0x00},
                             Bytes(rows.begin() + 4, rows.begin() + 8),
                             {0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x01, 0x00},
                             Bytes(rows.begin() + 8, rows.end())});
    EXPECT_EQ(m.Written(), expected);
}

TEST(ImageApi, MonoRowsWiderThanTheWidthPrintThePaddingWhite) {
    MemoryHandle m;
    // All bits set, with 4 bytes per row for a width of only 10 dots.
    Bytes pixels(4 * 2, 0xFF);
    ASSERT_EQ(YbPos_PrintCompressedRasterImage(m.h, pixels.data(), 8, 10, 2, 4, 24, Mono1Msb,
                                               Dithering, StandardRasterCmd),
              1);
    // Each row keeps its 4-byte stride as the sent width, but only the first 10 bits stay set
    // (0xFF then 0xC0), and the other 22 go out clear. Both rows fit in one band of 24.
    Bytes expected = {0x1D, 0x76, 0x30, 0x00, 0x04, 0x00, 0x02, 0x00,
                      0xFF, 0xC0, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x00};
    EXPECT_EQ(m.Written(), expected);
}

TEST(ImageApi, RunLengthLinesOfAPicture) {
    MemoryHandle m;
    GrayImage img(80, 2, 80);  // rows of 10 bytes
    for (int x = 0; x < 8; ++x)
        img.Set(x + 40, 0, true);  // row 0: 5 white bytes, one black, 4 white
    for (int x = 0; x < 80; x += 2)
        img.Set(x, 1, true);  // row 1: ten bytes AA, one run
    ASSERT_EQ(YbPos_PrintCompressedRasterImage(m.h, img.pixels.data(), img.len(), 80, 2, 80, 0,
                                               Gray8, Dithering, CompressRasterCmd1),
              1);
    // The bytes agree with a length, a byte count and then value-count pairs. Row 0 gives 00×5,
    // FF×1 and 00×4, which is 6 bytes after the 0x06, total 7. Row 1 is the single pair AA×10,
    // length 3.
    Bytes expected = {0x1F, 0x28, 0x50, 0x07, 0x00, 0x06, 0x00, 0x05, 0xFF, 0x01,
                      0x00, 0x04, 0x1F, 0x28, 0x50, 0x03, 0x00, 0x02, 0xAA, 0x0A};
    EXPECT_EQ(m.Written(), expected);
}

TEST(ImageApi, JbigBandsOf50RowsDecodeToThePicture) {
    MemoryHandle m;
    GrayImage img(576, 50, 576);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 576; ++x)
            img.Set(x, y, (x / 7 + y / 5) % 3 == 0 || (x * y) % 31 == 1);
    ASSERT_EQ(YbPos_PrintCompressedRasterImage(m.h, img.pixels.data(), img.len(), 576, 50, 576, 24,
                                               Gray8, Dithering, CompressRasterCmd2),
              1);
    Bytes out = m.Written();
    Bytes rows = img.MonoRows();
    std::size_t i = 0;
    int y = 0;
    // 50 rows in bands of 24 leave a last band of 2 rows.
    const int counts[] = {24, 24, 2};
    for (int band = 0; band < 3; ++band) {
        ASSERT_LE(i + 8, out.size());
        EXPECT_EQ(Bytes(out.begin() + i, out.begin() + i + 3), (Bytes{0x1F, 0x28, 0x4A}));
        // The 16-bit length also counts the width and row-count fields (3 bytes), so subtracting 3
        // leaves the size of the encoded data after the 8-byte header.
        std::size_t bie = (out[i + 3] | out[i + 4] << 8) - 3;
        EXPECT_EQ(out[i + 5] | out[i + 6] << 8, 576);
        EXPECT_EQ(out[i + 7], counts[band]);
        ASSERT_LE(i + 8 + bie, out.size());
        tessuro::test::DecodedBitmap d = tessuro::test::DecodeJbig(out.data() + i + 8, bie);
        ASSERT_TRUE(d.ok) << d.error;
        // A 576-dot row packs into 72 bytes, so the band's rows start at byte y * 72 of the
        // expected rows.
        EXPECT_EQ(d.rows, Bytes(rows.begin() + y * 72, rows.begin() + (y + counts[band]) * 72));
        y += counts[band];
        i += 8 + bie;
    }
    // The three bands account for every written byte, with nothing after the last one.
    EXPECT_EQ(i, out.size());
}

// One rejected argument set. The fields after the name follow the order the call passes them in,
// with method before mode.
struct Refusal {
    const char* what;
    int bankHeight, pixelFormat, method, mode, pixelsLen, bytesPerLine;
};

// Lets gtest print each case by its description instead of its raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.what;
}

class ImageRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(ImageRefusals, WriteNothing) {
    const Refusal& r = GetParam();
    MemoryHandle m;
    // 64 × 8 Gray8 pixels at a stride of 64 need 512 bytes. The last two cases are one byte short
    // of the whole buffer and of one row respectively.
    Bytes pixels(64 * 8, 0);
    EXPECT_EQ(
        YbPos_PrintCompressedRasterImage(m.h, pixels.data(), r.pixelsLen, 64, 8, r.bytesPerLine,
                                         r.bankHeight, r.pixelFormat, r.method, r.mode),
        0);
    // A refusal must come before any byte reaches the port.
    EXPECT_EQ(YbPort_GetMemoryLength(m.h), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageRefusals,
    ::testing::Values(Refusal{"unknown compression mode", 24, Gray8, Dithering, 3, 512, 64},
                      Refusal{"negative compression mode", 24, Gray8, Dithering, -1, 512, 64},
                      Refusal{"bank height 0, plain", 0, Gray8, Dithering, 0, 512, 64},
                      Refusal{"bank height -5, JBIG", -5, Gray8, Dithering, 2, 512, 64},
                      Refusal{"unknown pixel format", 24, 10, Dithering, 0, 512, 64},
                      Refusal{"unknown method", 24, Gray8, 7, 1, 512, 64},
                      Refusal{"buffer shorter than its rows", 24, Gray8, Dithering, 0, 511, 64},
                      Refusal{"row shorter than the width", 24, Gray8, Dithering, 0, 512, 63}));

TEST(ImageApi, RunLengthLinesIgnoreTheBankHeight) {
    MemoryHandle m;
    Bytes pixels(8, 0);
    // The bank height of 0, refused for plain bands above, is accepted in this mode; the all-zero
    // Gray8 row is fully black.
    EXPECT_EQ(YbPos_PrintCompressedRasterImage(m.h, pixels.data(), 8, 8, 1, 8, 0, Gray8, Dithering,
                                               CompressRasterCmd1),
              1);
    EXPECT_EQ(m.Written(), (Bytes{0x1F, 0x28, 0x50, 0x02, 0x00, 0x00, 0xFF}));
}

TEST(ImageApi, EveryImageFunctionFailsOnABadHandleOrAShortPort) {
    Bytes pixels(24 * 24, 0);
    const unsigned char* p = pixels.data();
    // Sums the five results, so 5 means every call returned 1 and 0 means every call failed. p is
    // captured by reference, so the later null assignment reaches every call.
    auto all = [&](YbHandle h) {
        return YbPos_PrintBitImage(h, p, 576, 24, 24, 24, Gray8, Dithering) +
               YbPos_PrintRasterImage(h, p, 576, 24, 24, 24, Gray8, Dithering) +
               YbPos_PrintCompressedRasterImage(h, p, 576, 24, 24, 24, 24, Gray8, Dithering, 0) +
               YbPos_SetUserKanjiImage(h, 0xFE, 0xA1, p, 576, 24, 24, 24, Gray8) +
               YbLabel_DrawImage(h, 0, 0, p, 576, 24, 24, 24, Gray8, Dithering);
    };
    EXPECT_EQ(all(nullptr), 0);
    YbHandle closed = YbPort_OpenMemory(4096);
    ASSERT_NE(closed, nullptr);
    YbPort_Close(closed);
    // A handle closed before use counts as bad, like null.
    EXPECT_EQ(all(closed), 0);
    // A port that cannot take the whole command takes none of it.
    MemoryHandle tiny(40);
    // At 24 × 24 each command carries 72 bytes of dots plus its header, which is more than 40
    // bytes.
    EXPECT_EQ(all(tiny.h), 0);
    EXPECT_EQ(YbPort_GetMemoryLength(tiny.h), 0);
    // Null pixels.
    MemoryHandle m;
    EXPECT_EQ(all(m.h), 5);
    YbPort_ResetMemory(m.h);
    p = nullptr;
    EXPECT_EQ(all(m.h), 0);
    EXPECT_EQ(YbPort_GetMemoryLength(m.h), 0);
    // Only tiny and m remain open; the closed handle's entry was released.
    EXPECT_EQ(YbHandleTable::Instance().Used(), 2);
}

// A scripted port that notes the time-out of each write.
class TimedPort : public tessuro::test::ScriptedPort {
public:
    std::vector<std::uint32_t> timeouts;
    // Records the time-out and then defers to the scripted port, so the written bytes and the
    // results stay as ScriptedPort gives them.
    int RawWrite(const void* buf, int len, std::uint32_t timeoutMs) override {
        timeouts.push_back(timeoutMs);
        return ScriptedPort::RawWrite(buf, len, timeoutMs);
    }
};

TEST(ImageCommands, OnlyTheCompressedRasterUsesTheDataTimeOut) {
    TimedPort port;
    YbPosPrinter pos;
    YbLabelPrinter label;
    pos.SetIO(&port);
    label.SetIO(&port);
    Bytes pixels(24 * 24, 0);
    const unsigned char* p = pixels.data();
    ASSERT_TRUE(pos.PrintBitImage(p, 576, 24, 24, 24, Gray8, Dithering));
    ASSERT_TRUE(pos.PrintRasterImage(p, 576, 24, 24, 24, Gray8, Dithering));
    for (int mode = 0; mode < 3; ++mode)
        ASSERT_TRUE(pos.PrintCompressedRasterImage(p, 576, 24, 24, 24, 24, Gray8, Dithering, mode));
    ASSERT_TRUE(pos.SetUserKanjiImage(1, 2, p, 576, 24, 24, 24, Gray8));
    ASSERT_TRUE(label.DrawImage(0, 0, p, 576, 24, 24, 24, Gray8, Dithering));
    // In call order: the bit image and the stored raster, the three compression modes, then the
    // user character and the label image.
    EXPECT_EQ(port.timeouts,
              (std::vector<std::uint32_t>{10000, 10000, 600000, 600000, 600000, 10000, 10000}));
    // One write per command, and a short write fails the command.
    EXPECT_EQ(port.writes.size(), 7u);
    // The next write reports 10 bytes, fewer than the command holds, and the command must fail.
    port.writeResults.push_back(10);
    EXPECT_FALSE(pos.PrintRasterImage(p, 576, 24, 24, 24, Gray8, Dithering));
    // Without a port nothing is attempted.
    YbPosPrinter none;
    EXPECT_FALSE(none.PrintRasterImage(p, 576, 24, 24, 24, Gray8, Dithering));
}

TEST(ImageCommands, RefuseImagesBeyondTheirSixteenBitFields) {
    TimedPort port;
    YbPosPrinter pos;
    YbLabelPrinter label;
    pos.SetIO(&port);
    label.SetIO(&port);
    // 65536 dots wide in one row.
    Bytes wide(65536, 0xFF);
    // 65536 needs 17 bits, one more than a 16-bit field holds, so each command refuses before
    // writing.
    EXPECT_FALSE(pos.PrintBitImage(wide.data(), 65536, 65536, 1, 65536, Gray8, Dithering));
    EXPECT_FALSE(pos.PrintRasterImage(wide.data(), 65536, 65536, 1, 65536, Gray8, Dithering));
    EXPECT_FALSE(label.DrawImage(0, 0, wide.data(), 65536, 65536, 1, 65536, Gray8, Dithering));
    EXPECT_TRUE(port.writes.empty());
}

}  // namespace
