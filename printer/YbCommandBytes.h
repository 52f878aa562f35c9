#pragma once
// Field helpers of the command builders: a one-byte field is the value's low 8 bits, a
// two-byte field its low 16 bits, whatever the value's sign or size (no clamping).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

inline unsigned char YbLo(std::uint64_t v) {
    return static_cast<unsigned char>(v & 0xFFu);
}
inline unsigned char YbHi(std::uint64_t v) {
    return static_cast<unsigned char>((v >> 8) & 0xFFu);
}

// Appends bytes to a command block being filled.
class YbCommandWriter {
public:
    explicit YbCommandWriter(unsigned char* out) : p_(out) {}
    void Byte(std::uint64_t v) { *p_++ = YbLo(v); }
    void Bytes(std::initializer_list<unsigned char> bytes) {
        for (unsigned char b : bytes)
            *p_++ = b;
    }
    void Le16(std::uint64_t v) {
        *p_++ = YbLo(v);
        *p_++ = YbHi(v);
    }
    void Be16(std::uint64_t v) {
        *p_++ = YbHi(v);
        *p_++ = YbLo(v);
    }
    void Data(const void* data, std::size_t len) {
        if (len > 0) std::memcpy(p_, data, len);
        p_ += len;
    }

private:
    unsigned char* p_;
};
