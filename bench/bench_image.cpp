// Image conversion and raster building on a receipt-wide picture (576 x 3000 grey), each
// beside a plain baseline over the same bytes in the same run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ReceiptPicture.h"
#include "YbApi.h"
#include "YbImage.h"
#include "YbMallocPtr.h"
#include "YbRaster.h"

extern "C" {
#include <jbig85.h>
}

namespace {

using tessuro::bench::kReceiptHeight;
using tessuro::bench::kReceiptWidth;

constexpr int kWidth = kReceiptWidth;
constexpr int kHeight = kReceiptHeight;
constexpr int kRowBytes = kWidth / 8;

const std::vector<std::uint8_t>& GrayPicture() {
    static const std::vector<std::uint8_t> image = tessuro::bench::ReceiptPicture();
    return image;
}

const std::vector<std::uint8_t>& MonoPicture() {
    static const std::vector<std::uint8_t> rows = [] {
        const std::vector<std::uint8_t>& g = GrayPicture();
        int length = 0;
        YbMallocPtr mono(
            ImageToMono(g.data(), kWidth, kHeight, kWidth, Gray8, Dithering, &length, nullptr));
        return std::vector<std::uint8_t>(mono.get(), mono.get() + length);
    }();
    return rows;
}

void SetBytes(benchmark::State& state, std::size_t perIteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(perIteration));
}

// Baseline: a plain copy of the grey image into a new buffer.
void BM_CopyGrayImage(benchmark::State& state) {
    const std::vector<std::uint8_t>& g = GrayPicture();
    for (auto _ : state) {
        YbMallocPtr copy(static_cast<std::uint8_t*>(std::malloc(g.size())));
        std::memcpy(copy.get(), g.data(), g.size());
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
    }
    SetBytes(state, GrayPicture().size());
}
BENCHMARK(BM_CopyGrayImage);

void BM_ImageToMono(benchmark::State& state) {
    const std::vector<std::uint8_t>& g = GrayPicture();
    int method = static_cast<int>(state.range(0));
    for (auto _ : state) {
        YbMallocPtr mono(
            ImageToMono(g.data(), kWidth, kHeight, kWidth, Gray8, method, nullptr, nullptr));
        benchmark::DoNotOptimize(mono.get());
    }
    SetBytes(state, g.size());
    state.SetLabel(method == Dithering      ? "Dithering"
                   : method == Thresholding ? "Thresholding"
                                            : "ErrorDiffusion");
}
BENCHMARK(BM_ImageToMono)->Arg(Dithering)->Arg(Thresholding)->Arg(ErrorDiffusion);

// Baseline: the classic integer error diffusion, written plainly: the error carried in two
// rows of ints (this row's and the next's), 7, 3, 5 and 1 sixteenths of it to the four
// neighbours not yet visited, and the dots packed eight to a byte as they are decided. It
// does not clamp, so its dots may differ a little from ImageToMono's, which must.
std::uint8_t* ClassicErrorDiffusion(const std::uint8_t* gray, int width, int height) {
    const int rowBytes = (width + 7) / 8;
    auto* out =
        static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(rowBytes) * height, 1));
    const std::size_t span = static_cast<std::size_t>(width) + 2;
    auto* errors = static_cast<int*>(std::calloc(2 * span, sizeof(int)));
    int* cur = errors + 1;
    int* next = errors + span + 1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = gray + static_cast<std::size_t>(y) * width;
        std::uint8_t* row = out + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            int v = in[x] + cur[x];
            int e = v;
            if (v < 128)
                row[x / 8] |= 0x80 >> (x % 8);
            else
                e = v - 255;
            cur[x + 1] += e * 7 / 16;
            next[x - 1] += e * 3 / 16;
            next[x] += e * 5 / 16;
            next[x + 1] += e / 16;
        }
        int* t = cur;
        cur = next;
        next = t;
        std::memset(next - 1, 0, span * sizeof(int));
    }
    std::free(errors);
    return out;
}

void BM_ClassicErrorDiffusion(benchmark::State& state) {
    const std::vector<std::uint8_t>& g = GrayPicture();
    for (auto _ : state) {
        YbMallocPtr mono(ClassicErrorDiffusion(g.data(), kWidth, kHeight));
        benchmark::DoNotOptimize(mono.get());
    }
    SetBytes(state, g.size());
}
BENCHMARK(BM_ClassicErrorDiffusion);

std::uint8_t Clamp(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The same diffusion with every sum clamped to a byte at once, on a working copy of the
// whole image: the straightforward form of ImageToMono's rule, giving its very dots.
std::uint8_t* ClampedErrorDiffusion(const std::uint8_t* gray, int width, int height) {
    const int rowBytes = (width + 7) / 8;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    auto* out =
        static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(rowBytes) * height, 1));
    auto* work = static_cast<std::uint8_t*>(std::malloc(pixels));
    std::memcpy(work, gray, pixels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = work + static_cast<std::size_t>(y) * width + x;
            int v = *p;
            int e = v < 128 ? v : v - 255;
            if (v < 128) out[static_cast<std::size_t>(y) * rowBytes + x / 8] |= 0x80 >> (x % 8);
            if (x + 1 < width) p[1] = Clamp(p[1] + e * 7 / 16);
            if (y + 1 < height) {
                std::uint8_t* below = p + width;
                if (x > 0) below[-1] = Clamp(below[-1] + e * 3 / 16);
                below[0] = Clamp(below[0] + e * 5 / 16);
                if (x + 1 < width) below[1] = Clamp(below[1] + e / 16);
            }
        }
    std::free(work);
    return out;
}

