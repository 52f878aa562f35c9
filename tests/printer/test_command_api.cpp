// The receipt and label command functions through the API: the bytes each writes, its
// result and write time-out, its second entry name, the failure values, and the settings
// mirror.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PrinterTestSupport.h"
#include "YbApi.h"
#include "YbHandleTable.h"
#include "YbPortContext.h"

namespace {

using tessuro::test::ContextOf;
using tessuro::test::Hex;
using tessuro::test::OpenHandleOver;
using tessuro::test::RecordingPort;
using tessuro::test::ToHex;

using Call = std::function<int(YbHandle)>;

// Write time-outs in milliseconds that the tests expect. kCmd is the default of Row::timeoutMs,
// and only the text-printing rows that write name kData.
constexpr std::uint32_t kCmd = 10000;
constexpr std::uint32_t kData = 600000;

// One command case shared by the table-driven tests. first and, when present, second must each
// return result and leave exactly expected in a memory port. writes and timeoutMs are checked only
// against a recording port.
struct Row {
    const char* name;
    Call first;
    Call second;           // the second entry name, or null when it has none
    std::string expected;  // every byte written, in order
    int result;
    // Only the SetUnderline row has 2. PrintHorizontalLine repeats its command in its expected
    // bytes but still counts one write.
    int writes;  // Write calls: 0 when nothing may be written
    std::uint32_t timeoutMs = kCmd;
};

// Two characters from the Basic Multilingual Plane that GBK encodes as C4 E3 BA C3 and UTF-8 as
// six bytes.
const char16_t kNiHao[] = u"\u4F60\u597D";
// One character outside the Basic Multilingual Plane, held as a surrogate pair. The GBK rows must
// refuse it, and UTF-8 gives F0 9F 98 80.
const char16_t kGrinning[] = u"\U0001F600";
// A high surrogate followed by 'A' instead of a low surrogate, so the UTF-16 is invalid and the
// UTF-8 conversions must refuse it.
const char16_t kLoneSurrogate[] = {0xD800, u'A', 0};
// Start and end positions for PrintLineSegments. The second pair shows each field kept to its low
// 16 bits: 0x10000 goes out as 00 00, and 0x1FF as FF 01.
const int kX1s[] = {1, 0x1234, 7};
const int kX2s[] = {0x1FF, 0x10000, 9};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Texts of n characters that live as long as the test.
const std::string& LongText(std::size_t n) {
    static std::map<std::size_t, std::string> texts;
    auto& t = texts[n];
    if (t.size() != n) t.assign(n, 'A');
    return t;
}
// Same as LongText, for UTF-16 text handed to the wide-character entry points.
const std::u16string& LongWide(std::size_t n) {
    static std::map<std::size_t, std::u16string> texts;
    auto& t = texts[n];
    if (t.size() != n) t.assign(n, u'A');
    return t;
}

// Builds the whole table afresh on each call, so every test walks its own copy.
std::vector<Row> Rows() {
    // Four GS ( k commands, each 1D 28 6B followed by a two-byte little-endian length and then
    // function bytes. In the data command, 05 00 counts 31 50 30 plus the two bytes of AB. Because
    // those three function bytes also count, 65533 bytes of data no longer fit the 16-bit field,
    // which is why the later row with that length is refused.
    const std::string qrAB =
        Hex("1D 28 6B 03 00 31 43 04  1D 28 6B 03 00 31 45 31  1D 28 6B 05 00 31 50 30 41 42"
            "  1D 28 6B 03 00 31 51 30");
    // PDF417 with every argument zero: each setting byte is 00, the pair after 30 45 is 30 30, and
    // the data command's length 03 00 leaves no room for data bytes.
    const std::string pdfEmpty =
        Hex("1D 28 6B 03 00 30 41 00  1D 28 6B 03 00 30 42 00  1D 28 6B 03 00 30 43 00"
            "  1D 28 6B 03 00 30 44 00  1D 28 6B 04 00 30 45 30 30  1D 28 6B 03 00 30 46 00"
            "  1D 28 6B 03 00 30 50 30  1D 28 6B 03 00 30 51 30");
    // The arguments 3, 0x105, 2, 3, 1, 1 appear as 03, 05, 02, 03, 30 31 and 01; 0x105 keeps only
    // its low byte.
    const std::string pdfAB =
        Hex("1D 28 6B 03 00 30 41 03  1D 28 6B 03 00 30 42 05  1D 28 6B 03 00 30 43 02"
            "  1D 28 6B 03 00 30 44 03  1D 28 6B 04 00 30 45 30 31  1D 28 6B 03 00 30 46 01"
            "  1D 28 6B 05 00 30 50 30 41 42  1D 28 6B 03 00 30 51 30");
    // Captured by value in the lambdas below, so it still exists when the rows run after Rows()
    // returns.
    const std::string longData(300, 'A');
    return {
        // Text.
        {"PrintText", [](YbHandle h) { return YbPos_PrintText(h, "AB\n"); },
         [](YbHandle h) { return YbPosPrintText(h, "AB\n"); }, Hex("41 42 0A"), 1, 1, kData},
        {"PrintText empty: one write of zero bytes",
         [](YbHandle h) { return YbPos_PrintText(h, ""); },
         [](YbHandle h) { return YbPosPrintText(h, ""); }, "", 1, 1, kData},
        {"PrintText control bytes pass unchanged",
         [](YbHandle h) { return YbPos_PrintText(h, "\t\x1B\x40\xFF"); }, nullptr,
         Hex("09 1B 40 FF"), 1, 1, kData},
        {"PrintText null", [](YbHandle h) { return YbPos_PrintText(h, nullptr); }, nullptr, "", 0,
         0},
        {"PrintTextGbk", [](YbHandle h) { return YbPos_PrintTextGbk(h, kNiHao); }, nullptr,
         Hex("C4 E3 BA C3"), 1, 1, kData},
        {"PrintTextGbk unrepresentable",
         [](YbHandle h) { return YbPos_PrintTextGbk(h, kGrinning); }, nullptr, "", 0, 0},
        {"PrintTextUtf8", [](YbHandle h) { return YbPos_PrintTextUtf8(h, kNiHao); },
         [](YbHandle h) { return YbPosPrintTextUtf8(h, kNiHao); }, Hex("E4 BD A0 E5 A5 BD"), 1, 1,
         kData},
        {"PrintTextUtf8 outside the BMP",
         [](YbHandle h) { return YbPos_PrintTextUtf8(h, kGrinning); }, nullptr, Hex("F0 9F 98 80"),
         1, 1, kData},
        {"PrintTextUtf8 lone surrogate",
         [](YbHandle h) { return YbPos_PrintTextUtf8(h, kLoneSurrogate); },
         [](YbHandle h) { return YbPosPrintTextUtf8(h, kLoneSurrogate); }, "", 0, 0},
        {"PrintTextUtf8 null", [](YbHandle h) { return YbPos_PrintTextUtf8(h, nullptr); }, nullptr,
         "", 0, 0},

        // Character settings.
        {"SetCharRightSpacing", [](YbHandle h) { return YbPos_SetCharRightSpacing(h, 0x1FF); },
         nullptr, Hex("1B 20 FF"), 1, 1},
        {"SetUnderline: two writes", [](YbHandle h) { return YbPos_SetUnderline(h, 1); },
         [](YbHandle h) { return YbPosSetUnderline(h, 1); }, Hex("1B 2D 01 1C 2D 01"), 1, 2},
        {"SetEmphasized", [](YbHandle h) { return YbPos_SetEmphasized(h, 0x101); },
         [](YbHandle h) { return YbPosSetEmphasized(h, 0x101); }, Hex("1B 45 01"), 1, 1},
        {"SetCharScale", [](YbHandle h) { return YbPos_SetCharScale(h, 9, 10); },
         [](YbHandle h) { return YbPosSetCharScale(h, 9, 10); }, Hex("1D 21 12"), 1, 1},
        {"SetCharScale 3 9", [](YbHandle h) { return YbPos_SetCharScale(h, 3, 9); }, nullptr,
         Hex("1D 21 31"), 1, 1},
        {"SetKanjiSpacing", [](YbHandle h) { return YbPos_SetKanjiSpacing(h, 2, 0x103); }, nullptr,
         Hex("1C 53 02 03"), 1, 1},
        {"EnableKanjiMode", [](YbHandle h) { return YbPos_EnableKanjiMode(h); },
         [](YbHandle h) { return YbPosEnableKanjiMode(h); }, Hex("1C 26"), 1, 1},
        {"SetTextEncoding", [](YbHandle h) { return YbPos_SetTextEncoding(h, 1); },
         [](YbHandle h) { return YbPosSetTextEncoding(h, 1); }, Hex("1B 39 01"), 1, 1},

        // Lines and positions.
        {"SetLineSpacing", [](YbHandle h) { return YbPos_SetLineSpacing(h, 0x1FF); },
         [](YbHandle h) { return YbPosSetLineSpacing(h, 0x1FF); }, Hex("1B 33 FF"), 1, 1},
        {"SetAlignment", [](YbHandle h) { return YbPos_SetAlignment(h, 2); },
         [](YbHandle h) { return YbPosSetAlignment(h, 2); }, Hex("1B 61 02"), 1, 1},
        {"SetLeftMargin", [](YbHandle h) { return YbPos_SetLeftMargin(h, 300); },
         [](YbHandle h) { return YbPosSetLeftMargin(h, 300); }, Hex("1D 4C 2C 01"), 1, 1},
        {"SetLeftMargin low 16 bits", [](YbHandle h) { return YbPos_SetLeftMargin(h, 0x12345); },
         nullptr, Hex("1D 4C 45 23"), 1, 1},
        {"SetHorizontalPosition", [](YbHandle h) { return YbPos_SetHorizontalPosition(h, 0x1234); },
         [](YbHandle h) { return YbPosSetHorizontalPosition(h, 0x1234); }, Hex("1B 24 34 12"), 1,
         1},
        {"SetMotionUnits", [](YbHandle h) { return YbPos_SetMotionUnits(h, 0x1FF, 180); },
         [](YbHandle h) { return YbPosSetMotionUnits(h, 0x1FF, 180); }, Hex("1D 50 FF B4"), 1, 1},

        // Paper.
        {"FeedLines", [](YbHandle h) { return YbPos_FeedLines(h, 300); },
         [](YbHandle h) { return YbPosFeedLines(h, 300); }, Hex("1B 64 2C"), 1, 1},
        {"FeedDots", [](YbHandle h) { return YbPos_FeedDots(h, 0x1FF); },
         [](YbHandle h) { return YbPosFeedDots(h, 0x1FF); }, Hex("1B 4A FF"), 1, 1},
        {"FullCutPaper", [](YbHandle h) { return YbPos_FullCutPaper(h); }, nullptr, Hex("1B 69"), 1,
         1},
        {"HalfCutPaper", [](YbHandle h) { return YbPos_HalfCutPaper(h); }, nullptr, Hex("1B 6D"), 1,
         1},
        {"FeedAndHalfCutPaper", [](YbHandle h) { return YbPos_FeedAndHalfCutPaper(h); },
         [](YbHandle h) { return YbPosFeedAndHalfCutPaper(h); }, Hex("1D 56 42 00"), 1, 1},
        {"FullCutBlackMarkPaper", [](YbHandle h) { return YbPos_FullCutBlackMarkPaper(h); },
         nullptr, Hex("1D 56 00"), 1, 1},
        {"HalfCutBlackMarkPaper", [](YbHandle h) { return YbPos_HalfCutBlackMarkPaper(h); },
         nullptr, Hex("1D 56 01"), 1, 1},
        {"FindBlackMark", [](YbHandle h) { return YbPos_FindBlackMark(h); }, nullptr, Hex("1D 0C"),
         1, 1},

        // Drawer, beeper, self-test, reset.
        {"KickOutDrawer", [](YbHandle h) { return YbPos_KickOutDrawer(h, 0, 100, 0x1FF); },
         [](YbHandle h) { return YbPosKickOutDrawer(h, 0, 100, 0x1FF); }, Hex("1B 70 00 64 FF"), 1,
         1},
        {"Beep 500 ms", [](YbHandle h) { return YbPos_Beep(h, 1, 500); },
         [](YbHandle h) { return YbPosBeep(h, 1, 500); }, Hex("1B 42 01 05"), 1, 1},
        {"Beep 50 ms", [](YbHandle h) { return YbPos_Beep(h, 1, 50); }, nullptr, Hex("1B 42 01 00"),
         1, 1},
        {"Beep 25700 ms keeps the low 8 bits",
         [](YbHandle h) { return YbPos_Beep(h, 0x102, 25700); }, nullptr, Hex("1B 42 02 01"), 1, 1},
        {"Beep negative truncates toward zero", [](YbHandle h) { return YbPos_Beep(h, 1, -250); },
         nullptr, Hex("1B 42 01 FE"), 1, 1},
        {"PrintSelfTestPage", [](YbHandle h) { return YbPos_PrintSelfTestPage(h); }, nullptr,
         Hex("12 54"), 1, 1},
        {"ResetPrinter", [](YbHandle h) { return YbPos_ResetPrinter(h); },
         [](YbHandle h) { return YbPosResetPrinter(h); }, Hex("1B 40"), 1, 1},

        // Black mark, density, speed, heat.
        {"EnableBlackMarkMode", [](YbHandle h) { return YbPos_EnableBlackMarkMode(h); }, nullptr,
         Hex("1F 1B 1F 80 04 05 06 44"), 1, 1},
        {"DisableBlackMarkMode", [](YbHandle h) { return YbPos_DisableBlackMarkMode(h); }, nullptr,
         Hex("1F 1B 1F 80 04 05 06 66"), 1, 1},
        {"SetBlackMarkFindLength",
         [](YbHandle h) { return YbPos_SetBlackMarkFindLength(h, 0x1234); }, nullptr,
         Hex("1F 1B 1F 81 04 05 06 34 12"), 1, 1},
        {"SetBlackMarkPaperPrintPosition -800",
         [](YbHandle h) { return YbPos_SetBlackMarkPaperPrintPosition(h, -800); }, nullptr,
         Hex("1D 28 46 04 00 01 01 20 03"), 1, 1},
        {"SetBlackMarkPaperPrintPosition 800",
         [](YbHandle h) { return YbPos_SetBlackMarkPaperPrintPosition(h, 800); }, nullptr,
         Hex("1D 28 46 04 00 01 00 20 03"), 1, 1},
        {"SetBlackMarkPaperCutPosition -160",
         [](YbHandle h) { return YbPos_SetBlackMarkPaperCutPosition(h, -160); }, nullptr,
         Hex("1D 28 46 04 00 02 01 A0 00"), 1, 1},
        {"SetBlackMarkPaperCutPosition 160",
         [](YbHandle h) { return YbPos_SetBlackMarkPaperCutPosition(h, 160); }, nullptr,
         Hex("1D 28 46 04 00 02 00 A0 00"), 1, 1},
        {"SetBlackMarkPaperCutPosition 0",
         [](YbHandle h) { return YbPos_SetBlackMarkPaperCutPosition(h, 0); }, nullptr,
         Hex("1D 28 46 04 00 02 00 00 00"), 1, 1},
        {"SetBlackMarkPaperCutPosition most negative",
         [](YbHandle h) { return YbPos_SetBlackMarkPaperCutPosition(h, INT_MIN); }, nullptr,
         Hex("1D 28 46 04 00 02 01 00 00"), 1, 1},
        {"SetBlackMarkPaperPrintPosition -0x12345",
         [](YbHandle h) { return YbPos_SetBlackMarkPaperPrintPosition(h, -0x12345); }, nullptr,
         Hex("1D 28 46 04 00 01 01 45 23"), 1, 1},
        {"SetPrintDensity", [](YbHandle h) { return YbPos_SetPrintDensity(h, 2); }, nullptr,
         Hex("1F 28 73 01 00 02"), 1, 1},
        {"SetPrintSpeed", [](YbHandle h) { return YbPos_SetPrintSpeed(h, 0x1234); }, nullptr,
         Hex("1F 28 73 02 00 34 12"), 1, 1},
        {"SetPrintHeatPara", [](YbHandle h) { return YbPos_SetPrintHeatPara(h, 64, 800, 80); },
         [](YbHandle h) { return YbPosSetPrintHeatPara(h, 64, 800, 80); }, Hex("1B 37 07 50 08"), 1,
         1},
        {"SetPrintHeatPara unsigned division",
         [](YbHandle h) { return YbPos_SetPrintHeatPara(h, 0, -10, 2550); }, nullptr,
         Hex("1B 37 FF 98 FF"), 1, 1},

        // Barcode settings and symbols.
        {"SetBarcodeUnitWidth", [](YbHandle h) { return YbPos_SetBarcodeUnitWidth(h, 3); },
         [](YbHandle h) { return YbPosSetBarcodeUnitWidth(h, 3); }, Hex("1D 77 03"), 1, 1},
        {"SetBarcodeHeight", [](YbHandle h) { return YbPos_SetBarcodeHeight(h, 100); },
         [](YbHandle h) { return YbPosSetBarcodeHeight(h, 100); }, Hex("1D 68 64"), 1, 1},
        {"SetBarcodeHriPosition", [](YbHandle h) { return YbPos_SetBarcodeHriPosition(h, 0x102); },
         [](YbHandle h) { return YbPosSetBarcodeHriPosition(h, 0x102); }, Hex("1D 48 02"), 1, 1},
        {"SetBarcodeHriFont", [](YbHandle h) { return YbPos_SetBarcodeHriFont(h, 1); }, nullptr,
         Hex("1D 66 01"), 1, 1},
        {"PrintBarcode", [](YbHandle h) { return YbPos_PrintBarcode(h, 65, "12345678901"); },
         [](YbHandle h) { return YbPosPrintBarcode(h, 65, "12345678901"); },
         Hex("1D 6B 41 0B 31 32 33 34 35 36 37 38 39 30 31"), 1, 1},
        {"PrintBarcode of 255 bytes, the most its length byte describes",
         [](YbHandle h) { return YbPos_PrintBarcode(h, 73, LongText(255).c_str()); }, nullptr,
         Hex("1D 6B 49 FF") + LongText(255), 1, 1},
        // The printer would print the bytes past a cut length as text.
        {"PrintBarcode longer than 255 bytes",
         [longData](YbHandle h) { return YbPos_PrintBarcode(h, 73, longData.c_str()); },
         [longData](YbHandle h) { return YbPosPrintBarcode(h, 73, longData.c_str()); }, "", 0, 0},
        {"PrintBarcode of 256 bytes",
         [](YbHandle h) { return YbPos_PrintBarcode(h, 73, LongText(256).c_str()); }, nullptr, "",
         0, 0},
        {"PrintBarcode null", [](YbHandle h) { return YbPos_PrintBarcode(h, 65, nullptr); },
         nullptr, "", 0, 0},
        {"PrintQrCode", [](YbHandle h) { return YbPos_PrintQrCode(h, 4, 2, "AB"); }, nullptr, qrAB,
         1, 1},
        {"PrintQrCode null", [](YbHandle h) { return YbPos_PrintQrCode(h, 4, 2, nullptr); },
         nullptr, "", 0, 0},
        {"PrintBarcodeQrUtf8",
         [](YbHandle h) { return YbPos_PrintBarcodeQrUtf8(h, 0, 1, u"\u00E9"); },
         [](YbHandle h) { return YbPosPrintBarcodeQrUtf8(h, 0, 1, u"\u00E9"); },
         Hex("1D 6B 61 00 01 02 00 C3 A9"), 1, 1},
        {"PrintBarcodeQrUtf8 lone surrogate",
         [](YbHandle h) { return YbPos_PrintBarcodeQrUtf8(h, 0, 1, kLoneSurrogate); }, nullptr, "",
         0, 0},
        {"PrintPdf417 empty data",
         [](YbHandle h) { return YbPos_PrintPdf417(h, 0, 0, 0, 0, 0, 0, ""); }, nullptr, pdfEmpty,
         1, 1},
        {"PrintPdf417", [](YbHandle h) { return YbPos_PrintPdf417(h, 3, 0x105, 2, 3, 1, 1, "AB"); },
         nullptr, pdfAB, 1, 1},
        {"PrintDoubleQrCode",
         [](YbHandle h) { return YbPos_PrintDoubleQrCode(h, 4, 0, 0, 3, "A", 200, 0, 4, "BC"); },
         nullptr, Hex("1F 51 02 04 00 00 00 01 03 00 41 00 C8 00 02 04 00 42 43"), 1, 1},
        {"PrintDoubleQrCode big-endian fields",
         [](YbHandle h) {
             // The 16-bit fields here go out high byte first: 0x1234 as 12 34, and 0x10102 as its
             // low 16 bits 01 02. The empty first data gives the length 00 00 and no data bytes.
             return YbPos_PrintDoubleQrCode(h, 5, 0x1234, 4, 1, "", 0x10102, 0, 2, "X");
         },
         nullptr, Hex("1F 51 02 05 12 34 00 00 01 04 01 02 00 01 02 00 58"), 1, 1},
        {"PrintDoubleQrCode null",
         [](YbHandle h) { return YbPos_PrintDoubleQrCode(h, 4, 0, 0, 3, "A", 200, 0, 4, nullptr); },
         nullptr, "", 0, 0},

        // Lines and the stored image.
        {"PrintHorizontalLine", [](YbHandle h) { return YbPos_PrintHorizontalLine(h, 10, 300, 2); },
         [](YbHandle h) { return YbPosPrintHorizontalLine(h, 10, 300, 2); },
         Repeat(Hex("1D 27 01 0A 00 2C 01"), 2), 1, 1},
        {"PrintHorizontalLine no rows",
         [](YbHandle h) { return YbPos_PrintHorizontalLine(h, 10, 300, 0); }, nullptr, "", 0, 0},
        {"PrintHorizontalLine negative rows",
         [](YbHandle h) { return YbPos_PrintHorizontalLine(h, 10, 300, -1); }, nullptr, "", 0, 0},
        {"PrintHorizontalLine rows beyond one write",
         [](YbHandle h) { return YbPos_PrintHorizontalLine(h, 10, 300, INT_MAX / 7 + 1); }, nullptr,
         "", 0, 0},
        // Data a 16-bit length field cannot describe would reach the printer as commands.
        {"PrintQrCode data beyond its length field",
         [](YbHandle h) { return YbPos_PrintQrCode(h, 4, 2, LongText(65533).c_str()); }, nullptr,
         "", 0, 0},
        {"PrintPdf417 data beyond its length field",
         [](YbHandle h) { return YbPos_PrintPdf417(h, 0, 0, 3, 3, 0, 0, LongText(65533).c_str()); },
         nullptr, "", 0, 0},
        {"PrintBarcodeQrUtf8 data beyond its length field",
         [](YbHandle h) { return YbPos_PrintBarcodeQrUtf8(h, 0, 1, LongWide(65536).c_str()); },
         nullptr, "", 0, 0},
        {"PrintDoubleQrCode data beyond its length field",
         [](YbHandle h) {
             // 65536 bytes is one more than a 16-bit length can hold, so the call must return 0
             // and write nothing rather than cut the length.
             return YbPos_PrintDoubleQrCode(h, 4, 0, 0, 3, "A", 200, 0, 4, LongText(65536).c_str());
         },
         nullptr, "", 0, 0},
        {"PrintLineSegments none",
         [](YbHandle h) { return YbPos_PrintLineSegments(h, 0, kX1s, kX2s); },
         [](YbHandle h) { return YbPosPrintLineSegments(h, 0, kX1s, kX2s); }, Hex("1D 27 00"), 1,
         1},
        {"PrintLineSegments two",
         [](YbHandle h) { return YbPos_PrintLineSegments(h, 2, kX1s, kX2s); }, nullptr,
         Hex("1D 27 02 01 00 FF 01 34 12 00 00"), 1, 1},
        {"PrintLineSegments count 257 sends one",
         [](YbHandle h) { return YbPos_PrintLineSegments(h, 257, kX1s, kX2s); }, nullptr,
         Hex("1D 27 01 01 00 FF 01"), 1, 1},
        {"PrintLineSegments null",
         [](YbHandle h) { return YbPos_PrintLineSegments(h, 1, kX1s, nullptr); }, nullptr, "", 0,
         0},
        {"PrintNvImage", [](YbHandle h) { return YbPos_PrintNvImage(h, 1); },
         [](YbHandle h) { return YbPosPrintNvImage(h, 1); }, Hex("1C 70 01 00"), 1, 1},

        // Label printer.
        {"EnableLabelMode", [](YbHandle h) { return YbLabel_EnableLabelMode(h); }, nullptr,
         Hex("1F 28 4C 01 00 31"), 1, 1},
        {"DisableLabelMode", [](YbHandle h) { return YbLabel_DisableLabelMode(h); }, nullptr,
         Hex("1F 28 4C 01 00 00"), 1, 1},
        {"CalibrateLabel", [](YbHandle h) { return YbLabel_CalibrateLabel(h); }, nullptr,
         Hex("1F 63"), 1, 1},
        {"FeedLabel", [](YbHandle h) { return YbLabel_FeedLabel(h); }, nullptr, Hex("1A 0C 00"), 1,
         1},
        {"Label PageBegin", [](YbHandle h) { return YbLabel_PageBegin(h, 0, 0, 384, 200, 0); },
         [](YbHandle h) { return YbLabelPageBegin(h, 0, 0, 384, 200, 0); },
         Hex("1A 5B 01 00 00 00 00 80 01 C8 00 00"), 1, 1},
        {"Label PageBegin low 16 bits",
         [](YbHandle h) { return YbLabel_PageBegin(h, 0x1234, 0x10001, -1, 0x260, 0x101); },
         nullptr, Hex("1A 5B 01 34 12 01 00 FF FF 60 02 01"), 1, 1},
        {"Label DrawBarcode",
         [](YbHandle h) { return YbLabel_DrawBarcode(h, 10, 70, 8, 60, 2, 0, "No.123456"); },
         [](YbHandle h) { return YbLabelDrawBarcode(h, 10, 70, 8, 60, 2, 0, "No.123456"); },
         Hex("1A 30 00 0A 00 46 00 08 3C 02 00 4E 6F 2E 31 32 33 34 35 36 00"), 1, 1},
        {"Label DrawBarcode null",
         [](YbHandle h) { return YbLabel_DrawBarcode(h, 10, 70, 8, 60, 2, 0, nullptr); }, nullptr,
         "", 0, 0},
        {"Label DrawTextUtf8",
         [](YbHandle h) { return YbLabel_DrawTextUtf8(h, 10, 100, 96, 0, u"AB"); },
         [](YbHandle h) { return YbLabelDrawTextUtf8(h, 10, 100, 96, 0, u"AB"); },
         Hex("1A 54 01 0A 00 64 00 60 00 00 00 41 42 00"), 1, 1},
        {"Label DrawTextGbk empty",
         [](YbHandle h) { return YbLabel_DrawTextGbk(h, 0x1234, 2, 24, 0x105, u""); },
         [](YbHandle h) { return YbLabelDrawTextGbk(h, 0x1234, 2, 24, 0x105, u""); },
         Hex("1A 54 01 34 12 02 00 18 00 05 01 00"), 1, 1},
        {"Label DrawTextGbk",
         [](YbHandle h) { return YbLabel_DrawTextGbk(h, 0, 0, 24, 0, kNiHao); }, nullptr,
         Hex("1A 54 01 00 00 00 00 18 00 00 00 C4 E3 BA C3 00"), 1, 1},
        {"Label DrawTextGbk unrepresentable",
         [](YbHandle h) { return YbLabel_DrawTextGbk(h, 0, 0, 24, 0, kGrinning); }, nullptr, "", 0,
         0},
        {"Label PageEnd", [](YbHandle h) { return YbLabel_PageEnd(h); },
         [](YbHandle h) { return YbLabelPageEnd(h); }, Hex("1A 5D 00"), 1, 1},
        {"Label PagePrint 1", [](YbHandle h) { return YbLabel_PagePrint(h, 1); },
         [](YbHandle h) { return YbLabelPagePrint(h, 1); }, Hex("1A 4F 01 01"), 1, 1},
        {"Label PagePrint 256", [](YbHandle h) { return YbLabel_PagePrint(h, 256); }, nullptr,
         Hex("1A 4F 01 00"), 1, 1},
    };
}

// The memory port's whole content, taken at the length the port reports.
std::string MemoryBytes(YbHandle h) {
    const char* buf = YbPort_GetMemoryBuffer(h);
    return std::string(buf, static_cast<std::size_t>(YbPort_GetMemoryLength(h)));
}

// Each row and its second name run against one memory handle. Memory is reset before every call so
// the bytes compared belong to that call alone. Afterwards the handle table must be empty, so
// neither the calls nor the close may leak a handle.
TEST(CommandBytes, EachFunctionWritesItsCommandOnAMemoryHandle) {
    // Room for every command, the refused long ones included, so a refusal is the command's.
    YbHandle h = YbPort_OpenMemory(1024 * 1024);
    ASSERT_NE(h, nullptr);
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        // Without this reset, each row's bytes would follow the ones written before them and the
        // comparison would fail from the second row on.
        YbPort_ResetMemory(h);
        EXPECT_EQ(row.first(h), row.result);
        EXPECT_EQ(ToHex(MemoryBytes(h)), ToHex(row.expected));
        if (row.second) {
            SCOPED_TRACE("second entry name");
            YbPort_ResetMemory(h);
            EXPECT_EQ(row.second(h), row.result);
            EXPECT_EQ(ToHex(MemoryBytes(h)), ToHex(row.expected));
        }
    }
    YbPort_Close(h);
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// Each row gets a fresh RecordingPort, so the write count, every write's time-out and the joined
// bytes all come from that row alone. A row with writes 0 must not reach the port at all.
TEST(CommandBytes, EachCommandIsOneWriteWithItsTimeout) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        RecordingPort port;
        YbHandle h = OpenHandleOver(&port);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(row.first(h), row.result);
        // ASSERT leaves the whole test, so a wrong write count stops the remaining rows instead of
        // checking time-outs against a list of the wrong length.
        ASSERT_EQ(static_cast<int>(port.writes.size()), row.writes);
        for (const RecordingPort::Write& w : port.writes)
            EXPECT_EQ(w.timeoutMs, row.timeoutMs);
        EXPECT_EQ(ToHex(port.All()), ToHex(row.expected));
        YbPort_Close(h);
    }
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// Underline writes its second command even when the first fails, and reports the second.
TEST(CommandBytes, UnderlineResultIsTheSecondWrite) {
    // writeResults holds what each Write returns in turn; result is what SetUnderline must then
    // return.
    struct Case {
        std::deque<int> writeResults;
        int result;
    };
    // {0, 3}: the first write takes nothing and the second takes all three bytes, giving 1. {3,
    // 0}: the first is full and the second takes nothing, giving 0. {-2, -2}: both are refused,
    // giving 0. Every case needs both writes.
    for (const Case& c : {Case{{0, 3}, 1}, Case{{3, 0}, 0}, Case{{-2, -2}, 0}}) {
        RecordingPort port;
        port.writeResults = c.writeResults;
        YbHandle h = OpenHandleOver(&port);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(YbPos_SetUnderline(h, 1), c.result);
        ASSERT_EQ(port.writes.size(), 2u);
        // The recorded bytes follow the scripted result. A second write scripted to 3 keeps 1C 2D
        // 01, while one scripted to 0 or -2 keeps nothing.
        EXPECT_EQ(ToHex(port.writes[1].bytes), c.writeResults[1] == 3 ? "1C 2D 01" : "");
        YbPort_Close(h);
    }
}

