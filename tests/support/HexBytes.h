/*
 * Hex parses pairs of hex digits and ignores whitespace. ToHex prints each byte as two uppercase
 * digits separated by single spaces. For example, ToHex(Hex("1b 64")) gives "1B 64".
 */
#pragma once
// Byte texts written as hexadecimal, for expectations and failure messages.

#include <cctype>
#include <cstdio>
#include <string>

namespace tessuro::test {

// "1B 64 2C" -> the three bytes.
inline std::string Hex(const char* text) {
    std::string out;
    int digits = 0;
    unsigned value = 0;
    for (const char* p = text; *p; ++p) {
        // Whitespace may fall anywhere, so "1B64" and "1B 64" give the same bytes; a trailing odd
        // digit is dropped.
        if (std::isspace(static_cast<unsigned char>(*p))) continue;
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(*p))
                                                       ? *p - '0'
                                                       : std::toupper(*p) - 'A' + 10);
        if (++digits == 2) {
            out.push_back(static_cast<char>(value));
            digits = 0;
            value = 0;
        }
    }
    return out;
}

inline std::string ToHex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char b : bytes) {
        // buf holds two digits, the space and the terminator.
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned>(b));
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

}  // namespace tessuro::test
