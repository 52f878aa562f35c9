// Image conversion and raster building on a receipt-wide picture (576 x 2000 grey), each
// beside a plain baseline over the same bytes in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "YbApi.h"
#include "YbImage.h"
#include "YbMallocPtr.h"
#include "YbRaster.h"

namespace {

constexpr int kWidth = 576;
constexpr int kHeight = 2000;
constexpr int kRowBytes = kWidth / 8;

// A picture-like grey image: a smooth shading with white margins, dark bars and text-like
// speckles, so that each binarisation and each compression meets realistic rows.
const std::vector<std::uint8_t>& GrayPicture() {
    static const std::vector<std::uint8_t> image = [] {
        std::vector<std::uint8_t> g(static_cast<std::size_t>(kWidth) * kHeight);
        unsigned seed = 1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                double shade = 127.5 + 127.5 * std::sin(x / 60.0) * std::cos(y / 90.0);
                int v = static_cast<int>(shade);
                if (y % 400 < 80) v = 255;                  // white margin
                if (y % 400 >= 80 && y % 400 < 100) v = 0;  // bar
                if ((y / 24) % 5 == 0 && x % 12 < 5) {      // text-like speckles
                    seed = seed * 1103515245u + 12345u;
                    v = (seed >> 16) & 1 ? 0 : 255;
                }
                g[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(v);
            }
        return g;
    }();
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