// FeedLines writes three bytes, so a write returning 2 is short and fails the command. A write
// returning -2 fails it too. A port that is not writable must fail it before any Write is
// recorded.
TEST(CommandBytes, ShortOrRefusedWriteFailsTheCommand) {
    RecordingPort port;
    YbHandle h = OpenHandleOver(&port);
    ASSERT_NE(h, nullptr);
    port.writeResults = {2};
    EXPECT_EQ(YbPos_FeedLines(h, 3), 0);
    EXPECT_EQ(ToHex(port.All()), "1B 64");  // what went out stays sent
    port.writeResults = {-2};
    EXPECT_EQ(YbLabel_PagePrint(h, 1), 0);
    // Cleared so the emptiness check below concerns only the call made while the port is not
    // writable.
    port.writes.clear();
    port.writable = false;
    EXPECT_EQ(YbPos_FeedLines(h, 3), 0);
    EXPECT_TRUE(port.writes.empty());  // Write refuses before the back end is reached
    YbPort_Close(h);
}

// Every row, and its second name, called with a null handle, the address of an ordinary int, or a
// handle already closed must return 0. The port behind the closed handle must record no write.
TEST(CommandFailures, RefusedHandlesGetZeroAndWriteNothing) {
    RecordingPort port;
    YbHandle closed = OpenHandleOver(&port);
    ASSERT_NE(closed, nullptr);
    YbPort_Close(closed);
    // Its address is a pointer the handle table never issued.
    int notAHandle = 0;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        for (YbHandle h :
             {static_cast<YbHandle>(nullptr), static_cast<YbHandle>(&notAHandle), closed}) {
            EXPECT_EQ(row.first(h), 0);
            if (row.second) {
                EXPECT_EQ(row.second(h), 0);
            }
        }
    }
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// h1's port reports itself closed after the handle is opened, and h2 is opened without printers.
// For either, the first entry name of every row must return 0 and write nothing.
TEST(CommandFailures, ClosedPortOrPrintersWithoutPortWriteNothing) {
    RecordingPort closedPort;
    YbHandle h1 = OpenHandleOver(&closedPort);
    // Set only after OpenHandleOver, so the handle exists while its port is closed.
    closedPort.open = false;
    RecordingPort unusedPort;
    YbHandle h2 = OpenHandleOver(&unusedPort, /*withPrinters=*/false);
    ASSERT_NE(h1, nullptr);
    ASSERT_NE(h2, nullptr);
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.first(h1), 0);
        EXPECT_EQ(row.first(h2), 0);
    }
    EXPECT_TRUE(closedPort.writes.empty());
    EXPECT_TRUE(unusedPort.writes.empty());
    YbPort_Close(h1);
    YbPort_Close(h2);
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// ---- The settings mirror ----

