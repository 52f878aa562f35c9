// The raster command builders: stored graphics, plain bands, run-length lines and JBIG
// bands, the last decoded back with the JBIG-KIT decoder.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "JbigDecode.h"
#include "YbMallocPtr.h"
#include "YbRaster.h"

extern "C" {
#include <jbig85.h>
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the first length bytes of a built command into a vector, or gives an empty one when the
// builder returned null, so a refused build never equals an expected command.
Bytes Take(YbMallocPtr& p, int length) {
    return p ? Bytes(p.get(), p.get() + length) : Bytes();
}

// Rows that compress like a picture: runs of white, black bars, and some noise.
Bytes PictureRows(int rowBytes, int height, unsigned seed) {
    // Seeded, so each seed gives the same rows on every run and the expected counts and sizes stay
    // fixed.
    std::mt19937 rng(seed);
    Bytes rows(static_cast<std::size_t>(rowBytes) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < rowBytes; ++x) {
            std::uint8_t v = 0;
            // Diagonal black bars, two bytes in every nine, shifting one byte to the left every
            // three rows.
            if ((x + y / 3) % 9 < 2) v = 0xFF;
            // Every 17th row is overwritten with a half-black byte pattern, replacing the bars on
            // that row.
            if (y % 17 == 0) v = 0xF0;
            // Right of the middle the bytes are noise; ANDing two draws leaves about a quarter of
            // the bits set, and that half compresses poorly.
            if (x > rowBytes / 2) v = static_cast<std::uint8_t>(rng() & rng());
            rows[y * rowBytes + x] = v;
        }
    return rows;
}

// One row and the complete line expected for it: the three command bytes, a little-endian payload
// length, then the payload.
struct RunLengthCase {
    Bytes row;
    Bytes line;  // the whole line command
};

// Names each case by its row size in gtest's output instead of dumping the byte vectors.
void PrintTo(const RunLengthCase& c, std::ostream* os) {
    *os << c.row.size() << "-byte row";
}

class RunLengthRows : public ::testing::TestWithParam<RunLengthCase> {};

TEST_P(RunLengthRows, EncodeAsTheShorterForm) {
    const RunLengthCase& c = GetParam();
    int rowBytes = static_cast<int>(c.row.size());
    int length = 0;
    // A height of 1 builds a single line, so the whole command must equal the case's line.
    YbMallocPtr cmd(BuildRunLengthLines(rowBytes, 1, c.row.data(), &length));
    ASSERT_TRUE(cmd);
    EXPECT_EQ(Take(cmd, length), c.line);
    int s = 0;
    // With no output buffer the encoder only counts; the payload is the line less three command
    // bytes and two length bytes, e.g. 10 - 5 = 5 for the row ending in FF.
    EXPECT_EQ(RunLengthEncodeRow(c.row.data(), rowBytes, nullptr, &s),
              static_cast<int>(c.line.size()) - 5);
    EXPECT_EQ(s, static_cast<int>(c.line.size()) - 5);
}

// A payload is either 0 followed by the raw row, or a pair count n followed by n bytes of (value,
// count) pairs, chosen only when n is below the row length; 72 zeros give n = 2, pairs 00 48, an
// 8-byte line instead of 78.
INSTANTIATE_TEST_SUITE_P(
    Rows, RunLengthRows,
    ::testing::Values(RunLengthCase{Bytes(72, 0x00),
                                    {0x1F, 0x28, 0x50, 0x03, 0x00, 0x02, 0x00, 0x48}},
                      RunLengthCase{{0, 0, 0, 0, 0xFF},
                                    {0x1F, 0x28, 0x50, 0x05, 0x00, 0x04, 0x00, 0x04, 0xFF, 0x01}},
                      // n = 4 is not below 4: raw
                      RunLengthCase{{0, 0, 0, 0xFF},
                                    {0x1F, 0x28, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}},
                      RunLengthCase{{0, 0xFF, 0, 0xFF},
                                    {0x1F, 0x28, 0x50, 0x05, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF}},
                      RunLengthCase{{0x5A}, {0x1F, 0x28, 0x50, 0x02, 0x00, 0x00, 0x5A}}));

TEST(RunLengthRows, LongRowsSplitRunsAndKeepThePairCountWithinItsByte) {
    // 300 equal bytes: runs of 255 and 45.
    Bytes zeros(300, 0);
    // One byte over the row: the most a payload can take, a leading 0 plus the raw row.
    Bytes payload(301);
    // Each count is one byte, so a run of 300 is split as 255 + 45, giving n = 4 and a 5-byte
    // payload.
    ASSERT_EQ(RunLengthEncodeRow(zeros.data(), 300, payload.data(), nullptr), 5);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 5), (Bytes{4, 0, 255, 0, 45}));

    // 600 bytes in 200 runs of 3: n = 400 is below the row length but not a byte: raw.
    Bytes runs(600);
    for (int i = 0; i < 600; ++i)
        runs[i] = static_cast<std::uint8_t>((i / 3) & 1 ? 0xFF : 0x00);
    // Prefilled with EE so that any byte the encoder failed to write shows up in the comparison.
    payload.assign(601, 0xEE);
    ASSERT_EQ(RunLengthEncodeRow(runs.data(), 600, payload.data(), nullptr), 601);
    EXPECT_EQ(payload[0], 0);
    EXPECT_EQ(Bytes(payload.begin() + 1, payload.end()), runs);

    // 600 bytes in 127 runs (125 single bytes, then 475 zeros as 255 + 220): n = 254 fits.
    Bytes few(600, 0);
    for (int i = 0; i < 125; ++i)
        few[i] = static_cast<std::uint8_t>(i & 1 ? 0x11 : 0x22);
    // 125 single-byte runs plus zero runs of 255 and 220 make 127 pairs, n = 254, payload 1 + 254
    // = 255, shorter than the 601 of the raw form.
    EXPECT_EQ(RunLengthEncodeRow(few.data(), 600, nullptr, nullptr), 2 * 127 + 1);
}

