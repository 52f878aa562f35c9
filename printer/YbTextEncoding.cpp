#include "YbTextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "YbStrings.h"

namespace {

// wchar_t is 32 bits here, so the converter is opened from the 16-bit form explicitly;
// little-endian without a byte-order mark, so a leading U+FEFF is text like any other.
constexpr const char* kWideCodeSet = "UTF-16LE";
// The name the diagnostics have always given the wide side.
constexpr const char* kWideCodeSetName = "WCHAR_T";

// No unit needs more than four output bytes; the extra four keep the result terminated.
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
    char* out = static_cast<char*>(std::calloc(outSize, 1));
    if (!out) {
        iconv_close(cd);
        return nullptr;
    }

    // iconv's prototype takes a non-const input pointer but never writes through it.
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text));
    std::size_t inLeft = len * sizeof(char16_t);
    char* outPtr = out;
    std::size_t outLeft = outSize;
    char* result = nullptr;
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        std::printf("iconv failed to convert str from %s to %s. errno %d\r\n", kWideCodeSetName,
                    toEncoding, errno);
        std::fflush(stdout);
    } else if (inLeft != 0) {
        std::printf("iconv incomplete convert str from %s to %s. srcbyteslen:%d inbytesleft: %d",
                    kWideCodeSetName, toEncoding, static_cast<int>(len * sizeof(char16_t)),
                    static_cast<int>(inLeft));
        std::fflush(stdout);
    } else {
        result = DupString(out);
    }
    std::free(out);
    iconv_close(cd);
    return result;
}
