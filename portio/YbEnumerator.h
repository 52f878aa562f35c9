#pragma once
// Lists of what can be opened, filled into a caller's YbMultiString buffer: entries back
// to back, each NUL-terminated, the list closed by one more NUL (in the wide form every
// character and NUL is one 16-bit unit). Sizes are bytes in both forms; the result is the
// number of entries written; the optional needed count is the room the whole list asks for.

#include <cstddef>
#include <string>

class YbEnumerator {
public:
    YbEnumerator();
    virtual ~YbEnumerator();

    // Each kind lists its entries; the interface itself lists nothing.
    virtual int EnumA(char* buf, unsigned size, int* needed);
    virtual int EnumA(unsigned char* buf, unsigned size, int* needed);
    // The narrow list converted entry by entry with NarrowToWide, for every kind.
    virtual int EnumW(char16_t* buf, unsigned size, int* needed);
};

// The narrow list rule every EnumA follows: an entry of len characters counts len + 2
// towards needed and is written (with its NUL, then a closing NUL after it) only when more
// than len + 1 bytes remain; otherwise it is skipped and later, shorter entries may fit.
class YbNarrowListWriter {
public:
    YbNarrowListWriter(char* buf, unsigned size);
    void Add(const char* entry, std::size_t len);
    void Add(const std::string& entry) { Add(entry.c_str(), entry.size()); }
    // Stores the room needed (when asked for) and returns the count written.
    int Finish(int* needed) const;
    int Count() const { return count; }

private:
    char* pos;
    unsigned remaining;
    int count = 0;
    unsigned total = 0;
};