TEST(RunLengthRows, LinesFollowEachOtherInRowOrder) {
    const int rowBytes = 72, height = 40;
    Bytes rows = PictureRows(rowBytes, height, 3);
    int length = 0;
    YbMallocPtr cmd(BuildRunLengthLines(rowBytes, height, rows.data(), &length));
    ASSERT_TRUE(cmd);
    // Walk the lines and decode each back to its row.
    const std::uint8_t* p = cmd.get();
    const std::uint8_t* end = p + length;
    for (int y = 0; y < height; ++y) {
        ASSERT_LE(p + 5, end);
        ASSERT_EQ(Bytes(p, p + 3), (Bytes{0x1F, 0x28, 0x50}));
        // s is the little-endian payload length following the command bytes.
        int s = p[3] | p[4] << 8;
        const std::uint8_t* q = p + 5;
        Bytes row;
        // A leading 0 marks a raw payload; the row is the s - 1 bytes after it.
        if (q[0] == 0) {
            row.assign(q + 1, q + s);
        } else {
            // A pair payload is its count byte plus n bytes, so n + 1 must equal s.
            ASSERT_EQ(q[0] + 1, s);
            // q[1 + i] is the value and q[2 + i] its repeat count, expanded back into the row.
            for (int i = 0; i < q[0]; i += 2)
                row.insert(row.end(), q[2 + i], q[1 + i]);
        }
        EXPECT_EQ(row, Bytes(rows.begin() + y * rowBytes, rows.begin() + (y + 1) * rowBytes))
            << "row " << y;
        // The next line starts right after this payload; after the last row p must land exactly on
        // the end.
        p = q + s;
    }
    EXPECT_EQ(p, end);
}

TEST(RunLengthRows, RefusesRowsTheLengthFieldCannotCarry) {
    // 65535 zeros make 257 runs, n = 514 does not fit a byte, so the payload goes raw at 65536
    // bytes, past the 16-bit length; 65534 bytes give a raw payload of exactly 65535.
    Bytes row(65535, 0);
    EXPECT_EQ(BuildRunLengthLines(65535, 1, row.data(), nullptr), nullptr);
    int length = 0;
    YbMallocPtr ok(BuildRunLengthLines(65534, 1, row.data(), &length));
    EXPECT_TRUE(ok);
    // A null row or a zero length encodes to nothing.
    EXPECT_EQ(RunLengthEncodeRow(nullptr, 4, nullptr, nullptr), 0);
    EXPECT_EQ(RunLengthEncodeRow(row.data(), 0, nullptr, nullptr), 0);
}

