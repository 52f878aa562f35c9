/*
 * Reference conversions of 8-bit grey images to packed 1-bit rows, written pixel by pixel for
 * comparison with the library's output. RefGrayToMono chooses ordered dithering against a 16×16
 * threshold matrix, a threshold at the image mean, or otherwise error diffusion. SetBlack sets
 * bits most significant first, 8 pixels per byte.
 */
#pragma once
// The plain reference form of the grey-to-1-bit conversions, written pixel by pixel: what the
// library's fast paths are checked against.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "YbApi.h"

namespace tessuro::test {

// Builds a Bayer matrix recursively. Each quadrant's value is 4 times the half-size entry plus 0
// top-left, 2 top-right, 3 bottom-left or 1 bottom-right. Order 2 gives [[0,2],[3,1]], and order
// 16 gives values 0..255.
inline int RefBayer(int row, int column, int order) {
    if (order == 1) return 0;
    const int half = order / 2;
    const int base = 4 * RefBayer(row % half, column % half, half);
    const bool bottom = row >= half, right = column >= half;
    if (!bottom) return right ? base + 2 : base;
    return right ? base + 1 : base + 3;
}

// The 16×16 matrix, except that entry (15, 0) is set to 254.
inline int RefDither(int row, int column) {
    return row == 15 && column == 0 ? 254 : RefBayer(row, column, 16);
}

struct RefMono {
    std::vector<std::uint8_t> rows;
    int rowBytes = 0;
};

inline void SetBlack(std::vector<std::uint8_t>& rows, int rowBytes, int x, int y) {
    rows[static_cast<std::size_t>(y) * rowBytes + x / 8] |=
        static_cast<std::uint8_t>(0x80 >> (x % 8));
}

// Grey rows (stride bytes apart) to 1-bit rows of (width + 7) / 8 bytes.
inline RefMono RefGrayToMono(const std::uint8_t* gray, int width, int height, int stride,
                             int method) {
    RefMono m;
    m.rowBytes = (width + 7) / 8;
    m.rows.assign(static_cast<std::size_t>(m.rowBytes) * height, 0);
    auto at = [&](int x, int y) { return gray[static_cast<std::size_t>(y) * stride + x]; };
    if (method == Dithering) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (RefDither(y % 16, x % 16) >= at(x, y)) SetBlack(m.rows, m.rowBytes, x, y);
    } else if (method == Thresholding) {
        double sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                sum += at(x, y);
        // The mean over all pixels; only pixels strictly below it turn black, so a uniform image
        // comes out all white.
        const double mean = sum / width / height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) < mean) SetBlack(m.rows, m.rowBytes, x, y);
    } else {
        // A working copy of the whole image; each share clamped as soon as it is added.
        std::vector<int> work(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                work[static_cast<std::size_t>(y) * width + x] = at(x, y);
        auto add = [&](int x, int y, int share) {
            int& v = work[static_cast<std::size_t>(y) * width + x];
            v += share;
            if (v < 0) v = 0;
            if (v > 255) v = 255;
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int v = work[static_cast<std::size_t>(y) * width + x];
                // A black pixel passes on error v, and a white one passes on v - 255, which is
                // never positive. Shares of 7, 3, 5 and 1 sixteenths use truncating division, so v
                // = 100 sends 100 * 7 / 16 = 43 to the right neighbour.
                const int e = v < 128 ? v : v - 255;
                if (v < 128) SetBlack(m.rows, m.rowBytes, x, y);
                if (x + 1 < width) add(x + 1, y, e * 7 / 16);
                if (y + 1 < height) {
                    if (x > 0) add(x - 1, y + 1, e * 3 / 16);
                    add(x, y + 1, e * 5 / 16);
                    if (x + 1 < width) add(x + 1, y + 1, e / 16);
                }
            }
    }
    return m;
}

}  // namespace tessuro::test
