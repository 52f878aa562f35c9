#include "YbRaster.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" {
#include <jbig85.h>
}

namespace {

constexpr std::int64_t kMax16 = 0xFFFF;
// One JBIG band's row count is one byte.
constexpr int kMaxJbigBandRows = 255;

std::uint8_t* Allocate(std::int64_t n) {
    if (n < 0 || n > INT_MAX) return nullptr;
    return static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(n) + 1));
}

const std::uint8_t* Row(const std::uint8_t* rows, std::int64_t y, int rowBytes) {
    return rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes);
}

void Put16(std::uint8_t* p, std::int64_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void Put32(std::uint8_t* p, std::int64_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, (v >> 16) & 0xFFFF);
}

bool ValidRows(int rowBytes, int height, const std::uint8_t* rows) {
    return rows && rowBytes > 0 && height > 0 &&
           static_cast<std::int64_t>(rowBytes) * height <= INT_MAX;
}

struct BieSink {
    std::uint8_t* out;
    std::size_t capacity;
    std::size_t total = 0;
    bool overflow = false;
};

// Receives the BIE in pieces. Once a piece does not fit, nothing more is copied: a later,
// smaller piece placed after a gap would make a corrupt entity.
void CollectBie(unsigned char* start, std::size_t len, void* context) {
    auto* sink = static_cast<BieSink*>(context);
    if (sink->out && !sink->overflow) {
        if (len <= sink->capacity - sink->total)
            std::memcpy(sink->out + sink->total, start, len);
        else
            sink->overflow = true;
    }
    sink->total += len;
}

// A BIE starts with its 20-byte header.
constexpr std::int64_t kBieHeaderBytes = 20;

// One band as one BIE through a fresh encoder, handed to out in pieces in order.
void EncodeBand(int rowBytes, int widthDots, int rowsInBand, const std::uint8_t* bandRows,
                void (*out)(unsigned char*, std::size_t, void*), void* context) {
    jbg85_enc_state state;
    jbg85_enc_init(&state, static_cast<unsigned long>(widthDots),
                   static_cast<unsigned long>(rowsInBand), out, context);
    jbg85_enc_options(&state, 0, 0, -1);
    // The encoder does not read the rows above a band's first two rows; it is handed the
    // first row there rather than pointers before the band.
    auto row = [&](int y) {
        return const_cast<unsigned char*>(Row(bandRows, y < 0 ? 0 : y, rowBytes));
    };
    for (int y = 0; y < rowsInBand; ++y)
        jbg85_enc_lineout(&state, row(y), row(y - 1), row(y - 2));
}

// The JBIG command as its bands are encoded: the pieces of each BIE appended to one buffer,
// which doubles when full. A band is bounded by its 16-bit length field and the command by
// INT_MAX; past either bound, or when memory runs out, nothing more is kept and the build
// fails.
struct CommandSink {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::size_t limit = 0;  // the end of the band being encoded
    std::size_t end = 0;    // min(capacity, limit): appends below it need no check
    bool failed = false;

    ~CommandSink() { std::free(data); }

    bool Start(std::size_t initial) {
        capacity = initial < 64 ? 64 : initial;
        data = static_cast<std::uint8_t*>(std::malloc(capacity));
        return data || Fail();
    }

    // Places the band's 8-byte header, to be written once the band's BIE is complete.
    bool BeginBand() {
        const std::size_t most = static_cast<std::size_t>(INT_MAX);
        limit = size + 8 + static_cast<std::size_t>(kMax16 - 3);
        if (limit > most) limit = most;
        if (!Room(8)) return false;
        size += 8;
        return true;
    }

    // Makes room for len more bytes; false (and failed) beyond the band's bound or without
    // memory.
    bool Room(std::size_t len) {
        if (failed) return false;
        if (len > limit - size) return Fail();
        if (len > capacity - size) {
            std::size_t grown = capacity;
            while (len > grown - size)
                grown = grown > limit / 2 ? limit : grown * 2;
            auto* moved = static_cast<std::uint8_t*>(std::realloc(data, grown));
            if (!moved) return Fail();
            data = moved;
            capacity = grown;
        }
        end = capacity < limit ? capacity : limit;
        return true;
    }

    // Nothing more is appended: a later, smaller piece placed after a gap would make a
    // corrupt entity.
    bool Fail() {
        failed = true;
        end = size;
        return false;
    }

