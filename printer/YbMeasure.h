#pragma once
// Widths in modules of the barcodes and QR codes that page mode places, counted from their
// data (the printer draws the symbols itself). 0 means the data cannot be encoded.

// A barcode of the receipt barcode command's type code (0 to 8 and 65 to 73).
int BarcodeModules(const char* data, int type);
// The side of the smallest QR symbol holding data as 8-bit bytes at errorLevel 1 to 4
// (L, M, Q, H).
int QrModules(const char* data, int errorLevel);
// Code 39 without check character, a wide element being 3 modules.
int Code39Modules(const char* data);
// Codabar with the start and stop characters taken from the data, a wide element 3 modules.
int CodabarModules(const char* data);
// Interleaved 2 of 5, the data's length rounded up to an even number; the data is not
// checked.
int ItfModules(const char* data);
