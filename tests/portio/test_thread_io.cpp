// The reader thread, the ring and the close thread, on a scripted device whose reads hand
// out chunks, nothing (0) or a failure (-1), and block until the cancel flag is raised when
// the script has run dry.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <deque>
#include <mutex>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "PortTestHelpers.h"
#include "ScriptedPort.h"
#include "YbThreadIO.h"

using tessuro::test::FakeSeconds;
using tessuro::test::WaitFor;

namespace {

std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i % 251);
    return s;
}

class ScriptedDevice : public YbThreadIO {
public:
    ~ScriptedDevice() override { WaitForThreads(); }

    std::atomic<bool> open{true};
    std::atomic<bool> readable{true};
    std::atomic<int> closeCalls{0};
    std::atomic<std::thread::id> readerThread{};

    // Bytes to hand out (in pieces of at most the asked length), or a bare result.
    void Feed(const std::string& bytes) {
        std::lock_guard<std::mutex> lock(mutex);
        steps.push_back(Step{bytes, 0});
    }
    void FeedResult(int result) {
        std::lock_guard<std::mutex> lock(mutex);
        steps.push_back(Step{std::string(), result});
    }
    // A device read that throws, as one whose memory ran out.
    void FeedThrow() {
        std::lock_guard<std::mutex> lock(mutex);
        steps.push_back(Step{std::string(), 0, true});
    }

    bool IsOpened() override { return open.load(); }
    bool CanRead() override { return open.load() && readable.load(); }
    void Close() override {
        StopAndWaitForReader();
        closeCalls.fetch_add(1);
        open.store(false);
    }
    void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    int RawRead(void* buf, int len, std::uint32_t, volatile char* cancel) override {
        readerThread.store(std::this_thread::get_id());
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!steps.empty()) {
                    Step& step = steps.front();
                    if (step.bytes.empty()) {
                        int r = step.result;
                        bool throws = step.throws;
                        steps.pop_front();
                        if (throws) throw std::bad_alloc();
                        return r;
                    }
                    int n = std::min<int>(len, static_cast<int>(step.bytes.size()));
                    step.bytes.copy(static_cast<char*>(buf), static_cast<std::size_t>(n));
                    step.bytes.erase(0, static_cast<std::size_t>(n));
                    if (step.bytes.empty()) steps.pop_front();
                    return n;
                }
            }
            if (YbLoadFlag(cancel)) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    using YbThreadIO::StopAndWaitForReader;

private:
    struct Step {
        std::string bytes;
        int result;
        bool throws = false;
    };
    std::mutex mutex;
    std::deque<Step> steps;
};

struct ChunkRecorder {
    std::mutex mutex;
    std::vector<std::string> chunks;
    std::vector<std::uint32_t> ringSizes;  // bytes in the ring when each chunk arrived
    ScriptedDevice* port = nullptr;
    static void OnRead(const char* data, int len, void* user) {
        auto* self = static_cast<ChunkRecorder*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->chunks.emplace_back(data, static_cast<std::size_t>(len));
        self->ringSizes.push_back(self->port->RingSize());
    }
};

struct ClosedRecorder {
    std::atomic<int> calls{0};
    std::atomic<std::thread::id> thread{};
    std::atomic<bool> throws{false};  // as a callback whose own allocation fails
    static void OnClosed(void* user) {
        auto* self = static_cast<ClosedRecorder*>(user);
        self->thread.store(std::this_thread::get_id());
        self->calls.fetch_add(1);
        if (self->throws.load()) throw std::bad_alloc();
    }
};

void ThrowingReadCallback(const char*, int, void*) {
    throw std::bad_alloc();
}

