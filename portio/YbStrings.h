#pragma once
// String functions used by every name-taking operation of the library. Wide text is
// NUL-terminated UTF-16 (char16_t units); narrow text is bytes in the user's locale.
// Every result is newly allocated with malloc and released by the caller with free.

#include <cstddef>

// Units before the terminating 0 unit; 0 for null.
std::size_t WideLength(const char16_t* s);

// A copy of s in a zero-filled block of strlen(s) + 1 bytes; null for null or no memory.
char* DupString(const char* s);
// The same in 16-bit units.
char16_t* WideDup(const char16_t* s);

// Narrow to wide through the user's default locale, made from the environment by the first
// conversion that can make it and kept for the life of the process, and used on the calling
// thread only: the program's own locale is left as it is.
// While the locale cannot be made (the environment names one that is not installed, or
// memory ran out while making it), each byte is widened as a signed value (80..FF become
// FF80..FFFF); a failure is not kept, so a later conversion makes the locale when it can.
// Null when the locale cannot convert the whole text (the C locale and a non-ASCII byte,
// say): a prefix of a name would be another name. Null too when the result's memory cannot
// be had.
char16_t* NarrowToWide(const char* s);
// Wide to narrow through the user's default locale in the same way; without the locale the
// low byte of each unit is kept, for units 0000..00FF and FF80..FFFF only. Null
// when the whole text cannot be converted so.
char* WideToNarrow(const char16_t* s);
