// WideToEncoding: UTF-16 text to GBK, UTF-8 and other iconv encodings, and its refusals.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PrinterTestSupport.h"
#include "YbTextEncoding.h"

namespace {

using tessuro::test::Hex;
using tessuro::test::ToHex;

struct Case {
    const char* name;
    std::u16string text;
    const char* encoding;
    bool converts;
    std::string expected;  // the bytes, or the diagnostic line when it does not convert
};

std::string Repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

TEST(WideToEncoding, ConvertsOrRefusesAsAWhole) {
    const Case cases[] = {
        {"GBK", u"\u4F60\u597D", "GBK", true, Hex("C4 E3 BA C3")},
        {"UTF-8", u"\u4F60\u597D", "UTF-8", true, Hex("E4 BD A0 E5 A5 BD")},
        {"ASCII stays ASCII in GBK", u"AB\n\t", "GBK", true, "AB\n\t"},
        {"outside the BMP to UTF-8", u"\U0001F600", "UTF-8", true, Hex("F0 9F 98 80")},
        {"outside the BMP to GB18030", u"\U0001F600", "GB18030", true, Hex("94 39 FC 36")},
        // A leading U+FEFF is text, not a byte-order mark.
        {"leading U+FEFF kept", u"\uFEFFA", "UTF-8", true, Hex("EF BB BF 41")},
        {"empty", u"", "GBK", true, ""},
        {"GBK has no code for it", u"A\U0001F600", "GBK", false,
         "iconv failed to convert str from WCHAR_T to GBK. errno 84\r\n"},
        {"lone high surrogate", std::u16string{0xD800, u'A'}, "UTF-8", false,
         "iconv failed to convert str from WCHAR_T to UTF-8. errno 84\r\n"},
        {"lone low surrogate", std::u16string{u'A', 0xDC00}, "UTF-8", false,
         "iconv failed to convert str from WCHAR_T to UTF-8. errno 84\r\n"},
        {"high surrogate at the end", std::u16string{u'A', 0xD83D}, "UTF-8", false,
         "iconv failed to convert str from WCHAR_T to UTF-8. errno 22\r\n"},
        {"unknown encoding", u"A", "NO-SUCH-ENCODING", false, ""},
        // Stateful encodings spend more than four bytes on a unit: their escape sequences.
        {"beyond 4 x len + 4 bytes with its closing shift", u"\u382D", "ISO-2022-CN-EXT", true,
         Hex("1B 24 2B 49 1B 4F 3B 38 0F")},
        {"exactly 4 x len + 4 bytes of shifts", u"\u6F22a\u6F22a\u6F22a\u6F22a", "ISO-2022-JP",
         true, Repeat(Hex("1B 24 42 34 41 1B 28 42 61"), 4)},
        {"one byte beyond 4 x len + 4", u"\u6F22a\u6F22a\u6F22a\u6F22a\u6F22", "ISO-2022-JP", true,
         Repeat(Hex("1B 24 42 34 41 1B 28 42 61"), 4) + Hex("1B 24 42 34 41 1B 28 42")},
        // A stateful encoding ends back in its initial state, so that the printer reads the
        // next text in the character set it starts with.
        {"ISO-2022-JP back to ASCII", u"\u65E5\u672C", "ISO-2022-JP", true,
         Hex("1B 24 42 46 7C 4B 5C 1B 28 42")},
        {"the closing shift beyond the first block", u"\u6F22", "ISO-2022-JP", true,
         Hex("1B 24 42 34 41 1B 28 42")},
        {"ISO-2022-KR shifts in", u"\uD55C", "ISO-2022-KR", true, Hex("1B 24 29 43 0E 47 51 0F")},
        {"ISO-2022-CN-EXT shifts in", u"\u4E2D", "ISO-2022-CN-EXT", true,
         Hex("1B 24 29 41 0E 56 50 0F")},
        {"UTF-7 writes its last bits", u"\u65E5\u672C", "UTF-7", true,
         Hex("2B 5A 65 56 6E 4C 41 2D")},
        // The result ends at its first zero byte: an encoding that writes one inside the text
        // has no result of this form.
        {"UTF-32LE holds zero bytes", std::u16string(10000, u'\u4E2D'), "UTF-32LE", false, ""},
        {"UTF-32BE starts with a zero byte", u"\u4E2D", "UTF-32BE", false, ""},
        {"UTF-16LE of ASCII", u"A", "UTF-16LE", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        char* out = WideToEncoding(c.text.c_str(), c.encoding);
        std::string printed = testing::internal::GetCapturedStdout();
        if (c.converts) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(ToHex(out), ToHex(c.expected));
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(printed, c.expected);
        }
        std::free(out);
    }
}

TEST(WideToEncoding, NullArgumentsGiveNull) {
    EXPECT_EQ(WideToEncoding(nullptr, "UTF-8"), nullptr);
    EXPECT_EQ(WideToEncoding(u"A", nullptr), nullptr);
}

TEST(WideToEncoding, LongTextConvertsWhole) {
    std::u16string text(100000, u'\u4F60');
    text += u"\U0001F600";
    char* out = WideToEncoding(text.c_str(), "UTF-8");
    ASSERT_NE(out, nullptr);
    std::string bytes(out);
    std::free(out);
    ASSERT_EQ(bytes.size(), 300004u);
    EXPECT_EQ(ToHex(bytes.substr(0, 3)), "E4 BD A0");
    EXPECT_EQ(ToHex(bytes.substr(300000)), "F0 9F 98 80");
}

TEST(WideToEncoding, LongTextThatOutgrowsFourBytesAUnit) {
    std::u16string text;
    for (int i = 0; i < 5000; ++i)
        text += u"\u6F22a";
    char* out = WideToEncoding(text.c_str(), "ISO-2022-JP");
    ASSERT_NE(out, nullptr);
    std::string bytes(out);
    std::free(out);
    EXPECT_EQ(bytes.size(), 45000u);  // 4.5 bytes a unit
    EXPECT_EQ(bytes, Repeat(Hex("1B 24 42 34 41 1B 28 42 61"), 5000));
}

}  // namespace
