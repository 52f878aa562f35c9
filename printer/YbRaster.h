#pragma once
// Builders of the raster image commands from 1-bit rows (rowBytes bytes per row, leftmost
// dot in the high bit). Each returns a newly allocated buffer (malloc, freed by the caller
// with free) holding the whole command, and its length; null when the arguments are out of
// range, the command's fields cannot describe the image, or memory runs out.

#include <cstddef>
#include <cstdint>

// Stored raster graphics (store, then print): the rows, padded with white rows to a height
// that is a multiple of 8. Refused when the dot width (rowBytes x 8) or the padded height
// exceeds the 16-bit fields.
std::uint8_t* BuildStoredGraphics(int rowBytes, int height, const std::uint8_t* rows,
                                  int* outLength);

// Plain raster bands of bankHeight rows each (the last takes what remains). bankHeight of 0
// or below, rowBytes above 65535, or a band above 65535 rows: refused.
std::uint8_t* BuildRasterBands(int rowBytes, int height, const std::uint8_t* rows, int bankHeight,
                               int* outLength);

// One run-length line command per row. Rows of up to 65534 bytes (the 16-bit length field
// counts the row plus one byte).
std::uint8_t* BuildRunLengthLines(int rowBytes, int height, const std::uint8_t* rows,
                                  int* outLength);

// The payload of one run-length line: the pair-list length n and the (value, run length)
// pairs when n is below rowBytes and fits its byte, else 00 and the row as it is. Runs
// longer than 255 bytes are split into runs of at most 255. Writes the payload when payload
// is not null, stores its length s in payloadLength when that is not null, and returns s
// (0 for a null row or rowBytes of 0 or below).
int RunLengthEncodeRow(const std::uint8_t* row, int rowBytes, std::uint8_t* payload,
                       int* payloadLength);

// JBIG-compressed bands of bankHeight rows each, every band a complete bi-level image
// entity of its own. Bands are cut at 255 rows at most, the most its one-byte row count
// describes. bankHeight of 0 or below, a dot width above 65535, or a band whose entity does
// not fit the 16-bit length field: refused.
std::uint8_t* BuildJbigBands(int rowBytes, int height, const std::uint8_t* rows, int bankHeight,
                             int* outLength);

// Encodes rowsInBand rows of bandRows (rowBytes bytes each, widthDots dots) as one BIE.
// With out null only the length is counted. Reports the BIE's total length in bieLength;
// true when the whole BIE fitted into out's capacity (always true when counting only).
bool EncodeJbigBand(int rowBytes, int widthDots, int rowsInBand, const std::uint8_t* bandRows,
                    std::uint8_t* out, std::size_t capacity, std::size_t* bieLength);
