// The printer classes on ports of the test's own: forwarding, the one-write rule, the
// time-outs each command passes, and what a printer without a port does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterTestSupport.h"
#include "ScriptedPort.h"
#include "YbPrinter.h"

namespace {

using tessuro::test::Hex;
using tessuro::test::ReadStep;
using tessuro::test::RecordingPort;
using tessuro::test::ScriptedPort;
using tessuro::test::ToHex;

// A scripted port that also remembers the names it was opened with.
class NamedPort : public ScriptedPort {
public:
    // Every name Open receives, in call order; a null name is stored as "(null)" so the call still
    // leaves an entry.
    std::vector<std::string> names;
    using YbIO::Open;
    // Returns true without calling ScriptedPort's Open, so any name succeeds. The
    // using-declaration above keeps the base class's other Open overloads visible, which this
    // override would otherwise hide.
    bool Open(const char* name) override {
        names.emplace_back(name ? name : "(null)");
        return true;
    }
};

// Target for a closed callback. The user pointer is the Counter itself, and each notification adds
// one to calls, so a test can tell one notification from two.
struct Counter {
    int calls = 0;
    static void OnClosed(void* user) { ++static_cast<Counter*>(user)->calls; }
};

// Both printer classes start with a 10000 ms command time-out and a 600000 ms data time-out, and
// they hold no port until SetIO gives them one.
TEST(PrinterClasses, TimeoutsAndNoPortAtConstruction) {
    YbPosPrinter pos;
    YbLabelPrinter label;
    EXPECT_EQ(pos.cmdTimeoutMs, 10000);
    EXPECT_EQ(pos.dataTimeoutMs, 600000);
    EXPECT_EQ(label.cmdTimeoutMs, 10000);
    EXPECT_EQ(label.dataTimeoutMs, 600000);
    EXPECT_EQ(pos.GetIO(), nullptr);
    EXPECT_EQ(label.GetIO(), nullptr);
}

// Each call here goes to a printer that never received SetIO. Bool results must be false and int
// results -1; the void calls only have to return.
TEST(PrinterClasses, WithoutAPortEveryOperationFails) {
    YbPosPrinter pos;
    YbLabelPrinter label;
    char buf[4] = {};
    bool found = true;
    // All three Open overloads fail, so no form of name opens a printer that has no port.
    EXPECT_FALSE(pos.Open("x"));
    EXPECT_FALSE(pos.Open(std::string("x")));
    EXPECT_FALSE(pos.Open(u"x"));
    EXPECT_FALSE(pos.IsOpened());
    // These void calls have nothing to check; they pass as long as they return.
    pos.CloseAndNotify();
    pos.Sleep(1);
    pos.ClearRecv();
    pos.ClearRecv(YbSecondForm{});
    pos.SetReadCallback(nullptr, nullptr);
    pos.SetWriteCallback(nullptr, nullptr);
    EXPECT_EQ(pos.RawWrite("a", 1, 10), -1);
    EXPECT_EQ(pos.Write("a", 1, 10), -1);
    EXPECT_EQ(pos.Read(static_cast<void*>(buf), 1, 10), -1);
    EXPECT_EQ(pos.Read(reinterpret_cast<unsigned char*>(buf), 1, 10), -1);
    EXPECT_EQ(pos.ReadUntilByte(buf, 4, 10, '\n'), -1);
    EXPECT_EQ(pos.ReadUntilPattern(buf, 4, 10, "ab", 2, &found), -1);
    EXPECT_EQ(pos.ReadExact(buf, 4, 10), -1);
    EXPECT_EQ(pos.WriteAll("a", 1, 10), -1);
    EXPECT_EQ(pos.Query("a", 1, 10), -1);
    EXPECT_EQ(pos.WriteThenRead("a", 1, buf, 1, 10), -1);
    EXPECT_FALSE(pos.PrintText("AB"));
    EXPECT_FALSE(pos.FeedLines(1));
    EXPECT_FALSE(pos.PrintBarcode(65, "1"));
    EXPECT_EQ(pos.QueryPrintResult(1, 1000), -1);
    EXPECT_EQ(pos.QueryRealtimeStatus(1000), -1);
    EXPECT_EQ(pos.CheckPrinter(1000), -1);
    EXPECT_FALSE(label.PageBegin(0, 0, 8, 8, 0));
    EXPECT_FALSE(label.DrawText(0, 0, 24, 0, "A"));
}

// SetIO stores the pointer it is given, and each call on the printer then reaches that port.
TEST(PrinterClasses, HolderForwardsToThePort) {
    NamedPort port;
    YbPosPrinter pos;
    pos.SetIO(&port);
    EXPECT_EQ(pos.GetIO(), &port);

    EXPECT_TRUE(pos.Open(u"/dev/ttyUSB0"));  // the wide form opens through the narrow one
    EXPECT_TRUE(pos.Open("/dev/lp0"));
    EXPECT_TRUE(pos.Open(std::string("/dev/usb/lp0")));
    EXPECT_FALSE(pos.Open(static_cast<const char16_t*>(nullptr)));  // never reaches the port
    // Only three names arrive, in call order. The wide path shows up as the same narrow text, and
    // the null wide name adds nothing.
    EXPECT_EQ(port.names, (std::vector<std::string>{"/dev/ttyUSB0", "/dev/lp0", "/dev/usb/lp0"}));
    EXPECT_TRUE(pos.IsOpened());

    std::vector<std::string> written;
    struct Sink {
        static void OnWrite(const void* data, int len, void* user) {
            static_cast<std::vector<std::string>*>(user)->emplace_back(
                static_cast<const char*>(data), len);
        }
    };
    // Sink turns each (data, len) that the write callback reports into a string in written, so the
    // test can see which write paths notify it.
    pos.SetWriteCallback(&Sink::OnWrite, &written);
    EXPECT_EQ(pos.Write("ab", 2, 10), 2);
    EXPECT_EQ(pos.RawWrite("c", 1, 10), 1);  // the raw write bypasses the callback
    EXPECT_EQ(pos.WriteAll("de", 2, 10), 2);
    // Write and WriteAll notified but RawWrite did not, so only "ab" and "de" were reported.
    EXPECT_EQ(written, (std::vector<std::string>{"ab", "de"}));

    // Three scripted reads. Bytes that a read leaves over stay for the next one, as the "z" after
    // the newline shows.
    port.reads = {ReadStep::Bytes("xy\nz"), ReadStep::Bytes("Q"), ReadStep::Bytes("123")};
    char buf[8] = {};
    // ReadUntilByte stops once it has copied the delimiter and counts it: 3 bytes, "xy\n", with
    // "z" still pending.
    EXPECT_EQ(pos.ReadUntilByte(buf, 8, 1000, '\n'), 3);
    EXPECT_EQ(std::string(buf, 3), "xy\n");
    EXPECT_EQ(pos.Read(static_cast<void*>(buf), 1, 1000), 1);
    EXPECT_EQ(buf[0], 'z');
    // Query writes its three bytes and returns the single byte it reads back as an int, here 'Q'
    // from the second step.
    EXPECT_EQ(pos.Query("\x1D\x72\x01", 3, 1000), 'Q');
    // WriteThenRead writes "s" first, then reads three bytes, taking all of the third step.
    EXPECT_EQ(pos.WriteThenRead("s", 1, buf, 3, 1000), 3);
    EXPECT_EQ(std::string(buf, 3), "123");
    EXPECT_EQ(port.writes.back(), "s");
}

// CloseAndNotify closes the port and fires its closed callback once; on a port already closed, a
// second call does neither.
TEST(PrinterClasses, CloseAndNotifyThroughTheHolderClosesOnce) {
    ScriptedPort port;
    Counter closed;
    port.SetClosedCallback(&Counter::OnClosed, &closed);
    YbLabelPrinter label;
    label.SetIO(&port);
    label.CloseAndNotify();
    EXPECT_FALSE(port.open);
    EXPECT_EQ(port.closeCalls, 1);
    EXPECT_EQ(closed.calls, 1);
    label.CloseAndNotify();  // already closed: nothing
    EXPECT_EQ(port.closeCalls, 1);
    EXPECT_EQ(closed.calls, 1);
}

// Two printers can share one port, and deleting them neither closes it nor notifies, because the
// printers only point at it.
TEST(PrinterClasses, DestroyingAPrinterLeavesThePortAlone) {
    ScriptedPort port;
    Counter closed;
    port.SetClosedCallback(&Counter::OnClosed, &closed);
    {
        auto* pos = new YbPosPrinter;
        auto* label = new YbLabelPrinter;
        pos->SetIO(&port);
        label->SetIO(&port);
        EXPECT_TRUE(pos->FeedLines(1));
        delete pos;
        delete label;
    }
    EXPECT_TRUE(port.open);
    EXPECT_EQ(port.closeCalls, 0);
    EXPECT_EQ(closed.calls, 0);
    // The single write is the FeedLines call above; neither destructor wrote anything.
    EXPECT_EQ(port.writes.size(), 1u);
}

// Only the raw text goes out with the data time-out; every other command of these classes
// uses the command time-out.
TEST(PrinterClasses, CommandsPassTheirTimeoutToWrite) {
    RecordingPort port;
    YbPosPrinter pos;
    YbLabelPrinter label;
    pos.SetIO(&port);
    label.SetIO(&port);
    // A printer's own time-outs are what it passes, not constants.
    pos.cmdTimeoutMs = 1234;
    pos.dataTimeoutMs = 98765;
    label.cmdTimeoutMs = 4321;
    label.dataTimeoutMs = 56789;
    // Used as both coordinate arrays of the two-segment PrintLineSegments call.
    const int xs[] = {1, 2};

    // PrintText is write 0 and the only write expected to carry the data time-out.
    ASSERT_TRUE(pos.PrintText("AB"));
    EXPECT_EQ(port.writes.back().timeoutMs, 98765u);

    // Elements of a braced list are evaluated left to right, so command i here made write i + 1,
    // after PrintText's write.
    const std::vector<std::pair<const char*, bool>> posCommands = {
        {"SetCharRightSpacing", pos.SetCharRightSpacing(1)},
        {"SetUnderline", pos.SetUnderline(1)},
        {"SetKanjiUnderline", pos.SetKanjiUnderline(1)},
        {"SetEmphasized", pos.SetEmphasized(1)},
        {"SetCharScale", pos.SetCharScale(1, 1)},
        {"SetKanjiSpacing", pos.SetKanjiSpacing(1, 1)},
        {"EnableKanjiMode", pos.EnableKanjiMode()},
        {"SetTextEncoding", pos.SetTextEncoding(1)},
        {"SetLineSpacing", pos.SetLineSpacing(1)},
        {"SetAlignment", pos.SetAlignment(1)},
        {"SetLeftMargin", pos.SetLeftMargin(1)},
        {"SetHorizontalPosition", pos.SetHorizontalPosition(1)},
        {"SetMotionUnits", pos.SetMotionUnits(1, 1)},
        {"FeedLines", pos.FeedLines(1)},
        {"FeedDots", pos.FeedDots(1)},
        {"FullCutPaper", pos.FullCutPaper()},
        {"HalfCutPaper", pos.HalfCutPaper()},
        {"FeedAndHalfCutPaper", pos.FeedAndHalfCutPaper()},
        {"FullCutBlackMarkPaper", pos.FullCutBlackMarkPaper()},
        {"HalfCutBlackMarkPaper", pos.HalfCutBlackMarkPaper()},
        {"FindBlackMark", pos.FindBlackMark()},
        {"KickOutDrawer", pos.KickOutDrawer(0, 1, 1)},
        {"Beep", pos.Beep(1, 1)},
        {"PrintSelfTestPage", pos.PrintSelfTestPage()},
        {"ResetPrinter", pos.ResetPrinter()},
        {"EnableBlackMarkMode", pos.EnableBlackMarkMode()},
        {"DisableBlackMarkMode", pos.DisableBlackMarkMode()},
        {"SetBlackMarkFindLength", pos.SetBlackMarkFindLength(1)},
        {"SetBlackMarkPaperPrintPosition", pos.SetBlackMarkPaperPrintPosition(0, 1)},
        {"SetBlackMarkPaperCutPosition", pos.SetBlackMarkPaperCutPosition(0, 1)},
        {"SetPrintDensity", pos.SetPrintDensity(1)},
        {"SetPrintSpeed", pos.SetPrintSpeed(1)},
        {"SetPrintHeatPara", pos.SetPrintHeatPara(1, 1, 1)},
        {"SetBarcodeUnitWidth", pos.SetBarcodeUnitWidth(1)},
        {"SetBarcodeHeight", pos.SetBarcodeHeight(1)},
        {"SetBarcodeHriPosition", pos.SetBarcodeHriPosition(1)},
        {"SetBarcodeHriFont", pos.SetBarcodeHriFont(1)},
        {"PrintBarcode", pos.PrintBarcode(65, "1")},
        {"PrintQrCode", pos.PrintQrCode(4, 1, "1")},
        {"PrintBarcodeQr", pos.PrintBarcodeQr(0, 1, "1")},
        {"PrintPdf417", pos.PrintPdf417(1, 1, 1, 1, 1, 0, "1")},
        {"PrintDoubleQrCode", pos.PrintDoubleQrCode("1", 0, 1, 1, "2", 0, 1, 1, 1)},
        {"PrintHorizontalLine", pos.PrintHorizontalLine(0, 1, 1)},
        {"PrintLineSegments", pos.PrintLineSegments(2, xs, xs)},
        {"PrintNvImage", pos.PrintNvImage(1)},
    };
    // One write per command plus PrintText's. A command that wrote twice or not at all would shift
    // every time-out check below.
    ASSERT_EQ(port.writes.size(), posCommands.size() + 1);
    for (std::size_t i = 0; i < posCommands.size(); ++i) {
        SCOPED_TRACE(posCommands[i].first);
        EXPECT_TRUE(posCommands[i].second);
        EXPECT_EQ(port.writes[i + 1].timeoutMs, 1234u);
    }

    // Cleared so the label commands' writes start at index 0 and can't be mixed up with the POS
    // printer's.
    port.writes.clear();
    const std::vector<std::pair<const char*, bool>> labelCommands = {
        {"EnableLabelMode", label.EnableLabelMode()},
        {"DisableLabelMode", label.DisableLabelMode()},
        {"CalibrateLabel", label.CalibrateLabel()},
        {"FeedLabel", label.FeedLabel()},
        {"PageBegin", label.PageBegin(0, 0, 8, 8, 0)},
        {"DrawText", label.DrawText(0, 0, 24, 0, "text")},
        {"DrawBarcode", label.DrawBarcode(0, 0, 8, 60, 2, 0, "1")},
        {"PageEnd", label.PageEnd()},
        {"PagePrint", label.PagePrint(1)},
    };
    // Each label command, like each POS command, must be exactly one write.
    ASSERT_EQ(port.writes.size(), labelCommands.size());
    for (std::size_t i = 0; i < labelCommands.size(); ++i) {
        SCOPED_TRACE(labelCommands[i].first);
        EXPECT_TRUE(labelCommands[i].second);
        EXPECT_EQ(port.writes[i].timeoutMs, 4321u);
    }
}

// A command succeeds only when the port reports all of its bytes written. A short, failed or zero
// result makes it return false, and the port records just the bytes it took.
TEST(PrinterClasses, AShortWriteFailsAndKeepsWhatWentOut) {
    RecordingPort port;
    YbPosPrinter pos;
    pos.SetIO(&port);
    // Results for the next three writes in turn: 5 bytes of a longer barcode command, a failure of
    // -4, and 0 bytes for one byte of text.
    port.writeResults = {5, -4, 0};
    EXPECT_FALSE(pos.PrintBarcode(65, "12345678901"));
    // Only the 5 bytes taken are recorded: 65 shows as 41 and the 11-digit length as 0B, followed
    // by the first digit.
    EXPECT_EQ(ToHex(port.writes[0].bytes), "1D 6B 41 0B 31");
    EXPECT_FALSE(pos.FeedLines(1));
    EXPECT_FALSE(pos.PrintText("A"));
    EXPECT_TRUE(pos.PrintText(""));  // zero bytes asked, zero written
    // The empty text still reached the port, so four writes are recorded.
    EXPECT_EQ(port.writes.size(), 4u);
    // With the port closed, FeedLines fails before writing, so the count stays at 4.
    port.open = false;
    EXPECT_FALSE(pos.FeedLines(1));
    EXPECT_EQ(port.writes.size(), 4u);
}

}  // namespace
