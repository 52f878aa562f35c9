#include "YbStrings.h"

#include <locale.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

std::size_t WideLength(const char16_t* s) {
    if (!s) return 0;
    std::size_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

char* DupString(const char* s) {
    if (!s) return nullptr;
    std::size_t n = std::strlen(s);
    char* copy = static_cast<char*>(std::calloc(n + 1, 1));
    if (!copy) return nullptr;
    std::memcpy(copy, s, n);
    return copy;
}

char16_t* WideDup(const char16_t* s) {
    if (!s) return nullptr;
    std::size_t n = WideLength(s);
    char16_t* copy = static_cast<char16_t*>(std::calloc(n + 1, sizeof(char16_t)));
    if (!copy) return nullptr;
    std::memcpy(copy, s, n * sizeof(char16_t));
    return copy;
}

namespace {

// The user's default locale, made from the environment by the first conversion that can
// make it and kept for the life of the process, for every thread: making it loads and maps
// the locale's files, milliseconds of work. A failure is not kept, whatever its cause (a
// locale that is not installed, or memory short for the moment): asking again costs a
// fraction of a microsecond, and a locale that can be made later is then used. Null until
// made.
std::atomic<locale_t> userLocale{static_cast<locale_t>(0)};
std::mutex makingUserLocale;

// Null when the environment's locale cannot be made now. One thread makes it while the
// others wait for it, so it is made once.
locale_t UserLocale() {
    locale_t known = userLocale.load(std::memory_order_acquire);
    if (known) return known;
    std::lock_guard<std::mutex> lock(makingUserLocale);
    known = userLocale.load(std::memory_order_acquire);
    if (known) return known;
    locale_t made = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (made) userLocale.store(made, std::memory_order_release);
    return made;
}

// The user's locale made the calling thread's for one conversion only: the program's
// locale is never set, since setlocale changes it for every thread while others may be
// converting or formatting.
class UserLocaleScope {
public:
    UserLocaleScope() : locale_(UserLocale()) {
        if (Set()) previous_ = uselocale(locale_);
    }
    ~UserLocaleScope() {
        if (Set()) uselocale(previous_);
    }
    UserLocaleScope(const UserLocaleScope&) = delete;
    UserLocaleScope& operator=(const UserLocaleScope&) = delete;

    // False when the user's locale cannot be made: the byte rule applies.
    bool Set() const { return locale_ != static_cast<locale_t>(0); }

private:
    locale_t locale_;
    locale_t previous_ = static_cast<locale_t>(0);
};

// Without a locale a unit is carried by its low byte only when that byte is the unit
// (0000 to 00FF) or when the unit is a byte 80 to FF widened as signed (FF80 to FFFF).
bool FallbackCarries(char16_t unit) {
    return unit <= 0xFF || unit >= 0xFF80;
}

}  // namespace

char16_t* NarrowToWide(const char* s) {
    if (!s) return nullptr;
    std::size_t len = std::strlen(s);
    // A character takes at least one byte and gives at most two units. Taken from calloc,
    // so that memory running out gives null as every other failure does, never a throw.
    char16_t* result = static_cast<char16_t*>(std::calloc(2 * len + 1, sizeof(char16_t)));
    if (!result) return nullptr;
    std::size_t out = 0;
    UserLocaleScope locale;
    if (locale.Set()) {
        // wchar_t is 32 bits here: convert through the locale to code points, then to
        // UTF-16. A text that does not convert to its end is no text at all: its prefix
        // would name a different file, device or printer.
        std::mbstate_t state{};
        const char* p = s;
        std::size_t left = len;
        while (left > 0) {
            wchar_t wc = 0;
            std::size_t n = std::mbrtowc(&wc, p, left, &state);
            std::uint32_t cp = static_cast<std::uint32_t>(wc);
            if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0 ||
                cp > 0x10FFFF) {
                std::free(result);
                return nullptr;
            }
            if (cp >= 0x10000) {
                cp -= 0x10000;
                result[out++] = static_cast<char16_t>(0xD800 + (cp >> 10));
                result[out++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                result[out++] = static_cast<char16_t>(cp);
            }
            p += n;
            left -= n;
        }
    } else {
        for (std::size_t i = 0; i < len; ++i)
            result[out++] =
                static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(s[i])));
    }
    return result;
}

char* WideToNarrow(const char16_t* s) {
    if (!s) return nullptr;
    std::size_t len = WideLength(s);
    std::size_t size = 4 * len + 4;
    char* work = static_cast<char*>(std::calloc(size, 1));
    if (!work) return nullptr;
    UserLocaleScope locale;
    if (locale.Set()) {
        // UTF-16 to code points, then through the locale, never past the work buffer (one
        // byte stays for the terminator). A unit that does not convert, or a text that does
        // not fit, fails the whole conversion rather than leave a prefix.
        std::mbstate_t state{};
        std::size_t out = 0;
        char mb[MB_LEN_MAX];
        bool whole = true;
        for (std::size_t i = 0; i < len; ++i) {
            std::uint32_t cp = s[i];
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (i + 1 >= len || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) {
                    whole = false;
                    break;
                }
                cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                whole = false;
                break;
            }
            std::size_t n = std::wcrtomb(mb, static_cast<wchar_t>(cp), &state);
            if (n == static_cast<std::size_t>(-1) || out + n > size - 1) {
                whole = false;
                break;
            }
            std::memcpy(work + out, mb, n);
            out += n;
        }
        if (!whole) {
            std::free(work);
            return nullptr;
        }
    } else {
        // Any other unit's low byte would be another character, or end the text early.
        for (std::size_t i = 0; i < len; ++i) {
            if (!FallbackCarries(s[i])) {
                std::free(work);
                return nullptr;
            }
            work[i] = static_cast<char>(s[i] & 0xFF);
        }
    }
    char* result = DupString(work);
    std::free(work);
    return result;
}
