#include "YbImage.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "YbApi.h"

namespace {

constexpr int BayerIndex(int row, int column, int order) {
    if (order == 1) return 0;
    int half = order / 2;
    int base = 4 * BayerIndex(row % half, column % half, half);
    bool bottom = row >= half;
    bool right = column >= half;
    if (!bottom && !right) return base;
    if (!bottom && right) return base + 2;
    if (bottom && !right) return base + 3;
    return base + 1;
}

struct Matrix {
    std::uint8_t m[16][16];
};

constexpr Matrix MakeDitherMatrix() {
    Matrix matrix{};
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            matrix.m[r][c] = static_cast<std::uint8_t>(BayerIndex(r, c, 16));
    // No entry may reach 255, so that white (255) never prints a dot.
    matrix.m[15][0] = 254;
    return matrix;
}

constexpr Matrix kDither = MakeDitherMatrix();

bool FitsInt(std::int64_t n) {
    return n >= 0 && n <= INT_MAX;
}

std::uint8_t* Allocate(std::int64_t n) {
    if (!FitsInt(n)) return nullptr;
    // One spare byte keeps malloc(0) out of the picture.
    return static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(n) + 1));
}

std::uint8_t* AllocateZeroed(std::int64_t n) {
    if (!FitsInt(n)) return nullptr;
    return static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(n) + 1, 1));
}

const std::uint8_t* Row(const std::uint8_t* base, int y, int stride) {
    return base + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
}
std::uint8_t* Row(std::uint8_t* base, int y, int stride) {
    return base + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
}

void Report(int rowBytes, int height, int* outLength, int* outRowBytes) {
    if (outLength) *outLength = rowBytes * height;
    if (outRowBytes) *outRowBytes = rowBytes;
}

// The 1-bit result of a grey binarisation: height rows of (width + 7) / 8 bytes, or null
// when that does not fit.
bool MonoGeometry(int width, int height, int stride, int* rowBytes) {
    if (width <= 0 || height <= 0 || stride < width) return false;
    *rowBytes = width / 8 + (width % 8 != 0 ? 1 : 0);
    return FitsInt(static_cast<std::int64_t>(*rowBytes) * height);
}

// Packs one row of black/white decisions into bits, leftmost pixel in the high bit.
template <typename IsBlack>
void PackRow(std::uint8_t* out, int width, IsBlack&& isBlack) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        unsigned byte = 0;
        for (int i = 0; i < 8; ++i)
            byte = (byte << 1) | (isBlack(x + i) ? 1u : 0u);
        *out++ = static_cast<std::uint8_t>(byte);
    }
    if (x < width) {
        unsigned byte = 0;
        int i = 0;
        for (; x < width; ++x, ++i)
            byte = (byte << 1) | (isBlack(x) ? 1u : 0u);
        *out = static_cast<std::uint8_t>(byte << (8 - i));
    }
}

struct ColorLayout {
    int bytesPerPixel;
    int r, g, b;
};

bool LayoutOf(int pixelFormat, ColorLayout* layout) {
    switch (pixelFormat) {
        case Rgb24:
            *layout = {3, 0, 1, 2};
            return true;
        case Bgr24:
            *layout = {3, 2, 1, 0};
            return true;
        case Xrgb32:
            *layout = {4, 1, 2, 3};
            return true;
        case Rgbx32:
            *layout = {4, 0, 1, 2};
            return true;
        case Xbgr32:
            *layout = {4, 3, 2, 1};
            return true;
        case Bgrx32:
            *layout = {4, 2, 1, 0};
            return true;
        default:
            return false;
    }
}

// Bytes of one row that the format's pixels need; -1 for an unknown format.
std::int64_t RowNeed(int width, int pixelFormat) {
    switch (pixelFormat) {
        case Mono1Msb:
        case Mono1Lsb:
            return width / 8 + (width % 8 != 0 ? 1 : 0);
        case Gray8:
            return width;
        default: {
            ColorLayout layout;
            if (!LayoutOf(pixelFormat, &layout)) return -1;
            return static_cast<std::int64_t>(width) * layout.bytesPerPixel;
        }
    }
}

struct BitReversal {
    std::uint8_t table[256];
};

