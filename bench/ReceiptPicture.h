#pragma once
// The receipt-wide grey picture of the image benchmarks, shared with the tests that check
// the fast conversion and compression paths on the very image they are timed on.

#include <cmath>
#include <cstdint>
#include <vector>

namespace tessuro::bench {

constexpr int kReceiptWidth = 576;
constexpr int kReceiptHeight = 3000;

// A smooth shading with white margins, dark bars and text-like speckles, so that each
// binarisation and each compression meets realistic rows. width x height bytes, 0 black.
inline std::vector<std::uint8_t> ReceiptPicture(int width = kReceiptWidth,
                                                int height = kReceiptHeight) {
    std::vector<std::uint8_t> g(static_cast<std::size_t>(width) * height);
    unsigned seed = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double shade = 127.5 + 127.5 * std::sin(x / 60.0) * std::cos(y / 90.0);
            int v = static_cast<int>(shade);
            if (y % 400 < 80) v = 255;                  // white margin
            if (y % 400 >= 80 && y % 400 < 100) v = 0;  // bar
            if ((y / 24) % 5 == 0 && x % 12 < 5) {      // text-like speckles
                seed = seed * 1103515245u + 12345u;
                v = (seed >> 16) & 1 ? 0 : 255;
            }
            g[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(v);
        }
    return g;
}

}  // namespace tessuro::bench