bool SameSettings(const YbContextSettings& a, const YbContextSettings& b) {
    // A byte comparison is valid only while the struct is all int32 fields with no padding; the
    // static_assert below checks the size that implies.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SettingsMirror, InitialValuesInOrder) {
    // With the size fixed at 21 int32 values, the memcpy below fills actual exactly and covers
    // every byte memcmp compares.
    static_assert(sizeof(YbContextSettings) == 21 * sizeof(std::int32_t), "21 fields");
    YbHandle h = YbPort_OpenMemory(16);
    ASSERT_NE(h, nullptr);
    const YbContextSettings& s = ContextOf(h)->settings;
    // The initial value of each field, in declaration order; the failure message numbers fields
    // from 1.
    const std::int32_t expected[21] = {0,  3, 32, 0, 0, 0, 0, 0, 12, 24, 24,
                                       24, 2, 60, 2, 0, 0, 0, 0, 0,  0};
    std::int32_t actual[21];
    std::memcpy(actual, &s, sizeof actual);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(actual[i], expected[i]) << "field " << i + 1;
    YbPort_Close(h);
}

// A setter that the mirror tracks, paired with a function that updates an expected copy the same
// way.
struct SetterCase {
    const char* name;
    std::function<int(YbHandle, int)> call;  // called with a value v
    // The fields the setter writes, each with the value it must hold after call(h, v).
    std::function<void(YbContextSettings&, int)> apply;
};