constexpr BitReversal MakeBitReversal() {
    BitReversal r{};
    for (int b = 0; b < 256; ++b) {
        int v = 0;
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i)) v |= 1 << (7 - i);
        r.table[b] = static_cast<std::uint8_t>(v);
    }
    return r;
}

constexpr BitReversal kReverse = MakeBitReversal();

struct GrayWeights {
    double r[256], g[256], b[256];
};

// The products of the grey formula per channel value; adding them in the formula's order
// gives exactly the values the formula computes pixel by pixel.
constexpr GrayWeights MakeGrayWeights() {
    GrayWeights w{};
    for (int v = 0; v < 256; ++v) {
        w.g[v] = 0.587 * v;
        w.r[v] = 0.299 * v;
        w.b[v] = 0.114 * v;
    }
    return w;
}

constexpr GrayWeights kGrayWeights = MakeGrayWeights();

// Error diffusion: the error of a pixel visited with value v (0 to 255) is v when it prints
// black (v < 128), else v - 255; each unvisited neighbour receives its share, the error
// times 7, 3, 5 or 1 sixteenths, truncated toward zero.
constexpr int DiffusionError(int v) {
    return v < 128 ? v : v - 255;
}

// Along a row, a pixel's value is the sum of its working value (0 to 255) and the share its
// left neighbour hands on, clamped: the sum before the clamp lies within kSumMin..kSumMax,
// 128 giving the most negative error and 127 the most positive.
constexpr int kSumMin = 0 + DiffusionError(128) * 7 / 16;
constexpr int kSumMax = 255 + DiffusionError(127) * 7 / 16;
constexpr int kSumBias = -kSumMin;

// Indexed by that unclamped sum plus kSumBias: the clamped value and the share it hands to
// the right. Folding the clamp into the index keeps the chain from one pixel to the next
// down to a load and an add.
struct RightShares {
    std::uint8_t value[kSumMax - kSumMin + 1];
    std::int8_t right[kSumMax - kSumMin + 1];
};

constexpr RightShares MakeRightShares() {
    RightShares s{};
    for (int sum = kSumMin; sum <= kSumMax; ++sum) {
        int v = sum < 0 ? 0 : (sum > 255 ? 255 : sum);
        s.value[sum + kSumBias] = static_cast<std::uint8_t>(v);
        s.right[sum + kSumBias] = static_cast<std::int8_t>(DiffusionError(v) * 7 / 16);
    }
    return s;
}

constexpr RightShares kRightShares = MakeRightShares();

std::uint8_t Clamp255(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

#if defined(__SSE2__)
// Eight lanes of visited values (0 to 255) to their shares of k sixteenths. The magnitude of
// the error is min(v, 255 - v), the smaller of the two being v exactly when v prints black,
// and truncating toward zero truncates that magnitude: |e| x k / 16 is the high half of
// |e| x (k x 4096). A white pixel's share is negative.
inline __m128i SharesOf(__m128i v, int k) {
    const __m128i white = _mm_cmpgt_epi16(v, _mm_set1_epi16(127));
    const __m128i magnitude = _mm_min_epi16(v, _mm_sub_epi16(_mm_set1_epi16(255), v));
    const __m128i share = _mm_mulhi_epu16(magnitude, _mm_set1_epi16(static_cast<short>(k * 4096)));
    return _mm_sub_epi16(_mm_xor_si128(share, white), white);
}

inline __m128i Clamp255x8(__m128i v) {
    return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
}

// Eight pixels of the row below: working value b and the visited values above-left l,
// above m and above-right r, all widened to 16 bits. The last clamp is left to the packing.
inline __m128i ReceiveShares(__m128i b, __m128i l, __m128i m, __m128i r) {
    __m128i a = Clamp255x8(_mm_add_epi16(b, SharesOf(l, 1)));
    a = Clamp255x8(_mm_add_epi16(a, SharesOf(m, 5)));
    return _mm_add_epi16(a, SharesOf(r, 3));
}
#endif

// The shares that row y + 1 receives from the visited values of row y, in visiting order:
// from the upper-left, the upper and the upper-right neighbour, each sum clamped at once.
// seen[-1] and seen[width] are pads whose error is 0. Every pixel is a step of its own, so
// the row goes sixteen pixels at a time where the processor offers that.
void AddSharesFromAbove(const std::uint8_t* below, const std::uint8_t* seen, std::uint8_t* cur,
                        int width) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= width; x += 16) {
        auto load = [](const std::uint8_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        const __m128i b = load(below + x);
        const __m128i l = load(seen + x - 1);
        const __m128i m = load(seen + x);
        const __m128i r = load(seen + x + 1);
        const __m128i low = ReceiveShares(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(l, zero),
                                          _mm_unpacklo_epi8(m, zero), _mm_unpacklo_epi8(r, zero));
        const __m128i high = ReceiveShares(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(l, zero),
                                           _mm_unpackhi_epi8(m, zero), _mm_unpackhi_epi8(r, zero));
        // Packing saturates to 0..255: the last clamp.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cur + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < width; ++x) {
        int a = Clamp255(below[x] + DiffusionError(seen[x - 1]) / 16);
        a = Clamp255(a + DiffusionError(seen[x]) * 5 / 16);
        cur[x] = Clamp255(a + DiffusionError(seen[x + 1]) * 3 / 16);
    }
}

}  // namespace