TEST(ThreadIO, ReadCallbackSeesEachChunkAsReadBeforeTheRingHoldsIt) {
    ScriptedDevice port;
    ChunkRecorder rec;
    rec.port = &port;
    port.SetReadCallback(&ChunkRecorder::OnRead, &rec);
    port.SetReadChunkSize(4);
    port.Feed("abcdefghij");
    port.Feed("xy");
    port.StartReadThread();
    ASSERT_TRUE(WaitFor([&] { return port.RingSize() == 12; }));

    {
        std::lock_guard<std::mutex> lock(rec.mutex);
        EXPECT_EQ(rec.chunks, (std::vector<std::string>{"abcd", "efgh", "ij", "xy"}));
        // Nobody takes bytes out, so the ring holds exactly the earlier chunks.
        EXPECT_EQ(rec.ringSizes, (std::vector<std::uint32_t>{0, 4, 8, 10}));
    }
    char buf[16] = {};
    EXPECT_EQ(port.Read(buf, 12, 1000), 12);
    EXPECT_EQ(std::string(buf, 12), "abcdefghijxy");
    EXPECT_EQ(port.Read(buf, 0, 1000), 0);

    port.Close();
    auto c = port.GetCounters();
    EXPECT_EQ(c.startRequests, 1);
    EXPECT_EQ(c.threadsStarted, 1);
    EXPECT_EQ(c.threadsExited, 1);
    EXPECT_EQ(c.closeRequests, 0);
}

TEST(ThreadIO, FullRingHoldsOneLessThanItsSizeAndLosesNothing) {
    ScriptedDevice port;
    port.SetReadChunkSize(1024);
    const std::string input = Pattern(16383 + 517);
    port.Feed(input);
    port.StartReadThread();
    ASSERT_TRUE(WaitFor([&] { return port.RingSize() == 16383; }));
    // The reader waits for room instead of dropping the next byte.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(port.RingSize(), 16383u);

    std::string out(input.size(), '\0');
    EXPECT_EQ(port.Read(&out[0], static_cast<int>(out.size()), 5000),
              static_cast<int>(input.size()));
    EXPECT_TRUE(out == input);
    EXPECT_EQ(port.RingSize(), 0u);
    port.Close();
}

TEST(ThreadIO, ReadReturnsWhatCameOnceItsWholeSecondsRunOut) {
    FakeSeconds clock;
    ScriptedDevice port;
    port.Feed("abc");
    port.StartReadThread();
    ASSERT_TRUE(WaitFor([&] { return port.RingSize() == 3; }));

    std::atomic<int> result{-100};
    char buf[10] = {};
    std::thread reader([&] { result.store(port.Read(buf, 10, 1000)); });
    ASSERT_TRUE(WaitFor([&] { return port.RingSize() == 0; }));
    // A limit of one second ends only once more than one whole second has passed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result.load(), -100);
    clock.Advance();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result.load(), -100);
    clock.Advance();
    reader.join();
    EXPECT_EQ(result.load(), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    port.Close();
}

// A device whose bytes come, and whose port then closes, while a read waits for them: the
// first wait of the reading thread brings both.
class ClosesWhileAReadWaits : public ScriptedDevice {
public:
    std::atomic<std::thread::id> readingThread{};
    void Sleep(int ms) override {
        if (std::this_thread::get_id() == readingThread.load() && !closed.exchange(true)) {
            Feed("abc");
            WaitFor([&] { return RingSize() == 3; });
            Close();
            return;
        }
        ScriptedDevice::Sleep(ms);
    }

private:
    std::atomic<bool> closed{false};
};

