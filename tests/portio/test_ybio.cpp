// The composite operations of the port interface, on a scripted port.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedPort.h"
#include "YbIO.h"

using tessuro::test::FakeSeconds;
using tessuro::test::ReadStep;
using tessuro::test::ScriptedPort;

namespace {

// Keeps one string per callback call, in call order, for the write and read callbacks.
struct Recorder {
    std::vector<std::string> writes;
    std::vector<std::string> reads;
    int closed = 0;
    static void OnWrite(const void* data, int len, void* user) {
        static_cast<Recorder*>(user)->writes.emplace_back(static_cast<const char*>(data), len);
    }
    static void OnRead(const char* data, int len, void* user) {
        static_cast<Recorder*>(user)->reads.emplace_back(data, len);
    }
};

class YbIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A read that finds nothing moves the clock on by a second, so the whole-second
        // time-outs run out in a counted number of reads.
        port.onIdleRead = [this] { clock.Advance(); };
        port.SetWriteCallback(&Recorder::OnWrite, &rec);
        port.SetReadCallback(&Recorder::OnRead, &rec);
    }
    FakeSeconds clock;
    ScriptedPort port;
    Recorder rec;
};

// Each refusal returns YbErrPortClosed before any raw write, which is why the scripted port
// records no writes.
TEST_F(YbIOTest, WriteRefusesClosedOrUnwritablePortsAndNegativeLengths) {
    port.open = false;
    EXPECT_EQ(port.Write("ab", 2, 100), YbErrPortClosed);
    port.open = true;
    port.writable = false;
    EXPECT_EQ(port.Write("ab", 2, 100), YbErrPortClosed);
    port.writable = true;
    EXPECT_EQ(port.Write("ab", -1, 100), YbErrPortClosed);
    EXPECT_TRUE(port.writes.empty());
}

TEST_F(YbIOTest, WriteHandsWhatWentOutToTheWriteCallback) {
    // writeResults supplies RawWrite's return values in order. Only a positive count reaches the
    // write callback, with that many bytes: the result 1 reports "x". A result of 0 or -7 reports
    // nothing.
    port.writeResults = {0, 1, -7};
    EXPECT_EQ(port.Write("", 0, 100), 0);
    EXPECT_EQ(port.Write("xyz", 3, 100), 1);
    EXPECT_EQ(port.Write("xyz", 3, 100), -7);
    EXPECT_EQ(rec.writes, std::vector<std::string>{"x"});
}

TEST_F(YbIOTest, BaseReadCallsTheReadCallback) {
    // The base Read returns what one raw read gave and hands those bytes to the read callback.
    // With the script used up, the next read returns 0.
    port.reads = {ReadStep::Bytes("hello")};
    char buf[8] = {};
    EXPECT_EQ(port.Read(buf, 8, 100), 5);
    EXPECT_EQ(rec.reads, std::vector<std::string>{"hello"});
    unsigned char ubuf[4];
    EXPECT_EQ(port.Read(ubuf, 4, 100), 0);  // the second form reads the same way
}

struct ReadExactCase {
    const char* name;
    std::vector<ReadStep> script;
    int len;
    std::uint32_t timeoutMs;
    int expected;
    std::string expectedBytes;
    // The number of raw reads expected, with -1 meaning the count is not checked.
    int expectedReads;  // -1: not checked
};

