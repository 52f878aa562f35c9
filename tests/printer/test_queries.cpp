// The four printer queries against a scripted fake printer on a port whose clock the test
// moves: one read that finds nothing is one silent second. Each row gives what the printer
// answers and when, the call, its result, every write the printer received, the lines
// printed and the seconds the call took.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "FakePrinter.h"
#include "PrinterTestSupport.h"
#include "YbApi.h"
#include "YbHandleTable.h"
#include "YbPortContext.h"

namespace {

using tessuro::test::ContextOf;
using tessuro::test::Hex;
using tessuro::test::OpenHandleOver;
using tessuro::test::Reaction;
using tessuro::test::SecondsPrinter;
using tessuro::test::ToHex;

// The ticket request for one transaction index. The rows pass 0 or 1; the counting test passes
// index % 10.
std::string Request(unsigned index) {
    return tessuro::test::TicketRequest(index);
}
// References to the support library's request strings, so the rows below can name the bytes each
// query writes.
const std::string& kPoll = tessuro::test::kStatusPoll;
const std::string& kStatus = tessuro::test::kStatusRequest;
const std::string& kBufferEmpty = tessuro::test::kBufferEmptyRequest;
const std::string& kChallenge = tessuro::test::kMakerRequest;
// 80 bytes, the longest maker name the device check accepts according to the two rows that use it.
const std::string kLongestName(80, 'A');

// Appends n copies of more to first. Then({Request(1)}, kPoll, 2) is the request followed by two
// polls, the writes of a call that waited two silent seconds.
std::vector<std::string> Then(std::vector<std::string> first, const std::string& more, int n) {
    for (int i = 0; i < n; ++i)
        first.push_back(more);
    return first;
}

// Writes are compared in hex so a mismatch prints the bytes readably instead of as raw control
// characters.
std::vector<std::string> AsHex(const std::vector<std::string>& writes) {
    std::vector<std::string> out;
    for (const std::string& w : writes)
        out.push_back(ToHex(w));
    return out;
}

// Sets the expected maker name for the duration of one row (null: unset).
class MakerSetting {
public:
    // Sets or unsets TESSURO_PRINTER_MAKER for one row and puts the previous state back in the
    // destructor, so no row leaks a maker name into later rows or tests.
    explicit MakerSetting(const char* name) {
        const char* old = std::getenv("TESSURO_PRINTER_MAKER");
        hadOld_ = old != nullptr;
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // getenv returned.
        if (hadOld_) old_ = old;
        if (name) {
            setenv("TESSURO_PRINTER_MAKER", name, 1);
        } else {
            unsetenv("TESSURO_PRINTER_MAKER");
        }
    }
    // Restores the saved value, or unsets the variable if it had none when this object was built.
    ~MakerSetting() {
        if (hadOld_) {
            setenv("TESSURO_PRINTER_MAKER", old_.c_str(), 1);
        } else {
            unsetenv("TESSURO_PRINTER_MAKER");
        }
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

// One case of the outcome table. The fields without defaults are filled in declaration order by
// the rows' braced lists.
struct QueryRow {
    const char* name;
    // The fake printer's reactions: what it answers to which write, and after how many silent
    // seconds.
    std::vector<Reaction> printer;
    // The query under test, called once on the row's handle.
    std::function<int(YbHandle)> call;
    int result;
    // Every write the fake received, in order and as it went out. Short writes appear cut off and
    // a failed write appears as an empty entry.
    std::vector<std::string> received;
    // Everything the call printed to stdout, or "" when it printed nothing.
    std::string printed;
    // Seconds the fake clock moved during the call; each read that finds nothing costs one.
    int seconds;
    // Optional changes before the call: port switches, write results, pending input.
    std::function<void(SecondsPrinter&, YbPortContext&)> setup = nullptr;
    // Maker name set for this row; null leaves the variable unset.
    const char* maker = nullptr;
    // Each write the fake records must carry this time-out; the row that calls with 1000 ms sets
    // it to 1000.
    std::uint32_t timeoutMs = 3000;  // the time-out the call passes
};

// The four wrappers pass 3000 ms, the default timeoutMs that a row expects each write to carry.
int PrintResult(YbHandle h) {
    return YbPos_QueryPrintResult(h, 3000);
}
int Status(YbHandle h) {
    return YbPos_QueryPrinterStatus(h, 3000);
}
int BufferEmpty(YbHandle h) {
    return YbPos_QueryPrinterBufferEmpty(h, 3000);
}
int Check(YbHandle h) {
    return YbPos_CheckPrinter(h, 3000);
}

// Rows are grouped by query: transaction check, real-time status, buffer-empty and device check.
// With 3000 ms, silence ends after 4 seconds and 4 polls; with 1000 ms, after 2. A negative write
// result such as -7 is returned as is. The status reply is packed low byte first, so 16 12 12 12
// gives 0x12121216, 303174166, and a fourth byte of 92 makes it negative.
std::vector<QueryRow> Rows() {
    // A reply with result byte 22, which rows expect to give 0 (33 in the same place gives
    // YbErrPrintFailed), then a four-byte index, low byte first, so 01 00 00 00 is index 1.
    const std::string printed1 = Hex("37 22 01 00 00 00 00");
    // The line the check prints for each result reply it accepts; a reply with another index
    // prints the dwSendIndex/dwRecvIndex line instead.
    const std::string line1 = "Ticket Result: 37 22 01 00 00 00 00\r\n";
    return {
        // The transaction check (3000 ms: a limit of 3 whole seconds).
        {"printed",
         {Reaction::Reply(Request(1), printed1)},
         PrintResult,
         0,
         {Request(1)},
         line1,
         0},
        {"not printed",
         {Reaction::Reply(Request(1), Hex("37 33 01 00 00 00 00"))},
         PrintResult,
         YbErrPrintFailed,
         {Request(1)},
         "Ticket Result: 37 33 01 00 00 00 00\r\n",
         0},
        {"the tenth check sends index 0",
         {Reaction::Reply(Request(0), Hex("37 22 00 00 00 00 00"))},
         PrintResult,
         0,
         {Request(0)},
         "Ticket Result: 37 22 00 00 00 00 00\r\n",
         0,
         [](SecondsPrinter&, YbPortContext& c) { c.settings.printResultCounter = 9; }},
        {"the counter wraps without overflow",
         {Reaction::Reply(Request(0), Hex("37 22 00 00 00 00 00"))},
         PrintResult,
         0,
         {Request(0)},
         "Ticket Result: 37 22 00 00 00 00 00\r\n",
         0,
         [](SecondsPrinter&, YbPortContext& c) { c.settings.printResultCounter = -1; }},
        {"answer after two silent seconds, one poll each",
         {Reaction::Reply(Request(1), printed1, 2)},
         PrintResult,
         0,
         Then({Request(1)}, kPoll, 2),
         line1,
         2},
        {"an older answer is reported, then silence",
         {Reaction::Reply(Request(1), Hex("37 22 02 00 00 00 00"))},
         PrintResult,
         YbErrTimeout,
         Then({Request(1)}, kPoll, 4),
         "dwSendIndex:1 dwRecvIndex:2\r\n",
         4},
        {"an older answer, then ours",
         {Reaction::Reply(Request(1), Hex("37 22 09 00 00 00 00")),
          Reaction::Reply(Request(1), printed1, 1)},
         PrintResult,
         0,
         Then({Request(1)}, kPoll, 1),
         "dwSendIndex:1 dwRecvIndex:9\r\n" + line1,
         1},
        {"an answer index above INT_MAX prints as %d",
         {Reaction::Reply(Request(1), Hex("37 22 FF FF FF FF 00"))},
         PrintResult,
         YbErrTimeout,
         Then({Request(1)}, kPoll, 4),
         "dwSendIndex:1 dwRecvIndex:-1\r\n",
         4},
        {"offline status byte on the first poll",
         {Reaction::Reply(kPoll, Hex("1A"))},
         PrintResult,
         YbErrPrinterOffline,
         {Request(1), kPoll},
         "Printer RT Status: 1A\r\n",
         1},
        {"status bytes without offline and other bytes are passed over",
         {Reaction::Reply(Request(1), Hex("12 00 92 41") + printed1)},
         PrintResult,
         0,
         {Request(1)},
         "Printer RT Status: 12\r\nPrinter RT Status: 92\r\n" + line1,
         0},
        {"one status bit with the offline bit is no status byte",
         {Reaction::Reply(Request(1), Hex("0A 18") + printed1)},
         PrintResult,
         0,
         {Request(1)},
         line1,
         0},
        {"one status bit alone is no status byte: silence until the limit",
         {Reaction::Reply(Request(1), Hex("02 10"))},
         PrintResult,
         YbErrTimeout,
         Then({Request(1)}, kPoll, 4),
         "",
         4},
        {"a 37 without a valid result byte is dropped",
         {Reaction::Reply(Request(1), Hex("37 44") + printed1)},
         PrintResult,
         0,
         {Request(1)},
         line1,
         0},
        {"a 37 with too few index bytes is dropped",
         {Reaction::Reply(Request(1), Hex("37 22 01 00")),
          Reaction::Reply(Request(1), printed1, 1)},
         PrintResult,
         0,
         Then({Request(1)}, kPoll, 1),
         line1,
         1},
        {"silence: one poll per second until the limit",
         {},
         PrintResult,
         YbErrTimeout,
         Then({Request(1)}, kPoll, 4),
         "",
         4},
        {"silence with 1000 ms",
         {},
         [](YbHandle h) { return YbPos_QueryPrintResult(h, 1000); },
         YbErrTimeout,
         Then({Request(1)}, kPoll, 2),
         "",
         2,
         nullptr,
         nullptr,
         1000},
        {"input from before the check is dropped",
         {Reaction::Reply(Request(1), Hex("37 33 01 00 00 00 00"))},
         PrintResult,
         YbErrPrintFailed,
         {Request(1)},
         "Ticket Result: 37 33 01 00 00 00 00\r\n",
         0,
         [printed1](SecondsPrinter& p, YbPortContext&) { p.Unsolicited(printed1); }},
        {"request written short",
         {},
         PrintResult,
         YbErrWrite,
         {Request(1).substr(0, 5)},
         "",
         0,
         [](SecondsPrinter& p, YbPortContext&) { p.writeResults = {5}; }},
        {"request write fails",
         {},
         PrintResult,
         -7,
         {""},
         "",
         0,
         [](SecondsPrinter& p, YbPortContext&) { p.writeResults = {-7}; }},
        {"poll written short",
         {},
         PrintResult,
         YbErrWrite,
         {Request(1), Hex("10")},
         "",
         1,
         [](SecondsPrinter& p, YbPortContext&) {
             // The request's 11 bytes go out whole, but the poll after the first silent second
             // stops after one byte, which ends the call with YbErrWrite.
             p.writeResults = {11, 1};
         }},
        {"port not writable",
         {},
         PrintResult,
         YbErrPortClosed,
         {},
         "",
         0,
         [](SecondsPrinter& p, YbPortContext&) { p.writable = false; }},
        {"port not open",
         {},
         PrintResult,
         YbErrPortClosed,
         {},
         "",
         0,
         [](SecondsPrinter& p, YbPortContext&) { p.open = false; }},
        {"read fails", {Reaction::Fail(Request(1))}, PrintResult, YbErrRead, {Request(1)}, "", 0},
        {"port closed while waiting",
         {Reaction::Lose(Request(1), 1)},
         PrintResult,
         YbErrPortClosed,
         Then({Request(1)}, kPoll, 1),
         "",
         1},

        // The real-time status.
        {"status packing",
         {Reaction::Reply(kStatus, Hex("16 12 12 12"))},
         Status,
         303174166,
         {kStatus},
         "",
         0},
        {"status with a fourth byte of 80 or more is negative",
         {Reaction::Reply(kStatus, Hex("16 12 12 92"))},
         Status,
         static_cast<std::int32_t>(0x92121216u),
         {kStatus},
         "",
         0},
        {"status in two pieces",
         {Reaction::Reply(kStatus, Hex("16 12")), Reaction::Reply(kStatus, Hex("12 12"), 2)},
         Status,
         303174166,
         {kStatus},
         "",
         2},
        {"status: three bytes only",
         {Reaction::Reply(kStatus, Hex("16 12 12"))},
         Status,
         -1,
         {kStatus},
         "",
         4},
        {"status: request written short",
         {},
         Status,
         -1,
         {kStatus.substr(0, 4)},
         "",
         0,
         [](SecondsPrinter& p, YbPortContext&) { p.writeResults = {4}; }},
        {"status: read fails", {Reaction::Fail(kStatus)}, Status, -1, {kStatus}, "", 0},

        // The buffer-empty query: any byte is an answer.
        {"buffer empty, answer 00",
         {Reaction::Reply(kBufferEmpty, Hex("00"))},
         BufferEmpty,
         0,
         {kBufferEmpty},
         "",
         0},
        {"buffer empty, answer 41",
         {Reaction::Reply(kBufferEmpty, Hex("41"))},
         BufferEmpty,
         0,
         {kBufferEmpty},
         "",
         0},
        {"buffer empty after a silent second, the request sent again",
         {Reaction::Reply(kBufferEmpty, Hex("FF"), 1)},
         BufferEmpty,
         0,
         Then({}, kBufferEmpty, 2),
         "",
         1},
        {"buffer never empties", {}, BufferEmpty, YbErrTimeout, Then({}, kBufferEmpty, 4), "", 4},
        {"buffer query written short",
         {},
         BufferEmpty,
         YbErrWrite,
         {kBufferEmpty.substr(0, 1)},
         "",
         0,
         [](SecondsPrinter& p, YbPortContext&) { p.writeResults = {1}; }},
        {"buffer query read fails",
         {Reaction::Fail(kBufferEmpty)},
         BufferEmpty,
         YbErrRead,
         {kBufferEmpty},
         "",
         0},

        // The device check.
        {"our maker",
         {Reaction::Reply(kChallenge, std::string("_Vantrel", 9))},
         Check,
         0,
         {kChallenge},
         "",
         0},
        {"another maker",
         {Reaction::Reply(kChallenge, std::string("_Other", 7))},
         Check,
         YbErrUnknownPrinter,
         {kChallenge},
         "",
         0},
        {"a longer name is another maker",
         {Reaction::Reply(kChallenge, std::string("_Vantrel2", 10))},
         Check,
         YbErrUnknownPrinter,
         {kChallenge},
         "",
         0},
        {"a shorter name is another maker",
         {Reaction::Reply(kChallenge, std::string("_Vantre", 8))},
         Check,
         YbErrUnknownPrinter,
         {kChallenge},
         "",
         0},
        {"status bytes before the answer",
         {Reaction::Reply(kChallenge, Hex("14 00 00 0F") + std::string("_Vantrel", 9))},
         Check,
         0,
         {kChallenge},
         "",
         0},
        {"the answer in pieces over two seconds",
         {Reaction::Reply(kChallenge, "_Van"), Reaction::Reply(kChallenge, "tr", 1),
          Reaction::Reply(kChallenge, std::string("el", 3), 2)},
         Check,
         0,
         {kChallenge},
         "",
         2},
        {"a name beyond 80 bytes is no valid answer",
         {Reaction::Reply(kChallenge, "_" + std::string(81, 'A'))},
         Check,
         YbErrUnknownPrinter,
         {kChallenge},
         "",
         0,
         nullptr,
         kLongestName.c_str()},
        {"a name of 80 bytes is accepted",
         {Reaction::Reply(kChallenge, "_" + kLongestName + std::string(1, '\0'))},
         Check,
         0,
         {kChallenge},
         "",
         0,
         nullptr,
         kLongestName.c_str()},
        {"no answer: the challenge is not repeated", {}, Check, YbErrTimeout, {kChallenge}, "", 4},
        {"half an answer, then silence",
         {Reaction::Reply(kChallenge, "_Vant")},
         Check,
         YbErrTimeout,
         {kChallenge},
         "",
         4},
        {"the maker setting names another maker",
         {Reaction::Reply(kChallenge, std::string("_Other", 7))},
         Check,
         0,
         {kChallenge},
         "",
         0,
         nullptr,
         "Other"},
        {"the maker setting rejects the default name",
         {Reaction::Reply(kChallenge, std::string("_Vantrel", 9))},
         Check,
         YbErrUnknownPrinter,
         {kChallenge},
         "",
         0,
         nullptr,
         "Other"},
        {"an empty maker setting means the default",
         {Reaction::Reply(kChallenge, std::string("_Vantrel", 9))},
         Check,
         0,
         {kChallenge},
         "",
         0,
         nullptr,
         ""},
        {"input from before the check is dropped",
         {Reaction::Reply(kChallenge, std::string("_Other", 7))},
         Check,
         YbErrUnknownPrinter,
         {kChallenge},
         "",
         0,
         [](SecondsPrinter& p, YbPortContext&) { p.Unsolicited(std::string("_Vantrel", 9)); }},
        {"challenge written short",
         {},
         Check,
         YbErrWrite,
         {kChallenge.substr(0, 2)},
         "",
         0,
         [](SecondsPrinter& p, YbPortContext&) { p.writeResults = {2}; }},
        {"challenge refused",
         {},
         Check,
         YbErrPortClosed,
         {},
         "",
         0,
         [](SecondsPrinter& p, YbPortContext&) { p.writable = false; }},
        {"device check read fails",
         {Reaction::Fail(kChallenge)},
         Check,
         YbErrRead,
         {kChallenge},
         "",
         0},
        {"port closed during the device check",
         {Reaction::Reply(kChallenge, "_Van"), Reaction::Lose(kChallenge, 1)},
         Check,
         YbErrPortClosed,
         {kChallenge},
         "",
         1},
    };
}

// Each row gets a fresh maker setting, fake printer and handle. The setup runs on the opened
// handle's context, and the clock is read after it, so only the call's own seconds are measured.
TEST(Queries, OutcomeTable) {
    for (QueryRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        MakerSetting maker(row.maker);
        SecondsPrinter printer(row.printer);
        YbHandle h = OpenHandleOver(&printer);
        ASSERT_NE(h, nullptr);
        // Setup needs the context, so it can only run once the handle is open.
        if (row.setup) row.setup(printer, *ContextOf(h));
        const std::uint64_t start = printer.clock.Now();

        // Only the call's output is captured, so anything printed while opening or setting up
        // doesn't count.
        testing::internal::CaptureStdout();
        int result = row.call(h);
        std::string printed = testing::internal::GetCapturedStdout();

        EXPECT_EQ(result, row.result);
        EXPECT_EQ(AsHex(printer.writes), AsHex(row.received));
        EXPECT_EQ(printed, row.printed);
        EXPECT_EQ(printer.clock.Now() - start, static_cast<std::uint64_t>(row.seconds));
        // Requests and polls go out with the caller's time-out, not the printer's own.
        for (std::uint32_t t : printer.writeTimeouts)
            EXPECT_EQ(t, row.timeoutMs);
        // Closing each row's handle lets the check after the loop show that the handle table is
        // empty again.
        YbPort_Close(h);
    }
    // No row left a handle behind, including rows whose calls failed.
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// The counter numbers every check of a context, failed ones too: 1 to 9, then 0, then 1.
TEST(Queries, TransactionIndexCountsModuloTen) {
    SecondsPrinter printer;
    YbHandle h = OpenHandleOver(&printer);
    ASSERT_NE(h, nullptr);
    // Every request written short, up to its index's low byte: -2 at once.
    printer.writeResults.assign(11, 8);
    // All eleven checks fail at the write, yet each one advances the counter.
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(YbPos_QueryPrintResult(h, 1000), YbErrWrite);
    ASSERT_EQ(printer.writes.size(), 11u);
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(ToHex(printer.writes[i - 1]), ToHex(Request(i % 10).substr(0, 8))) << i;
    // The context keeps the raw count, 11, and reduces it modulo 10 only when building a request.
    EXPECT_EQ(ContextOf(h)->settings.printResultCounter, 11);
    // With the results cleared the fake takes requests in full, and the old writes are dropped so
    // writes[0] is the twelfth check's.
    printer.writeResults.clear();
    printer.writes.clear();
    // Once more, now written in full: the twelfth check carries index 2.
    YbPos_QueryPrintResult(h, 0);
    ASSERT_FALSE(printer.writes.empty());
    // 12 % 10 gives index 2.
    EXPECT_EQ(ToHex(printer.writes[0]), ToHex(Request(2)));
    YbPort_Close(h);
}

// A null handle, a pointer to something that isn't a handle, and a handle already closed are all
// refused with YbErrPortClosed before anything is written.
TEST(Queries, RefusedHandlesGetMinusOne) {
    SecondsPrinter printer;
    YbHandle closed = OpenHandleOver(&printer);
    ASSERT_NE(closed, nullptr);
    YbPort_Close(closed);
    int notAHandle = 0;
    for (YbHandle h :
         {static_cast<YbHandle>(nullptr), static_cast<YbHandle>(&notAHandle), closed}) {
        EXPECT_EQ(YbPos_QueryPrintResult(h, 1000), YbErrPortClosed);
        EXPECT_EQ(YbPos_QueryPrinterStatus(h, 1000), YbErrPortClosed);
        EXPECT_EQ(YbPos_QueryPrinterBufferEmpty(h, 1000), YbErrPortClosed);
        EXPECT_EQ(YbPos_CheckPrinter(h, 1000), YbErrPortClosed);
    }
    // No query reached the fake printer through any of the three handles.
    EXPECT_TRUE(printer.writes.empty());
}

// A printer object without a port answers -1 to every query.
TEST(Queries, NoPortHeld) {
    SecondsPrinter printer;
    // Opened with withPrinters false, so each query finds no port behind the handle and writes
    // nothing.
    YbHandle h = OpenHandleOver(&printer, /*withPrinters=*/false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(YbPos_QueryPrintResult(h, 1000), YbErrPortClosed);
    EXPECT_EQ(YbPos_QueryPrinterStatus(h, 1000), YbErrPortClosed);
    EXPECT_EQ(YbPos_QueryPrinterBufferEmpty(h, 1000), YbErrPortClosed);
    EXPECT_EQ(YbPos_CheckPrinter(h, 1000), YbErrPortClosed);
    EXPECT_TRUE(printer.writes.empty());
    YbPort_Close(h);
}

}  // namespace
