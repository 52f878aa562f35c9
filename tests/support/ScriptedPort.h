#pragma once
// A port of the test's own on YbIO: every RawWrite and RawRead takes its result from a
// script, and the open, readable and writable switches can be flipped at any time.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "YbIO.h"

namespace tessuro::test {

// One scripted device read: bytes to hand out, or a bare result (0 = nothing came,
// negative = failure). A step may also run an action first (close the port, say).
struct ReadStep {
    std::string bytes;
    int result = 0;
    std::function<void()> before;
    static ReadStep Bytes(std::string b) { return ReadStep{std::move(b), 0, nullptr}; }
    static ReadStep Result(int r) { return ReadStep{std::string(), r, nullptr}; }
};

class ScriptedPort : public YbIO {
public:
    bool open = true;
    bool readable = true;
    bool writable = true;

    // Results of the RawWrite calls in order; once empty every write takes all it is given.
    std::deque<int> writeResults;
    std::deque<ReadStep> reads;
    // Called when a read finds the script empty (RawRead then returns 0); the tests use it
    // to move their clock on.
    std::function<void()> onIdleRead;

    std::vector<std::string> writes;  // what each RawWrite was given
    int rawReadCalls = 0;
    int closeCalls = 0;

    using YbIO::Open;
    bool IsOpened() override { return open; }
    bool CanRead() override { return open && readable; }
    bool CanWrite() override { return open && writable; }
    void Close() override {
        ++closeCalls;
        open = false;
    }

    int RawWrite(const void* buf, int len, std::uint32_t) override {
        writes.emplace_back(static_cast<const char*>(buf), len > 0 ? len : 0);
        if (writeResults.empty()) return len;
        int r = writeResults.front();
        writeResults.pop_front();
        return r;
    }

    int RawRead(void* buf, int len, std::uint32_t, volatile char*) override {
        ++rawReadCalls;
        if (reads.empty()) {
            if (onIdleRead) onIdleRead();
            return 0;
        }
        ReadStep& step = reads.front();
        if (step.before) {
            step.before();
            step.before = nullptr;
        }
        if (step.bytes.empty()) {
            int r = step.result;
            reads.pop_front();
            return r;
        }
        int n = std::min<int>(len, static_cast<int>(step.bytes.size()));
        std::copy(step.bytes.begin(), step.bytes.begin() + n, static_cast<char*>(buf));
        step.bytes.erase(0, n);
        if (step.bytes.empty()) reads.pop_front();
        return n;
    }
};

// A whole-second clock the test moves by hand (installed with winapi::SetWholeSecondsSource).
class FakeSeconds {
public:
    FakeSeconds();
    ~FakeSeconds();
    void Advance(std::uint64_t seconds = 1);
    std::uint64_t Now() const;
};

}  // namespace tessuro::test