TEST(StoredGraphics, PadsTheHeightToAMultipleOf8) {
    // Two bytes wide, five rows tall.
    Bytes rows = {0x11, 0x80, 0x22, 0x40, 0x33, 0x00, 0x44, 0xC0, 0x55, 0x00};
    int length = 0;
    YbMallocPtr cmd(BuildStoredGraphics(2, 5, rows.data(), &length));
    ASSERT_TRUE(cmd);
    // After 1D 38 4C comes a 4-byte little-endian length of 26 (ten parameter bytes and 16 image
    // bytes); the parameters end with the width, 16 dots, and the padded height, 8.
    Bytes expected = {0x1D, 0x38, 0x4C, 0x1A, 0x00, 0x00, 0x00, 0x30, 0x70,
                      0x30, 0x01, 0x01, 0x31, 0x10, 0x00, 0x08, 0x00};
    expected.insert(expected.end(), rows.begin(), rows.end());
    // Five rows rounded up to eight add three rows of two zero bytes.
    expected.insert(expected.end(), 6, 0x00);
    // A second, nine-byte command follows the stored image: 7 + 10 + 16 + 9 = 42.
    expected.insert(expected.end(), {0x1D, 0x38, 0x4C, 0x02, 0x00, 0x00, 0x00, 0x30, 0x02});
    EXPECT_EQ(length, 42);
    EXPECT_EQ(Take(cmd, length), expected);
}

TEST(StoredGraphics, RefusesImagesItsFieldsCannotDescribe) {
    std::uint8_t row[8192] = {};
    // 8191 bytes is 65528 dots, the widest that fits 16 bits.
    EXPECT_TRUE(YbMallocPtr(BuildStoredGraphics(8191, 1, row, nullptr)));
    // 8192 x 8 dots and a height rounding up past 65535 do not fit 16 bits.
    EXPECT_EQ(BuildStoredGraphics(8192, 1, row, nullptr), nullptr);
    Bytes tall(65529, 0);
    // 65529 rows round up to 65536, one past 16 bits; 65528 is already a multiple of 8.
    EXPECT_EQ(BuildStoredGraphics(1, 65529, tall.data(), nullptr), nullptr);
    EXPECT_TRUE(YbMallocPtr(BuildStoredGraphics(1, 65528, tall.data(), nullptr)));
    // Zero width or zero height is refused.
    EXPECT_EQ(BuildStoredGraphics(0, 1, row, nullptr), nullptr);
    EXPECT_EQ(BuildStoredGraphics(1, 0, row, nullptr), nullptr);
}

// Cuts a band stream into (header, payload) pairs.
struct Band {
    Bytes header;
    Bytes payload;
};

// Each band is an 8-byte header whose last two bytes are its little-endian row count, then rows
// times rowBytes of image; a short last payload is clipped, and the final check catches a stream
// that does not end on a band boundary.
std::vector<Band> SplitRasterBands(const Bytes& cmd, int rowBytes) {
    std::vector<Band> bands;
    std::size_t i = 0;
    while (i + 8 <= cmd.size()) {
        Band b{Bytes(cmd.begin() + i, cmd.begin() + i + 8), {}};
        std::size_t rows = b.header[6] | b.header[7] << 8;
        std::size_t n = rows * rowBytes;
        b.payload.assign(cmd.begin() + i + 8, cmd.begin() + std::min(cmd.size(), i + 8 + n));
        i += 8 + n;
        bands.push_back(b);
    }
    EXPECT_EQ(i, cmd.size());
    return bands;
}

