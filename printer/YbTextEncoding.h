#pragma once
// Conversion of the library's wide text (NUL-terminated UTF-16 in 16-bit units) to the
// byte encodings the printer understands.

// The text converted to toEncoding ("GBK", "UTF-8", or any name iconv knows), in a newly
// allocated NUL-terminated block that the caller frees with free; null when the converter
// cannot be opened, memory runs out, a character cannot be represented in the target, or
// the input is not well-formed UTF-16 (a lone surrogate). Nothing is substituted. A
// stateful encoding's text ends in its initial state; an encoding whose bytes hold a zero
// (UTF-16, UTF-32) gives null, since the result ends at its first zero byte.
char* WideToEncoding(const char16_t* text, const char* toEncoding);
