#pragma once
// Code 128 measuring for the label-barcode tab: the symbol's width in modules is needed to
// centre each barcode in its column.

// Width in modules of the Code 128 symbol of a NUL-terminated text, 0 when it cannot be
// encoded.
int code128ModuleCount(const char* text);
// Symbol values (start, data and set changes, check, stop, then 0xFF) for the first
// length bytes of text; 0, or -1 when a byte is 0x80 or above.
int encodeCode128Values(const char* text, unsigned char* values, int length);
// Symbol value of one character; the set is not consulted.
int code128CharValue(int set, int c);