    // Hands the command over, trimmed to its length; null when the build failed.
    std::uint8_t* Finish(std::size_t* length) {
        if (failed || size == 0) return nullptr;
        auto* trimmed = static_cast<std::uint8_t*>(std::realloc(data, size));
        std::uint8_t* cmd = trimmed ? trimmed : data;
        data = nullptr;
        *length = size;
        return cmd;
    }
};

void AppendBie(unsigned char* start, std::size_t len, void* context) {
    auto* sink = static_cast<CommandSink*>(context);
    if (len > sink->end - sink->size && !sink->Room(len)) return;
    std::memcpy(sink->data + sink->size, start, len);
    sink->size += len;
}

// Run-length rows are read a word at a time: eight byte-to-byte comparisons in a 64-bit
// word, or sixteen in a vector where the processor offers that, take a few operations
// instead of one each.
constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;

std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The high bit of every byte of w that is not 0, and no other bit.
std::uint64_t NonZeroBytes(std::uint64_t w) {
    return (((w & kLow7) + kLow7) | w) & ~kLow7;
}

// Bit k (0 to 7) set when the k-th byte of w in memory order is not 0. The multiplication
// moves the low bit of each byte to its own bit of the top byte, without carries.
unsigned NonZeroByteBits(std::uint64_t w) {
    const std::uint64_t low = NonZeroBytes(w) >> 7;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<unsigned>((low * 0x8040201008040201u) >> 56);
#else
    return static_cast<unsigned>((low * 0x0102040810204080u) >> 56);
#endif
}

// How many of w's bytes come before its first non-zero byte in memory order (w != 0).
int LeadingZeroBytes(std::uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_clzll(w) / 8;
#else
    return __builtin_ctzll(w) / 8;
#endif
}

// Rows up to 255 bytes, in which no run can outgrow its one-byte length, are read as a mask
// of where their runs change: bit k % 64 of word k / 64 set when byte k + 1 differs from
// byte k. Each word is built in a register.
constexpr int kMaskRowBytes = 255;
constexpr int kMaskWords = (kMaskRowBytes - 1 + 63) / 64;

// The comparisons k = base to base + 63 that the row has (k below rowBytes - 1), as bits
// k - base, eight at a time.
std::uint64_t RunChangeWord(const std::uint8_t* row, int rowBytes, int base) {
    const int end = base + 64 < rowBytes - 1 ? base + 64 : rowBytes - 1;
    std::uint64_t mask = 0;
    int k = base;
    for (; k + 8 <= end; k += 8)
        mask |= std::uint64_t{NonZeroByteBits(Load64(row + k) ^ Load64(row + k + 1))} << (k - base);
    const int left = end - k;  // 0 to 7
    if (left > 0) {
        unsigned bits = 0;
        if (rowBytes >= 9) {
            // The row's last eight comparisons, of which the first 8 - left are made already.
            const std::uint8_t* last = row + rowBytes - 9;
            bits = NonZeroByteBits(Load64(last) ^ Load64(last + 1)) >> (8 - left);
        } else {
            for (int i = 0; i < left; ++i)
                bits |= (row[k + i] != row[k + i + 1] ? 1u : 0u) << i;
        }
        mask |= std::uint64_t{bits} << (k - base);
    }
    return mask;
}

#if defined(__SSE2__)
// Lanes i of 0xFF where byte i + 1 of p equals byte i, i from 0 to 15.
__m128i EqualToNext16(const std::uint8_t* p) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    return _mm_cmpeq_epi8(here, next);
}

unsigned ChangeBits16(__m128i equal) {
    return ~static_cast<unsigned>(_mm_movemask_epi8(equal)) & 0xFFFFu;
}