// Only the setters that change the mirror are listed. SetCharScale is the only one also tried
// under its second name, and two-argument setters get v and a value derived from v.
std::vector<SetterCase> Setters() {
    return {
        {"SetLineSpacing", [](YbHandle h, int v) { return YbPos_SetLineSpacing(h, v); },
         [](YbContextSettings& s, int v) { s.lineSpacing = v; }},
        {"SetCharRightSpacing", [](YbHandle h, int v) { return YbPos_SetCharRightSpacing(h, v); },
         [](YbContextSettings& s, int v) { s.charRightSpacing = v; }},
        {"SetCharScale", [](YbHandle h, int v) { return YbPos_SetCharScale(h, v, v + 1); },
         [](YbContextSettings& s, int v) {
             s.charScaleWidth = v;
             s.charScaleHeight = v + 1;
         }},
        {"SetCharScale second name",
         [](YbHandle h, int v) { return YbPosSetCharScale(h, v, v + 1); },
         [](YbContextSettings& s, int v) {
             s.charScaleWidth = v;
             s.charScaleHeight = v + 1;
         }},
        {"SetKanjiSpacing", [](YbHandle h, int v) { return YbPos_SetKanjiSpacing(h, v, v + 2); },
         [](YbContextSettings& s, int v) {
             s.kanjiLeftSpacing = v;
             s.kanjiRightSpacing = v + 2;
         }},
        {"SetBarcodeUnitWidth", [](YbHandle h, int v) { return YbPos_SetBarcodeUnitWidth(h, v); },
         [](YbContextSettings& s, int v) { s.barcodeUnitWidth = v; }},
        {"SetBarcodeHeight", [](YbHandle h, int v) { return YbPos_SetBarcodeHeight(h, v); },
         [](YbContextSettings& s, int v) { s.barcodeHeight = v; }},
        {"SetBarcodeHriPosition",
         [](YbHandle h, int v) { return YbPos_SetBarcodeHriPosition(h, v); },
         [](YbContextSettings& s, int v) { s.hriPosition = v; }},
        {"SetBarcodeHriFont", [](YbHandle h, int v) { return YbPos_SetBarcodeHriFont(h, v); },
         [](YbContextSettings& s, int v) { s.hriFont = v; }},
    };
}

