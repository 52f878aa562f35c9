#pragma once
// Helpers of the port tests: a bounded wait (a fault shows as a failure, never as a hang),
// the debugger output captured while a test runs, and a closed callback that takes its
// time, so that a close thread is still running when the test goes on.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YbIO.h"
#include "winapi_base.h"

namespace tessuro::test {

template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Collects the debugger output while it lives.
class DebugCapture {
public:
    DebugCapture() { winapi::SetDebugOutputSink(&DebugCapture::Sink, this); }
    ~DebugCapture() { winapi::SetDebugOutputSink(nullptr, nullptr); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    bool Has(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

private:
    static void Sink(const char* text, void* user) {
        auto* self = static_cast<DebugCapture*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->lines.emplace_back(text);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A closed callback that stays in the call for a while and then asks the port whether it
// is open (a virtual call, as the close thread makes them); left tells whether it returned.
struct SlowClosedCallback {
    YbIO* port = nullptr;
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
    static void Callback(void* user) {
        auto* self = static_cast<SlowClosedCallback*>(user);
        self->entered.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (self->port) self->port->IsOpened();
        self->left.store(true);
    }
};

}  // namespace tessuro::test
