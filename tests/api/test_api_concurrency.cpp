// Calls on one handle from several threads at once, as the API allows: transaction checks,
// setters and page drawing on one handle. The mirrors and the check counter are shared by
// the threads (the ThreadSanitizer build watches them), and no two checks may take the same
// counter value.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPeers.h"
#include "NetGuard.h"
#include "PrinterTestSupport.h"
#include "RemotePrinter.h"
#include "YbApi.h"
#include "YbHandleTable.h"
#include "YbPortContext.h"

using namespace tessuro::test;

namespace {

// The indices of the transaction checks in the bytes a port was sent, in order.
std::vector<unsigned> CheckIndices(const std::string& sent) {
    const std::string head = Hex("1D 28 48 06 00 30 30");
    std::vector<unsigned> indices;
    for (std::size_t at = sent.find(head); at != std::string::npos && at + 11 <= sent.size();
         at = sent.find(head, at + 11)) {
        unsigned index = 0;
        for (int b = 0; b < 4; ++b)
            index |= static_cast<unsigned>(static_cast<unsigned char>(sent[at + 7 + b])) << (8 * b);
        indices.push_back(index);
    }
    return indices;
}

// How often each index goes out when checks 1 to n each take a counter value of their own.
std::map<unsigned, int> IndicesOfChecks(int n) {
    std::map<unsigned, int> uses;
    for (int k = 1; k <= n; ++k)
        ++uses[static_cast<unsigned>(k % 10)];
    return uses;
}

std::map<unsigned, int> Uses(const std::vector<unsigned>& indices) {
    std::map<unsigned, int> uses;
    for (unsigned index : indices)
        ++uses[index];
    return uses;
}

// Threads that set the mirrored settings and draw on the page of one handle, over and over,
// until stopped; each counts the calls that did not succeed.
class SettersAndPageDrawing {
public:
    explicit SettersAndPageDrawing(YbHandle h) {
        threads_.emplace_back([this, h] {
            for (int v = 0; !stop_.load(); ++v) {
                int ok = YbPos_SetCharScale(h, v % 9, (v + 1) % 9) +
                         YbPos_SetBarcodeHeight(h, 40 + v % 300) +
                         YbPos_SetBarcodeUnitWidth(h, 2 + v % 3) +
                         YbPos_SetBarcodeHriPosition(h, v % 4) + YbPos_SetBarcodeHriFont(h, v % 2) +
                         YbPos_SetLineSpacing(h, 30 + v % 3) + YbPage_SetDirection(h, v % 4) +
                         YbPage_SetArea(h, 0, 0, 576 - v % 2, 400);
                if (ok != 8) failed_.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        threads_.emplace_back([this, h] {
            while (!stop_.load()) {
                int ok = YbPage_DrawTextUtf8(h, -2, -2, u"ABC") +
                         YbPage_DrawBarcode(h, -3, -2, 73, "No.12345") +
                         YbPage_DrawQrCode(h, -2, -3, 4, 2, "hello") +
                         YbPage_DrawFrame(h, -2, -2, 100, 50, 2, 1);
                if (ok != 4) failed_.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~SettersAndPageDrawing() { Stop(); }
    // Stops and joins the threads; the calls that failed.
    int Stop() {
        stop_.store(true);
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
        return failed_.load();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> failed_{0};
    std::vector<std::thread> threads_;
};

// Several threads check at once, on a file handle: each check writes its request and then
// fails at once, since a file cannot be read. Every check takes a counter value of its own.
TEST(ApiConcurrency, ChecksSettersAndPageDrawingOnOneFileHandle) {
    constexpr int kThreads = 3;
    constexpr int kChecksEach = 300;
    char path[] = "/tmp/tessuro-concurrency-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    YbHandle h = YbPort_OpenFile(path);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(YbPage_Begin(h, 0, 0, 0, 0, 576, 400), 1);

    std::vector<std::vector<int>> results(kThreads);
    {
        SettersAndPageDrawing others(h);
        std::vector<std::thread> checks;
        for (int t = 0; t < kThreads; ++t) {
            checks.emplace_back([&, t] {
                for (int i = 0; i < kChecksEach; ++i)
                    results[t].push_back(YbPos_QueryPrintResult(h, 1000));
            });
        }
        for (std::thread& t : checks)
            t.join();
        EXPECT_EQ(others.Stop(), 0);
    }
    EXPECT_EQ(ContextOf(h)->settings.printResultCounter, kThreads * kChecksEach);
    YbPort_Close(h);

    for (const std::vector<int>& r : results)
        for (int result : r)
            EXPECT_EQ(result, YbErrRead);
    std::ifstream in(path, std::ios::binary);
    std::string sent((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    std::vector<unsigned> indices = CheckIndices(sent);
    EXPECT_EQ(indices.size(), static_cast<std::size_t>(kThreads * kChecksEach));
    EXPECT_EQ(Uses(indices), IndicesOfChecks(kThreads * kChecksEach));
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// A TCP handle to a printer on loopback, and the printer's end of the connection, which
// closes with the line.
struct LoopbackLine {
    TcpListener listener;
    YbHandle handle = nullptr;
    int conn = -1;

    ~LoopbackLine() {
        if (conn >= 0) ::close(conn);
    }
    // False when the handle or the connection could not be made.
    bool Open() {
        if (!listener.ok) return false;
        handle = YbPort_OpenTcp("127.0.0.1", listener.port, 5000);
        if (!handle) return false;
        conn = listener.Accept();
        return conn >= 0;
    }
};

// The printer's answer "printed" to the check of index i.
std::string Printed(unsigned i) {
    return Hex("37 22") + std::string(1, static_cast<char>(i)) + Hex("00 00 00 00");
}

// The printer's answer "printed" to each check index 0 to 9, as often as it is asked.
std::vector<Reaction> PrintedAnswers() {
    std::vector<Reaction> answers;
    for (unsigned i = 0; i < 10; ++i) {
        Reaction r = Reaction::Reply(TicketRequest(i), Printed(i), 20);
        r.times = -1;
        answers.push_back(r);
    }
    return answers;
}

// Checks that a printer on loopback answers, while other threads set and draw on the same
// TCP handle. One thread checks: the answers come through the port's ring, which has room
// for one reader only.
TEST(ApiConcurrency, AnsweredChecksWhileOtherThreadsSetAndDrawOnTheHandle) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    constexpr int kChecks = 12;
    LoopbackLine line;
    ASSERT_TRUE(line.Open());
    YbHandle h = line.handle;
    const int conn = line.conn;
    std::vector<Reaction> answers = PrintedAnswers();
    RemotePrinter printer(
        conn, [] {}, answers);
    printer.Start();
    ASSERT_EQ(YbPage_Begin(h, 0, 0, 0, 0, 576, 400), 1);

    std::vector<int> results;
    testing::internal::CaptureStdout();  // the checks' debug lines
    {
        SettersAndPageDrawing others(h);
        for (int i = 0; i < kChecks; ++i)
            results.push_back(YbPos_QueryPrintResult(h, 3000));
        EXPECT_EQ(others.Stop(), 0);
    }
    testing::internal::GetCapturedStdout();
    printer.Drain();

    // Each check sent the next index and took the printer's answer to it.
    EXPECT_EQ(results, std::vector<int>(kChecks, 0));
    std::vector<unsigned> expected;
    for (int k = 1; k <= kChecks; ++k)
        expected.push_back(static_cast<unsigned>(k % 10));
    EXPECT_EQ(CheckIndices(printer.Received()), expected);
    EXPECT_EQ(ContextOf(h)->settings.printResultCounter, kChecks);

    YbPort_Close(h);
    printer.Stop();
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// The bytes a printer on loopback sends, taken from one TCP handle by two threads at once:
// both read, or one reads and the other drops. Every byte goes to exactly one of them.
TEST(ApiConcurrency, EveryReceivedByteGoesToExactlyOneOfTwoThreads) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    constexpr long kBytes = 300000;
    std::string sent(static_cast<std::size_t>(kBytes), '\0');
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i % 251);
    for (bool secondDrops : {false, true}) {
        SCOPED_TRACE(secondDrops ? "a reader and a dropper" : "two readers");
        LoopbackLine line;
        ASSERT_TRUE(line.Open());
        YbHandle h = line.handle;
        const int conn = line.conn;
        std::thread sender([&] { SendAll(conn, sent); });

        std::atomic<long> taken{0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string readBy[2];
        std::vector<std::thread> takers;
        for (int t = 0; t < 2; ++t) {
            takers.emplace_back([&, t] {
                char buf[512];
                while (taken.load() < kBytes && std::chrono::steady_clock::now() < deadline) {
                    if (t == 1 && secondDrops) {
                        int n = YbPort_Discard(h, 700);
                        if (n < 0) break;
                        if (n > 0) taken.fetch_add(n);
                        if (n == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
                    } else {
                        int n = YbPort_Read(h, buf, sizeof buf, 0);
                        if (n < 0) break;
                        if (n == 0) continue;
                        readBy[t].append(buf, static_cast<std::size_t>(n));
                        taken.fetch_add(n);
                    }
                }
            });
        }
        for (std::thread& t : takers)
            t.join();
        YbPort_Close(h);  // a sender still blocked on bytes nobody takes fails now
        sender.join();
        EXPECT_EQ(taken.load(), kBytes);
        if (!secondDrops) {
            std::map<char, long> sentCounts, readCounts;
            for (char c : sent)
                ++sentCounts[c];
            for (const std::string& r : readBy)
                for (char c : r)
                    ++readCounts[c];
            EXPECT_TRUE(readCounts == sentCounts);
        }
    }
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// Transaction checks and status queries from four threads on one TCP handle, every one of
// them answered by the printer: each query takes its own answer.
TEST(ApiConcurrency, QueriesFromFourThreadsEachTakeTheirOwnAnswer) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    constexpr int kThreads = 4;
    constexpr int kRoundsEach = 6;  // a check and a status query in each round
    const int kStatus = 0x12121216;
    LoopbackLine line;
    ASSERT_TRUE(line.Open());
    YbHandle h = line.handle;
    const int conn = line.conn;
    std::vector<Reaction> answers = PrintedAnswers();
    Reaction status = Reaction::Reply(kStatusRequest, Hex("16 12 12 12"), 20);
    status.times = -1;
    answers.push_back(status);
    RemotePrinter printer(
        conn, [] {}, answers);
    printer.Start();

    std::vector<std::vector<int>> checks(kThreads), statuses(kThreads);
    testing::internal::CaptureStdout();  // the checks' debug lines
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kRoundsEach; ++i) {
                    checks[t].push_back(YbPos_QueryPrintResult(h, 3000));
                    statuses[t].push_back(YbPos_QueryPrinterStatus(h, 3000));
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
    }
    testing::internal::GetCapturedStdout();
    printer.Drain();

    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(checks[t], std::vector<int>(kRoundsEach, 0)) << "thread " << t;
        EXPECT_EQ(statuses[t], std::vector<int>(kRoundsEach, kStatus)) << "thread " << t;
    }
    EXPECT_EQ(Uses(CheckIndices(printer.Received())), IndicesOfChecks(kThreads * kRoundsEach));
    YbPort_Close(h);
    printer.Stop();
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// A call on a handle where another thread's read has the turn at the received bytes, the
// printer silent: the wait for the turn counts against the call's own time-out, so each
// call ends with its usual time-out result as soon as it would alone (a read of 1000 ms
// lasts at most two whole seconds), long before the other read ends. A drop does not wait.
struct TurnCall {
    const char* name;
    std::function<int(YbHandle)> call;
    int timedOut;  // what the call gives when its time-out runs out
};

const std::vector<TurnCall>& TurnCalls() {
    static const std::vector<TurnCall> calls = {
        {"status query", [](YbHandle h) { return YbPos_QueryPrinterStatus(h, 1000); },
         YbErrPortClosed},
        {"transaction check", [](YbHandle h) { return YbPos_QueryPrintResult(h, 1000); },
         YbErrTimeout},
        {"buffer-empty query", [](YbHandle h) { return YbPos_QueryPrinterBufferEmpty(h, 1000); },
         YbErrTimeout},
        {"device check", [](YbHandle h) { return YbPos_CheckPrinter(h, 1000); }, YbErrTimeout},
        {"read",
         [](YbHandle h) {
             char one = 0;
             return YbPort_Read(h, &one, 1, 100);
         },
         0},
        {"drop", [](YbHandle h) { return YbPort_Discard(h, 10); }, 0},
    };
    return calls;
}

// True once a call of another thread has the turn at the handle's received bytes.
bool AnotherHasTheTurn(YbHandle h) {
    YbConsumerTurns& turns = ContextOf(h)->consumerTurns;
    if (!turns.TryTake()) return true;
    turns.Give();
    return false;
}

class TurnWhileAnotherReads : public ::testing::TestWithParam<bool> {};

TEST_P(TurnWhileAnotherReads, ACallKeepsItsOwnTimeOut) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    const bool readsOverAndOver = GetParam();
    LoopbackLine line;
    ASSERT_TRUE(line.Open());
    YbHandle h = line.handle;
    const int conn = line.conn;

    // One read of 60 s, or reads of 1000 ms one after another, until the handle closes.
    std::atomic<bool> reading{true};
    std::thread other([&] {
        char buf[100];
        if (readsOverAndOver) {
            while (YbPort_Read(h, buf, 64, 1000) >= 0) {
            }
        } else {
            YbPort_Read(h, buf, sizeof buf, 60000);
        }
        reading.store(false);
    });
    EXPECT_TRUE(WaitFor([&] { return AnotherHasTheTurn(h); }));  // its first read has begun

    using Clock = std::chrono::steady_clock;
    for (const TurnCall& c : TurnCalls()) {
        SCOPED_TRACE(c.name);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(c.call(h), c.timedOut);
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_LT(ms, 10000) << "the call took " << ms << " ms";
        EXPECT_TRUE(reading.load());
    }
    if (!readsOverAndOver) {
        // No call had its turn, so none sent its request.
        char b = 0;
        EXPECT_LT(::recv(conn, &b, 1, MSG_DONTWAIT), 1);
    }
    YbPort_Close(h);  // ends the other read
    other.join();
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

INSTANTIATE_TEST_SUITE_P(ApiConcurrency, TurnWhileAnotherReads, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ReadsOverAndOver" : "OneLongRead";
                         });

// A query whose turn comes while its time-out still runs works with what is left of it.
TEST(ApiConcurrency, AQueryWhoseTurnComesInTimeIsAnswered) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    LoopbackLine line;
    ASSERT_TRUE(line.Open());
    YbHandle h = line.handle;
    const int conn = line.conn;
    Reaction status = Reaction::Reply(kStatusRequest, Hex("16 12 12 12"), 20);
    RemotePrinter printer(conn, [] {}, {status});
    printer.Start();

    std::thread other([&] {
        char buf[100];
        YbPort_Read(h, buf, sizeof buf, 1000);  // one to two seconds of silence
    });
    EXPECT_TRUE(WaitFor([&] { return AnotherHasTheTurn(h); }));
    EXPECT_EQ(YbPos_QueryPrinterStatus(h, 5000), 0x12121216);
    other.join();
    YbPort_Close(h);
    printer.Stop();
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// True once n callers on the handle have the turn at its received bytes or wait for it.
bool CallersInLine(YbHandle h, std::size_t n) {
    return WaitFor([&] { return ContextOf(h)->consumerTurns.Callers() == n; });
}

// A read that has the turn at the handle's received bytes until the printer sends a byte.
class HoldingRead {
public:
    explicit HoldingRead(YbHandle h)
        : thread_([this, h] { result_.store(YbPort_Read(h, &held_, 1, 30000)); }) {}
    ~HoldingRead() {
        if (thread_.joinable()) thread_.join();
    }
    bool StillReading() const { return result_.load() == kReading; }
    // The printer sends X, which ends the read with it.
    void End(RemotePrinter& printer) {
        printer.Send("X");
        thread_.join();
        EXPECT_EQ(result_.load(), 1);
        EXPECT_EQ(held_, 'X');
    }

private:
    static constexpr int kReading = -100;
    char held_ = 0;
    std::atomic<int> result_{kReading};
    std::thread thread_;
};

// Two calls wait behind a read that has the turn, and one of them gives up. Only the one
// that gave up leaves the line: the read keeps its turn (nothing reaches the printer, the
// other waiter takes no answer) until it ends, and then the other waiter has its turn. The
// later waiter gives up first in one row and the earlier in the other, so a give-up that
// took the holder's place in the line, or the last place, lets a waiter in early or keeps
// one out.
class AWaiterGivesUp : public ::testing::TestWithParam<bool> {};

TEST_P(AWaiterGivesUp, OnlyItLeavesTheLine) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    const bool earlierGivesUp = GetParam();
    LoopbackLine line;
    ASSERT_TRUE(line.Open());
    YbHandle h = line.handle;
    Reaction status = Reaction::Reply(kStatusRequest, Hex("16 12 12 12"), 20);
    RemotePrinter printer(line.conn, [] {}, {status});
    printer.Start();

    HoldingRead holder(h);
    EXPECT_TRUE(CallersInLine(h, 1));

    // The waiter that stays asks for the status; the one that gives up checks a ticket.
    std::atomic<bool> stayerDone{false};
    std::atomic<int> stayerResult{0}, giverResult{0};
    std::function<void()> stay = [&] {
        stayerResult.store(YbPos_QueryPrinterStatus(h, 15000));
        stayerDone.store(true);
    };
    std::function<void()> giveUp = [&] { giverResult.store(YbPos_QueryPrintResult(h, 2000)); };
    std::thread first(earlierGivesUp ? giveUp : stay);
    EXPECT_TRUE(CallersInLine(h, 2));
    std::thread second(earlierGivesUp ? stay : giveUp);
    EXPECT_TRUE(CallersInLine(h, 3));
    std::thread& giver = earlierGivesUp ? first : second;
    std::thread& stayer = earlierGivesUp ? second : first;

    giver.join();
    EXPECT_EQ(giverResult.load(), YbErrTimeout);
    // A waiter let in now would send its request at once.
    EXPECT_FALSE(printer.WaitForBytes(1, 1000)) << ToHex(printer.Received());
    EXPECT_FALSE(stayerDone.load());
    EXPECT_TRUE(holder.StillReading());

    holder.End(printer);
    stayer.join();
    EXPECT_EQ(stayerResult.load(), 0x12121216);
    printer.Drain();
    EXPECT_EQ(ToHex(printer.Received()), ToHex(kStatusRequest));
    EXPECT_EQ(ContextOf(h)->settings.printResultCounter, 0);  // the check never had its turn

    // The line is empty again: a drop takes what arrives.
    printer.Send("abc");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int dropped = 0;
    while (dropped < 3 && std::chrono::steady_clock::now() < deadline) {
        const int n = YbPort_Discard(h, 3 - dropped);
        if (n < 0) break;
        dropped += n;
    }
    EXPECT_EQ(dropped, 3);

    YbPort_Close(h);
    printer.Stop();
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

INSTANTIATE_TEST_SUITE_P(ApiConcurrency, AWaiterGivesUp, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "EarlierWaiter" : "LaterWaiter";
                         });

// A query whose turn comes after seconds of waiting works only for what is left of its
// time-out: on a silent printer it ends about when it would have ended with the turn at
// once, not a whole time-out after its turn came.
TEST(ApiConcurrency, AQueryWhoseTurnCameLateEndsWithinItsOwnTimeOut) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    constexpr int kHoldMs = 5000;   // the holder's read: 5 to 6 s of silence
    constexpr int kQueryMs = 7000;  // what is left after the wait: 1 to 2 s
    LoopbackLine line;
    ASSERT_TRUE(line.Open());
    YbHandle h = line.handle;
    RemotePrinter printer(line.conn, [] {});
    printer.Start();

    const std::int64_t holderStart = printer.NowMs();
    std::thread holder([&] {
        char buf[8];
        YbPort_Read(h, buf, sizeof buf, kHoldMs);
    });
    EXPECT_TRUE(CallersInLine(h, 1));
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(YbPos_QueryPrinterStatus(h, kQueryMs), YbErrPortClosed);
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // What is left, rounded up to whole seconds and counted in whole seconds, may run up to
    // two seconds past the time-out; the whole time-out after the wait would take 12 s or more.
    EXPECT_LT(ms, kQueryMs + 3500) << "the query took " << ms << " ms";
    holder.join();

    // It had its turn: its request came once the holder's read had ended.
    printer.Drain();
    const std::vector<RemotePrinter::Arrival> arrivals = printer.Arrivals();
    EXPECT_FALSE(arrivals.empty());
    if (!arrivals.empty()) {
        EXPECT_GT(arrivals.front().ms, holderStart + kHoldMs);
    }
    EXPECT_EQ(ToHex(printer.Received()), ToHex(kStatusRequest));

    YbPort_Close(h);
    printer.Stop();
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// A drop never waits for its turn: while a read has it, and while a query waits behind the
// read, a drop returns 0 at once and leaves the line as it was.
TEST(ApiConcurrency, ADropReturnsAtOnceWhileAnotherHasOrWaitsForTheTurn) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    LoopbackLine line;
    ASSERT_TRUE(line.Open());
    YbHandle h = line.handle;
    Reaction status = Reaction::Reply(kStatusRequest, Hex("16 12 12 12"), 20);
    RemotePrinter printer(line.conn, [] {}, {status});
    printer.Start();

    using Clock = std::chrono::steady_clock;
    auto timedDrop = [&] {
        const Clock::time_point asked = Clock::now();
        EXPECT_EQ(YbPort_Discard(h, 10), 0);
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
        EXPECT_LT(ms, 500) << "the drop took " << ms << " ms";
    };
    HoldingRead holder(h);
    EXPECT_TRUE(CallersInLine(h, 1));
    {
        SCOPED_TRACE("a read has the turn");
        timedDrop();
    }
    std::atomic<int> waiterResult{0};
    std::thread waiter([&] { waiterResult.store(YbPos_QueryPrinterStatus(h, 15000)); });
    EXPECT_TRUE(CallersInLine(h, 2));
    {
        SCOPED_TRACE("a query waits behind the read");
        timedDrop();
    }
    EXPECT_EQ(ContextOf(h)->consumerTurns.Callers(), 2u);

    holder.End(printer);
    waiter.join();
    EXPECT_EQ(waiterResult.load(), 0x12121216);
    YbPort_Close(h);
    printer.Stop();
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// Records written from four threads to one memory handle: each lands whole, once.
TEST(ApiConcurrency, RecordsWrittenFromFourThreadsToOneMemoryHandleAllLandWhole) {
    constexpr int kThreads = 4;
    constexpr int kRecordsEach = 2000;
    constexpr int kRecord = 8;
    YbHandle h = YbPort_OpenMemory(kThreads * kRecordsEach * kRecord);
    ASSERT_NE(h, nullptr);
    std::vector<std::thread> writers;
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kRecordsEach; ++i) {
                char record[kRecord] = {static_cast<char>(t),
                                        static_cast<char>(i & 0xFF),
                                        static_cast<char>(i >> 8),
                                        'R',
                                        'E',
                                        'C',
                                        'O',
                                        'K'};
                if (YbPort_Write(h, record, kRecord, 1000) != kRecord) failed.fetch_add(1);
            }
        });
    }
    for (std::thread& t : writers)
        t.join();
    EXPECT_EQ(failed.load(), 0);
    ASSERT_EQ(YbPort_GetMemoryLength(h), kThreads * kRecordsEach * kRecord);
    const std::string all(YbPort_GetMemoryBuffer(h), kThreads * kRecordsEach * kRecord);
    std::map<std::pair<int, int>, int> seen;
    for (std::size_t at = 0; at < all.size(); at += kRecord) {
        EXPECT_EQ(all.compare(at + 3, 5, "RECOK"), 0) << at;
        const int t = static_cast<unsigned char>(all[at]);
        const int i = static_cast<unsigned char>(all[at + 1]) |
                      (static_cast<unsigned char>(all[at + 2]) << 8);
        ++seen[{t, i}];
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kRecordsEach));
    YbPort_Close(h);
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

}  // namespace
