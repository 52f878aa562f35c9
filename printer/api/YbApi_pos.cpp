// The receipt printer's text, character, line, position, paper, drawer, beeper, self-test,
// reset, black-mark, density, speed and heat functions. Units are converted here, before
// the printer method is called.

#include <cstdint>

#include "YbApiCall.h"
#include "YbMallocPtr.h"
#include "YbTextEncoding.h"

namespace {

// Converts the wide text, sends it with PrintText and frees the conversion; a text that
// does not convert sends nothing.
int PrintWideText(YbHandle handle, const char16_t* text, const char* encoding) {
    return YbWithContext(handle, 0, [&](YbPortContext& c) {
        YbMallocText converted(WideToEncoding(text, encoding));
        if (!converted) return 0;
        return c.posPrinter.PrintText(converted.get()) ? 1 : 0;
    });
}

// The sign byte and magnitude of a black-mark position; the magnitude of the most
// negative int is computed without overflow (only its low 16 bits are sent).
struct SignAndMagnitude {
    int m;
    int n;
};
SignAndMagnitude SplitSigned(int value) {
    if (value < 0) {
        std::uint32_t magnitude = 0u - static_cast<std::uint32_t>(value);
        return {1, static_cast<int>(magnitude & 0xFFFFu)};
    }
    return {0, value};
}

}  // namespace

extern "C" {

int YbPos_PrintText(YbHandle handle, const char* text) {
    return YB_POS_COMMAND(handle, PrintText(text));
}

int YbPos_PrintTextGbk(YbHandle handle, const char16_t* text) {
    return PrintWideText(handle, text, "GBK");
}

int YbPos_PrintTextUtf8(YbHandle handle, const char16_t* text) {
    return PrintWideText(handle, text, "UTF-8");
}

int YbPos_SetCharRightSpacing(YbHandle handle, int n) {
    return YB_POS_SETTER(handle, SetCharRightSpacing(n), c.settings.charRightSpacing = n);
}

int YbPos_SetUnderline(YbHandle handle, int n) {
    return YbWithContext(handle, 0, [&](YbPortContext& c) {
        // Both commands go out whatever the first one's fate; the second decides.
        c.posPrinter.SetUnderline(n);
        return c.posPrinter.SetKanjiUnderline(n) ? 1 : 0;
    });
}

int YbPos_SetEmphasized(YbHandle handle, int n) {
    return YB_POS_COMMAND(handle, SetEmphasized(n));
}

int YbPos_SetCharScale(YbHandle handle, int widthScale, int heightScale) {
    // The mirror keeps the arguments as given; only the command byte is masked.
    return YB_POS_SETTER(
        handle, SetCharScale(widthScale, heightScale),
        (c.settings.charScaleWidth = widthScale, c.settings.charScaleHeight = heightScale));
}

int YbPos_SetKanjiSpacing(YbHandle handle, int left, int right) {
    return YB_POS_SETTER(
        handle, SetKanjiSpacing(left, right),
        (c.settings.kanjiLeftSpacing = left, c.settings.kanjiRightSpacing = right));
}

int YbPos_EnableKanjiMode(YbHandle handle) {
    return YB_POS_COMMAND(handle, EnableKanjiMode());
}

int YbPos_SetTextEncoding(YbHandle handle, int n) {
    return YB_POS_COMMAND(handle, SetTextEncoding(n));
}

int YbPos_SetLineSpacing(YbHandle handle, int n) {
    return YB_POS_SETTER(handle, SetLineSpacing(n), c.settings.lineSpacing = n);
}

int YbPos_SetAlignment(YbHandle handle, int n) {
    return YB_POS_COMMAND(handle, SetAlignment(n));
}

int YbPos_SetLeftMargin(YbHandle handle, int n) {
    return YB_POS_COMMAND(handle, SetLeftMargin(n));
}

int YbPos_SetHorizontalPosition(YbHandle handle, int x) {
    return YB_POS_COMMAND(handle, SetHorizontalPosition(x));
}

int YbPos_SetMotionUnits(YbHandle handle, int x, int y) {
    return YB_POS_COMMAND(handle, SetMotionUnits(x, y));
}

int YbPos_FeedLines(YbHandle handle, int lines) {
    return YB_POS_COMMAND(handle, FeedLines(lines));
}

int YbPos_FeedDots(YbHandle handle, int dots) {
    return YB_POS_COMMAND(handle, FeedDots(dots));
}

int YbPos_FullCutPaper(YbHandle handle) {
    return YB_POS_COMMAND(handle, FullCutPaper());
}

int YbPos_HalfCutPaper(YbHandle handle) {
    return YB_POS_COMMAND(handle, HalfCutPaper());
}

int YbPos_FeedAndHalfCutPaper(YbHandle handle) {
    return YB_POS_COMMAND(handle, FeedAndHalfCutPaper());
}

int YbPos_FullCutBlackMarkPaper(YbHandle handle) {
    return YB_POS_COMMAND(handle, FullCutBlackMarkPaper());
}

int YbPos_HalfCutBlackMarkPaper(YbHandle handle) {
    return YB_POS_COMMAND(handle, HalfCutBlackMarkPaper());
}

int YbPos_FindBlackMark(YbHandle handle) {
    return YB_POS_COMMAND(handle, FindBlackMark());
}

int YbPos_KickOutDrawer(YbHandle handle, int pin, int onTime, int offTime) {
    return YB_POS_COMMAND(handle, KickOutDrawer(pin, onTime, offTime));
}

int YbPos_Beep(YbHandle handle, int count, int durationMs) {
    // 100 ms steps, truncated toward zero.
    return YB_POS_COMMAND(handle, Beep(count, durationMs / 100));
}

int YbPos_PrintSelfTestPage(YbHandle handle) {
    return YB_POS_COMMAND(handle, PrintSelfTestPage());
}

int YbPos_ResetPrinter(YbHandle handle) {
    return YB_POS_COMMAND(handle, ResetPrinter());
}

int YbPos_EnableBlackMarkMode(YbHandle handle) {
    return YB_POS_COMMAND(handle, EnableBlackMarkMode());
}

int YbPos_DisableBlackMarkMode(YbHandle handle) {
    return YB_POS_COMMAND(handle, DisableBlackMarkMode());
}

int YbPos_SetBlackMarkFindLength(YbHandle handle, int n) {
    return YB_POS_COMMAND(handle, SetBlackMarkFindLength(n));
}

int YbPos_SetBlackMarkPaperPrintPosition(YbHandle handle, int signedValue) {
    SignAndMagnitude v = SplitSigned(signedValue);
    return YB_POS_COMMAND(handle, SetBlackMarkPaperPrintPosition(v.m, v.n));
}

int YbPos_SetBlackMarkPaperCutPosition(YbHandle handle, int signedValue) {
    SignAndMagnitude v = SplitSigned(signedValue);
    return YB_POS_COMMAND(handle, SetBlackMarkPaperCutPosition(v.m, v.n));
}

int YbPos_SetPrintDensity(YbHandle handle, int n) {
    return YB_POS_COMMAND(handle, SetPrintDensity(n));
}

int YbPos_SetPrintSpeed(YbHandle handle, int mmPerSecond) {
    return YB_POS_COMMAND(handle, SetPrintSpeed(mmPerSecond));
}

int YbPos_SetPrintHeatPara(YbHandle handle, int heatDots, int heatOnTimeUs, int heatOffTimeUs) {
    // Groups of eight dots less one; 10 us steps counted as unsigned numbers. Only the low
    // 8 bits of each go out, so the results are reduced before they become ints.
    int d = static_cast<int>(((static_cast<std::uint32_t>(heatDots) >> 3) - 1u) & 0xFFu);
    int on = static_cast<int>((static_cast<std::uint32_t>(heatOnTimeUs) / 10u) & 0xFFu);
    int off = static_cast<int>((static_cast<std::uint32_t>(heatOffTimeUs) / 10u) & 0xFFu);
    return YB_POS_COMMAND(handle, SetPrintHeatPara(d, on, off));
}

}  // extern "C"

