// Entering page mode and drawing measured, aligned elements, through the API on memory
// handles: the layout on an area of 576 x 400 dots.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LocaleEnvironment.h"
#include "YbApi.h"
#include "YbPortContext.h"

namespace {

// A UTF-8 user's locale, in which a lone byte FF is no text.
const tessuro::test::OneLocaleEnvironment utf8("C.UTF-8");

using Bytes = std::vector<std::uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes At(int x, int y) {
    return {0x1B, 0x24, std::uint8_t(x & 0xFF), std::uint8_t((x >> 8) & 0xFF),
            0x1D, 0x24, std::uint8_t(y & 0xFF), std::uint8_t((y >> 8) & 0xFF)};
}

// A memory handle in page mode on an area of 576 x 400, its output taken so far cleared.
class Page : public ::testing::Test {
protected:
    void SetUp() override {
        h = YbPort_OpenMemory(1 << 16);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(YbPage_Begin(h, 0, 0, 0, 0, 576, 400), 1);
        YbPort_ResetMemory(h);
    }
    void TearDown() override { YbPort_Close(h); }
    Bytes Take() {
        const char* p = YbPort_GetMemoryBuffer(h);
        Bytes out(p, p + YbPort_GetMemoryLength(h));
        YbPort_ResetMemory(h);
        return out;
    }
    YbContextSettings& settings() { return static_cast<YbPortContext*>(h)->settings; }
    YbHandle h = nullptr;
};

TEST(PageBegin, SendsTheModeAreaAndDefaultsAndMirrorsThem) {
    YbHandle h = YbPort_OpenMemory(4096);
    ASSERT_NE(h, nullptr);
    YbContextSettings& s = static_cast<YbPortContext*>(h)->settings;
    s.charScaleWidth = 5;
    s.barcodeHeight = 99;
    s.pageDirection = 3;
    ASSERT_EQ(YbPage_Begin(h, 180, 360, 8, 16, 576, 400), 1);
    const char* p = YbPort_GetMemoryBuffer(h);
    Bytes out(p, p + YbPort_GetMemoryLength(h));
    Bytes expected = {0x1D, 0x50, 0xB4, 0x68, 0x1B, 0x4C, 0x1B, 0x57, 0x08, 0x00, 0x10,
                      0x00, 0x40, 0x02, 0x90, 0x01, 0x1B, 0x54, 0x00, 0x1B, 0x33, 0x20,
                      0x1B, 0x20, 0x00, 0x1C, 0x53, 0x00, 0x00, 0x1D, 0x21, 0x00, 0x1D,
                      0x77, 0x02, 0x1D, 0x68, 0x3C, 0x1D, 0x48, 0x02, 0x1D, 0x66, 0x00};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(s.pageAreaX, 8);
    EXPECT_EQ(s.pageAreaY, 16);
    EXPECT_EQ(s.pageAreaWidth, 576);
    EXPECT_EQ(s.pageAreaHeight, 400);
    EXPECT_EQ(s.pageDirection, 0);
    EXPECT_EQ(s.charScaleWidth, 0);
    EXPECT_EQ(s.barcodeHeight, 60);
    EXPECT_EQ(YbPageBegin(h, 180, 360, 8, 16, 576, 400), 1);  // the second name
    YbPort_Close(h);
}

TEST(PageBegin, StopsAtTheFirstFailureWithoutTouchingTheMirrors) {
    // Room for the motion units and the mode only.
    YbHandle h = YbPort_OpenMemory(6);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(YbPage_Begin(h, 0, 0, 0, 0, 576, 400), 0);
    EXPECT_EQ(YbPort_GetMemoryLength(h), 6);
    EXPECT_EQ(static_cast<YbPortContext*>(h)->settings.pageAreaWidth, 0);
    YbPort_Close(h);

    // A closed port fails the first step.
    YbHandle c = YbPort_OpenMemory(4096);
    ASSERT_NE(c, nullptr);
    static_cast<YbPortContext*>(c)->currentIO->CloseAndNotify();
    EXPECT_EQ(YbPage_Begin(c, 0, 0, 0, 0, 576, 400), 0);
    YbContextSettings fresh;
    EXPECT_EQ(static_cast<YbPortContext*>(c)->settings.pageAreaWidth, fresh.pageAreaWidth);
    EXPECT_EQ(static_cast<YbPortContext*>(c)->settings.lineSpacing, fresh.lineSpacing);
    YbPort_Close(c);
    EXPECT_EQ(YbPage_Begin(nullptr, 0, 0, 0, 0, 576, 400), 0);
}

TEST_F(Page, TextIsCentredAndPlacedOnItsBaseline) {
    ASSERT_EQ(YbPage_DrawTextGbk(h, -2, -1, u"ABC"), 1);
    EXPECT_EQ(Take(), Cat({{0x1B, 0x24, 0x0E, 0x01, 0x1D, 0x24, 0x15, 0x00}, Text("ABC")}));
    // The narrow form measures the same text the same way.
    ASSERT_EQ(YbPage_DrawText(h, -2, -1, "ABC"), 1);
    EXPECT_EQ(Take(), Cat({At(270, 21), Text("ABC")}));
    ASSERT_EQ(YbPageDrawTextUtf8(h, -2, -1, u"ABC"), 1);
    EXPECT_EQ(Take(), Cat({At(270, 21), Text("ABC")}));
}

// A narrow text that does not convert cannot be measured: it goes where the caller said,
// neither centred nor moved down to a baseline, and is still sent as its bytes.
TEST_F(Page, TextThatDoesNotConvertIsSentAtTheCallersPosition) {
    ASSERT_EQ(YbPage_DrawText(h, -2, 10, "A"), 1);
    EXPECT_EQ(Take(), Cat({At(282, 31), Text("A")}));
    ASSERT_EQ(YbPage_DrawText(h, -2, 10, "\xFF"), 1);
    EXPECT_EQ(Take(), Cat({At(-2, 10), {0xFF}}));
    ASSERT_EQ(YbPage_DrawText(h, 7, -3, "A\xFF"), 1);
    EXPECT_EQ(Take(), Cat({At(7, -3), Text("A\xFF")}));
}

TEST_F(Page, ScaledTextAgainstTheEndOfTheArea) {
    ASSERT_EQ(YbPos_SetCharScale(h, 1, 1), 1);
    Take();
    ASSERT_EQ(YbPage_DrawTextUtf8(h, -3, -3, u"ABC"), 1);
    EXPECT_EQ(Take(), Cat({At(504, 397), Text("ABC")}));
}

TEST_F(Page, WideTextIsSentInItsEncodingAndMeasuredInCells) {
    // One full cell and one half: 36 wide, centred at (576 - 36) / 2.
    ASSERT_EQ(YbPage_DrawTextGbk(h, -2, 0, u"\u4F60A"), 1);
    EXPECT_EQ(Take(), Cat({At(270, 21), {0xC4, 0xE3, 0x41}}));
    ASSERT_EQ(YbPage_DrawTextUtf8(h, -2, 0, u"\u4F60A"), 1);
    EXPECT_EQ(Take(), Cat({At(270, 21), {0xE4, 0xBD, 0xA0, 0x41}}));
    // The count stops at the line feed; the line feed is still sent.
    ASSERT_EQ(YbPage_DrawTextGbk(h, -3, 0, u"AB\nCD"), 1);
    EXPECT_EQ(Take(), Cat({At(552, 21), Text("AB\nCD")}));
}

TEST_F(Page, BarcodeByItsModulesAndBars) {
    ASSERT_EQ(YbPage_DrawBarcode(h, -2, 0, 67, "4006381333931"), 1);
    EXPECT_EQ(Take(), Cat({At(191, 59), {0x1D, 0x6B, 0x43, 0x0D}, Text("4006381333931")}));
    ASSERT_EQ(YbPos_SetBarcodeHriPosition(h, 3), 1);
    ASSERT_EQ(YbPos_SetBarcodeHriFont(h, 1), 1);
    Take();
    // Height 60 + 2 x 18; the bars start below one line of text.
    ASSERT_EQ(YbPageDrawBarcode(h, -2, -3, 67, "4006381333931"), 1);
    EXPECT_EQ(Take(),
              Cat({At(191, 304 + 18 + 59), {0x1D, 0x6B, 0x43, 0x0D}, Text("4006381333931")}));
}

TEST_F(Page, UnmeasurableBarcodeIsSentAtZeroWidth) {
    ASSERT_EQ(YbPage_DrawBarcode(h, -2, 0, 9, "123"), 1);
    EXPECT_EQ(Take(), Cat({At(288, 59), {0x1D, 0x6B, 0x09, 0x03}, Text("123")}));
}

// Data its one-byte length cannot describe is refused before any position goes out.
TEST_F(Page, BarcodeDataBeyondItsLengthByteSendsNothing) {
    const std::string most(255, 'A');
    ASSERT_EQ(YbPage_DrawBarcode(h, 0, 0, 73, most.c_str()), 1);
    EXPECT_EQ(Take(), Cat({At(0, 59), {0x1D, 0x6B, 0x49, 0xFF}, Text(most)}));
    const std::string over(256, 'A');
    EXPECT_EQ(YbPage_DrawBarcode(h, -2, -2, 73, over.c_str()), 0);
    EXPECT_EQ(YbPageDrawBarcode(h, 0, 0, 73, (over + over).c_str()), 0);
    EXPECT_EQ(Take(), Bytes());
}

TEST_F(Page, QrCodeByItsSideFromTheTop) {
    // "hello" is a 21-module symbol: 84 dots at module size 4.
    ASSERT_EQ(YbPage_DrawQrCode(h, -3, 10, 4, 2, "hello"), 1);
    Bytes out = Take();
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), At(492, 10));
    EXPECT_EQ(out.size(), 8u + 5 + 32);
    ASSERT_EQ(YbPageDrawQrCode(h, -2, -2, 4, 5, "hello"), 1);  // no such level: side 0
    out = Take();
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), At(288, 200));
}

