// Page-mode commands, the area and direction mirrors and the rectangles, through the API on
// memory handles.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterTestSupport.h"
#include "YbApi.h"
#include "YbPortContext.h"

namespace {

using tessuro::test::Hex;
using tessuro::test::OpenHandleOver;
using tessuro::test::RecordingPort;

using Bytes = std::vector<std::uint8_t>;

class MemoryHandle {
public:
    // Take returns the port's bytes and clears it, so each expectation sees only the latest
    // command.
    explicit MemoryHandle(int capacity = 4096) : h(YbPort_OpenMemory(capacity)) {}
    ~MemoryHandle() { YbPort_Close(h); }
    Bytes Take() {
        const char* p = YbPort_GetMemoryBuffer(h);
        int n = YbPort_GetMemoryLength(h);
        Bytes out = p ? Bytes(p, p + n) : Bytes();
        YbPort_ResetMemory(h);
        return out;
    }
    // These reach the context behind the handle: settings for the mirrored values, and printer for
    // calls the API does not wrap.
    YbContextSettings& settings() { return static_cast<YbPortContext*>(h)->settings; }
    YbPosPrinter& printer() { return static_cast<YbPortContext*>(h)->posPrinter; }
    YbHandle h;
};

TEST(PageCommands, BytesOfEachCommand) {
    MemoryHandle m;
    ASSERT_TRUE(m.printer().BeginPageMode());
    EXPECT_EQ(m.Take(), (Bytes{0x1B, 0x4C}));
    ASSERT_EQ(YbPage_SetArea(m.h, 10, 300, 576, 0x1234), 1);
    // Every value goes out as 16-bit little-endian: 10 as 0A 00, 300 as 2C 01, 576 as 40 02 and
    // 0x1234 as 34 12.
    EXPECT_EQ(m.Take(), (Bytes{0x1B, 0x57, 0x0A, 0x00, 0x2C, 0x01, 0x40, 0x02, 0x34, 0x12}));
    ASSERT_EQ(YbPage_SetDirection(m.h, 0x103), 1);
    // Only the low byte of 0x103 is sent.
    EXPECT_EQ(m.Take(), (Bytes{0x1B, 0x54, 0x03}));
    ASSERT_EQ(YbPage_SetVerticalPosition(m.h, -5), 1);
    // -5 goes out as its 16-bit two's complement, FB FF.
    EXPECT_EQ(m.Take(), (Bytes{0x1D, 0x24, 0xFB, 0xFF}));
    ASSERT_EQ(YbPage_Print(m.h), 1);
    EXPECT_EQ(m.Take(), (Bytes{0x1B, 0x0C}));
    ASSERT_EQ(YbPage_End(m.h), 1);
    EXPECT_EQ(m.Take(), (Bytes{0x1B, 0x53}));
    ASSERT_TRUE(m.printer().DrawRect(0x1234, 1, 0x5678, 2, 0x101));
    // Here the four coordinates go out high byte first, unlike the area.
    EXPECT_EQ(m.Take(), (Bytes{0x1F, 0x28, 0x52, 0x0A, 0x00, 0x12, 0x34, 0x00, 0x01, 0x56, 0x78,
                               0x00, 0x02, 0x01, 0x01}));
}

TEST(PageCommands, AreaAndDirectionAreMirroredAsGivenOnlyAfterAFullWrite) {
    MemoryHandle m;
    // The mirror keeps values a 16-bit field cannot hold, such as -1 and 70000, exactly as passed.
    ASSERT_EQ(YbPage_SetArea(m.h, -1, 70000, 576, 400), 1);
    EXPECT_EQ(m.settings().pageAreaX, -1);
    EXPECT_EQ(m.settings().pageAreaY, 70000);
    EXPECT_EQ(m.settings().pageAreaWidth, 576);
    EXPECT_EQ(m.settings().pageAreaHeight, 400);
    ASSERT_EQ(YbPage_SetDirection(m.h, 257), 1);
    EXPECT_EQ(m.settings().pageDirection, 257);

    // A port too full to take a command: nothing changes.
    MemoryHandle full(12);
    ASSERT_EQ(YbPort_Write(full.h, "0123456789", 10, 1000), 10);
    // After the 10 bytes written, the 12-byte port has 2 bytes left, too few for either command.
    // Both fail and the mirror keeps its zeros.
    EXPECT_EQ(YbPage_SetArea(full.h, 1, 2, 3, 4), 0);
    EXPECT_EQ(YbPage_SetDirection(full.h, 1), 0);
    EXPECT_EQ(full.settings().pageAreaWidth, 0);
    EXPECT_EQ(full.settings().pageDirection, 0);
    EXPECT_EQ(YbPort_GetMemoryLength(full.h), 10);
}

TEST(PageRectangles, RectAlignedAgainstTheAreaEnd) {
    MemoryHandle m;
    ASSERT_EQ(YbPage_SetArea(m.h, 0, 0, 576, 400), 1);
    m.Take();
    ASSERT_EQ(YbPage_DrawRect(m.h, -3, 0, 100, 20, 1), 1);
    // -3 places the rectangle against the far edge: x = 576 - 100 = 476 (01 DC), ending at 575 (02
    // 3F), and y runs 0 to 19. End corners are inclusive and written high byte first.
    EXPECT_EQ(m.Take(), (Bytes{0x1F, 0x28, 0x52, 0x0A, 0x00, 0x01, 0xDC, 0x00, 0x00, 0x02, 0x3F,
                               0x00, 0x13, 0x01, 0x01}));
    // Turned: x centres against the height, y against the width.
    ASSERT_EQ(YbPage_SetDirection(m.h, 1), 1);
    m.Take();
    ASSERT_EQ(YbPageDrawRect(m.h, -2, -2, 100, 50, 0), 1);
    // x = (400 - 100) / 2 = 150 (0x96) to 249 (0xF9), and y = (576 - 50) / 2 = 263 (0x107) to 312
    // (0x138).
    EXPECT_EQ(m.Take(), (Bytes{0x1F, 0x28, 0x52, 0x0A, 0x00, 0x00, 0x96, 0x01, 0x07, 0x00, 0xF9,
                               0x01, 0x38, 0x00, 0x01}));
}

TEST(PageRectangles, FrameIsTwoRectanglesWithOppositeFill) {
    MemoryHandle m;
    ASSERT_EQ(YbPage_SetArea(m.h, 0, 0, 576, 400), 1);
    m.Take();
    ASSERT_EQ(YbPage_DrawFrame(m.h, 10, 10, 100, 50, 2, 1), 1);
    // The outer rectangle spans 10..109 by 10..59 with fill 1. The inner one is inset by the
    // thickness of 2, spanning 12..107 by 12..57, with fill 0.
    EXPECT_EQ(m.Take(), (Bytes{0x1F, 0x28, 0x52, 0x0A, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00,
                               0x6D, 0x00, 0x3B, 0x01, 0x01, 0x1F, 0x28, 0x52, 0x0A, 0x00,
                               0x00, 0x0C, 0x00, 0x0C, 0x00, 0x6B, 0x00, 0x39, 0x00, 0x01}));
    // The thickness is a byte; a fill whose low byte is 0 gets a filled inner rectangle.
    ASSERT_EQ(YbPageDrawFrame(m.h, 0, 0, 10, 10, 0x101, 0x100), 1);
    // Thickness 0x101 becomes 1 and fill 0x100 becomes 0. The outer rectangle spans 0..9 unfilled
    // and the inner 1..8 filled.
    EXPECT_EQ(m.Take(), (Bytes{0x1F, 0x28, 0x52, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0x09, 0x00, 0x09, 0x00, 0x01, 0x1F, 0x28, 0x52, 0x0A, 0x00,
                               0x00, 0x01, 0x00, 0x01, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01}));
}

TEST(PageRectangles, FrameFailsWhenTheInnerRectangleFails) {
    // Room for the outer rectangle but not the inner one: 0, the outer one sent.
    MemoryHandle m(15);
    EXPECT_EQ(YbPage_DrawFrame(m.h, 0, 0, 10, 10, 1, 1), 0);
    // 15 bytes is exactly one rectangle, and the full length shows the outer one was written.
    EXPECT_EQ(YbPort_GetMemoryLength(m.h), 15);
}

TEST(PageRectangles, FrameFailsWhenTheOuterRectangleFailsAndStillSendsTheInnerOne) {
    const std::string outer = Hex("1F 28 52 0A 00 00 00 00 00 00 09 00 09 01 01");
    const std::string inner = Hex("1F 28 52 0A 00 00 01 00 01 00 08 00 08 00 01");
    // The outer rectangle written short, or refused; the inner one goes out in full.
    for (int outerResult : {5, 0, -2}) {
        SCOPED_TRACE(outerResult);
        RecordingPort port;
        YbHandle h = OpenHandleOver(&port);
        ASSERT_NE(h, nullptr);
        // Only the first write is scripted: it reports 5 bytes, nothing, or an error.
        port.writeResults = {outerResult};
        EXPECT_EQ(YbPage_DrawFrame(h, 0, 0, 10, 10, 1, 1), 0);
        ASSERT_EQ(port.writes.size(), 2u);
        // The recorded outer bytes are cut to the reported count, or are empty for 0 and -2.
        EXPECT_EQ(port.writes[0].bytes, outer.substr(0, outerResult > 0 ? outerResult : 0));
        EXPECT_EQ(port.writes[1].bytes, inner);
        // Both written in full: 1.
        port.writes.clear();
        EXPECT_EQ(YbPageDrawFrame(h, 0, 0, 10, 10, 1, 1), 1);
        ASSERT_EQ(port.writes.size(), 2u);
        EXPECT_EQ(port.writes[0].bytes + port.writes[1].bytes, outer + inner);
        YbPort_Close(h);
    }
}

TEST(PageApi, BadHandlesGetZero) {
    YbHandle closed = YbPort_OpenMemory(64);
    ASSERT_NE(closed, nullptr);
    YbPort_Close(closed);
    // Both null and a closed handle must be refused by every page function, under either name.
    for (YbHandle h : {static_cast<YbHandle>(nullptr), closed}) {
        EXPECT_EQ(YbPage_SetArea(h, 0, 0, 1, 1), 0);
        EXPECT_EQ(YbPage_SetDirection(h, 0), 0);
        EXPECT_EQ(YbPage_SetVerticalPosition(h, 0), 0);
        EXPECT_EQ(YbPage_Print(h), 0);
        EXPECT_EQ(YbPage_End(h), 0);
        EXPECT_EQ(YbPage_DrawRect(h, 0, 0, 1, 1, 0), 0);
        EXPECT_EQ(YbPage_DrawFrame(h, 0, 0, 1, 1, 0, 0), 0);
        EXPECT_EQ(YbPageSetArea(h, 0, 0, 1, 1), 0);
        EXPECT_EQ(YbPagePrint(h), 0);
        EXPECT_EQ(YbPageEnd(h), 0);
    }
}

TEST(PageApi, SecondNamesSendTheSameBytes) {
    MemoryHandle a, b;
    EXPECT_EQ(YbPage_SetArea(a.h, 1, 2, 3, 4), YbPageSetArea(b.h, 1, 2, 3, 4));
    EXPECT_EQ(YbPage_SetDirection(a.h, 2), YbPageSetDirection(b.h, 2));
    EXPECT_EQ(YbPage_Print(a.h), YbPagePrint(b.h));
    EXPECT_EQ(YbPage_End(a.h), YbPageEnd(b.h));
    EXPECT_EQ(YbPage_DrawRect(a.h, -3, -3, 2, 2, 1), YbPageDrawRect(b.h, -3, -3, 2, 2, 1));
    EXPECT_EQ(YbPage_DrawFrame(a.h, 0, 0, 9, 9, 2, 0), YbPageDrawFrame(b.h, 0, 0, 9, 9, 2, 0));
    // Both spellings leave the same bytes, and the next check shows they also leave the same
    // mirrored direction.
    EXPECT_EQ(a.Take(), b.Take());
    EXPECT_EQ(b.settings().pageDirection, 2);
}

}  // namespace
