/*
 * Turns are handed out by ticket. Take and TryTake add a ticket to the queue under the mutex, the
 * ticket at the front has the turn, and Give pops the front, so each successful Take or TryTake
 * needs exactly one Give.
 */
#include "YbConsumerTurns.h"

#include <algorithm>
#include <thread>

bool YbConsumerTurns::Take(Clock::time_point deadline) {
    std::uint64_t ticket;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ticket = nextTicket_++;
        queue_.push_back(ticket);
        if (queue_.front() == ticket) return true;
    }
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::mutex> guard(lock_);
        if (queue_.front() == ticket) return true;
        // The front is checked before the deadline, so a turn that arrives just as time runs out
        // still counts.
        if (Clock::now() >= deadline) {
            // Given up: the callers behind this one move up.
            queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
            return false;
        }
    }
}

bool YbConsumerTurns::TryTake() {
    std::lock_guard<std::mutex> guard(lock_);
    // TryTake refuses even when callers are only waiting, so it never jumps ahead of them.
    if (!queue_.empty()) return false;
    queue_.push_back(nextTicket_++);
    return true;
}

void YbConsumerTurns::Give() {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.pop_front();
}

std::size_t YbConsumerTurns::Callers() {
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
}