TEST_F(Page, RasterImageByItsBottomRow) {
    std::vector<unsigned char> pixels(100 * 50, 255);
    ASSERT_EQ(YbPage_DrawRasterImage(h, 0, 0, pixels.data(), 5000, 100, 50, 100, Gray8, Dithering),
              1);
    Bytes out = Take();
    ASSERT_GE(out.size(), 11u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), At(0, 49));
    EXPECT_EQ(Bytes(out.begin() + 8, out.begin() + 11), (Bytes{0x1D, 0x38, 0x4C}));
    ASSERT_EQ(YbPageDrawRasterImage(h, -2, -3, pixels.data(), 5000, 100, 50, 100, Gray8, Dithering),
              1);
    out = Take();
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), At(238, 350 + 49));
}

TEST_F(Page, TurnedAndUnknownDirections) {
    ASSERT_EQ(YbPage_SetDirection(h, 1), 1);
    Take();
    std::vector<unsigned char> pixels(100 * 50, 255);
    ASSERT_EQ(
        YbPage_DrawRasterImage(h, -2, -2, pixels.data(), 5000, 100, 50, 100, Gray8, Dithering), 1);
    Bytes out = Take();
    // x centred against the height, y against the width, then down to the bottom row.
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), At(150, 263 + 49));
    ASSERT_EQ(YbPage_DrawRect(h, -2, -1, 600, 10, 0), 1);
    Bytes rect = Take();
    // Limited to 576, centred against the height 400: -88.
    EXPECT_EQ(rect[5], 0xFF);
    EXPECT_EQ(rect[6], 0xA8);

    ASSERT_EQ(YbPage_SetDirection(h, 5), 1);
    Take();
    ASSERT_EQ(YbPage_DrawTextGbk(h, -2, 0, u"A"), 1);
    EXPECT_EQ(Take(), Cat({At(-2, 21), Text("A")}));
}