TEST(RasterBands, CutByTheBankHeightWithTheRemainderLast) {
    const int rowBytes = 3;
    Bytes rows = PictureRows(rowBytes, 5, 1);
    int length = 0;
    YbMallocPtr cmd(BuildRasterBands(rowBytes, 5, rows.data(), 2, &length));
    ASSERT_TRUE(cmd);
    // Five 3-byte rows in banks of 2 give bands of 2, 2 and 1 rows: 15 image bytes plus three
    // 8-byte headers.
    EXPECT_EQ(length, 15 + 3 * 8);
    std::vector<Band> bands = SplitRasterBands(Take(cmd, length), rowBytes);
    ASSERT_EQ(bands.size(), 3u);
    const int heights[] = {2, 2, 1};
    Bytes joined;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bands[i].header,
                  (Bytes{0x1D, 0x76, 0x30, 0x00, 0x03, 0x00, std::uint8_t(heights[i]), 0x00}));
        joined.insert(joined.end(), bands[i].payload.begin(), bands[i].payload.end());
    }
    EXPECT_EQ(joined, rows);
}

TEST(RasterBands, OneBandWhenTheBankHeightCoversTheImageAndNoneForABadOne) {
    Bytes rows = PictureRows(4, 6, 2);
    int length = 0;
    // A bank height above the image height gives one header and all 24 image bytes.
    YbMallocPtr cmd(BuildRasterBands(4, 6, rows.data(), INT_MAX, &length));
    ASSERT_TRUE(cmd);
    EXPECT_EQ(length, 8 + 24);
    // A zero or negative bank height is refused with null.
    EXPECT_EQ(BuildRasterBands(4, 6, rows.data(), 0, &length), nullptr);
    EXPECT_EQ(BuildRasterBands(4, 6, rows.data(), -24, &length), nullptr);
}

// Splits JBIG bands and checks each one's header; returns the BIEs.
std::vector<Bytes> SplitJbigBands(const Bytes& cmd, int rowBytes, std::vector<int>* rowCounts) {
    std::vector<Bytes> bies;
    std::size_t i = 0;
    while (i + 8 <= cmd.size()) {
        EXPECT_EQ(Bytes(cmd.begin() + i, cmd.begin() + i + 3), (Bytes{0x1F, 0x28, 0x4A}));
        // s counts the width field, the row count byte and the entity, so the entity is s - 3
        // bytes.
        std::size_t s = cmd[i + 3] | cmd[i + 4] << 8;
        // The width field is in dots, eight per row byte.
        EXPECT_EQ(cmd[i + 5] | cmd[i + 6] << 8, rowBytes * 8);
        // A band's row count is a single byte.
        rowCounts->push_back(cmd[i + 7]);
        std::size_t bie = s - 3;
        bies.emplace_back(cmd.begin() + i + 8, cmd.begin() + std::min(cmd.size(), i + 8 + bie));
        i += 8 + bie;
    }
    EXPECT_EQ(i, cmd.size());
    return bies;
}

struct JbigCase {
    int rowBytes;
    int height;
    int bankHeight;
    std::vector<int> bandRows;
};

void PrintTo(const JbigCase& c, std::ostream* os) {
    *os << c.rowBytes << " x " << c.height << " bank " << c.bankHeight;
}

class JbigBands : public ::testing::TestWithParam<JbigCase> {};

TEST_P(JbigBands, EveryBandDecodesToItsRows) {
    const JbigCase& c = GetParam();
    Bytes rows = PictureRows(c.rowBytes, c.height, 11);
    int length = 0;
    YbMallocPtr cmd(BuildJbigBands(c.rowBytes, c.height, rows.data(), c.bankHeight, &length));
    ASSERT_TRUE(cmd);
    std::vector<int> counts;
    std::vector<Bytes> bies = SplitJbigBands(Take(cmd, length), c.rowBytes, &counts);
    // The bands split the rows exactly as the case expects.
    EXPECT_EQ(counts, c.bandRows);
    int y = 0;
    for (std::size_t b = 0; b < bies.size(); ++b) {
        tessuro::test::DecodedBitmap img =
            tessuro::test::DecodeJbig(bies[b].data(), bies[b].size());
        ASSERT_TRUE(img.ok) << img.error;
        // The header's options byte: typical prediction and variable length are off.
        ASSERT_GE(bies[b].size(), 20u);
        // Byte 19 of the entity header is its options byte.
        EXPECT_EQ(bies[b][19], 0) << "band " << b;
        EXPECT_EQ(img.width, c.rowBytes * 8);
        ASSERT_EQ(img.height, counts[b]);
        EXPECT_EQ(img.rows,
                  Bytes(rows.begin() + y * c.rowBytes, rows.begin() + (y + counts[b]) * c.rowBytes))
            << "band " << b;
        // Bands decode to consecutive rows; together they must cover the whole image.
        y += counts[b];
    }
    EXPECT_EQ(y, c.height);
}