// Sixteen lanes of 0 and then sixteen of 0xFF: the sixteen bytes from kLastLanes + left have
// their last `left` lanes set.
alignas(16) constexpr std::uint8_t kLastLanes[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// FindRunChanges for rows of 17 to 255 bytes, sixteen comparisons at a time: the equal ones
// are counted lane by lane (16 at most per lane) and summed once at the end.
template <bool kWithMask>
int FindRunChanges16(const std::uint8_t* row, int rowBytes, std::uint64_t* mask) {
    const int compares = rowBytes - 1;
    __m128i equalCounts = _mm_setzero_si128();
    int k = 0;
    for (; k + 64 <= compares; k += 64) {
        const __m128i e0 = EqualToNext16(row + k);
        const __m128i e1 = EqualToNext16(row + k + 16);
        const __m128i e2 = EqualToNext16(row + k + 32);
        const __m128i e3 = EqualToNext16(row + k + 48);
        // Each equal lane is -1: four of them at most, then subtracted from the counts.
        const __m128i sum = _mm_add_epi8(_mm_add_epi8(e0, e1), _mm_add_epi8(e2, e3));
        equalCounts = _mm_sub_epi8(equalCounts, sum);
        if (kWithMask)
            mask[k / 64] = std::uint64_t{ChangeBits16(e0)} | std::uint64_t{ChangeBits16(e1)} << 16 |
                           std::uint64_t{ChangeBits16(e2)} << 32 |
                           std::uint64_t{ChangeBits16(e3)} << 48;
    }
    // The last, partial word of the mask.
    std::uint64_t word = 0;
    for (; k + 16 <= compares; k += 16) {
        const __m128i equal = EqualToNext16(row + k);
        equalCounts = _mm_sub_epi8(equalCounts, equal);
        if (kWithMask) word |= std::uint64_t{ChangeBits16(equal)} << (k % 64);
    }
    const int left = compares - k;  // 0 to 15
    if (left > 0) {
        // The row's last sixteen comparisons, of which the first 16 - left are made already.
        const __m128i equal = EqualToNext16(row + rowBytes - 17);
        const __m128i fresh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastLanes + left));
        equalCounts = _mm_sub_epi8(equalCounts, _mm_and_si128(equal, fresh));
        if (kWithMask) word |= std::uint64_t{ChangeBits16(equal) >> (16 - left)} << (k % 64);
    }
    if (kWithMask && compares % 64 != 0) mask[compares / 64] = word;
    const __m128i sums = _mm_sad_epu8(equalCounts, _mm_setzero_si128());
    const int equalPairs = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    return compares - equalPairs;
}
#endif

// Fills mask (when kWithMask) with the run changes of a row of up to 255 bytes, and returns
// how many there are: one less than the row's runs.
template <bool kWithMask>
int FindRunChanges(const std::uint8_t* row, int rowBytes, std::uint64_t* mask) {
#if defined(__SSE2__)
    if (rowBytes >= 17) return FindRunChanges16<kWithMask>(row, rowBytes, mask);
#endif
    int changes = 0;
    for (int base = 0; base < rowBytes - 1; base += 64) {
        const std::uint64_t word = RunChangeWord(row, rowBytes, base);
        if (kWithMask) mask[base / 64] = word;
        changes += __builtin_popcountll(word);
    }
    return changes;
}

// Writes the pair list of a row of up to 255 bytes from its run changes.
void PutPairs(const std::uint8_t* row, int rowBytes, const std::uint64_t* mask, std::uint8_t* p) {
    const std::uint8_t* start = row;
    for (int base = 0; base < rowBytes - 1; base += 64) {
        const std::uint8_t* after = row + base + 1;  // the byte after comparison `base`
        for (std::uint64_t m = mask[base / 64]; m; m &= m - 1) {
            const std::uint8_t* end = after + static_cast<unsigned>(__builtin_ctzll(m));
            p[0] = *start;
            p[1] = static_cast<std::uint8_t>(end - start);
            p += 2;
            start = end;
        }
    }
    p[0] = *start;
    p[1] = static_cast<std::uint8_t>(row + rowBytes - start);
}

// The end of the run of equal bytes that starts at i: the first index past i holding another
// byte, or rowBytes.
int RunEnd(const std::uint8_t* row, int i, int rowBytes) {
    const std::uint8_t b = row[i];
    const std::uint64_t same = b * kEveryByte;
    int j = i + 1;
    for (; j + 8 <= rowBytes; j += 8) {
        std::uint64_t diff = Load64(row + j) ^ same;
        if (diff) return j + LeadingZeroBytes(diff);
    }
    while (j < rowBytes && row[j] == b)
        ++j;
    return j;
}

// The pair-list length n of a row longer than 255 bytes, whose runs may have to be cut at
// 255: exact while n stays within 255, the most the pair form can use; cutting only adds
// pairs, so the walk ends once the list is longer.
int LongRowPairListLength(const std::uint8_t* row, int rowBytes) {
    int n = 0;
    for (int i = 0; i < rowBytes && n <= 255;) {
        const int end = RunEnd(row, i, rowBytes);
        n += 2 * ((end - i + 254) / 255);
        i = end;
    }
    return n;
}

void PutLongRowPairs(const std::uint8_t* row, int rowBytes, std::uint8_t* p) {
    for (int i = 0; i < rowBytes;) {
        const int end = RunEnd(row, i, rowBytes);
        int length = end - i;
        for (; length > 255; length -= 255) {
            *p++ = row[i];
            *p++ = 255;
        }
        *p++ = row[i];
        *p++ = static_cast<std::uint8_t>(length);
        i = end;
    }
}

