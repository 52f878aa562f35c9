#pragma once
// A scripted fake printer on the far side of a port: each write it receives may trigger
// replies that arrive after a delay, a failing read or the loss of the device. Two ports
// carry it: SecondsPrinter on YbIO with a hand-moved whole-second clock (each read that
// finds nothing due is one silent second), and TimedPrinter on YbThreadIO with a real
// reader thread and delays in milliseconds.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "PrinterRequests.h"
#include "PrinterTestSupport.h"
#include "ScriptedPort.h"
#include "YbIO.h"
#include "YbThreadIO.h"

namespace tessuro::test {

// The printer's side: reactions and the events they have scheduled, ordered by due time.
class PrinterScript {
public:
    struct Event {
        std::uint64_t due;
        Reaction::Kind kind;
        std::string bytes;
    };

    std::vector<Reaction> reactions;

    void OnWrite(const std::string& written, std::uint64_t now) {
        for (Reaction& r : reactions) {
            if (r.times == 0 || r.on != written) continue;
            if (r.skip > 0) {
                --r.skip;
                continue;
            }
            Schedule(now + r.after, r.kind, r.reply);
            if (r.times > 0) --r.times;
        }
    }
    void Schedule(std::uint64_t due, Reaction::Kind kind, std::string bytes) {
        auto it = pending.begin();
        while (it != pending.end() && it->due <= due)
            ++it;
        pending.insert(it, Event{due, kind, std::move(bytes)});
    }
    bool Due(std::uint64_t now) const { return !pending.empty() && pending.front().due <= now; }
    // Hands out what is due: bytes copied (0 when nothing), or -1 for a failure event.
    int Take(char* buf, int len, std::uint64_t now, Reaction::Kind* kind) {
        *kind = Reaction::Send;
        if (!Due(now)) return 0;
        Event& e = pending.front();
        *kind = e.kind;
        if (e.kind != Reaction::Send) {
            pending.pop_front();
            return -1;
        }
        int n =
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(len), e.bytes.size()));
        std::memcpy(buf, e.bytes.data(), static_cast<std::size_t>(n));
        e.bytes.erase(0, static_cast<std::size_t>(n));
        if (e.bytes.empty()) pending.pop_front();
        return n;
    }
    // What the port had already received: dropped by ClearRecv.
    void DropDue(std::uint64_t now) {
        while (Due(now) && pending.front().kind == Reaction::Send)
            pending.pop_front();
    }

private:
    std::deque<Event> pending;
};

// The printer behind a port without a reader thread, on the test's whole-second clock.
class SecondsPrinter : public YbIO {
public:
    FakeSeconds clock;
    PrinterScript script;
    bool open = true;
    bool writable = true;
    std::deque<int> writeResults;     // RawWrite results in order; then everything is taken
    std::vector<std::string> writes;  // what the printer received, write by write
    std::vector<std::uint32_t> writeTimeouts;  // the time-out each write was given
    int silentSeconds = 0;

    explicit SecondsPrinter(std::vector<Reaction> reactions = {}) {
        script.reactions = std::move(reactions);
    }
    // Bytes that came in before the call, at the current second.
    void Unsolicited(std::string bytes) {
        script.Schedule(clock.Now(), Reaction::Send, std::move(bytes));
    }

    using YbIO::Open;
    bool IsOpened() override { return open; }
    bool CanRead() override { return open; }
    bool CanWrite() override { return open && writable; }
    void Close() override { open = false; }
    void ClearRecv() override { script.DropDue(clock.Now()); }

    int RawWrite(const void* buf, int len, std::uint32_t timeoutMs) override {
        writeTimeouts.push_back(timeoutMs);
        int r = len;
        if (!writeResults.empty()) {
            r = writeResults.front();
            writeResults.pop_front();
        }
        int kept = r < 0 ? 0 : std::min(r, len);
        writes.emplace_back(static_cast<const char*>(buf), static_cast<std::size_t>(kept));
        if (r == len) script.OnWrite(writes.back(), clock.Now());
        return r;
    }

    int RawRead(void* buf, int len, std::uint32_t, volatile char*) override {
        if (!script.Due(clock.Now())) {
            clock.Advance(1);
            ++silentSeconds;
            return 0;
        }
        Reaction::Kind kind;
        int n = script.Take(static_cast<char*>(buf), len, clock.Now(), &kind);
        if (kind == Reaction::LoseDevice) {
            open = false;
            return 0;
        }
        return n;
    }
};

// The printer behind a port with a reader thread, on the real clock.
class TimedPrinter : public YbThreadIO {
public:
    explicit TimedPrinter(std::vector<Reaction> reactions = {})
        : start_(std::chrono::steady_clock::now()) {
        script_.reactions = std::move(reactions);
    }
    ~TimedPrinter() override { WaitForThreads(); }

    // Opens the port; withReader = false makes it a port that cannot be read, as the
    // parallel and spooler ports are.
    void Start(bool withReader = true) {
        open_.store(true);
        if (withReader) StartReadThread();
    }
    void Unsolicited(std::string bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        script_.Schedule(NowMs(), Reaction::Send, std::move(bytes));
    }
    std::vector<std::string> Writes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return writes_;
    }
    std::uint64_t NowMs() const {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start_)
                                              .count());
    }

    using YbIO::Open;
    bool IsOpened() override { return open_.load(); }
    bool CanRead() override { return open_.load(); }
    bool CanWrite() override { return open_.load(); }
    void Close() override {
        StopAndWaitForReader();
        open_.store(false);
    }

    int RawWrite(const void* buf, int len, std::uint32_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        writes_.emplace_back(static_cast<const char*>(buf), static_cast<std::size_t>(len));
        script_.OnWrite(writes_.back(), NowMs());
        return len;
    }

    int RawRead(void* buf, int len, std::uint32_t, volatile char*) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Reaction::Kind kind;
        // A failure of either kind is a failed device read: the close thread takes over.
        return script_.Take(static_cast<char*>(buf), len, NowMs(), &kind);
    }

private:
    const std::chrono::steady_clock::time_point start_;
    std::atomic<bool> open_{false};
    std::mutex mutex_;
    PrinterScript script_;
    std::vector<std::string> writes_;
};

}  // namespace tessuro::test
