// The fast conversion and run-length paths against plain reference forms of the same rules,
// written pixel by pixel and byte by byte: on random images of every small width, with row
// padding, in every pixel format and binarisation method, and on the benchmark's receipt
// picture; the JBIG bands against the two-pass form. Every buffer handed in is exactly as
// long as it must be, so that a read or write past it shows under AddressSanitizer.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ImageReference.h"
#include "ReceiptPicture.h"
#include "YbApi.h"
#include "YbImage.h"
#include "YbMallocPtr.h"
#include "YbRaster.h"

extern "C" {
#include <jbig85.h>
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- Reference forms ----

using tessuro::test::RefGrayToMono;
using tessuro::test::RefMono;

// Byte offsets of R, G and B within a pixel, and the pixel's size, by format.
struct Layout {
    int size, r, g, b;
};

Layout LayoutOf(int format) {
    switch (format) {
        case Rgb24:
            return {3, 0, 1, 2};
        case Bgr24:
            return {3, 2, 1, 0};
        case Xrgb32:
            return {4, 1, 2, 3};
        case Rgbx32:
            return {4, 0, 1, 2};
        case Xbgr32:
            return {4, 3, 2, 1};
        default:  // Bgrx32
            return {4, 2, 1, 0};
    }
}

RefMono RefImageToMono(const Bytes& pixels, int width, int height, int bytesPerLine, int format,
                       int method) {
    if (format == Mono1Msb || format == Mono1Lsb) {
        RefMono m;
        m.rowBytes = bytesPerLine;
        m.rows.assign(pixels.begin(),
                      pixels.begin() + static_cast<std::size_t>(bytesPerLine) * height);
        for (std::uint8_t& b : m.rows) {
            if (format == Mono1Lsb) {
                std::uint8_t r = 0;
                for (int i = 0; i < 8; ++i)
                    if (b & (1 << i)) r = static_cast<std::uint8_t>(r | (0x80 >> i));
                b = r;
            }
        }
        if (format == Mono1Msb)
            for (int y = 0; y < height; ++y)
                for (int bit = width; bit < bytesPerLine * 8; ++bit)
                    m.rows[static_cast<std::size_t>(y) * bytesPerLine + bit / 8] &=
                        static_cast<std::uint8_t>(~(0x80 >> (bit % 8)));
        return m;
    }
    if (format == Gray8) return RefGrayToMono(pixels.data(), width, height, bytesPerLine, method);
    const Layout l = LayoutOf(format);
    Bytes gray(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p =
                &pixels[static_cast<std::size_t>(y) * bytesPerLine + x * l.size];
            const double v = (0.587 * p[l.g] + 0.299 * p[l.r]) + 0.114 * p[l.b];
            gray[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(static_cast<int>(v));
        }
    return RefGrayToMono(gray.data(), width, height, width, method);
}

// One run-length payload: maximal runs of at most 255 equal bytes as (value, length) pairs
// when their list is shorter than the row and fits its length byte, else 00 and the row.
Bytes RefRunLengthPayload(const std::uint8_t* row, int rowBytes) {
    Bytes pairs;
    for (int i = 0; i < rowBytes;) {
        int run = 1;
        while (i + run < rowBytes && row[i + run] == row[i] && run < 255)
            ++run;
        pairs.push_back(row[i]);
        pairs.push_back(static_cast<std::uint8_t>(run));
        i += run;
    }
    Bytes payload;
    if (pairs.size() < static_cast<std::size_t>(rowBytes) && pairs.size() <= 255) {
        payload.push_back(static_cast<std::uint8_t>(pairs.size()));
        payload.insert(payload.end(), pairs.begin(), pairs.end());
    } else {
        payload.push_back(0);
        payload.insert(payload.end(), row, row + rowBytes);
    }
    return payload;
}

Bytes RefRunLengthLines(const Bytes& rows, int rowBytes, int height) {
    Bytes cmd;
    for (int y = 0; y < height; ++y) {
        Bytes payload =
            RefRunLengthPayload(&rows[static_cast<std::size_t>(y) * rowBytes], rowBytes);
        cmd.insert(cmd.end(), {0x1F, 0x28, 0x50, static_cast<std::uint8_t>(payload.size() & 0xFF),
                               static_cast<std::uint8_t>(payload.size() >> 8)});
        cmd.insert(cmd.end(), payload.begin(), payload.end());
    }
    return cmd;
}

// JBIG bands in two passes straight through JBIG-KIT: each band counted by one fresh
// encoder, then encoded again by another into a buffer of exactly the counted size.
void CountBie(unsigned char*, std::size_t len, void* context) {
    *static_cast<std::size_t*>(context) += len;
}

void FillBie(unsigned char* start, std::size_t len, void* context) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), start, start + len);
}