const std::uint8_t DitherMatrix[16][16] = {
#define YB_DITHER_ROW(r)                                                                         \
    {                                                                                            \
        kDither.m[r][0], kDither.m[r][1], kDither.m[r][2], kDither.m[r][3], kDither.m[r][4],     \
            kDither.m[r][5], kDither.m[r][6], kDither.m[r][7], kDither.m[r][8], kDither.m[r][9], \
            kDither.m[r][10], kDither.m[r][11], kDither.m[r][12], kDither.m[r][13],              \
            kDither.m[r][14], kDither.m[r][15]                                                   \
    }
    YB_DITHER_ROW(0),  YB_DITHER_ROW(1),  YB_DITHER_ROW(2),  YB_DITHER_ROW(3),
    YB_DITHER_ROW(4),  YB_DITHER_ROW(5),  YB_DITHER_ROW(6),  YB_DITHER_ROW(7),
    YB_DITHER_ROW(8),  YB_DITHER_ROW(9),  YB_DITHER_ROW(10), YB_DITHER_ROW(11),
    YB_DITHER_ROW(12), YB_DITHER_ROW(13), YB_DITHER_ROW(14), YB_DITHER_ROW(15),
#undef YB_DITHER_ROW
};

bool ImageFitsBuffer(const std::uint8_t* pixels, int pixelsLen, int width, int height,
                     int bytesPerLine, int pixelFormat) {
    if (!pixels || pixelsLen < 0 || width <= 0 || height <= 0 || bytesPerLine <= 0) return false;
    std::int64_t need = RowNeed(width, pixelFormat);
    if (need < 0 || bytesPerLine < need) return false;
    return static_cast<std::int64_t>(bytesPerLine) * height <= pixelsLen;
}

std::uint8_t* ImageToMono(const std::uint8_t* pixels, int width, int height, int bytesPerLine,
                          int pixelFormat, int method, int* outLength, int* outRowBytes) {
    if (!pixels || width <= 0 || height <= 0 || bytesPerLine <= 0) return nullptr;
    std::int64_t need = RowNeed(width, pixelFormat);
    if (need < 0 || bytesPerLine < need) return nullptr;

    switch (pixelFormat) {
        case Mono1Msb:
        case Mono1Lsb: {
            std::uint8_t* rows = pixelFormat == Mono1Msb
                                     ? ClearPadBits(bytesPerLine, width, height, pixels)
                                     : ReverseBits(pixels, height, bytesPerLine);
            if (rows) Report(bytesPerLine, height, outLength, outRowBytes);
            return rows;
        }
        case Gray8:
            return GrayToMono(pixels, width, height, bytesPerLine, method, outLength, outRowBytes);
        default: {
            if (method < Dithering || method > ErrorDiffusion) return nullptr;
            std::uint8_t* gray = ColorToGray(pixels, width, height, bytesPerLine, pixelFormat);
            if (!gray) return nullptr;
            std::uint8_t* rows =
                GrayToMono(gray, width, height, width, method, outLength, outRowBytes);
            std::free(gray);
            return rows;
        }
    }
}

