// The receipt printer queries: each waits for the printer's answer and returns a status or a
// negative result code; -1 for a null or unknown handle. A query is one step on its handle,
// from the first write to the last read: it holds the handle's consumer lock.

#include <cstdint>

#include "YbApiCall.h"

namespace {

constexpr unsigned char kBufferEmptyRequest[3] = {0x1D, 0x72, 0x01};

}  // namespace

extern "C" {

int YbPos_QueryPrintResult(YbHandle handle, int timeoutMs) {
    return YbWithConsumer(handle, static_cast<int>(YbErrPortClosed), [&](YbPortContext& c) {
        // Counted before the check, also for checks that then fail, in one atomic step: two
        // checks on the handle never send the same index. Under the consumer lock, the
        // indices also go out in the order they were counted.
        std::uint32_t counter = c.settings.printResultCounter.Increment();
        return c.posPrinter.QueryPrintResult(counter % 10u, timeoutMs);
    });
}

int YbPos_QueryPrinterStatus(YbHandle handle, int timeoutMs) {
    return YbWithConsumer(handle, static_cast<int>(YbErrPortClosed), [&](YbPortContext& c) {
        return c.posPrinter.QueryRealtimeStatus(timeoutMs);
    });
}

int YbPos_QueryPrinterBufferEmpty(YbHandle handle, int timeoutMs) {
    return YbWithConsumer(handle, static_cast<int>(YbErrPortClosed), [&](YbPortContext& c) {
        YbIO* io = c.posPrinter.GetIO();
        if (!io) return static_cast<int>(YbErrPortClosed);
        int r = io->Query(kBufferEmptyRequest, sizeof kBufferEmptyRequest,
                          static_cast<std::uint32_t>(timeoutMs));
        // Any answer byte at all means the printer has worked through its buffer.
        return r >= 0 ? 0 : r;
    });
}

int YbPos_CheckPrinter(YbHandle handle, int timeoutMs) {
    return YbWithConsumer(handle, static_cast<int>(YbErrPortClosed),
                          [&](YbPortContext& c) { return c.posPrinter.CheckPrinter(timeoutMs); });
}

}  // extern "C"