// expected starts from the handle's initial settings and gathers each apply in turn. Any field the
// setter must not touch therefore has to stay at its initial value, and every earlier value has to
// be replaced. The memory is reset before each call so the 64 bytes never fill.
TEST(SettingsMirror, SetterStoresItsArgumentUnchangedAfterAFullWrite) {
    for (const SetterCase& c : Setters()) {
        SCOPED_TRACE(c.name);
        YbHandle h = YbPort_OpenMemory(64);
        ASSERT_NE(h, nullptr);
        YbContextSettings expected = ContextOf(h)->settings;
        // Values the command byte cannot carry are still mirrored as given.
        for (int v : {9, 0x1FF, -5}) {
            // Each setter command here is three or four bytes, so without this reset the third
            // call would still fit, but the reset keeps every call independent of the ones before.
            YbPort_ResetMemory(h);
            EXPECT_EQ(c.call(h, v), 1);
            c.apply(expected, v);
            EXPECT_TRUE(SameSettings(ContextOf(h)->settings, expected)) << "value " << v;
        }
        YbPort_Close(h);
    }
}

TEST(SettingsMirror, FailedWriteLeavesTheMirrorAlone) {
    for (const SetterCase& c : Setters()) {
        SCOPED_TRACE(c.name);
        // Too small for any setter: the memory port refuses the whole command.
        YbHandle tooSmall = YbPort_OpenMemory(2);
        ASSERT_NE(tooSmall, nullptr);
        const YbContextSettings before = ContextOf(tooSmall)->settings;
        // Every setter command in this list is three or four bytes, so none fits in two. The call
        // must return 0, and a length of 0 shows no part of the command was kept.
        EXPECT_EQ(c.call(tooSmall, 7), 0);
        EXPECT_EQ(YbPort_GetMemoryLength(tooSmall), 0);
        EXPECT_TRUE(SameSettings(ContextOf(tooSmall)->settings, before));
        YbPort_Close(tooSmall);

        // A port closed under the handle, after one successful setting.
        RecordingPort port;
        YbHandle h = OpenHandleOver(&port);
        ASSERT_NE(h, nullptr);
        // A successful first setting makes the mirror differ from its initial state, so the checks
        // below show that the later failures do not roll it back or overwrite it.
        EXPECT_EQ(c.call(h, 5), 1);
        const YbContextSettings afterFirst = ContextOf(h)->settings;
        port.open = false;
        EXPECT_EQ(c.call(h, 6), 0);
        EXPECT_TRUE(SameSettings(ContextOf(h)->settings, afterFirst));
        // A short write is a failed write too.
        port.open = true;
        // The shortest setter command is three bytes, so a write that accepts one byte is short
        // for each setter.
        port.writeResults = {1};
        EXPECT_EQ(c.call(h, 8), 0);
        EXPECT_TRUE(SameSettings(ContextOf(h)->settings, afterFirst));
        YbPort_Close(h);
    }
}

