// How long a context lives when threads meet on its handle: a call in progress on another
// thread outlives a nested or doubled close, a handle whose port the close thread closed
// is still closed once, printers that drop the connection while the test closes the
// handle, and many threads opening and closing memory handles. Each case is bounded in
// time; a deadlock shows as the test's time-out.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FakeDevices.h"
#include "LoopbackPeers.h"
#include "NetGuard.h"
#include "PrinterTestSupport.h"
#include "YbApi.h"
#include "YbHandleTable.h"
#include "YbPortContext.h"

using namespace tessuro::test;

namespace {

YbHandleTable& Table() {
    return YbHandleTable::Instance();
}

// A port whose write stops until the test lets it go, and then looks at the context of the
// handle it runs under: a context destroyed under the call would be a use after free.
class HeldPort : public YbIO {
public:
    YbHandle handle = nullptr;
    std::atomic<bool> entered{false};
    std::atomic<int> closeCalls{0};
    std::atomic<std::int32_t> lineSpacingSeen{-1};

    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

    using YbIO::Open;
    bool IsOpened() override { return open_.load(); }
    bool CanWrite() override { return open_.load(); }
    bool CanRead() override { return false; }
    void Close() override {
        closeCalls.fetch_add(1);
        open_.store(false);
    }
    int RawWrite(const void*, int len, std::uint32_t) override {
        entered.store(true);
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return released_; });
        lineSpacingSeen.store(ContextOf(handle)->settings.lineSpacing);
        return len;
    }

private:
    std::atomic<bool> open_{true};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
};

struct ClosedCount {
    YbHandle handle = nullptr;
    std::atomic<int> calls{0};
    static void Count(void* user) { static_cast<ClosedCount*>(user)->calls.fetch_add(1); }
    // The window's closed callback: on the closing thread, it closes the handle again.
    static void CloseAgain(void* user) {
        auto* self = static_cast<ClosedCount*>(user);
        self->calls.fetch_add(1);
        YbPort_Close(self->handle);
    }
};

enum class Closing { NestedInTheCallback, TwoThreadsAtOnce };

class ACallInProgress : public testing::TestWithParam<Closing> {};

TEST_P(ACallInProgress, OutlivesTheCloseOfItsHandle) {
    HeldPort port;
    YbHandle h = OpenHandleOver(&port);
    ASSERT_NE(h, nullptr);
    port.handle = h;
    ClosedCount closed;
    closed.handle = h;
    const bool nested = GetParam() == Closing::NestedInTheCallback;
    ASSERT_EQ(YbPort_SetClosedCallback(h, nested ? &ClosedCount::CloseAgain : &ClosedCount::Count,
                                       &closed),
              1);

    std::atomic<int> written{-100};
    std::thread writer([&] { written.store(YbPort_Write(h, "x", 1, 1000)); });
    ASSERT_TRUE(WaitFor([&] { return port.entered.load(); }));
    EXPECT_EQ(Table().RefCount(ContextOf(h)), 2);

    if (nested) {
        YbPort_Close(h);
    } else {
        std::atomic<int> ready{0};
        auto close = [&] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            YbPort_Close(h);
        };
        std::thread a(close), b(close);
        a.join();
        b.join();
    }
    // The port is closed once, with one callback; the handle's own reference is gone, the
    // writer's is left, so the context is still there.
    EXPECT_EQ(port.closeCalls.load(), 1);
    EXPECT_EQ(closed.calls.load(), 1);
    EXPECT_GE(Table().IndexOf(ContextOf(h)), 0);
    EXPECT_EQ(Table().RefCount(ContextOf(h)), 1);

    port.Release();
    writer.join();
    EXPECT_EQ(written.load(), 1);
    EXPECT_EQ(port.lineSpacingSeen.load(), 32);
    // The writer's release was the last.
    EXPECT_EQ(Table().Used(), 0);
    YbPort_Close(h);
    EXPECT_EQ(closed.calls.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Closings, ACallInProgress,
                         testing::Values(Closing::NestedInTheCallback, Closing::TwoThreadsAtOnce),
                         [](const testing::TestParamInfo<Closing>& info) {
                             return info.param == Closing::NestedInTheCallback
                                        ? "NestedInTheCallback"
                                        : "TwoThreadsAtOnce";
                         });

// The serial device hangs up: the close thread closes the port and calls back; the handle
// stays registered and refuses the work until the owner closes it, without a second
// callback. (The same over TCP is in the TCP handle tests.)
TEST(ApiLifetime, CloseAfterTheCloseThreadClosedASerialPort) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    YbHandle h = YbPort_OpenCom(pty.SlavePath().c_str(), 115200, 8, 0, 0, 0);
    ASSERT_NE(h, nullptr);
    struct Seen {
        std::atomic<int> calls{0};
        std::atomic<bool> otherThread{false};
        std::thread::id owner = std::this_thread::get_id();
    } seen;
    ASSERT_EQ(YbPort_SetClosedCallback(
                  h,
                  [](void* user) {
                      auto* s = static_cast<Seen*>(user);
                      s->otherThread.store(std::this_thread::get_id() != s->owner);
                      s->calls.fetch_add(1);
                  },
                  &seen),
              1);
    testing::internal::CaptureStdout();
    pty.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return seen.calls.load() == 1; }));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(seen.otherThread.load());

    EXPECT_EQ(Table().RefCount(ContextOf(h)), 1);
    char buf[4];
    EXPECT_EQ(YbPort_Write(h, "x", 1, 1000), YbErrPortClosed);
    EXPECT_EQ(YbPort_Read(h, buf, 1, 1000), YbErrPortClosed);
    EXPECT_EQ(YbPos_FeedLines(h, 1), 0);
    EXPECT_EQ(YbPos_QueryPrinterStatus(h, 60000), YbErrPortClosed);
    YbPort_Close(h);
    EXPECT_EQ(seen.calls.load(), 1);
    EXPECT_EQ(Table().Used(), 0);
}