// The pair list is used only where it is shorter than the row and n fits its byte.
bool UsesPairs(int n, int rowBytes) {
    return n < rowBytes && n <= 255;
}

// s, the length of the row's run-length payload (rowBytes 1 or more).
int PayloadSize(const std::uint8_t* row, int rowBytes) {
    const int n = rowBytes <= kMaskRowBytes
                      ? 2 * (FindRunChanges<false>(row, rowBytes, nullptr) + 1)
                      : LongRowPairListLength(row, rowBytes);
    return UsesPairs(n, rowBytes) ? n + 1 : rowBytes + 1;
}

// Writes the row's payload, n and the pair list or 00 and the row, and returns its length s.
int WritePayload(const std::uint8_t* row, int rowBytes, std::uint8_t* payload) {
    // The form is only known once n is.
    std::uint64_t mask[kMaskWords];
    const bool masked = rowBytes <= kMaskRowBytes;
    const int n = masked ? 2 * (FindRunChanges<true>(row, rowBytes, mask) + 1)
                         : LongRowPairListLength(row, rowBytes);
    if (!UsesPairs(n, rowBytes)) {
        payload[0] = 0;
        std::memcpy(payload + 1, row, static_cast<std::size_t>(rowBytes));
        return rowBytes + 1;
    }
    payload[0] = static_cast<std::uint8_t>(n);
    if (masked)
        PutPairs(row, rowBytes, mask, payload + 1);
    else
        PutLongRowPairs(row, rowBytes, payload + 1);
    return n + 1;
}

}  // namespace

std::uint8_t* BuildStoredGraphics(int rowBytes, int height, const std::uint8_t* rows,
                                  int* outLength) {
    if (!ValidRows(rowBytes, height, rows)) return nullptr;
    std::int64_t x = static_cast<std::int64_t>(rowBytes) * 8;
    std::int64_t y = (static_cast<std::int64_t>(height) + 7) & ~static_cast<std::int64_t>(7);
    // Fields that cannot describe the image would also size the data below the rows.
    if (x > kMax16 || y > kMax16) return nullptr;
    std::int64_t k = x * y / 8;
    std::int64_t total = k + 26;
    std::uint8_t* cmd = Allocate(total);
    if (!cmd) return nullptr;
    static const std::uint8_t head[] = {0x1D, 0x38, 0x4C};
    static const std::uint8_t store[] = {0x30, 0x70, 0x30, 0x01, 0x01, 0x31};
    static const std::uint8_t print[] = {0x1D, 0x38, 0x4C, 0x02, 0x00, 0x00, 0x00, 0x30, 0x02};
    std::uint8_t* p = cmd;
    std::memcpy(p, head, sizeof head);
    p += sizeof head;
    Put32(p, k + 10);
    p += 4;
    std::memcpy(p, store, sizeof store);
    p += sizeof store;
    Put16(p, x);
    Put16(p + 2, y);
    p += 4;
    std::size_t data = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height);
    std::memcpy(p, rows, data);
    std::memset(p + data, 0, static_cast<std::size_t>(k) - data);
    p += k;
    std::memcpy(p, print, sizeof print);
    if (outLength) *outLength = static_cast<int>(total);
    return cmd;
}

std::uint8_t* BuildRasterBands(int rowBytes, int height, const std::uint8_t* rows, int bankHeight,
                               int* outLength) {
    if (!ValidRows(rowBytes, height, rows) || bankHeight <= 0) return nullptr;
    if (rowBytes > kMax16) return nullptr;
    int bandRows = bankHeight < height ? bankHeight : height;
    if (bandRows > kMax16) return nullptr;
    std::int64_t bands = (static_cast<std::int64_t>(height) + bankHeight - 1) / bankHeight;
    std::int64_t total = static_cast<std::int64_t>(rowBytes) * height + 8 * bands;
    std::uint8_t* cmd = Allocate(total);
    if (!cmd) return nullptr;
    std::uint8_t* p = cmd;
    for (int y = 0; y < height; y += bandRows) {
        int n = height - y < bandRows ? height - y : bandRows;
        p[0] = 0x1D;
        p[1] = 0x76;
        p[2] = 0x30;
        p[3] = 0x00;
        Put16(p + 4, rowBytes);
        Put16(p + 6, n);
        p += 8;
        std::size_t bytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(n);
        std::memcpy(p, Row(rows, y, rowBytes), bytes);
        p += bytes;
        if (height - y <= bandRows) break;  // keeps y + bandRows from overflowing
    }
    if (outLength) *outLength = static_cast<int>(total);
    return cmd;
}