// ReadExact repeats raw reads until len bytes arrive, any negative result (returned as -3), the
// port closing (the count so far) or the whole-second limit. For the 2000 ms case: read 1 gives
// "ab", then reads 2 to 4 find nothing and move the clock to 1, 2 and 3 seconds. At 3 seconds the
// limit is passed, so the result is 2 after 4 reads.
TEST_F(YbIOTest, ReadExactTable) {
    ScriptedPort* p = &port;
    std::vector<ReadExactCase> cases = {
        {"chunks",
         {ReadStep::Bytes("ab"), ReadStep::Result(0), ReadStep::Bytes("cde")},
         5,
         1000,
         5,
         "abcde",
         3},
        {"len 0 returns at once", {ReadStep::Bytes("ab")}, 0, 1000, 0, "", 0},
        {"a failed read is -3", {ReadStep::Bytes("a"), ReadStep::Result(-1)}, 4, 1000, -3, "a", 2},
        {"any failure is -3", {ReadStep::Result(-2)}, 4, 1000, -3, "", 1},
        {"closed mid-way keeps what came",
         {ReadStep::Bytes("ab"), ReadStep{"c", 0, [p] { p->open = false; }}},
         4,
         1000,
         3,
         "abc",
         2},
        // 2000 ms is a 2-second limit: the third idle second is the first beyond it.
        {"time-out gives a short count", {ReadStep::Bytes("ab")}, 5, 2000, 2, "ab", 4},
        {"time-out 0 ends when the second changes", {}, 3, 0, 0, "", 1},
    };
    // One port serves every case, so open, the script and the read counter are reset each time.
    // buf is zeroed so std::string(buf) stops at the bytes read.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.open = true;
        port.reads.assign(c.script.begin(), c.script.end());
        port.rawReadCalls = 0;
        char buf[16] = {};
        EXPECT_EQ(port.ReadExact(buf, c.len, c.timeoutMs), c.expected);
        EXPECT_EQ(std::string(buf), c.expectedBytes);
        if (c.expectedReads >= 0) {
            EXPECT_EQ(port.rawReadCalls, c.expectedReads);
        }
    }
}

// Refusals come before any raw read or write, and found is left as it was.
TEST_F(YbIOTest, CompositeReadsRefuseUnreadablePortsAndNegativeLengths) {
    char buf[4];
    bool found = true;
    port.readable = false;
    EXPECT_EQ(port.ReadExact(buf, 4, 100), YbErrPortClosed);
    EXPECT_EQ(port.ReadUntilByte(buf, 4, 100, '\n'), YbErrPortClosed);
    EXPECT_EQ(port.ReadUntilPattern(buf, 4, 100, "a", 1, &found), YbErrPortClosed);
    EXPECT_TRUE(found);  // not written
    EXPECT_EQ(port.Query("q", 1, 100), YbErrPortClosed);
    EXPECT_EQ(port.WriteThenRead("q", 1, buf, 4, 100), YbErrPortClosed);
    port.readable = true;
    EXPECT_EQ(port.ReadExact(buf, -1, 100), YbErrPortClosed);
    EXPECT_EQ(port.ReadUntilByte(buf, -2, 100, '\n'), YbErrPortClosed);
    EXPECT_EQ(port.ReadUntilPattern(buf, -3, 100, "a", 1, &found), YbErrPortClosed);
    EXPECT_EQ(port.WriteAll("abc", -1, 100), YbErrPortClosed);
    EXPECT_EQ(port.rawReadCalls, 0);
    EXPECT_TRUE(port.writes.empty());
}

// The "C" left in the script shows that nothing past the terminator was taken.
TEST_F(YbIOTest, ReadUntilByteStopsAfterTheTerminator) {
    port.reads = {ReadStep::Bytes("AB\nC")};
    char buf[8] = {};
    EXPECT_EQ(port.ReadUntilByte(buf, 8, 1000, '\n'), 3);
    EXPECT_EQ(std::string(buf), "AB\n");
    ASSERT_EQ(port.reads.size(), 1u);
    EXPECT_EQ(port.reads.front().bytes, "C");

    char small[2] = {};
    port.reads = {ReadStep::Bytes("xyz")};
    // With room for 2 bytes it stops at 2 without a terminator; a maximum of 0 returns 0 at once.
    EXPECT_EQ(port.ReadUntilByte(small, 2, 1000, '\n'), 2);
    EXPECT_EQ(port.ReadUntilByte(small, 0, 1000, '\n'), 0);

    port.reads = {ReadStep::Bytes("x"), ReadStep::Result(-5)};
    EXPECT_EQ(port.ReadUntilByte(buf, 8, 1000, '\n'), -5);  // passed through unchanged
}

