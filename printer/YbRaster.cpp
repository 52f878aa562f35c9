#include "YbRaster.h"

#include <climits>
#include <cstdlib>
#include <cstring>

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
    // Count the pairs first: the form is only known once n is.
    std::int64_t n = 0;
    for (int i = 0; i < rowBytes;) {
        int run = 1;
        while (i + run < rowBytes && row[i + run] == row[i] && run < 255)
            ++run;
        n += 2;
        i += run;
    }
    // The pair list is used only where it is shorter than the row and n fits its byte.
    bool pairs = n < rowBytes && n <= 255;
    int s = pairs ? static_cast<int>(n) + 1 : rowBytes + 1;
    if (payload) {
        if (pairs) {
            std::uint8_t* p = payload;
            *p++ = static_cast<std::uint8_t>(n);
            for (int i = 0; i < rowBytes;) {
                int run = 1;
                while (i + run < rowBytes && row[i + run] == row[i] && run < 255)
                    ++run;
                *p++ = row[i];
                *p++ = static_cast<std::uint8_t>(run);
                i += run;
            }
        } else {
            payload[0] = 0;
            std::memcpy(payload + 1, row, static_cast<std::size_t>(rowBytes));
        }
    }
    if (payloadLength) *payloadLength = s;
    return s;
}

std::uint8_t* BuildRunLengthLines(int rowBytes, int height, const std::uint8_t* rows,
                                  int* outLength) {
    if (!ValidRows(rowBytes, height, rows)) return nullptr;
    if (rowBytes + static_cast<std::int64_t>(1) > kMax16) return nullptr;
    std::int64_t total = 0;
    for (int y = 0; y < height; ++y) {
        total += 5 + RunLengthEncodeRow(Row(rows, y, rowBytes), rowBytes, nullptr, nullptr);
        if (total > INT_MAX) return nullptr;
    }
    std::uint8_t* cmd = Allocate(total);
    if (!cmd) return nullptr;
    std::uint8_t* p = cmd;
    for (int y = 0; y < height; ++y) {
        int s = RunLengthEncodeRow(Row(rows, y, rowBytes), rowBytes, p + 5, nullptr);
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
    jbg85_enc_state state;
    jbg85_enc_init(&state, static_cast<unsigned long>(widthDots),
                   static_cast<unsigned long>(rowsInBand), CollectBie, &sink);
    jbg85_enc_options(&state, 0, 0, -1);
    // The encoder does not read the rows above a band's first two rows; it is handed the
    // first row there rather than pointers before the band.
    auto row = [&](int y) {
        return const_cast<unsigned char*>(Row(bandRows, y < 0 ? 0 : y, rowBytes));
    };
    for (int y = 0; y < rowsInBand; ++y)
        jbg85_enc_lineout(&state, row(y), row(y - 1), row(y - 2));
    if (bieLength) *bieLength = sink.total;
    return !sink.overflow;
}

std::uint8_t* BuildJbigBands(int rowBytes, int height, const std::uint8_t* rows, int bankHeight,
                             int* outLength) {
    if (!ValidRows(rowBytes, height, rows) || bankHeight <= 0) return nullptr;
    std::int64_t width = static_cast<std::int64_t>(rowBytes) * 8;
    if (width > kMax16) return nullptr;
    int bandRows = bankHeight < kMaxJbigBandRows ? bankHeight : kMaxJbigBandRows;

    std::int64_t total = 0;
    for (int y = 0; y < height; y += bandRows) {
        int n = height - y < bandRows ? height - y : bandRows;
        std::size_t bie = 0;
        EncodeJbigBand(rowBytes, static_cast<int>(width), n, Row(rows, y, rowBytes), nullptr, 0,
                       &bie);
        if (bie == 0 || static_cast<std::int64_t>(bie) + 3 > kMax16) return nullptr;
        total += static_cast<std::int64_t>(bie) + 8;
        if (total > INT_MAX) return nullptr;
        if (height - y <= bandRows) break;
    }
    std::uint8_t* cmd = Allocate(total);
    if (!cmd) return nullptr;
    std::uint8_t* p = cmd;
    std::uint8_t* end = cmd + total;
    for (int y = 0; y < height; y += bandRows) {
        int n = height - y < bandRows ? height - y : bandRows;
        std::size_t bie = 0;
        bool fitted = EncodeJbigBand(rowBytes, static_cast<int>(width), n, Row(rows, y, rowBytes),
                                     p + 8, static_cast<std::size_t>(end - (p + 8)), &bie);
        if (!fitted) {
            // The encoder gave a different length the second time: never send that.
            std::free(cmd);
            return nullptr;
        }
        p[0] = 0x1F;
        p[1] = 0x28;
        p[2] = 0x4A;
        Put16(p + 3, static_cast<std::int64_t>(bie) + 3);
        Put16(p + 5, width);
        p[7] = static_cast<std::uint8_t>(n);
        p += 8 + bie;
        if (height - y <= bandRows) break;
    }
    if (p != end) {
        std::free(cmd);
        return nullptr;
    }
    if (outLength) *outLength = static_cast<int>(total);
    return cmd;
}