void RefEncodeBand(const std::uint8_t* band, int rowBytes, int rows,
                   void (*out)(unsigned char*, std::size_t, void*), void* context) {
    jbg85_enc_state state;
    jbg85_enc_init(&state, static_cast<unsigned long>(rowBytes) * 8,
                   static_cast<unsigned long>(rows), out, context);
    jbg85_enc_options(&state, 0, 0, -1);
    auto row = [&](int y) {
        return const_cast<unsigned char*>(band + static_cast<std::size_t>(y < 0 ? 0 : y) *
                                                     static_cast<std::size_t>(rowBytes));
    };
    for (int y = 0; y < rows; ++y)
        jbg85_enc_lineout(&state, row(y), row(y - 1), row(y - 2));
}

Bytes RefJbigBands(const Bytes& rows, int rowBytes, int height, int bankHeight) {
    const int bandRows = bankHeight < 255 ? bankHeight : 255;
    Bytes cmd;
    for (int y = 0; y < height; y += bandRows) {
        const int n = height - y < bandRows ? height - y : bandRows;
        const std::uint8_t* band = &rows[static_cast<std::size_t>(y) * rowBytes];
        std::size_t counted = 0;
        RefEncodeBand(band, rowBytes, n, CountBie, &counted);
        Bytes bie;
        bie.reserve(counted);
        RefEncodeBand(band, rowBytes, n, FillBie, &bie);
        EXPECT_EQ(bie.size(), counted);
        const std::size_t s = bie.size() + 3;
        const int dots = rowBytes * 8;
        cmd.insert(cmd.end(),
                   {0x1F, 0x28, 0x4A, static_cast<std::uint8_t>(s & 0xFF),
                    static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(dots & 0xFF),
                    static_cast<std::uint8_t>(dots >> 8), static_cast<std::uint8_t>(n)});
        cmd.insert(cmd.end(), bie.begin(), bie.end());
    }
    return cmd;
}

// ---- Checks of the library against them ----

std::string Describe(int width, int height, int bytesPerLine, int format, int method) {
    return "width " + std::to_string(width) + " height " + std::to_string(height) + " stride " +
           std::to_string(bytesPerLine) + " format " + std::to_string(format) + " method " +
           std::to_string(method);
}

// The run-length lines of some 1-bit rows, and each row's payload on its own, as the
// reference builds them.
void ExpectRunLengthAsReference(const Bytes& rows, int rowBytes, int height) {
    int length = -1;
    YbMallocPtr cmd(BuildRunLengthLines(rowBytes, height, rows.data(), &length));
    ASSERT_TRUE(cmd);
    const Bytes expected = RefRunLengthLines(rows, rowBytes, height);
    ASSERT_EQ(length, static_cast<int>(expected.size()));
    ASSERT_EQ(Bytes(cmd.get(), cmd.get() + length), expected);
}

void ExpectConversionAsReference(const Bytes& pixels, int width, int height, int bytesPerLine,
                                 int format, int method) {
    SCOPED_TRACE(Describe(width, height, bytesPerLine, format, method));
    int length = -1, rowBytes = -1;
    YbMallocPtr mono(ImageToMono(pixels.data(), width, height, bytesPerLine, format, method,
                                 &length, &rowBytes));
    ASSERT_TRUE(mono);
    const RefMono expected = RefImageToMono(pixels, width, height, bytesPerLine, format, method);
    ASSERT_EQ(rowBytes, expected.rowBytes);
    ASSERT_EQ(length, static_cast<int>(expected.rows.size()));
    const Bytes rows(mono.get(), mono.get() + length);
    ASSERT_EQ(rows, expected.rows);
    ExpectRunLengthAsReference(rows, rowBytes, height);
}

// Bytes that bring out every branch: noise, values near black and white (which push the
// diffused sums past the clamps), and runs of one value.
Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    const int style = static_cast<int>(rng() % 4);
    std::uint8_t run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        switch (style) {
            case 0:
                b[i] = static_cast<std::uint8_t>(rng());
                break;
            case 1:
                b[i] = static_cast<std::uint8_t>(rng() & 1 ? rng() % 24 : 255 - rng() % 24);
                break;
            default:
                if (rng() % (style == 2 ? 4 : 29) == 0) run = static_cast<std::uint8_t>(rng());
                b[i] = run;
                break;
        }
    }
    return b;
}