YB_SECOND_NAME(YbPosPrintText, YbPos_PrintText);
YB_SECOND_NAME(YbPosPrintTextUtf8, YbPos_PrintTextUtf8);
YB_SECOND_NAME(YbPosSetUnderline, YbPos_SetUnderline);
YB_SECOND_NAME(YbPosSetEmphasized, YbPos_SetEmphasized);
YB_SECOND_NAME(YbPosSetCharScale, YbPos_SetCharScale);
YB_SECOND_NAME(YbPosEnableKanjiMode, YbPos_EnableKanjiMode);
YB_SECOND_NAME(YbPosSetTextEncoding, YbPos_SetTextEncoding);
YB_SECOND_NAME(YbPosSetLineSpacing, YbPos_SetLineSpacing);
YB_SECOND_NAME(YbPosSetAlignment, YbPos_SetAlignment);
YB_SECOND_NAME(YbPosSetLeftMargin, YbPos_SetLeftMargin);
YB_SECOND_NAME(YbPosSetHorizontalPosition, YbPos_SetHorizontalPosition);
YB_SECOND_NAME(YbPosSetMotionUnits, YbPos_SetMotionUnits);
YB_SECOND_NAME(YbPosFeedLines, YbPos_FeedLines);
YB_SECOND_NAME(YbPosFeedDots, YbPos_FeedDots);
YB_SECOND_NAME(YbPosFeedAndHalfCutPaper, YbPos_FeedAndHalfCutPaper);
YB_SECOND_NAME(YbPosKickOutDrawer, YbPos_KickOutDrawer);
YB_SECOND_NAME(YbPosBeep, YbPos_Beep);
YB_SECOND_NAME(YbPosResetPrinter, YbPos_ResetPrinter);
YB_SECOND_NAME(YbPosSetPrintHeatPara, YbPos_SetPrintHeatPara);
