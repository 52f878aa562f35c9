#pragma once
// Turns at one port's received bytes for the calls of several threads: first come, first
// served, and a caller waits for its turn no longer than it chose. Waiting polls every
// millisecond, as the port threads do, rather than block on a timed lock or condition.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

class YbConsumerTurns {
public:
    using Clock = std::chrono::steady_clock;

    // Waits until every caller that came first has had its turn, or until the deadline;
    // true when the turn is the caller's (to be given back with Give).
    bool Take(Clock::time_point deadline);
    // The turn at once, or false when another caller has it or waits for it.
    bool TryTake();
    void Give();
    // How many callers have the turn or wait for it.
    std::size_t Callers();

private:
    std::mutex lock_;
    // The callers in the order they came: the first has the turn.
    std::deque<std::uint64_t> queue_;
    std::uint64_t nextTicket_ = 0;
};

// Holds a turn for a scope.
class YbConsumerTurn {
public:
    YbConsumerTurn(YbConsumerTurns& turns, bool taken) : turns_(turns), taken_(taken) {}
    ~YbConsumerTurn() {
        if (taken_) turns_.Give();
    }
    YbConsumerTurn(const YbConsumerTurn&) = delete;
    YbConsumerTurn& operator=(const YbConsumerTurn&) = delete;

    explicit operator bool() const { return taken_; }

private:
    YbConsumerTurns& turns_;
    bool taken_;
};