// Hundreds of connections the printer drops while the test closes their handles: each one
// is closed once with one callback, and its context goes with its close.
TEST(ApiLifetimeStress, PrintersDropTheirConnectionsWhileTheHandlesClose) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    ASSERT_TRUE(printer.ok);
    std::mt19937 rng(17);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int rounds = 0;
    testing::internal::CaptureStdout();  // the close threads' lines
    for (; rounds < 300 && (rounds < 50 || std::chrono::steady_clock::now() < deadline); ++rounds) {
        YbHandle h = YbPort_OpenTcp("127.0.0.1", printer.port, 5000);
        ASSERT_NE(h, nullptr) << rounds;
        int conn = printer.Accept();
        ASSERT_GE(conn, 0) << rounds;
        std::atomic<int> closed{0};
        std::atomic<int> readBytes{0};
        YbPort_SetClosedCallback(
            h, [](void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }, &closed);
        YbPort_SetReadCallback(
            h,
            [](const char*, int len, void* user) {
                static_cast<std::atomic<int>*>(user)->fetch_add(len);
            },
            &readBytes);
        const unsigned dropAfterUs = rng() % 1500;
        const unsigned closeAfterUs = rng() % 1500;
        const bool reset = rng() % 2 == 0;
        std::thread drop([&] {
            SendAll(conn, "status");
            std::this_thread::sleep_for(std::chrono::microseconds(dropAfterUs));
            if (reset) {
                linger l{1, 0};
                ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            }
            ::close(conn);
        });
        std::this_thread::sleep_for(std::chrono::microseconds(closeAfterUs));
        YbPos_FeedLines(h, 1);  // may find the port open, closing or closed
        YbPort_Close(h);
        drop.join();
        ASSERT_EQ(closed.load(), 1) << rounds;
        ASSERT_EQ(Table().Used(), 0) << rounds;
        ASSERT_EQ(YbPort_Write(h, "x", 1, 100), YbErrPortClosed) << rounds;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GE(rounds, 50);
}

// Threads that open, use and close memory handles side by side, more of them at a time than
// the table holds. Every thread holds all its handles of a round before any thread closes
// its own, so each round asks for 150 entries of the 100 and at least 50 opens are
// refused: the full-table path runs in every round. While all of a round's handles are
// held, the table holds exactly the opens that succeeded (a refused open left no entry
// behind; a context it left alive shows as a leak in the sanitizer build). No handle is
// shared, and the table ends empty.
TEST(ApiLifetimeStress, ThreadsOpenWriteAndCloseMemoryHandles) {
    constexpr int kThreads = 6;
    constexpr int kHeld = 25;
    constexpr int kWanted = kThreads * kHeld;
    static_assert(kWanted > YbHandleTable::kEntries, "every round must fill the table");
    std::atomic<int> opened{0}, refused{0}, wrong{0};
    std::atomic<int> openedThisRound{0}, refusedThisRound{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);

    // A barrier whose last arrival looks at the table; the others wait for it.
    std::mutex mutex;
    std::condition_variable next;
    int arrived = 0;
    long generation = 0;
    int rounds = 0, fullRounds = 0, miscounted = 0;
    bool more = true;
    auto allHoldTheirHandles = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        const long mine = generation;
        if (++arrived < kThreads) {
            next.wait(lock, [&] { return generation != mine; });
            return;
        }
        const int held = openedThisRound.exchange(0);
        const int refusedNow = refusedThisRound.exchange(0);
        if (Table().Used() != held || held + refusedNow != kWanted) ++miscounted;
        if (held == YbHandleTable::kEntries) ++fullRounds;
        ++rounds;
        more = rounds < 10 || std::chrono::steady_clock::now() < deadline;
        arrived = 0;
        ++generation;
        next.notify_all();
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0;; ++round) {
                std::vector<std::pair<YbHandle, std::string>> held;
                for (int i = 0; i < kHeld; ++i) {
                    YbHandle h = YbPort_OpenMemory(64);
                    if (!h) {
                        refused.fetch_add(1);
                        refusedThisRound.fetch_add(1);
                        continue;
                    }
                    opened.fetch_add(1);
                    openedThisRound.fetch_add(1);
                    std::string mine = "t" + std::to_string(t) + "r" + std::to_string(round) + "i" +
                                       std::to_string(i);
                    if (YbPort_Write(h, mine.data(), static_cast<int>(mine.size()), 100) !=
                            static_cast<int>(mine.size()) ||
                        YbPos_FeedLines(h, 1) != 1)
                        wrong.fetch_add(1);
                    held.emplace_back(h, mine + "\x1b\x64\x01");
                }
                allHoldTheirHandles();
                for (auto& [h, expected] : held) {
                    const char* buf = YbPort_GetMemoryBuffer(h);
                    int len = YbPort_GetMemoryLength(h);
                    if (!buf || std::string(buf, static_cast<std::size_t>(len)) != expected)
                        wrong.fetch_add(1);
                    YbPort_Close(h);
                }
                // Read after the barrier that set it, and written again only once every
                // thread has come back to the barrier.
                if (!more) break;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(miscounted, 0);
    EXPECT_GE(rounds, 10);
    EXPECT_EQ(fullRounds, rounds);  // every round filled the table
    EXPECT_GE(refused.load(), rounds * (kWanted - YbHandleTable::kEntries));
    EXPECT_EQ(opened.load() + refused.load(), rounds * kWanted);
    EXPECT_EQ(Table().Used(), 0);
    std::printf("%d rounds: opened %d, refused %d\n", rounds, opened.load(), refused.load());
}

}  // namespace