TEST_F(Page, APositionThatIsNoCodeStaysAndGetsNoBaseline) {
    ASSERT_EQ(YbPage_DrawTextGbk(h, 7, -5, u"A"), 1);
    EXPECT_EQ(Take(), Cat({{0x1B, 0x24, 0x07, 0x00, 0x1D, 0x24, 0xFB, 0xFF}, Text("A")}));
}

TEST_F(Page, AFailedElementStopsAfterWhatWentOut) {
    // The text cannot be converted to GBK: the positions have gone out, the text has not.
    EXPECT_EQ(YbPage_DrawTextGbk(h, 0, 0, u"\U0001F600"), 0);
    EXPECT_EQ(Take().size(), 8u);
    // Null data sends nothing at all.
    EXPECT_EQ(YbPage_DrawText(h, 0, 0, nullptr), 0);
    EXPECT_EQ(YbPage_DrawTextUtf8(h, 0, 0, nullptr), 0);
    EXPECT_EQ(YbPage_DrawBarcode(h, 0, 0, 73, nullptr), 0);
    EXPECT_EQ(YbPage_DrawQrCode(h, 0, 0, 4, 1, nullptr), 0);
    EXPECT_EQ(YbPage_DrawRasterImage(h, 0, 0, nullptr, 0, 1, 1, 1, Gray8, 0), 0);
    EXPECT_EQ(Take().size(), 0u);
}

// A setting whose value the command cuts to its field lays out as the value the printer got:
// the same page as when the cut value itself had been given. The mirror keeps what was given.
struct SentSettingCase {
    const char* name;
    std::function<int(YbHandle, int)> set;
    int given;
    int sent;  // what the command carries of given
    std::function<int(YbHandle)> draw;
};

