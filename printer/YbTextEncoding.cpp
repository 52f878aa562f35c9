#include "YbTextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "YbStrings.h"

namespace {

// wchar_t is 32 bits here, so the converter is opened from the 16-bit form explicitly;
// little-endian without a byte-order mark, so a leading U+FEFF is text like any other.
constexpr const char* kWideCodeSet = "UTF-16LE";
// The name the diagnostics have always given the wide side.
constexpr const char* kWideCodeSetName = "WCHAR_T";

// The block a conversion starts with: four bytes a unit and four more, which GBK and UTF-8
// never fill. Stateful encodings can need more (their escape sequences and the closing
// shift), so the block grows when iconv reports it full; one byte is always kept back for
// the terminator.
constexpr std::size_t kBytesPerUnit = 4;

}  // namespace

char* WideToEncoding(const char16_t* text, const char* toEncoding) {
    if (!text || !toEncoding) return nullptr;
    iconv_t cd = iconv_open(toEncoding, kWideCodeSet);
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;

    std::size_t len = WideLength(text);
    // 4 * len + 4 must not wrap.
    if (len > (SIZE_MAX - kBytesPerUnit) / kBytesPerUnit) {
        iconv_close(cd);
        return nullptr;
    }
    std::size_t outSize = kBytesPerUnit * len + kBytesPerUnit;
    char* out = static_cast<char*>(std::malloc(outSize));
    if (!out) {
        iconv_close(cd);
        return nullptr;
    }

    // iconv's prototype takes a non-const input pointer but never writes through it.
    char* const input = reinterpret_cast<char*>(const_cast<char16_t*>(text));
    const std::size_t inBytes = len * sizeof(char16_t);
    std::size_t inLeft = inBytes;
    std::size_t used = 0;
    bool converted = false;
    bool failed = false;
    while (!converted && !failed) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
        char* in = input;
        inLeft = inBytes;
        char* outPtr = out;
        std::size_t outLeft = outSize - 1;
        std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Back to the initial state: a stateful encoding writes its closing shift, UTF-7
        // the bits it still holds.
        if (r != static_cast<std::size_t>(-1)) r = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        int error = errno;
        used = static_cast<std::size_t>(outPtr - out);
        if (r != static_cast<std::size_t>(-1)) {
            converted = true;
        } else if (error == E2BIG) {
            // Full: the whole text again, into a block twice the size. Not carried on from
            // where it stopped, since a converter may already have written the shift
            // sequence of the unit that did not fit.
            std::free(out);
            out = outSize <= SIZE_MAX / 2 ? static_cast<char*>(std::malloc(outSize * 2)) : nullptr;
            outSize *= 2;
            failed = out == nullptr;
        } else {
            std::printf("iconv failed to convert str from %s to %s. errno %d\r\n", kWideCodeSetName,
                        toEncoding, error);
            std::fflush(stdout);
            failed = true;
        }
    }
    char* result = nullptr;
    if (converted) {
        out[used] = '\0';
        if (inLeft != 0) {
            std::printf(
                "iconv incomplete convert str from %s to %s. srcbyteslen:%d inbytesleft: %d",
                kWideCodeSetName, toEncoding, static_cast<int>(inBytes), static_cast<int>(inLeft));
            std::fflush(stdout);
        } else if (!std::memchr(out, 0, used)) {
            // The result ends at its first zero byte, so an encoding that writes one inside
            // the text (UTF-16, UTF-32) cannot be given back whole.
            result = DupString(out);
        }
    }
    std::free(out);
    iconv_close(cd);
    return result;
}