int BytesPerPixelRow(int width, int format) {
    if (format == Mono1Msb || format == Mono1Lsb) return (width + 7) / 8;
    if (format == Gray8) return width;
    return width * LayoutOf(format).size;
}

TEST(FastPathsAsReference, RandomImagesOfEverySmallWidthFormatAndMethod) {
    std::mt19937 rng(20240611);
    const int heights[] = {1, 2, 3, 17};
    for (int width = 1; width <= 70; ++width)
        for (int format = Mono1Msb; format <= Bgrx32; ++format)
            for (int method = Dithering; method <= ErrorDiffusion; ++method) {
                const int height = heights[rng() % 4];
                // Rows as long as the pixels need, or padded beyond them.
                const int padding = rng() % 3 == 0 ? 0 : static_cast<int>(rng() % 13) + 1;
                const int bytesPerLine = BytesPerPixelRow(width, format) + padding;
                const Bytes pixels =
                    RandomBytes(rng, static_cast<std::size_t>(bytesPerLine) * height);
                ExpectConversionAsReference(pixels, width, height, bytesPerLine, format, method);
                if (HasFatalFailure()) return;
            }
}

TEST(FastPathsAsReference, RandomRowsOfEveryLengthUpToBeyondTheRunLimit) {
    std::mt19937 rng(7);
    for (int rowBytes = 1; rowBytes <= 300; ++rowBytes)
        for (int trial = 0; trial < 6; ++trial) {
            SCOPED_TRACE("rowBytes " + std::to_string(rowBytes) + " trial " +
                         std::to_string(trial));
            const int height = 1 + static_cast<int>(rng() % 4);
            const Bytes rows = RandomBytes(rng, static_cast<std::size_t>(rowBytes) * height);
            ExpectRunLengthAsReference(rows, rowBytes, height);
            if (HasFatalFailure()) return;
            // Each row on its own, into a payload buffer of exactly the reference's length.
            for (int y = 0; y < height; ++y) {
                const Bytes row(rows.begin() + static_cast<std::ptrdiff_t>(y) * rowBytes,
                                rows.begin() + static_cast<std::ptrdiff_t>(y + 1) * rowBytes);
                const Bytes expected = RefRunLengthPayload(row.data(), rowBytes);
                Bytes payload(expected.size());
                int s = -1;
                ASSERT_EQ(RunLengthEncodeRow(row.data(), rowBytes, nullptr, &s),
                          static_cast<int>(expected.size()));
                ASSERT_EQ(s, static_cast<int>(expected.size()));
                ASSERT_EQ(RunLengthEncodeRow(row.data(), rowBytes, payload.data(), nullptr),
                          static_cast<int>(expected.size()));
                ASSERT_EQ(payload, expected);
            }
        }
}

TEST(FastPathsAsReference, RowsWithRunsLongerThanTheirLengthByte) {
    // One value throughout, or a few long runs: runs are cut at 255, and the pair list is
    // used while it stays within its byte.
    for (int rowBytes : {255, 256, 509, 510, 511, 765, 766, 2000, 65534}) {
        SCOPED_TRACE("rowBytes " + std::to_string(rowBytes));
        Bytes uniform(static_cast<std::size_t>(rowBytes), 0xA5);
        ExpectRunLengthAsReference(uniform, rowBytes, 1);
        Bytes stripes(static_cast<std::size_t>(rowBytes));
        for (int i = 0; i < rowBytes; ++i)
            stripes[i] = static_cast<std::uint8_t>(i / 300 % 2 ? 0xFF : 0x00);
        ExpectRunLengthAsReference(stripes, rowBytes, 1);
        // Single-byte runs, then one long run of zeros: 127 runs after the cuts make a pair
        // list of 254 bytes, which fits its length byte; 128 do not.
        for (int singles = 0; singles < rowBytes; ++singles) {
            const int runs = singles + (rowBytes - singles + 254) / 255;
            if (runs < 126 || runs > 128) continue;
            Bytes few(static_cast<std::size_t>(rowBytes), 0);
            for (int i = 0; i < singles; ++i)
                few[i] = static_cast<std::uint8_t>(i % 2 ? 0x11 : 0x22);
            ExpectRunLengthAsReference(few, rowBytes, 1);
        }
    }
}