// After a mismatch, the current byte is compared only with the pattern's first byte. Trace for
// "aab" and "ab": 'a' matches 1 byte, the second 'a' fails on 'b' but restarts the match at 1,
// then 'b' completes it after 3 bytes.
TEST_F(YbIOTest, ReadUntilPatternRestartsOnTheCurrentByteOnly) {
    char buf[16] = {};
    bool found = false;
    port.reads = {ReadStep::Bytes("aab")};
    EXPECT_EQ(port.ReadUntilPattern(buf, 16, 1000, "ab", 2, &found), 3);
    EXPECT_TRUE(found);

    // "aab" inside "aaab" is missed: the restart keeps only the current byte. The read
    // goes on until maxLen.
    port.reads = {ReadStep::Bytes("aaabzz")};
    // found starts true so the test sees the call set it to false.
    found = true;
    EXPECT_EQ(port.ReadUntilPattern(buf, 6, 1000, "aab", 3, &found), 6);
    EXPECT_FALSE(found);

    // A failed read ends the search quietly with what was read.
    port.reads = {ReadStep::Bytes("a"), ReadStep::Result(-1)};
    found = true;
    EXPECT_EQ(port.ReadUntilPattern(buf, 16, 1000, "ab", 2, &found), 1);
    EXPECT_FALSE(found);
}

// WriteAll adds up positive counts, each one reported to the write callback, and writes again
// after a 0. It returns a negative result unchanged and stops with the count so far when the port
// closes. For example, 2, 0, 3 gives 5, with callbacks "ab" and "cde".
TEST_F(YbIOTest, WriteAllTable) {
    struct Case {
        const char* name;
        std::deque<int> results;
        bool closeAfterFirst;
        int expected;
        std::vector<std::string> callbacks;
    };
    std::vector<Case> cases = {
        {"partial writes add up", {2, 0, 3}, false, 5, {"ab", "cde"}},
        {"a failure is passed through", {2, -4}, false, -4, {"ab"}},
        {"a port closing keeps the count", {2, 3}, true, 2, {"ab"}},
    };
    // Closes the port after each raw write when asked, so WriteAll stops after the first 2 bytes
    // and returns that count.
    struct ClosingPort : ScriptedPort {
        bool closeAfterFirst = false;
        int RawWrite(const void* buf, int len, std::uint32_t t) override {
            int n = ScriptedPort::RawWrite(buf, len, t);
            if (closeAfterFirst) open = false;
            return n;
        }
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClosingPort p;
        Recorder r;
        p.SetWriteCallback(&Recorder::OnWrite, &r);
        p.writeResults = c.results;
        p.closeAfterFirst = c.closeAfterFirst;
        EXPECT_EQ(p.WriteAll("abcde", 5, 1000), c.expected);
        EXPECT_EQ(r.writes, c.callbacks);
    }
}

TEST_F(YbIOTest, WriteAllStopsAtTheTimeOut) {
    // Nothing ever goes out; each pass moves the clock on by one second.
    port.SetWriteCallback(nullptr, nullptr);
    int passes = 0;
    port.writeResults = {};
    struct Zero : ScriptedPort {
        FakeSeconds* clock;
        int* passes;
        int RawWrite(const void*, int, std::uint32_t) override {
            ++*passes;
            clock->Advance();
            return 0;
        }
    } slow;
    slow.clock = &clock;
    slow.passes = &passes;
    EXPECT_EQ(slow.WriteAll("abc", 3, 1000), 0);
    EXPECT_EQ(passes, 2);  // limit 1 s: the second pass sees 1 s, the third check 2 s
}

// The number of times the command is expected to be written.
struct QueryCase {
    const char* name;
    std::deque<int> writeResults;
    std::vector<ReadStep> reads;
    std::uint32_t timeoutMs;
    int expected;
    int expectedWrites;
};

