/*
 * Implements the list contract. The base EnumA lists nothing and the unsigned-char form forwards
 * to it. EnumW builds the wide list from two calls of the kind's narrow EnumA: one to learn the
 * size and one to fill a heap copy. YbNarrowListWriter keeps the write position, the free room,
 * the entry count and the needed total, which every narrow EnumA reports through Finish.
 */
#include "YbEnumerator.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "YbStrings.h"

YbEnumerator::YbEnumerator() = default;
YbEnumerator::~YbEnumerator() = default;

int YbEnumerator::EnumA(char*, unsigned, int* needed) {
    if (needed) *needed = 0;
    return 0;
}

int YbEnumerator::EnumA(unsigned char* buf, unsigned size, int* needed) {
    return EnumA(reinterpret_cast<char*>(buf), size, needed);
}

int YbEnumerator::EnumW(char16_t* buf, unsigned size, int* needed) {
    // First pass: only the room the narrow list needs. (The count of that pass is always
    // 0, as nothing fits a null buffer; the size is what matters.)
    int narrowSize = 0;
    EnumA(static_cast<char*>(nullptr), 0, &narrowSize);
    if (narrowSize <= 0) {
        if (needed) *needed = 0;
        return 0;
    }
    // Freed also when the second pass throws (memory running out).
    std::unique_ptr<char, decltype(&std::free)> owner(
        static_cast<char*>(std::calloc(static_cast<std::size_t>(narrowSize), 1)), &std::free);
    char* narrow = owner.get();
    if (!narrow) {
        if (needed) *needed = 0;
        return 0;
    }
    // The second pass gets exactly the size the first reported; an entry that no longer fits is
    // skipped by the writer's room check.
    EnumA(narrow, static_cast<unsigned>(narrowSize), nullptr);

    int count = 0;
    unsigned total = 0;
    unsigned remaining = size;
    char16_t* pos = buf;
    const char* end = narrow + narrowSize;
    // Stops at the closing NUL or at the end of the copy, whichever comes first.
    for (const char* entry = narrow; entry < end && *entry != '\0';
         entry += std::strlen(entry) + 1) {
        char16_t* w = NarrowToWide(entry);
        if (!w) continue;
        unsigned units = static_cast<unsigned>(WideLength(w));
        // Each entry counts its units, its NUL and a closing NUL as 2 * units + 4 bytes. Example:
        // "COM1" counts 12 bytes, is written only if at least 12 remain, and uses 10, since the
        // closing NUL is overwritten by the next entry.
        total += 2 * units + 4;
        if (buf && remaining >= 2 * units + 4) {
            std::memcpy(pos, w, (units + 1) * sizeof(char16_t));
            pos += units + 1;
            remaining -= 2 * units + 2;
            ++count;
            *pos = 0;
        }
        std::free(w);
    }
    if (needed) *needed = static_cast<int>(total);
    return count;
}

YbNarrowListWriter::YbNarrowListWriter(char* buf, unsigned size)
    : pos(buf), remaining(buf ? size : 0) {}

void YbNarrowListWriter::Add(const char* entry, std::size_t len) {
    total += static_cast<unsigned>(len) + 2;
    // Example: a 5-character entry needs more than 6 bytes free, that is 7, for its text, its NUL
    // and the closing NUL that the next entry overwrites.
    if (pos && remaining > len + 1) {
        std::memcpy(pos, entry, len);
        pos[len] = '\0';
        pos += len + 1;
        remaining -= static_cast<unsigned>(len) + 1;
        ++count;
        *pos = '\0';
    }
}

int YbNarrowListWriter::Finish(int* needed) const {
    if (needed) *needed = static_cast<int>(total);
    return count;
}