// With a bank of 300 and a one-byte count, 600 rows split as 255 + 255 + 90.
INSTANTIATE_TEST_SUITE_P(Bands, JbigBands,
                         ::testing::Values(JbigCase{72, 50, 24, {24, 24, 2}},
                                           JbigCase{3, 5, 1, {1, 1, 1, 1, 1}},
                                           JbigCase{9, 7, 100, {7}},
                                           // a band's row count is one byte
                                           JbigCase{48, 600, 300, {255, 255, 90}}));

TEST(JbigBands, RefusesABadBankHeightAndWidthsBeyondTheField) {
    Bytes rows = PictureRows(8192, 2, 5);
    // A bank height of zero or less, 8192 bytes (65536 dots) and a zero height are each refused.
    EXPECT_EQ(BuildJbigBands(72, 2, rows.data(), 0, nullptr), nullptr);
    EXPECT_EQ(BuildJbigBands(72, 2, rows.data(), -1, nullptr), nullptr);
    EXPECT_EQ(BuildJbigBands(8192, 2, rows.data(), 24, nullptr), nullptr);
    EXPECT_EQ(BuildJbigBands(72, 0, rows.data(), 24, nullptr), nullptr);
}

// Noise does not compress: nine rows of it at the widest field (65528 dots) make an entity
// longer than the band's length field can count, one such row does not.
TEST(JbigBands, RefusesABandWhoseEntityOutgrowsItsLengthField) {
    // 8191 bytes per row is 65528 dots; the first nine rows are white, the last nine noise.
    const int rowBytes = 8191, height = 18;
    std::mt19937 rng(3);
    Bytes rows(static_cast<std::size_t>(rowBytes) * height, 0x00);
    for (std::size_t i = rows.size() / 2; i < rows.size(); ++i)
        rows[i] = static_cast<std::uint8_t>(rng());
    int length = -1;
    // With banks of 24, all 18 rows, noise included, fall into one band.
    EXPECT_EQ(BuildJbigBands(rowBytes, height, rows.data(), 24, &length), nullptr);
    // The white band before the noise fits, which does not save the command.
    EXPECT_EQ(BuildJbigBands(rowBytes, height, rows.data(), 9, &length), nullptr);
    EXPECT_EQ(length, -1);
    // One row per band keeps every entity within the length field.
    YbMallocPtr cmd(BuildJbigBands(rowBytes, height, rows.data(), 1, &length));
    ASSERT_TRUE(cmd);
    std::vector<int> counts;
    std::vector<Bytes> bies = SplitJbigBands(Take(cmd, length), rowBytes, &counts);
    EXPECT_EQ(counts, std::vector<int>(height, 1));
    // Too wide for the command-line decoder: the last band is compared with the entity of
    // its row alone.
    std::size_t bie = 0;
    // The first call has no buffer and only sizes the entity; the second fills a buffer of exactly
    // that size.
    ASSERT_TRUE(
        EncodeJbigBand(rowBytes, rowBytes * 8, 1, &rows[rows.size() - rowBytes], nullptr, 0, &bie));
    Bytes expected(bie);
    ASSERT_TRUE(EncodeJbigBand(rowBytes, rowBytes * 8, 1, &rows[rows.size() - rowBytes],
                               expected.data(), expected.size(), &bie));
    EXPECT_EQ(bies.back(), expected);
}

