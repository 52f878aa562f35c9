#pragma once
// The calling rule of every API function that takes a handle: a null or unregistered
// handle gets the failure value; otherwise a reference is held while the work runs outside
// the table's lock. The handle is only compared with the registered pointers, never
// dereferenced, until the reference is held.

#include <chrono>
#include <cstdint>

#include "YbApi.h"
#include "YbHandleTable.h"
#include "YbPortContext.h"

// No exception leaves the API: what work throws (memory running out, say) becomes the
// function's failure value.
template <typename R, typename Work>
R YbNoThrow(R failure, Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return failure;
    }
}

// The reference taken for the call is given back also when the work threw.
template <typename R, typename Work>
R YbWithContext(YbHandle handle, R failure, Work&& work) noexcept {
    if (!handle) return failure;
    auto* context = static_cast<YbPortContext*>(handle);
    YbHandleTable& table = YbHandleTable::Instance();
    if (!YbNoThrow(false, [&] { return table.Acquire(context); })) return failure;
    R result = YbNoThrow(failure, [&] { return work(*context); });
    YbNoThrow(false, [&] { return table.Release(context); });
    return result;
}

// A call that takes received bytes: calls on one handle take turns at the port's ring, so
// that each byte and each answer goes to one caller. The wait for the turn counts against
// the call's own time-out: when that runs out first, the call gives `timedOut`, its usual
// result for a time-out; when the turn comes, the work gets what is left of the time-out.
template <typename R, typename Work>
R YbWithConsumer(YbHandle handle, R failure, std::uint32_t timeoutMs, R timedOut,
                 Work&& work) noexcept {
    return YbWithContext(handle, failure, [&](YbPortContext& c) {
        // A turn that is free at once leaves the time-out whole.
        if (c.consumerTurns.TryTake()) {
            YbConsumerTurn turn(c.consumerTurns, true);
            return work(c, timeoutMs);
        }
        using Clock = YbConsumerTurns::Clock;
        const Clock::time_point start = Clock::now();
        YbConsumerTurn turn(c.consumerTurns,
                            c.consumerTurns.Take(start + std::chrono::milliseconds(timeoutMs)));
        if (!turn) return timedOut;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        const std::uint32_t left =
            waited >= timeoutMs ? 0u : timeoutMs - static_cast<std::uint32_t>(waited);
        return work(c, left);
    });
}

// The same for a call that does not wait: while another call has the turn or waits for
// it, it gives `busy` at once.
template <typename R, typename Work>
R YbWithConsumerNow(YbHandle handle, R failure, R busy, Work&& work) noexcept {
    return YbWithContext(handle, failure, [&](YbPortContext& c) {
        YbConsumerTurn turn(c.consumerTurns, c.consumerTurns.TryTake());
        if (!turn) return busy;
        return work(c);
    });
}

template <typename Work>
void YbWithContextVoid(YbHandle handle, Work&& work) noexcept {
    YbWithContext(handle, 0, [&](YbPortContext& context) {
        work(context);
        return 0;
    });
}

// A command of the receipt printer: 1 when it went out in full, else 0.
#define YB_POS_COMMAND(handle, call) \
    YbWithContext(handle, 0, [&](YbPortContext& c) { return c.posPrinter.call ? 1 : 0; })

// A command of the label printer.
#define YB_LABEL_COMMAND(handle, call) \
    YbWithContext(handle, 0, [&](YbPortContext& c) { return c.labelPrinter.call ? 1 : 0; })

// A setting of the receipt printer whose argument is mirrored after a full write.
#define YB_POS_SETTER(handle, call, mirror)          \
    YbWithContext(handle, 0, [&](YbPortContext& c) { \
        if (!c.posPrinter.call) return 0;            \
        mirror;                                      \
        return 1;                                    \
    })

// Defines a second entry name that runs exactly the code of its first name.
#define YB_SECOND_NAME(second, first) \
    extern "C" __typeof__(first) second __attribute__((alias(#first)))