std::uint8_t* ColorToGray(const std::uint8_t* pixels, int width, int height, int bytesPerLine,
                          int pixelFormat) {
    ColorLayout layout;
    if (!pixels || width <= 0 || height <= 0 || !LayoutOf(pixelFormat, &layout)) return nullptr;
    if (bytesPerLine < static_cast<std::int64_t>(width) * layout.bytesPerPixel) return nullptr;
    std::uint8_t* gray = Allocate(static_cast<std::int64_t>(width) * height);
    if (!gray) return nullptr;
    const GrayWeights& w = kGrayWeights;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = Row(pixels, y, bytesPerLine);
        std::uint8_t* out = Row(gray, y, width);
        for (int x = 0; x < width; ++x, p += layout.bytesPerPixel) {
            double v = (w.g[p[layout.g]] + w.r[p[layout.r]]) + w.b[p[layout.b]];
            out[x] = static_cast<std::uint8_t>(static_cast<int>(v));
        }
    }
    return gray;
}

std::uint8_t* GrayToMono(const std::uint8_t* gray, int width, int height, int stride, int method,
                         int* outLength, int* outRowBytes) {
    switch (method) {
        case Dithering:
            return DitherGray(gray, width, height, stride, outLength, outRowBytes);
        case Thresholding:
            return ThresholdGray(gray, width, height, stride, outLength, outRowBytes);
        case ErrorDiffusion:
            return DiffuseGray(gray, width, height, stride, outLength, outRowBytes);
        default:
            return nullptr;
    }
}

std::uint8_t* DitherGray(const std::uint8_t* gray, int width, int height, int stride,
                         int* outLength, int* outRowBytes) {
    int rowBytes;
    if (!gray || !MonoGeometry(width, height, stride, &rowBytes)) return nullptr;
    std::uint8_t* out = Allocate(static_cast<std::int64_t>(rowBytes) * height);
    if (!out) return nullptr;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = Row(gray, y, stride);
        const std::uint8_t* m = DitherMatrix[y % 16];
        PackRow(Row(out, y, rowBytes), width, [&](int x) { return m[x % 16] >= in[x]; });
    }
    Report(rowBytes, height, outLength, outRowBytes);
    return out;
}

std::uint8_t* ThresholdGray(const std::uint8_t* gray, int width, int height, int stride,
                            int* outLength, int* outRowBytes) {
    int rowBytes;
    if (!gray || !MonoGeometry(width, height, stride, &rowBytes)) return nullptr;
    std::uint8_t* out = Allocate(static_cast<std::int64_t>(rowBytes) * height);
    if (!out) return nullptr;
    // The sum stays far below 2^53, so summing in integers gives the exact double sum.
    std::uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = Row(gray, y, stride);
        for (int x = 0; x < width; ++x)
            sum += in[x];
    }
    double mean = static_cast<double>(sum) / width / height;
    bool black[256];
    for (int v = 0; v < 256; ++v)
        black[v] = v < mean;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = Row(gray, y, stride);
        PackRow(Row(out, y, rowBytes), width, [&](int x) { return black[in[x]]; });
    }
    Report(rowBytes, height, outLength, outRowBytes);
    return out;
}