// The benchmark's picture, in every format that reaches the changed diffusion and in grey
// under every method, and its run-length lines in each case.
TEST(FastPathsAsReference, TheBenchmarkReceiptPicture) {
    using tessuro::bench::kReceiptHeight;
    using tessuro::bench::kReceiptWidth;
    const Bytes gray = tessuro::bench::ReceiptPicture();
    for (int method = Dithering; method <= ErrorDiffusion; ++method)
        ExpectConversionAsReference(gray, kReceiptWidth, kReceiptHeight, kReceiptWidth, Gray8,
                                    method);
    for (int format = Rgb24; format <= Bgrx32; ++format) {
        // Channels that differ from one another, so that each one's place in the pixel
        // matters; four-byte rows get four bytes of padding.
        const Layout l = LayoutOf(format);
        const int bytesPerLine = kReceiptWidth * l.size + (l.size == 4 ? 4 : 0);
        Bytes pixels(static_cast<std::size_t>(bytesPerLine) * kReceiptHeight, 0x5A);
        for (int y = 0; y < kReceiptHeight; ++y)
            for (int x = 0; x < kReceiptWidth; ++x) {
                const int v = gray[static_cast<std::size_t>(y) * kReceiptWidth + x];
                std::uint8_t* p = &pixels[static_cast<std::size_t>(y) * bytesPerLine + x * l.size];
                p[l.r] = static_cast<std::uint8_t>(v);
                p[l.g] = static_cast<std::uint8_t>(255 - (255 - v) * 3 / 4);
                p[l.b] = static_cast<std::uint8_t>(v / 2);
            }
        ExpectConversionAsReference(pixels, kReceiptWidth, kReceiptHeight, bytesPerLine, format,
                                    ErrorDiffusion);
    }
}

struct JbigPicture {
    int width, height, bankHeight, method;
};

// JBIG bands, each encoded once, against the two-pass form, on pictures converted as the
// compressed raster command converts them: the benchmark's picture and its own band heights,
// one dot, one row, widths that are not a multiple of 8, and last bands shorter than the
// others.
TEST(FastPathsAsReference, JbigBandsAsTheTwoPassForm) {
    using tessuro::bench::kReceiptHeight;
    using tessuro::bench::kReceiptWidth;
    const JbigPicture pictures[] = {
        {kReceiptWidth, kReceiptHeight, 24, Dithering},
        {kReceiptWidth, kReceiptHeight, 255, Dithering},  // the last band 195 rows
        {1, 1, 24, Thresholding},
        {1, 1, 1, ErrorDiffusion},
        {40, 1, 24, ErrorDiffusion},
        {13, 50, 24, ErrorDiffusion},  // 16 dots, the last band 2 rows
        {1001, 7, 3, Dithering},       // 1008 dots, the last band 1 row
        {100, 600, 300, ErrorDiffusion},
        {kReceiptWidth, 5, 1, Dithering},
    };
    for (const JbigPicture& pic : pictures) {
        SCOPED_TRACE("width " + std::to_string(pic.width) + " height " +
                     std::to_string(pic.height) + " bank " + std::to_string(pic.bankHeight));
        const Bytes gray = tessuro::bench::ReceiptPicture(pic.width, pic.height);
        int length = -1, rowBytes = -1;
        YbMallocPtr mono(ImageToMono(gray.data(), pic.width, pic.height, pic.width, Gray8,
                                     pic.method, &length, &rowBytes));
        ASSERT_TRUE(mono);
        YbMallocPtr cleared(ClearPadBits(rowBytes, pic.width, pic.height, mono.get()));
        ASSERT_TRUE(cleared);
        const Bytes rows(cleared.get(), cleared.get() + length);
        int cmdLength = -1;
        YbMallocPtr cmd(
            BuildJbigBands(rowBytes, pic.height, rows.data(), pic.bankHeight, &cmdLength));
        ASSERT_TRUE(cmd);
        const Bytes expected = RefJbigBands(rows, rowBytes, pic.height, pic.bankHeight);
        ASSERT_EQ(cmdLength, static_cast<int>(expected.size()));
        ASSERT_EQ(Bytes(cmd.get(), cmd.get() + cmdLength), expected);
    }
}

}  // namespace
