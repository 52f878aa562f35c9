// The queries on a port with a real reader thread: the fake printer's answers arrive over
// time into the port's ring, on the real clock. Each row also bounds how long the call took.
// Then the queries on a port caught half closed: its reader has gone, its close has not yet
// closed it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FakePrinter.h"
#include "PortTestHelpers.h"
#include "PrinterTestSupport.h"
#include "YbApi.h"
#include "YbHandleTable.h"

namespace {

using tessuro::test::Hex;
using tessuro::test::kBufferEmptyRequest;
using tessuro::test::kMakerRequest;
using tessuro::test::kStatusPoll;
using tessuro::test::kStatusRequest;
using tessuro::test::OpenHandleOver;
using tessuro::test::Reaction;
using tessuro::test::TicketRequest;
using tessuro::test::TimedPrinter;
using tessuro::test::ToHex;
using tessuro::test::WaitFor;

struct TimedRow {
    const char* name;
    std::vector<Reaction> printer;  // delays in milliseconds
    std::function<int(YbHandle)> call;
    int result;
    std::string first;   // the first write the printer receives
    std::string repeat;  // the write repeated while waiting (a poll, a request)
    int minRepeats, maxRepeats;
    int minMs, maxMs;
    std::string unsolicited = "";  // bytes already in the ring before the call
    bool closes = false;           // the device goes away during the call
};

std::vector<TimedRow> Rows() {
    const std::string printed1 = Hex("37 22 01 00 00 00 00");
    const std::string req1 = TicketRequest(1);
    auto printResult = [](int ms) {
        return [ms](YbHandle h) { return YbPos_QueryPrintResult(h, ms); };
    };
    return {
        {"printed, answered after 300 ms",
         {Reaction::Reply(req1, printed1, 300)},
         printResult(3000),
         0,
         req1,
         kStatusPoll,
         0,
         0,
         250,
         2500},
        {"the answer arrives byte by byte",
         {Reaction::Reply(req1, Hex("37"), 50), Reaction::Reply(req1, Hex("22"), 100),
          Reaction::Reply(req1, Hex("01 00"), 150), Reaction::Reply(req1, Hex("00 00 00"), 200)},
         printResult(3000),
         0,
         req1,
         kStatusPoll,
         0,
         0,
         150,
         2500},
        {"input from before the check is dropped",
         {Reaction::Reply(req1, Hex("37 33 01 00 00 00 00"), 100)},
         printResult(3000),
         YbErrPrintFailed,
         req1,
         kStatusPoll,
         0,
         0,
         50,
         2500,
         printed1},
        {"an older answer, then ours",
         {Reaction::Reply(req1, Hex("37 22 05 00 00 00 00"), 50),
          Reaction::Reply(req1, Hex("37 33 01 00 00 00 00"), 400)},
         printResult(3000),
         YbErrPrintFailed,
         req1,
         kStatusPoll,
         0,
         0,
         350,
         2500},
        {"offline after the first silent second",
         {Reaction::Reply(kStatusPoll, Hex("1A"))},
         printResult(3000),
         YbErrPrinterOffline,
         req1,
         kStatusPoll,
         1,
         1,
         900,
         3500},
        {"silence with 1000 ms",
         {},
         printResult(1000),
         YbErrTimeout,
         req1,
         kStatusPoll,
         1,
         3,
         900,
         4500},
        {"status byte by byte",
         {Reaction::Reply(kStatusRequest, Hex("16"), 50),
          Reaction::Reply(kStatusRequest, Hex("12"), 100),
          Reaction::Reply(kStatusRequest, Hex("12 12"), 150)},
         [](YbHandle h) { return YbPos_QueryPrinterStatus(h, 3000); },
         303174166,
         kStatusRequest,
         kStatusRequest,
         0,
         0,
         100,
         2500},
        {"status: three bytes only",
         {Reaction::Reply(kStatusRequest, Hex("16 12 12"), 50)},
         [](YbHandle h) { return YbPos_QueryPrinterStatus(h, 1000); },
         -1,
         kStatusRequest,
         kStatusRequest,
         0,
         0,
         900,
         4500},
        {"buffer empties after the second request",
         {Reaction::Reply(kBufferEmptyRequest, Hex("00")).Skip(1)},
         [](YbHandle h) { return YbPos_QueryPrinterBufferEmpty(h, 3000); },
         0,
         kBufferEmptyRequest,
         kBufferEmptyRequest,
         1,
         1,
         900,
         3500},
        {"device check answered in pieces",
         {Reaction::Reply(kMakerRequest, "_Van", 100),
          Reaction::Reply(kMakerRequest, std::string("trel", 5), 300)},
         [](YbHandle h) { return YbPos_CheckPrinter(h, 3000); },
         0,
         kMakerRequest,
         kMakerRequest,
         0,
         0,
         250,
         2500},
        {"device check, another maker",
         {Reaction::Reply(kMakerRequest, std::string("_X", 3), 50)},
         [](YbHandle h) { return YbPos_CheckPrinter(h, 3000); },
         YbErrUnknownPrinter,
         kMakerRequest,
         kMakerRequest,
         0,
         0,
         0,
         2500},
        {"the device goes away during the check",
         {Reaction::Lose(req1, 300)},
         printResult(3000),
         YbErrPortClosed,
         req1,
         kStatusPoll,
         0,
         1,
         250,
         3500,
         "",
         true},
        {"the device goes away during the device check",
         {Reaction::Lose(kMakerRequest, 300)},
         [](YbHandle h) { return YbPos_CheckPrinter(h, 3000); },
         YbErrPortClosed,
         kMakerRequest,
         kMakerRequest,
         0,
         0,
         250,
         3500,
         "",
         true},
    };
}

void CountClose(void* user) {
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

constexpr int kRowCount = 13;

// One test per row, so that the rows' waits run side by side.
class QueriesOverAReaderThread : public testing::TestWithParam<int> {};

TEST_P(QueriesOverAReaderThread, Row) {
    const std::vector<TimedRow> rows = Rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRowCount));
    {
        const TimedRow& row = rows[static_cast<std::size_t>(GetParam())];
        SCOPED_TRACE(row.name);
        TimedPrinter printer(row.printer);
        printer.Start();
        YbHandle h = OpenHandleOver(&printer);
        ASSERT_NE(h, nullptr);
        std::atomic<int> closed{0};
        ASSERT_EQ(YbPort_SetClosedCallback(h, &CountClose, &closed), 1);
        if (!row.unsolicited.empty()) {
            printer.Unsolicited(row.unsolicited);
            // Until the reader has put it in the ring.
            for (int i = 0; i < 5000 && printer.RingSize() < row.unsolicited.size(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(printer.RingSize(), row.unsolicited.size());
        }

        auto start = std::chrono::steady_clock::now();
        int result = row.call(h);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();

        EXPECT_EQ(result, row.result);
        EXPECT_GE(ms, row.minMs);
        EXPECT_LE(ms, row.maxMs);
        std::vector<std::string> writes = printer.Writes();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(ToHex(writes[0]), ToHex(row.first));
        int repeats = 0;
        for (std::size_t i = 1; i < writes.size(); ++i) {
            EXPECT_EQ(ToHex(writes[i]), ToHex(row.repeat));
            ++repeats;
        }
        EXPECT_GE(repeats, row.minRepeats);
        EXPECT_LE(repeats, row.maxRepeats);

        if (!row.closes) {
            EXPECT_EQ(closed.load(), 0);
        }
        // After the close thread's close this closes nothing; either way the port was
        // closed exactly once when the context is gone.
        YbPort_Close(h);
        EXPECT_EQ(closed.load(), 1);
    }
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, QueriesOverAReaderThread, testing::Range(0, kRowCount));

// A printer that hangs up when told, on a port with a reader thread, whose close the test
// holds at one of its steps until it lets it go: before the close thread's close begins, or
// inside the port's close once the reader has stopped. The port is still open while held.
class HangingUpPrinter : public YbThreadIO {
public:
    enum class Hold { None, BeforeTheClose, InTheClose };

    explicit HangingUpPrinter(Hold hold) : hold_(hold) {}
    ~HangingUpPrinter() override {
        Release();
        WaitForThreads();
    }

    void Start() {
        open_.store(true);
        StartReadThread();
    }
    void HangUp() { hangUp_.store(true); }
    bool Held() const { return held_.load(); }
    void Release() { released_.store(true); }

    using YbIO::Open;
    bool IsOpened() override { return open_.load(); }
    bool CanRead() override { return open_.load(); }
    bool CanWrite() override { return open_.load(); }
    void CloseAndNotify() override {
        if (hold_ == Hold::BeforeTheClose) Wait();
        YbIO::CloseAndNotify();
    }
    void Close() override {
        StopAndWaitForReader();
        if (hold_ == Hold::InTheClose) Wait();
        open_.store(false);
    }
    void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    int RawWrite(const void*, int len, std::uint32_t) override { return len; }
    int RawRead(void*, int, std::uint32_t, volatile char* cancel) override {
        while (YbLoadFlag(cancel) == 0) {
            if (hangUp_.load()) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }

private:
    void Wait() {
        held_.store(true);
        while (!released_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const Hold hold_;
    std::atomic<bool> open_{false};
    std::atomic<bool> hangUp_{false};
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
};

enum class HalfClosed { PrinterHungUp, ClosedByAnotherThread, ReaderStoppedPortOpen };

struct HalfClosedRow {
    const char* name;
    HalfClosed how;
    HangingUpPrinter::Hold hold;
    int waiting;     // what each query that waits for an answer gives
    int statusRead;  // what the status query's write-then-read gives on the port
};

std::vector<HalfClosedRow> HalfClosedRows() {
    using Hold = HangingUpPrinter::Hold;
    return {
        // The reader has started its close thread and gone; the close has not begun.
        {"the printer hung up, its close not begun", HalfClosed::PrinterHungUp,
         Hold::BeforeTheClose, YbErrPortClosed, 0},
        // Another thread's close has stopped the reader and not yet closed the device.
        {"another thread closing the port", HalfClosed::ClosedByAnotherThread, Hold::InTheClose,
         YbErrPortClosed, 0},
        // No close at all: the port stays open without a reader, and cannot be read.
        {"the reader stopped, the port open", HalfClosed::ReaderStoppedPortOpen, Hold::None,
         YbErrRead, YbErrRead},
    };
}

constexpr int kHalfClosedRowCount = 3;

class QueriesOnAHalfClosedPort : public testing::TestWithParam<int> {};

TEST_P(QueriesOnAHalfClosedPort, Row) {
    const std::vector<HalfClosedRow> rows = HalfClosedRows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kHalfClosedRowCount));
    const HalfClosedRow& row = rows[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(row.name);
    {
        HangingUpPrinter printer(row.hold);
        printer.Start();
        YbHandle h = OpenHandleOver(&printer);
        ASSERT_NE(h, nullptr);
        std::thread closer;
        switch (row.how) {
            case HalfClosed::PrinterHungUp:
                printer.HangUp();
                break;
            case HalfClosed::ClosedByAnotherThread:
                closer = std::thread([&] { printer.CloseAndNotify(); });
                break;
            case HalfClosed::ReaderStoppedPortOpen:
                printer.StopReadThread();
                break;
        }
        auto readerGone = [&] {
            const YbThreadIO::Counters c = printer.GetCounters();
            return c.threadsExited == c.startRequests;
        };
        const bool held = WaitFor([&] {
            return (row.hold == HangingUpPrinter::Hold::None || printer.Held()) && readerGone();
        });
        if (held && printer.IsOpened()) {
            EXPECT_EQ(YbPos_CheckPrinter(h, 3000), row.waiting);
            EXPECT_EQ(YbPos_QueryPrintResult(h, 3000), row.waiting);
            EXPECT_EQ(YbPos_QueryPrinterBufferEmpty(h, 3000), row.waiting);
            // A status that does not come in full is -1 whatever the reason.
            EXPECT_EQ(YbPos_QueryPrinterStatus(h, 3000), YbErrPortClosed);
            unsigned char reply[4] = {};
            EXPECT_EQ(printer.WriteThenRead(kStatusRequest.data(),
                                            static_cast<int>(kStatusRequest.size()), reply,
                                            sizeof reply, 3000),
                      row.statusRead);
        } else {
            ADD_FAILURE() << "not half closed: held " << held << ", open " << printer.IsOpened();
        }
        printer.Release();
        if (closer.joinable()) closer.join();
        EXPECT_TRUE(WaitFor([&] {
            const YbThreadIO::Counters now = printer.GetCounters();
            return now.closeDone == now.closeRequests;
        }));
        YbPort_Close(h);
        EXPECT_FALSE(printer.IsOpened());
    }
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, QueriesOnAHalfClosedPort, testing::Range(0, kHalfClosedRowCount));

// A printer that hung up, whose close the test holds before it begins, and whose close ends
// while the test's thread asks whether the port is open: the answer was read while it was
// open, the close is done before it is given.
class CloseEndsWhileAsked : public HangingUpPrinter {
public:
    CloseEndsWhileAsked() : HangingUpPrinter(Hold::BeforeTheClose) {}
    // The next question from this thread lets the close go and waits until it is done.
    void ArmForThisThread() {
        asker_ = std::this_thread::get_id();
        armed_.store(true);
    }
    bool IsOpened() override {
        const bool open = HangingUpPrinter::IsOpened();
        if (armed_.load() && std::this_thread::get_id() == asker_ && armed_.exchange(false)) {
            Release();
            WaitFor([this] {
                const Counters c = GetCounters();
                return c.closeDone == c.closeRequests;
            });
        }
        return open;
    }

private:
    std::thread::id asker_;
    std::atomic<bool> armed_{false};
};

// A close thread counts itself done only after its close: read after the port's state, the
// count of a close that ended in between would show no close under way, and the state still
// an open port, so the refused read would pass for a failed one (-3).
TEST(QueriesOnAHalfClosedPort, ACloseThatEndsWhileThePortIsAskedAboutLeavesAClosedPort) {
    CloseEndsWhileAsked printer;
    printer.Start();
    printer.HangUp();
    ASSERT_TRUE(WaitFor([&] {
        const YbThreadIO::Counters c = printer.GetCounters();
        return printer.Held() && c.threadsExited == c.startRequests;
    }));
    printer.ArmForThisThread();
    EXPECT_EQ(printer.ReadRefused(), YbErrPortClosed);
    printer.Release();
    EXPECT_TRUE(WaitFor([&] {
        const YbThreadIO::Counters c = printer.GetCounters();
        return c.closeDone == c.closeRequests;
    }));
    EXPECT_FALSE(printer.IsOpened());
}

}  // namespace
