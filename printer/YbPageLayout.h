#pragma once
// Page-mode layout: where an element of a measured size goes in the print area, and the
// size of a line of text in the printer's fixed character cells.

#include <cstdint>

// Positions go to the printer as their low 16 bits; computing in 64 bits and keeping the
// low 32 keeps those bits right without overflowing.
inline int YbPageLow32(std::int64_t v) {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Sizes beyond the int range are held at its limits.
inline int YbPageSaturate(std::int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

// Alignment codes accepted for x and y; any other value is a position in dots.
constexpr int kAlignStart = -1;
constexpr int kAlignCentre = -2;
constexpr int kAlignEnd = -3;

struct YbPagePoint {
    int x;
    int y;
};

struct YbTextExtent {
    int width;
    int height;
};

// Resolves the alignment codes of x and y against the area. Directions 0 and 2 measure x
// along the area's width and y along its height, 1 and 3 the other way round; any other
// direction leaves the codes -2 and -3 as they are. The element is first limited to the
// area's width and height.
YbPagePoint AlignElement(int areaWidth, int areaHeight, int direction, int x, int y,
                         int elementWidth, int elementHeight);

// Width and height of NUL-terminated 16-bit text up to its first control unit (below 20
// hexadecimal): halfWidth for each unit below 0100 hexadecimal, fullWidth for the others;
// the height is max(halfHeight, fullHeight). Sums beyond the int range are held at its
// limits.
YbTextExtent MeasureText(const char16_t* text, int halfWidth, int halfHeight, int fullWidth,
                         int fullHeight);