// Every row that is not a mirrored setter must leave all settings at their initial values. Rows
// are skipped by name prefix: "SetBarcode" covers all four barcode setting rows, and
// "SetCharScale" also covers "SetCharScale 3 9". Rows such as SetUnderline and SetAlignment are
// not skipped, so they must not touch the mirror. Their results are ignored here.
TEST(SettingsMirror, OtherCommandsChangeNoSetting) {
    YbHandle h = YbPort_OpenMemory(64 * 1024);
    ASSERT_NE(h, nullptr);
    const YbContextSettings before = ContextOf(h)->settings;
    const char* setters[] = {"SetLineSpacing", "SetCharRightSpacing", "SetCharScale",
                             "SetKanjiSpacing", "SetBarcode"};
    for (const Row& row : Rows()) {
        bool isSetter = false;
        for (const char* s : setters)
            isSetter = isSetter || std::strncmp(row.name, s, std::strlen(s)) == 0;
        if (isSetter) continue;
        SCOPED_TRACE(row.name);
        YbPort_ResetMemory(h);
        row.first(h);
        EXPECT_TRUE(SameSettings(ContextOf(h)->settings, before));
    }
    // A raw write is not a setting either.
    EXPECT_EQ(YbPort_Write(h, "\x1B\x33\x10", 3, 1000), 3);
    EXPECT_TRUE(SameSettings(ContextOf(h)->settings, before));
    YbPort_Close(h);
}

}  // namespace
