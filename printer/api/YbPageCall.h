#pragma once
// What the page-mode functions of the API share: the settings the layout measures with,
// read under a reference, alignment against the area and 64-bit position arithmetic.

#include <cstdint>

#include "YbApiCall.h"
#include "YbPageLayout.h"

// The settings page-mode layout reads, as the printer received them. The mirrors keep each
// argument as it was given, but its command carried only part of it (a byte, the three bits
// of a character scale, the 16 bits of an area size); an element is placed by what prints.
struct YbPageSettings {
    std::int32_t baselineOffset;
    std::int32_t charScaleWidth;
    std::int32_t charScaleHeight;
    std::int32_t halfCellWidth;
    std::int32_t halfCellHeight;
    std::int32_t fullCellWidth;
    std::int32_t fullCellHeight;
    std::int32_t barcodeUnitWidth;
    std::int32_t barcodeHeight;
    std::int32_t hriPosition;
    std::int32_t hriFont;
    std::int32_t pageAreaWidth;
    std::int32_t pageAreaHeight;
    std::int32_t pageDirection;
};

inline YbPageSettings YbPageSettingsAsSent(const YbContextSettings& s) {
    auto byte = [](std::int32_t v) -> std::int32_t { return v & 0xFF; };
    auto scale = [](std::int32_t v) -> std::int32_t { return v & 7; };
    auto size16 = [](std::int32_t v) -> std::int32_t { return v & 0xFFFF; };
    YbPageSettings p;
    // The baseline and the cells are fixed values of the layout, sent by no command.
    p.baselineOffset = s.baselineOffset;
    p.halfCellWidth = s.halfCellWidth;
    p.halfCellHeight = s.halfCellHeight;
    p.fullCellWidth = s.fullCellWidth;
    p.fullCellHeight = s.fullCellHeight;
    p.charScaleWidth = scale(s.charScaleWidth);
    p.charScaleHeight = scale(s.charScaleHeight);
    p.barcodeUnitWidth = byte(s.barcodeUnitWidth);
    p.barcodeHeight = byte(s.barcodeHeight);
    p.hriPosition = byte(s.hriPosition);
    p.hriFont = byte(s.hriFont);
    p.pageAreaWidth = size16(s.pageAreaWidth);
    p.pageAreaHeight = size16(s.pageAreaHeight);
    p.pageDirection = byte(s.pageDirection);
    return p;
}

// The handle's layout settings, read under a reference of their own.
inline bool YbPageReadSettings(YbHandle handle, YbPageSettings* settings) {
    return YbWithContext(handle, 0, [&](YbPortContext& c) {
               *settings = YbPageSettingsAsSent(c.settings);
               return 1;
           }) == 1;
}

inline YbPagePoint YbPageAlign(const YbPageSettings& s, int x, int y, int w, int h) {
    return AlignElement(s.pageAreaWidth, s.pageAreaHeight, s.pageDirection, x, y, w, h);
}