int DrawEan13(YbHandle h, int x, int y) {
    return YbPage_DrawBarcode(h, x, y, 67, "4006381333931");
}

TEST(PageLayout, MeasuresWithWhatThePrinterWasSent) {
    const SentSettingCase cases[] = {
        {"barcode height, a byte", YbPos_SetBarcodeHeight, 300, 44,
         [](YbHandle h) { return DrawEan13(h, 0, -2); }},
        {"negative barcode height", YbPos_SetBarcodeHeight, -1, 255,
         [](YbHandle h) { return DrawEan13(h, 0, -2); }},
        {"barcode unit width, a byte", YbPos_SetBarcodeUnitWidth, 258, 2,
         [](YbHandle h) { return DrawEan13(h, -2, 0); }},
        {"HRI font, a byte", YbPos_SetBarcodeHriFont, 256, 0,
         [](YbHandle h) { return DrawEan13(h, 0, -3); }},
        {"character width scale, three bits",
         [](YbHandle h, int v) { return YbPos_SetCharScale(h, v, 0); }, 8, 0,
         [](YbHandle h) { return YbPage_DrawTextUtf8(h, -3, 0, u"ABC"); }},
        {"character height scale, three bits",
         [](YbHandle h, int v) { return YbPos_SetCharScale(h, 0, v); }, 9, 1,
         [](YbHandle h) { return YbPage_DrawTextGbk(h, 0, -2, u"ABC"); }},
        {"direction, a byte", YbPage_SetDirection, 257, 1,
         [](YbHandle h) { return YbPage_DrawRect(h, -2, -2, 100, 50, 1); }},
        {"area width, 16 bits", [](YbHandle h, int v) { return YbPage_SetArea(h, 0, 0, v, 400); },
         0x10000 + 576, 576, [](YbHandle h) { return YbPage_DrawText(h, -2, 0, "ABC"); }},
        {"area height, 16 bits", [](YbHandle h, int v) { return YbPage_SetArea(h, 0, 0, 576, v); },
         0x10000 + 400, 400, [](YbHandle h) { return YbPage_DrawRect(h, 0, -2, 10, 10, 0); }},
    };
    auto pageAfter = [](const SentSettingCase& c, int value) {
        YbHandle h = YbPort_OpenMemory(1 << 16);
        EXPECT_NE(h, nullptr);
        EXPECT_EQ(YbPage_Begin(h, 0, 0, 0, 0, 576, 400), 1);
        EXPECT_EQ(c.set(h, value), 1);
        YbPort_ResetMemory(h);
        EXPECT_EQ(c.draw(h), 1);
        Bytes out(YbPort_GetMemoryBuffer(h), YbPort_GetMemoryBuffer(h) + YbPort_GetMemoryLength(h));
        YbPort_Close(h);
        return out;
    };
    for (const SentSettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pageAfter(c, c.given), pageAfter(c, c.sent));
    }
}

TEST_F(Page, ABarcodeHeightBeyondAByteIsPlacedAtTheHeightThatPrints) {
    ASSERT_EQ(YbPos_SetBarcodeHeight(h, 300), 1);
    EXPECT_EQ(settings().barcodeHeight, 300);
    EXPECT_EQ(Take(), (Bytes{0x1D, 0x68, 0x2C}));
    // 44 dots of bars and a line of text below: (400 - 68) / 2 + 44 - 1.
    ASSERT_EQ(DrawEan13(h, -2, -2), 1);
    EXPECT_EQ(Take(), Cat({At(191, 209), {0x1D, 0x6B, 0x43, 0x0D}, Text("4006381333931")}));
}

TEST(PageDraw, BadHandlesGetZero) {
    YbHandle closed = YbPort_OpenMemory(64);
    ASSERT_NE(closed, nullptr);
    YbPort_Close(closed);
    unsigned char px = 0;
    for (YbHandle h : {static_cast<YbHandle>(nullptr), closed}) {
        EXPECT_EQ(YbPage_DrawText(h, 0, 0, "A"), 0);
        EXPECT_EQ(YbPage_DrawTextGbk(h, 0, 0, u"A"), 0);
        EXPECT_EQ(YbPage_DrawTextUtf8(h, 0, 0, u"A"), 0);
        EXPECT_EQ(YbPage_DrawBarcode(h, 0, 0, 73, "A"), 0);
        EXPECT_EQ(YbPage_DrawQrCode(h, 0, 0, 4, 1, "A"), 0);
        EXPECT_EQ(YbPage_DrawRasterImage(h, 0, 0, &px, 1, 1, 1, 1, Gray8, 0), 0);
    }
}

}  // namespace
