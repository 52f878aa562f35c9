#pragma once
// A scripted printer at the far end of a real line: the test's end of a loopback TCP
// connection, or the master of a pseudo-terminal whose slave a serial port has opened. A
// thread of its own reads what the port sends, answers each request of its script after a
// delay in milliseconds, and hangs up when the script says so. Requests are found in the
// byte stream as it arrives, so writes that the line merges or splits still match.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PrinterRequests.h"

namespace tessuro::test {

class RemotePrinter {
public:
    // One read of the printer's end: when it came (ms since construction) and its bytes.
    struct Arrival {
        std::int64_t ms;
        std::string bytes;
    };

    // fd: the printer's end of the line, used only by the printer's thread. hangUp closes
    // it; it runs once, on that thread, after which the fd is left alone.
    RemotePrinter(int fd, std::function<void()> hangUp, std::vector<Reaction> reactions = {});
    ~RemotePrinter();
    RemotePrinter(const RemotePrinter&) = delete;
    RemotePrinter& operator=(const RemotePrinter&) = delete;

    void Start();
    // Ends the thread; what was received stays readable.
    void Stop();

    // Sends bytes of the printer's own accord, at once.
    void Send(std::string bytes);
    // Hangs up at once.
    void HangUp();
    // A printer that stops reading lets the port's writes back up until they time out.
    void SetReading(bool on);

    std::string Received();
    std::vector<Arrival> Arrivals();
    // True from the moment the printer starts to hang up.
    bool HungUp() const { return hungUp_.load(); }
    // True once at least n bytes came; false when timeoutMs passed first.
    bool WaitForBytes(std::size_t n, int timeoutMs = 10000);
    // Reads until nothing more came for quietMs; the bytes received in all.
    std::string Drain(int quietMs = 300);
    std::int64_t NowMs() const;

private:
    struct Event {
        std::int64_t due;
        Reaction::Kind kind;
        std::string bytes;
    };

    void Run();
    void Schedule(std::int64_t due, Reaction::Kind kind, std::string bytes);  // under mutex_
    void Match(std::int64_t now);                                             // under mutex_
    bool WriteAll(const std::string& bytes);

    const int fd_;
    const bool isSocket_;
    std::function<void()> hangUpLine_;
    const std::chrono::steady_clock::time_point start_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<bool> reading_{true};
    std::atomic<bool> peerClosed_{false};

    std::mutex mutex_;
    std::condition_variable receivedChanged_;
    std::vector<Reaction> reactions_;
    std::deque<Event> events_;
    std::string pending_;  // received bytes not yet matched to a request
    std::string received_;
    std::vector<Arrival> arrivals_;
};

}  // namespace tessuro::test