std::uint8_t* DiffuseGray(const std::uint8_t* gray, int width, int height, int stride,
                          int* outLength, int* outRowBytes) {
    int rowBytes;
    if (!gray || !MonoGeometry(width, height, stride, &rowBytes)) return nullptr;
    std::int64_t length = static_cast<std::int64_t>(rowBytes) * height;
    std::uint8_t* out = AllocateZeroed(length);
    if (!out) return nullptr;
    Report(rowBytes, height, outLength, outRowBytes);
    // Errors only ever flow into the current and the next row, so two working rows carry
    // exactly what a working copy of the whole image would; the caller's grey is untouched.
    // cur holds the row being visited with the shares from above already added; seen keeps
    // the values its pixels had when visited, between two pads whose error is 0.
    std::uint8_t* work = Allocate(2 * static_cast<std::int64_t>(width) + 2);
    if (!work) return out;  // all white, of the right size
    std::uint8_t* cur = work;
    std::uint8_t* seen = work + width + 1;
    seen[-1] = 0;
    seen[width] = 0;
    std::memcpy(cur, gray, static_cast<std::size_t>(width));
    const std::uint8_t* value = kRightShares.value + kSumBias;
    const std::int8_t* right = kRightShares.right + kSumBias;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = Row(out, y, rowBytes);
        // Left to right each pixel waits for its left neighbour's share; only that chain is
        // walked here, and the row below gets its shares in a pass of its own.
        std::ptrdiff_t sum = cur[0];
        unsigned bits = 0;
        for (int x = 0;; ++x) {
            unsigned v = value[sum];
            seen[x] = static_cast<std::uint8_t>(v);
            bits = (bits << 1) | ((v >> 7) ^ 1u);
            if (x % 8 == 7) row[x / 8] = static_cast<std::uint8_t>(bits);
            if (x + 1 == width) break;
            sum = static_cast<std::ptrdiff_t>(cur[x + 1]) + static_cast<std::ptrdiff_t>(right[sum]);
        }
        if (width % 8) row[width / 8] = static_cast<std::uint8_t>(bits << (8 - width % 8));
        if (y + 1 == height) break;
        AddSharesFromAbove(Row(gray, y + 1, stride), seen, cur, width);
    }
    std::free(work);
    return out;
}

std::uint8_t* ReverseBits(const std::uint8_t* rows, int height, int rowBytes) {
    if (!rows || height <= 0 || rowBytes <= 0) return nullptr;
    std::int64_t length = static_cast<std::int64_t>(rowBytes) * height;
    std::uint8_t* out = Allocate(length);
    if (!out) return nullptr;
    for (std::int64_t i = 0; i < length; ++i)
        out[i] = kReverse.table[rows[i]];
    return out;
}

std::uint8_t* ClearPadBits(int rowBytes, int width, int height, const std::uint8_t* rows) {
    if (!rows || rowBytes <= 0 || width <= 0 || height <= 0) return nullptr;
    std::int64_t length = static_cast<std::int64_t>(rowBytes) * height;
    std::uint8_t* out = Allocate(length);
    if (!out) return nullptr;
    std::memcpy(out, rows, static_cast<std::size_t>(length));
    if (static_cast<std::int64_t>(width) >= static_cast<std::int64_t>(rowBytes) * 8) return out;
    int full = width / 8;
    int bits = width % 8;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = Row(out, y, rowBytes);
        int from = full;
        if (bits) {
            row[full] = static_cast<std::uint8_t>(row[full] & (0xFF00u >> bits));
            ++from;
        }
        std::memset(row + from, 0, static_cast<std::size_t>(rowBytes - from));
    }
    return out;
}

std::uint8_t* UnpackMono(int rowBytes, int width, int height, const std::uint8_t* rows) {
    if (!rows || rowBytes <= 0 || width <= 0 || height <= 0) return nullptr;
    // A row holds rowBytes x 8 dots; more would be read from the next row or past the end.
    if (static_cast<std::int64_t>(width) > static_cast<std::int64_t>(rowBytes) * 8) return nullptr;
    std::uint8_t* out = Allocate(static_cast<std::int64_t>(width) * height);
    if (!out) return nullptr;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = Row(rows, y, rowBytes);
        std::uint8_t* dots = Row(out, y, width);
        for (int x = 0; x < width; ++x)
            dots[x] = static_cast<std::uint8_t>((in[x / 8] >> (7 - x % 8)) & 1);
    }
    return out;
}

std::uint8_t* PackColumns(int width, int height, const std::uint8_t* dots, int columns) {
    if (!dots || width <= 0 || height <= 0 || columns <= 0) return nullptr;
    std::uint8_t* out = AllocateZeroed(static_cast<std::int64_t>(columns) * 3);
    if (!out) return nullptr;
    int rows = height < 24 ? height : 24;
    int cols = width < columns ? width : columns;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = Row(dots, y, width);
        std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (y % 8));
        for (int x = 0; x < cols; ++x)
            if (in[x]) out[3 * static_cast<std::size_t>(x) + y / 8] |= bit;
    }
    return out;
}