int RunLengthEncodeRow(const std::uint8_t* row, int rowBytes, std::uint8_t* payload,
                       int* payloadLength) {
    if (!row || rowBytes <= 0) return 0;
    const int s = payload ? WritePayload(row, rowBytes, payload) : PayloadSize(row, rowBytes);
    if (payloadLength) *payloadLength = s;
    return s;
}

std::uint8_t* BuildRunLengthLines(int rowBytes, int height, const std::uint8_t* rows,
                                  int* outLength) {
    if (!ValidRows(rowBytes, height, rows)) return nullptr;
    if (rowBytes + static_cast<std::int64_t>(1) > kMax16) return nullptr;
    std::int64_t total = 0;
    for (int y = 0; y < height; ++y) {
        total += 5 + PayloadSize(Row(rows, y, rowBytes), rowBytes);
        if (total > INT_MAX) return nullptr;
    }
    std::uint8_t* cmd = Allocate(total);
    if (!cmd) return nullptr;
    std::uint8_t* p = cmd;
    for (int y = 0; y < height; ++y) {
        int s = WritePayload(Row(rows, y, rowBytes), rowBytes, p + 5);
        p[0] = 0x1F;
        p[1] = 0x28;
        p[2] = 0x50;
        Put16(p + 3, s);
        p += 5 + s;
    }
    if (outLength) *outLength = static_cast<int>(total);
    return cmd;
}

bool EncodeJbigBand(int rowBytes, int widthDots, int rowsInBand, const std::uint8_t* bandRows,
                    std::uint8_t* out, std::size_t capacity, std::size_t* bieLength) {
    if (bieLength) *bieLength = 0;
    if (!bandRows || rowBytes <= 0 || rowsInBand <= 0 || widthDots <= 0) return false;
    if (static_cast<std::int64_t>(widthDots) > static_cast<std::int64_t>(rowBytes) * 8)
        return false;
    BieSink sink{out, out ? capacity : 0};
    EncodeBand(rowBytes, widthDots, rowsInBand, bandRows, CollectBie, &sink);
    if (bieLength) *bieLength = sink.total;
    return !sink.overflow;
}

std::uint8_t* BuildJbigBands(int rowBytes, int height, const std::uint8_t* rows, int bankHeight,
                             int* outLength) {
    if (!ValidRows(rowBytes, height, rows) || bankHeight <= 0) return nullptr;
    std::int64_t width = static_cast<std::int64_t>(rowBytes) * 8;
    if (width > kMax16) return nullptr;
    int bandRows = bankHeight < kMaxJbigBandRows ? bankHeight : kMaxJbigBandRows;

    // Each band is encoded once, straight after its header's place in a buffer that grows;
    // the header is written when the band's length is known. The buffer starts at a guess of
    // a quarter of the rows, at most 1 MiB.
    const std::int64_t bands = (static_cast<std::int64_t>(height) + bandRows - 1) / bandRows;
    const std::int64_t guess =
        static_cast<std::int64_t>(rowBytes) * height / 4 + bands * (8 + kBieHeaderBytes);
    CommandSink sink;
    if (!sink.Start(static_cast<std::size_t>(std::min<std::int64_t>(guess, 1 << 20))))
        return nullptr;
    for (int y = 0; y < height; y += bandRows) {
        int n = height - y < bandRows ? height - y : bandRows;
        const std::size_t header = sink.size;
        if (!sink.BeginBand()) break;
        EncodeBand(rowBytes, static_cast<int>(width), n, Row(rows, y, rowBytes), AppendBie, &sink);
        if (sink.failed) break;
        const std::size_t bie = sink.size - header - 8;
        if (bie == 0) {
            sink.Fail();
            break;
        }
        std::uint8_t* p = sink.data + header;
        p[0] = 0x1F;
        p[1] = 0x28;
        p[2] = 0x4A;
        Put16(p + 3, static_cast<std::int64_t>(bie) + 3);
        Put16(p + 5, width);
        p[7] = static_cast<std::uint8_t>(n);
        if (height - y <= bandRows) break;
    }
    std::size_t total = 0;
    std::uint8_t* cmd = sink.Finish(&total);
    if (cmd && outLength) *outLength = static_cast<int>(total);
    return cmd;
}