// Query writes the command and waits for one byte, returned as 0..255; each silent second writes
// the command again. With no answer and 2000 ms, writes happen at seconds 0, 1 and 2, the clock
// reaches 3, and the result is YbErrTimeout after 3 writes.
TEST_F(YbIOTest, QueryTable) {
    ScriptedPort* p = &port;
    std::vector<QueryCase> cases = {
        {"an answer byte", {}, {ReadStep::Bytes("\x05")}, 3000, 5, 1},
        {"FF is 255, not -1", {}, {ReadStep::Bytes("\xFF")}, 3000, 255, 1},
        {"a silent second writes again",
         {},
         {ReadStep::Result(0), ReadStep::Bytes("\x01")},
         3000,
         1,
         2},
        {"no answer is -4", {}, {}, 2000, YbErrTimeout, 3},
        {"a short write is -2", {1}, {}, 3000, YbErrWrite, 1},
        {"a failed write is passed through", {-9}, {}, 3000, -9, 1},
        {"a failed read is -3", {}, {ReadStep::Result(-1)}, 3000, YbErrRead, 1},
        {"the port closing is -1",
         {},
         {ReadStep{std::string(), 0, [p] { p->open = false; }}},
         3000,
         YbErrPortClosed,
         1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.open = true;
        port.writes.clear();
        port.writeResults = c.writeResults;
        port.reads.assign(c.reads.begin(), c.reads.end());
        EXPECT_EQ(port.Query("\x1D\x72\x01", 3, c.timeoutMs), c.expected);
        EXPECT_EQ(static_cast<int>(port.writes.size()), c.expectedWrites);
    }
}

TEST_F(YbIOTest, WriteThenReadWritesOnceThenReadsExactly) {
    char reply[4] = {};
    port.writeResults = {2};
    // A short write of 2 of 3 bytes gives YbErrWrite, and no read is attempted.
    EXPECT_EQ(port.WriteThenRead("abc", 3, reply, 4, 1000), YbErrWrite);
    EXPECT_EQ(port.rawReadCalls, 0);

    port.reads = {ReadStep::Bytes("\x16\x12"), ReadStep::Bytes("\x12\x12")};
    // The reply is gathered across raw reads as ReadExact does: 2 + 2 bytes fill all 4.
    EXPECT_EQ(port.WriteThenRead("abc", 3, reply, 4, 1000), 4);
    EXPECT_EQ(std::string(reply, 4), "\x16\x12\x12\x12");
}

// Calls CloseAndNotify again from inside the closed callback to check that the re-entered call
// does nothing.
struct CloseRecorder {
    ScriptedPort* port;
    int calls = 0;
    static void OnClosed(void* user) {
        auto* self = static_cast<CloseRecorder*>(user);
        ++self->calls;
        self->port->CloseAndNotify();  // re-entered: neither closes nor calls back
    }
};

TEST_F(YbIOTest, CloseAndNotifyClosesOnceAndCallsBackOnce) {
    CloseRecorder closed{&port};
    port.SetClosedCallback(&CloseRecorder::OnClosed, &closed);
    port.CloseAndNotify();
    EXPECT_EQ(port.closeCalls, 1);
    EXPECT_EQ(closed.calls, 1);
    port.CloseAndNotify();  // already closed: nothing
    EXPECT_EQ(port.closeCalls, 1);
    EXPECT_EQ(closed.calls, 1);
    port.open = true;  // reopened: the guard is not a latch
    port.CloseAndNotify();
    EXPECT_EQ(port.closeCalls, 2);
    EXPECT_EQ(closed.calls, 2);
}

// The limit is (ms + 999) / 1000 in 32-bit unsigned arithmetic, so it rounds up, except that the
// top 999 values wrap around.
TEST(WholeSecondTimer, HugeTimeOutsWrapToAboutASecond) {
    FakeSeconds clock;
    YbWholeSecondTimer wrapped(4294967295u);  // + 999 wraps to 998: a limit of 0 seconds
    YbWholeSecondTimer normal(4294966296u);   // no wrap: 4294967 seconds
    clock.Advance();
    EXPECT_TRUE(wrapped.Expired());
    EXPECT_FALSE(normal.Expired());
}

// The timer expires once elapsed seconds exceed the limit: 3000 ms is 3 s, still running at 3 and
// expired at 4.
TEST(WholeSecondTimer, LimitOfLAllowsUpToLPlusOneSeconds) {
    FakeSeconds clock;
    YbWholeSecondTimer timer(3000);
    clock.Advance(3);
    EXPECT_FALSE(timer.Expired());
    clock.Advance();
    EXPECT_TRUE(timer.Expired());
}

}  // namespace
