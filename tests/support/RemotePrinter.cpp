/*
 * Runs the scripted printer's thread. Each pass takes the events that have come due and either
 * writes their bytes or hangs up. While reading is on, it then polls the fd for up to the time
 * left before the next event, and appends what came to received_, arrivals_ and pending_. Match
 * finds requests in pending_ and schedules their reactions into events_, a deque kept in order of
 * due time; Send and HangUp, called from the test thread, schedule into the same deque. mutex_
 * guards the deque and the received bytes, while the flags are atomics read without it.
 */
#include "RemotePrinter.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tessuro::test {

namespace {

// Any fd that answers SO_TYPE is a socket; a pseudo-terminal master fails the call, so WriteAll
// uses write on it instead of send.
bool IsSocket(int fd) {
    int type = 0;
    socklen_t len = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
}

}  // namespace

RemotePrinter::RemotePrinter(int fd, std::function<void()> hangUp, std::vector<Reaction> reactions)
    : fd_(fd),
      isSocket_(IsSocket(fd)),
      hangUpLine_(std::move(hangUp)),
      start_(std::chrono::steady_clock::now()),
      reactions_(std::move(reactions)) {}

// The thread must be joined before the members it uses are destroyed.
RemotePrinter::~RemotePrinter() {
    Stop();
}

void RemotePrinter::Start() {
    if (!thread_.joinable()) thread_ = std::thread(&RemotePrinter::Run, this);
}

void RemotePrinter::Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

// Event due times and arrival times share this scale: milliseconds since construction.
std::int64_t RemotePrinter::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

void RemotePrinter::Send(std::string bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    Schedule(NowMs(), Reaction::Send, std::move(bytes));
}

void RemotePrinter::HangUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    Schedule(NowMs(), Reaction::LoseDevice, std::string());
}

void RemotePrinter::SetReading(bool on) {
    reading_.store(on);
}

std::string RemotePrinter::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<RemotePrinter::Arrival> RemotePrinter::Arrivals() {
    std::lock_guard<std::mutex> lock(mutex_);
    return arrivals_;
}

bool RemotePrinter::WaitForBytes(std::size_t n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return receivedChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return received_.size() >= n; });
}

// Each round waits up to quietMs for the size to change, and it returns only after a whole round
// passes with no new bytes, so bytes that keep coming keep it waiting.
std::string RemotePrinter::Drain(int quietMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        std::size_t before = received_.size();
        receivedChanged_.wait_for(lock, std::chrono::milliseconds(quietMs),
                                  [&] { return received_.size() != before; });
        if (received_.size() == before) return received_;
    }
}

// An event goes after every event due at the same time or earlier, so events with equal due times
// run in the order they were scheduled; with events at 10, 20 and 20, a new one at 20 becomes the
// fourth.
void RemotePrinter::Schedule(std::int64_t due, Reaction::Kind kind, std::string bytes) {
    auto it = events_.begin();
    while (it != events_.end() && it->due <= due)
        ++it;
    events_.insert(it, Event{due, kind, std::move(bytes)});
}

void RemotePrinter::Match(std::int64_t now) {
    std::size_t longest = 0;
    for (const Reaction& r : reactions_)
        longest = std::max(longest, r.on.size());
    // Bytes before a found request are dropped along with it, so noise in between never blocks
    // later matches.
    for (;;) {
        // The earliest request in what came; of two starting there, the longer one.
        std::size_t at = std::string::npos;
        std::size_t len = 0;
        for (const Reaction& r : reactions_) {
            if (r.on.empty()) continue;
            std::size_t p = pending_.find(r.on);
            if (p == std::string::npos) continue;
            if (p < at || (p == at && r.on.size() > len)) {
                at = p;
                len = r.on.size();
            }
        }
        if (at == std::string::npos) break;
        const std::string request = pending_.substr(at, len);
        pending_.erase(0, at + len);
        // Every reaction on this request with times left either spends one skip or schedules its
        // event; times of -1 counts down to nothing and so never reaches 0.
        for (Reaction& r : reactions_) {
            if (r.times == 0 || r.on != request) continue;
            if (r.skip > 0) {
                --r.skip;
                continue;
            }
            Schedule(now + r.after, r.kind, r.reply);
            if (r.times > 0) --r.times;
        }
    }
    // Only the tail that could still begin a request is kept.
    if (pending_.size() >= longest)
        pending_.erase(0, pending_.size() - (longest ? longest - 1 : 0));
}

// Partial writes continue from where they stopped, and EAGAIN, EINTR or a zero count each cost one
// idle try of 1 ms. MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE.
bool RemotePrinter::WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    int idle = 0;
    while (done < bytes.size()) {
        ssize_t n = isSocket_ ? ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                              : ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (++idle > 5000 || stop_.load()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void RemotePrinter::Run() {
    std::vector<char> buf(1 << 16);
    while (!stop_.load()) {
        std::vector<Event> due;
        // waitMs is at most 5 ms, shortened to the time left before the next event, so due events
        // are never run late by a long poll.
        int waitMs = 5;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::int64_t now = NowMs();
            while (!events_.empty() && events_.front().due <= now) {
                due.push_back(std::move(events_.front()));
                events_.pop_front();
            }
            if (!events_.empty())
                waitMs =
                    static_cast<int>(std::min<std::int64_t>(waitMs, events_.front().due - now));
        }
        for (const Event& e : due) {
            // Once hung up, the rest of the due events are dropped without touching the fd.
            if (hungUp_.load()) break;
            if (e.kind == Reaction::Send) {
                WriteAll(e.bytes);
            } else {
                // A real line cannot fail a single read: either kind of failure hangs up.
                // Noted first: once the line is down, the port may see it before this
                // thread runs again.
                hungUp_.store(true);
                if (hangUpLine_) hangUpLine_();
            }
        }
        // When the printer is not reading, the fd is left unread, so the port's writes back up.
        if (hungUp_.load() || peerClosed_.load() || !reading_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(waitMs, 1)));
            continue;
        }
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, std::max(waitMs, 0)) <= 0) continue;
        ssize_t n = ::read(fd_, buf.data(), buf.size());
        if (n > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            std::int64_t now = NowMs();
            std::string bytes(buf.data(), static_cast<std::size_t>(n));
            received_ += bytes;
            arrivals_.push_back(Arrival{now, bytes});
            pending_ += bytes;
            Match(now);
            // Wakes WaitForBytes and Drain.
            receivedChanged_.notify_all();
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // The port's end went away (a closed socket, a pseudo-terminal without slave).
            peerClosed_.store(true);
        }
    }
}

}  // namespace tessuro::test
