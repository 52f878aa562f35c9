#pragma once
// Conversion of a caller's pixel buffer to 1-bit rows (leftmost pixel in the high bit, a
// set bit prints black), and the column packing of the 24-dot commands. Every buffer
// returned is allocated with malloc and freed by the caller with free; null means failure.
// Sizes that do not fit a signed 32-bit length, and widths or heights of 0 or below, are
// refused with null rather than wrapped.

#include <cstdint>

// The ordered-dither (Bayer) index matrix of order 16, [row][column], with the entry at
// row 15, column 0 lowered to 254 so that no entry reaches 255.
extern const std::uint8_t DitherMatrix[16][16];

// The whole conversion. rowBytes is bytesPerLine for Mono1Msb and Mono1Lsb, (width + 7) / 8
// for the grey and colour formats. Refuses an unknown format or method, and a bytesPerLine
// too short for width pixels of the format.
std::uint8_t* ImageToMono(const std::uint8_t* pixels, int width, int height, int bytesPerLine,
                          int pixelFormat, int method, int* outLength, int* outRowBytes);

// True when a buffer of pixelsLen bytes holds what ImageToMono reads for these arguments:
// height rows of bytesPerLine bytes, each long enough for width pixels of the format.
bool ImageFitsBuffer(const std::uint8_t* pixels, int pixelsLen, int width, int height,
                     int bytesPerLine, int pixelFormat);

// Formats Rgb24 to Bgrx32 to 8-bit grey (0 black, 255 white), width x height bytes.
std::uint8_t* ColorToGray(const std::uint8_t* pixels, int width, int height, int bytesPerLine,
                          int pixelFormat);

// Binarises 8-bit grey rows of stride bytes with the method's function.
std::uint8_t* GrayToMono(const std::uint8_t* gray, int width, int height, int stride, int method,
                         int* outLength, int* outRowBytes);
std::uint8_t* DitherGray(const std::uint8_t* gray, int width, int height, int stride,
                         int* outLength, int* outRowBytes);
std::uint8_t* ThresholdGray(const std::uint8_t* gray, int width, int height, int stride,
                            int* outLength, int* outRowBytes);
std::uint8_t* DiffuseGray(const std::uint8_t* gray, int width, int height, int stride,
                          int* outLength, int* outRowBytes);

// Each byte with its bits in reverse order (least significant pixel first to most).
std::uint8_t* ReverseBits(const std::uint8_t* rows, int height, int rowBytes);
// A copy in which every bit from bit number width of a row to the row's end is 0.
std::uint8_t* ClearPadBits(int rowBytes, int width, int height, const std::uint8_t* rows);
// One byte per dot, 1 black and 0 white, width bytes per row.
std::uint8_t* UnpackMono(int rowBytes, int width, int height, const std::uint8_t* rows);
// columns x 3 bytes of 24-dot columns: byte 3j + k holds rows 8k to 8k + 7 of column j,
// the topmost in bit 7; only the top 24 rows and the first min(width, columns) columns.
std::uint8_t* PackColumns(int width, int height, const std::uint8_t* dots, int columns);