void BM_ClampedErrorDiffusion(benchmark::State& state) {
    const std::vector<std::uint8_t>& g = GrayPicture();
    {
        int length = 0;
        YbMallocPtr ours(ImageToMono(g.data(), kWidth, kHeight, kWidth, Gray8, ErrorDiffusion,
                                     &length, nullptr));
        YbMallocPtr plain(ClampedErrorDiffusion(g.data(), kWidth, kHeight));
        if (!ours || std::memcmp(ours.get(), plain.get(), static_cast<std::size_t>(length)) != 0) {
            state.SkipWithError("the clamped loop and ImageToMono disagree");
            return;
        }
    }
    for (auto _ : state) {
        YbMallocPtr mono(ClampedErrorDiffusion(g.data(), kWidth, kHeight));
        benchmark::DoNotOptimize(mono.get());
    }
    SetBytes(state, g.size());
}
BENCHMARK(BM_ClampedErrorDiffusion);

// Baseline: plain raster bands of 24 rows, a copy of the rows with a header per band.
void BM_BuildRasterBands(benchmark::State& state) {
    const std::vector<std::uint8_t>& rows = MonoPicture();
    int length = 0;
    for (auto _ : state) {
        YbMallocPtr cmd(BuildRasterBands(kRowBytes, kHeight, rows.data(), 24, &length));
        benchmark::DoNotOptimize(cmd.get());
    }
    SetBytes(state, rows.size());
    state.counters["command_bytes"] = length;
}
BENCHMARK(BM_BuildRasterBands);

// Baseline: one plain pass over the rows, counting the bytes that differ from the byte
// before them in their row (where the runs of the run-length lines change).
void BM_CountRunChanges(benchmark::State& state) {
    const std::vector<std::uint8_t>& rows = MonoPicture();
    long changes = 0;
    for (auto _ : state) {
        changes = 0;
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * kRowBytes;
            for (int x = 1; x < kRowBytes; ++x)
                changes += row[x] != row[x - 1];
        }
        benchmark::DoNotOptimize(changes);
    }
    SetBytes(state, rows.size());
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_CountRunChanges);

void BM_BuildRunLengthLines(benchmark::State& state) {
    const std::vector<std::uint8_t>& rows = MonoPicture();
    int length = 0;
    for (auto _ : state) {
        YbMallocPtr cmd(BuildRunLengthLines(kRowBytes, kHeight, rows.data(), &length));
        benchmark::DoNotOptimize(cmd.get());
    }
    SetBytes(state, rows.size());
    state.counters["command_bytes"] = length;
}
BENCHMARK(BM_BuildRunLengthLines);

// Baseline: one JBIG-KIT encode of the whole picture, kept in a buffer presized for it, in
// stripes as high as those of one band of the given height: the band's height, or the
// stripe height a fresh encoder picks for the band when that is lower.
struct WholeBie {
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
};

void KeepBie(unsigned char* start, std::size_t len, void* context) {
    auto* bie = static_cast<WholeBie*>(context);
    if (len > bie->bytes.size() - bie->size) bie->bytes.resize(2 * (bie->size + len));
    std::memcpy(bie->bytes.data() + bie->size, start, len);
    bie->size += len;
}

void IgnoreBie(unsigned char*, std::size_t, void*) {}

void BM_EncodeJbigWhole(benchmark::State& state) {
    const std::vector<std::uint8_t>& rows = MonoPicture();
    const int bank = static_cast<int>(state.range(0));
    const unsigned long width = kRowBytes * 8;
    jbg85_enc_state band;
    jbg85_enc_init(&band, width, static_cast<unsigned long>(bank), IgnoreBie, nullptr);
    const unsigned long stripe = band.l0 < static_cast<unsigned long>(bank) ? band.l0 : bank;
    WholeBie bie;
    bie.bytes.resize(rows.size());
    auto row = [&](int y) {
        return const_cast<unsigned char*>(rows.data() +
                                          static_cast<std::size_t>(y < 0 ? 0 : y) * kRowBytes);
    };
    for (auto _ : state) {
        bie.size = 0;
        jbg85_enc_state whole;
        jbg85_enc_init(&whole, width, kHeight, KeepBie, &bie);
        jbg85_enc_options(&whole, 0, stripe, -1);
        for (int y = 0; y < kHeight; ++y)
            jbg85_enc_lineout(&whole, row(y), row(y - 1), row(y - 2));
        benchmark::DoNotOptimize(bie.bytes.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, rows.size());
    state.counters["bie_bytes"] = static_cast<double>(bie.size);
    state.counters["stripe_rows"] = static_cast<double>(stripe);
}
BENCHMARK(BM_EncodeJbigWhole)->Arg(24)->Arg(255);

void BM_BuildJbigBands(benchmark::State& state) {
    const std::vector<std::uint8_t>& rows = MonoPicture();
    int bank = static_cast<int>(state.range(0));
    int length = 0;
    for (auto _ : state) {
        YbMallocPtr cmd(BuildJbigBands(kRowBytes, kHeight, rows.data(), bank, &length));
        benchmark::DoNotOptimize(cmd.get());
    }
    SetBytes(state, rows.size());
    state.counters["command_bytes"] = length;
}
BENCHMARK(BM_BuildJbigBands)->Arg(24)->Arg(255);

}  // namespace