TEST(ThreadIO, AReadWaitingWhenThePortClosesTakesWhatCameBefore) {
    ClosesWhileAReadWaits port;
    port.StartReadThread();
    port.readingThread.store(std::this_thread::get_id());
    char buf[8] = {};
    EXPECT_EQ(port.Read(buf, 8, 5000), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_FALSE(port.IsOpened());
    EXPECT_EQ(port.Read(buf, 8, 0), YbErrPortClosed);
}

// A device whose close, on the close thread, holds on after its reader has gone until the
// test lets it finish: the port is still open then, but it is closing.
class HeldClose : public ScriptedDevice {
public:
    std::atomic<bool> closing{false};
    std::atomic<bool> release{false};
    void Close() override {
        StopAndWaitForReader();
        closing.store(true);
        WaitFor([&] { return release.load(); });
        ScriptedDevice::Close();
    }
};

TEST(ThreadIO, AReadWhileTheCloseThreadClosesTakesWhatCameBefore) {
    HeldClose port;
    port.Feed("xy");
    port.FeedResult(-1);
    ::testing::internal::CaptureStdout();  // the close thread's debug lines
    port.StartReadThread();
    ASSERT_TRUE(WaitFor([&] { return port.closing.load(); }));
    EXPECT_TRUE(port.IsOpened());
    char buf[4] = {};
    EXPECT_EQ(port.Read(buf, 4, 0), 2);
    EXPECT_EQ(std::string(buf, 2), "xy");
    EXPECT_EQ(port.Read(buf, 4, 0), YbErrPortClosed);
    port.release.store(true);
    ASSERT_TRUE(WaitFor([&] { return port.GetCounters().closeDone == 1; }));
    ::testing::internal::GetCapturedStdout();
}

TEST(ThreadIO, ReadRefusesAPortWithoutARunningReader) {
    ScriptedDevice port;
    char buf[4];
    EXPECT_EQ(port.Read(buf, 4, 0), YbErrPortClosed);  // never started (parallel, spooler)
    port.Feed("ab");
    port.StartReadThread();
    ASSERT_TRUE(WaitFor([&] { return port.RingSize() == 2; }));
    EXPECT_EQ(port.Read(buf, -1, 0), YbErrPortClosed);
    port.StopAndWaitForReader();
    EXPECT_TRUE(port.IsOpened());
    EXPECT_EQ(port.Read(buf, 2, 0), YbErrPortClosed);  // bytes left, but no reader
    port.Close();
}

// Every way a device can fail under the reader ends in the close thread: a failed or
// throwing device read, a port that turns unreadable, a read callback that throws; and a
// closed callback that throws there ends nothing more than the close.
enum class Failure {
    ReadFails,
    PortTurnsUnreadable,
    ReadThrows,
    ReadCallbackThrows,
    ClosedCallbackThrows
};

const char* FailureName(Failure f) {
    switch (f) {
        case Failure::ReadFails:
            return "ReadFails";
        case Failure::PortTurnsUnreadable:
            return "PortTurnsUnreadable";
        case Failure::ReadThrows:
            return "ReadThrows";
        case Failure::ReadCallbackThrows:
            return "ReadCallbackThrows";
        case Failure::ClosedCallbackThrows:
            return "ClosedCallbackThrows";
    }
    return "?";
}

void PrintTo(Failure f, std::ostream* os) {
    *os << FailureName(f);
}

class FailingDevice : public ::testing::TestWithParam<Failure> {};

TEST_P(FailingDevice, ClosesThePortOnTheCloseThreadWithOneCallback) {
    ScriptedDevice port;
    ClosedRecorder closed;
    port.SetClosedCallback(&ClosedRecorder::OnClosed, &closed);
    port.Feed("xy");
    ::testing::internal::CaptureStdout();
    port.StartReadThread();
    ASSERT_TRUE(WaitFor([&] { return port.RingSize() == 2; }));
    switch (GetParam()) {
        case Failure::ReadFails:
            port.FeedResult(-1);
            break;
        case Failure::PortTurnsUnreadable:
            port.readable.store(false);
            port.Feed("z");  // wakes the reader; its next pass finds the port unreadable
            break;
        case Failure::ReadThrows:
            port.FeedThrow();
            break;
        case Failure::ReadCallbackThrows:
            port.SetReadCallback(&ThrowingReadCallback, nullptr);
            port.Feed("z");  // dropped: the callback sees a chunk before the ring does
            break;
        case Failure::ClosedCallbackThrows:
            closed.throws.store(true);
            port.FeedResult(-1);
            break;
    }
    ASSERT_TRUE(WaitFor([&] { return port.GetCounters().closeDone == 1; }));
    std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(closed.calls.load(), 1);
    EXPECT_NE(closed.thread.load(), std::this_thread::get_id());
    EXPECT_NE(closed.thread.load(), port.readerThread.load());
    EXPECT_EQ(port.closeCalls.load(), 1);
    EXPECT_FALSE(port.IsOpened());
    auto c = port.GetCounters();
    EXPECT_EQ(c.closeRequests, 1);
    EXPECT_EQ(c.closeEntered, 1);
    EXPECT_EQ(c.closeDone, 1);
    EXPECT_EQ(c.threadsExited, c.startRequests);

    char expected[160];
    void* self = static_cast<void*>(static_cast<YbThreadIO*>(&port));
    std::snprintf(expected, sizeof expected, "StartCloseThread %p started:1\n", self);
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    std::snprintf(expected, sizeof expected, "closeThreadFunc  %p entered:1\n", self);
    EXPECT_NE(out.find(expected), std::string::npos) << out;

    port.open.store(true);  // even an open port is not read once its reader has gone
    char buf[4];
    EXPECT_EQ(port.Read(buf, 2, 0), YbErrPortClosed);
    port.open.store(false);
    // What the ring held when the port closed is still read, first; then the port refuses.
    // (A reader already waiting in its device read stores the z before it finds the port
    // unreadable.)
    const int left = port.Read(buf, 4, 0);
    ASSERT_GE(left, 2);
    const std::string held(buf, static_cast<std::size_t>(left));
    EXPECT_TRUE(held == "xy" || (GetParam() == Failure::PortTurnsUnreadable && held == "xyz"))
        << held;
    EXPECT_EQ(port.Read(buf, 4, 0), YbErrPortClosed);

    // The close guard is down again: a later close of the reopened port closes it.
    closed.throws.store(false);
    port.open.store(true);
    port.CloseAndNotify();
    EXPECT_EQ(port.closeCalls.load(), 2);
    EXPECT_EQ(closed.calls.load(), 2);
}

INSTANTIATE_TEST_SUITE_P(ThreadIO, FailingDevice,
                         ::testing::Values(Failure::ReadFails, Failure::PortTurnsUnreadable,
                                           Failure::ReadThrows, Failure::ReadCallbackThrows,
                                           Failure::ClosedCallbackThrows),
                         [](const ::testing::TestParamInfo<Failure>& info) {
                             return FailureName(info.param);
                         });

TEST(ThreadIO, CloseReturnsWhileTheReaderWaitsOnAFullRing) {
    ScriptedDevice port;
    port.SetReadChunkSize(1024);
    const std::string input = Pattern(20000);
    port.Feed(input);
    port.StartReadThread();
    ASSERT_TRUE(WaitFor([&] { return port.RingSize() == 16383; }));
    port.Close();  // a hang here shows as the test's time-out
    auto c = port.GetCounters();
    EXPECT_EQ(c.threadsExited, c.startRequests);
    EXPECT_EQ(port.RingSize(), 16383u);  // the ring is kept across close and reopen

    // Reopening starts a new reader; the counters keep counting and the bytes left are read.
    port.open.store(true);
    port.StartReadThread();
    c = port.GetCounters();
    EXPECT_EQ(c.startRequests, 2);
    EXPECT_EQ(c.threadsStarted, 2);
    char buf[100];
    ASSERT_EQ(port.Read(buf, 100, 1000), 100);
    EXPECT_EQ(std::string(buf, 100), input.substr(0, 100));
    port.Close();
    c = port.GetCounters();
    EXPECT_EQ(c.threadsExited, 2);
}

TEST(ThreadIO, CloseOfAnIdleReaderWaitsForItToExit) {
    ScriptedDevice port;
    port.StartReadThread();
    EXPECT_EQ(port.GetCounters().threadsStarted, 1);  // running when the start returns
    port.Close();
    auto c = port.GetCounters();
    EXPECT_EQ(c.threadsExited, 1);
    EXPECT_EQ(c.closeRequests, 0);
}

TEST(ThreadIO, SetReadChunkSizeKeepsOneTo1024) {
    const struct {
        unsigned asked;
        int kept;
    } cases[] = {{0, 1},       {1, 1},       {64, 64},        {1024, 1024},
                 {1025, 1024}, {5000, 1024}, {UINT_MAX, 1024}};
    ScriptedDevice port;
    EXPECT_EQ(port.GetReadChunkSize(), 64);
    for (const auto& c : cases) {
        port.SetReadChunkSize(c.asked);
        EXPECT_EQ(port.GetReadChunkSize(), c.kept) << c.asked;
    }
}

TEST(ThreadIO, DiscardAndClearRecvDropFromTheRing) {
    const struct {
        unsigned n;
        std::uint32_t left;
    } cases[] = {{0, 5}, {3, 2}, {5, 0}, {10, 0}, {static_cast<unsigned>(-1), 0}};
    for (const auto& c : cases) {
        ScriptedDevice port;
        port.Feed("12345");
        port.StartReadThread();
        ASSERT_TRUE(WaitFor([&] { return port.RingSize() == 5; }));
        port.Discard(c.n);
        EXPECT_EQ(port.RingSize(), c.left) << c.n;
        if (c.left > 0) {
            char buf[5];
            ASSERT_EQ(port.Read(buf, static_cast<int>(c.left), 1000), static_cast<int>(c.left));
            EXPECT_EQ(std::string(buf, c.left), std::string("12345").substr(5 - c.left));
        }
        port.Close();
    }
    ScriptedDevice port;
    port.Feed("abc");
    port.StartReadThread();
    ASSERT_TRUE(WaitFor([&] { return port.RingSize() == 3; }));
    port.ClearRecv();
    EXPECT_EQ(port.RingSize(), 0u);
    port.ClearRecv();  // an empty ring returns at once
    port.Close();
}

// A port whose every device read brings one byte, read by the base Read (which calls the
// read callback) on a thread of the test's own.
class EndlessPort : public YbIO {
public:
    using YbIO::Open;
    bool IsOpened() override { return true; }
    int RawRead(void* buf, int, std::uint32_t, volatile char*) override {
        *static_cast<char*>(buf) = 'x';
        return 1;
    }
};

struct CallbackOwner {
    std::atomic<long> calls{0};
    std::atomic<long> foreignUser{0};
};
CallbackOwner g_ownerA;
CallbackOwner g_ownerB;

void CallbackOfA(const char*, int, void* user) {
    g_ownerA.calls.fetch_add(1);
    if (user != &g_ownerA) g_ownerA.foreignUser.fetch_add(1);
}
void CallbackOfB(const char*, int, void* user) {
    g_ownerB.calls.fetch_add(1);
    if (user != &g_ownerB) g_ownerB.foreignUser.fetch_add(1);
}

TEST(Callbacks, AReaderNeverPairsAFunctionWithAnotherOnesUserPointer) {
    EndlessPort port;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        char byte;
        while (!stop.load())
            port.Read(&byte, 1, 0);
    });
    // Replaced and cleared again and again, as an owner does while the reader runs.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end) {
        port.SetReadCallback(&CallbackOfA, &g_ownerA);
        port.SetReadCallback(&CallbackOfB, &g_ownerB);
        port.SetReadCallback(nullptr, nullptr);
    }
    stop.store(true);
    reader.join();
    EXPECT_GT(g_ownerA.calls.load() + g_ownerB.calls.load(), 0);
    EXPECT_EQ(g_ownerA.foreignUser.load(), 0);
    EXPECT_EQ(g_ownerB.foreignUser.load(), 0);
}

}  // namespace