TEST(EncodeJbigBand, CountsWithoutABufferAndNeverWritesPastTheCapacity) {
    const int rowBytes = 72, height = 24;
    Bytes rows = PictureRows(rowBytes, height, 9);
    std::size_t counted = 0;
    // A null buffer with zero capacity counts the entity's size without writing.
    EXPECT_TRUE(EncodeJbigBand(rowBytes, rowBytes * 8, height, rows.data(), nullptr, 0, &counted));
    ASSERT_GT(counted, 20u);  // at least the 20-byte header

    Bytes exact(counted);
    std::size_t filled = 0;
    EXPECT_TRUE(EncodeJbigBand(rowBytes, rowBytes * 8, height, rows.data(), exact.data(),
                               exact.size(), &filled));
    EXPECT_EQ(filled, counted);

    // One byte short: reported, and the heap buffer of that size is not overrun.
    Bytes shortBuf(counted - 1);
    std::size_t total = 0;
    EXPECT_FALSE(EncodeJbigBand(rowBytes, rowBytes * 8, height, rows.data(), shortBuf.data(),
                                shortBuf.size(), &total));
    EXPECT_EQ(total, counted);

    // A width wider than the row bytes hold is refused, and so is a zero row count.
    EXPECT_FALSE(
        EncodeJbigBand(rowBytes, rowBytes * 8 + 1, height, rows.data(), nullptr, 0, &total));
    EXPECT_FALSE(EncodeJbigBand(rowBytes, rowBytes * 8, 0, rows.data(), nullptr, 0, &total));
}

// The header's 32-bit fields are stored most significant byte first.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Output callback for an encoder that is only initialised, to read the parameters it picks, and is
// given no image.
void IgnoreBie(unsigned char*, std::size_t, void*) {}

// The 20-byte header of a band's entity: one plane of one layer, the band's size, and the
// stripe height and adaptive-template window that a fresh encoder picks for that size.
TEST(EncodeJbigBand, HeaderKeepsTheEncodersOwnStripeHeightAndTemplateWindow) {
    struct Size {
        int rowBytes, rows;
    } sizes[] = {{72, 24}, {9, 100}, {48, 255}, {1, 1}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.rowBytes) + " x " + std::to_string(size.rows));
        const unsigned long width = static_cast<unsigned long>(size.rowBytes) * 8;
        Bytes rows = PictureRows(size.rowBytes, size.rows, 13);
        std::size_t length = 0;
        ASSERT_TRUE(EncodeJbigBand(size.rowBytes, static_cast<int>(width), size.rows, rows.data(),
                                   nullptr, 0, &length));
        Bytes bie(length);
        ASSERT_TRUE(EncodeJbigBand(size.rowBytes, static_cast<int>(width), size.rows, rows.data(),
                                   bie.data(), bie.size(), &length));
        ASSERT_GE(bie.size(), 20u);

        jbg85_enc_state fresh;
        // Initialisation alone picks the default stripe height l0 and template window mx for this
        // width and height.
        jbg85_enc_init(&fresh, width, static_cast<unsigned long>(size.rows), IgnoreBie, nullptr);
        // A stripe height of 24 must stand out from the default, or the check below is blind.
        ASSERT_NE(fresh.l0, 24u);

        // DL = 0, D = 0 and P = 1: a single layer of a single plane.
        EXPECT_EQ(bie[0], 0) << "DL";
        EXPECT_EQ(bie[1], 0) << "D";
        EXPECT_EQ(bie[2], 1) << "P";
        EXPECT_EQ(bie[3], 0) << "fill";
        EXPECT_EQ(BigEndian32(&bie[4]), width) << "XD";
        EXPECT_EQ(BigEndian32(&bie[8]), static_cast<std::uint32_t>(size.rows)) << "YD";
        // The stripe height and template window must equal a fresh encoder's defaults, so the band
        // encoder leaves them as chosen.
        EXPECT_EQ(BigEndian32(&bie[12]), fresh.l0) << "L0";
        EXPECT_EQ(unsigned{bie[16]}, fresh.mx) << "MX";
        EXPECT_EQ(bie[17], 0) << "MY";
        // No typical prediction, no variable length, no other option.
        EXPECT_EQ(bie[19], 0) << "options";
    }
}

}  // namespace
