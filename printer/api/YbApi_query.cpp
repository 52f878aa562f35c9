// The receipt printer queries: each waits for the printer's answer and returns a status or a
// negative result code; -1 for a null or unknown handle. A query is one step on its handle,
// from the first write to the last read: it holds the handle's turn at the received bytes.
// A query whose time-out runs out while it waits for its turn gives what a silent printer
// would have given it.

#include <cstdint>

#include "YbApiCall.h"

namespace {

constexpr unsigned char kBufferEmptyRequest[3] = {0x1D, 0x72, 0x01};

// The printer methods take the time-out as the unsigned count it always was: a negative one
// waits as long as its unsigned value says.
std::uint32_t Ms(int timeoutMs) {
    return static_cast<std::uint32_t>(timeoutMs);
}

}  // namespace

extern "C" {

int YbPos_QueryPrintResult(YbHandle handle, int timeoutMs) {
    return YbWithConsumer(
        handle, static_cast<int>(YbErrPortClosed), Ms(timeoutMs), static_cast<int>(YbErrTimeout),
        [&](YbPortContext& c, std::uint32_t left) {
            // Counted before the check, also for checks that then fail, in one atomic step: two
            // checks on the handle never send the same index. Taken in turn, the indices also
            // go out in the order they were counted.
            std::uint32_t counter = c.settings.printResultCounter.Increment();
            return c.posPrinter.QueryPrintResult(counter % 10u, static_cast<int>(left));
        });
}

int YbPos_QueryPrinterStatus(YbHandle handle, int timeoutMs) {
    // A status that does not come in full reads as -1.
    return YbWithConsumer(handle, static_cast<int>(YbErrPortClosed), Ms(timeoutMs),
                          static_cast<int>(YbErrPortClosed),
                          [&](YbPortContext& c, std::uint32_t left) {
                              return c.posPrinter.QueryRealtimeStatus(static_cast<int>(left));
                          });
}

int YbPos_QueryPrinterBufferEmpty(YbHandle handle, int timeoutMs) {
    return YbWithConsumer(
        handle, static_cast<int>(YbErrPortClosed), Ms(timeoutMs), static_cast<int>(YbErrTimeout),
        [&](YbPortContext& c, std::uint32_t left) {
            YbIO* io = c.posPrinter.GetIO();
            if (!io) return static_cast<int>(YbErrPortClosed);
            int r = io->Query(kBufferEmptyRequest, sizeof kBufferEmptyRequest, left);
            // Any answer byte at all means the printer has worked through its buffer.
            return r >= 0 ? 0 : r;
        });
}

int YbPos_CheckPrinter(YbHandle handle, int timeoutMs) {
    return YbWithConsumer(handle, static_cast<int>(YbErrPortClosed), Ms(timeoutMs),
                          static_cast<int>(YbErrTimeout),
                          [&](YbPortContext& c, std::uint32_t left) {
                              return c.posPrinter.CheckPrinter(static_cast<int>(left));
                          });
}

}  // extern "C"
