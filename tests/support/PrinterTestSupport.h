#pragma once
// Helpers of the printer command and API tests (they link the printer library): hexadecimal
// byte texts, a port that records every write with its time-out, and API handles over a
// port of the test's own.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "YbApi.h"
#include "YbHandleTable.h"
#include "YbIO.h"
#include "YbPortContext.h"

namespace tessuro::test {

// An always-open port that records each RawWrite with the time-out it was given. A write
// takes everything unless writeResults says otherwise.
class RecordingPort : public YbIO {
public:
    struct Write {
        std::string bytes;
        std::uint32_t timeoutMs;
    };
    bool open = true;
    bool writable = true;
    std::deque<int> writeResults;
    std::vector<Write> writes;
    int closeCalls = 0;

    using YbIO::Open;
    bool IsOpened() override { return open; }
    bool CanRead() override { return false; }
    bool CanWrite() override { return open && writable; }
    void Close() override {
        ++closeCalls;
        open = false;
    }
    int RawWrite(const void* buf, int len, std::uint32_t timeoutMs) override {
        int r = len;
        if (!writeResults.empty()) {
            r = writeResults.front();
            writeResults.pop_front();
        }
        int kept = r < 0 ? 0 : (r < len ? r : len);
        writes.push_back({std::string(static_cast<const char*>(buf), kept), timeoutMs});
        return r;
    }
    std::string All() const {
        std::string all;
        for (const Write& w : writes)
            all += w.bytes;
        return all;
    }
};

inline YbPortContext* ContextOf(YbHandle handle) {
    return static_cast<YbPortContext*>(handle);
}

// Registers a context whose current port is the test's own, as an open function would;
// YbPort_Close closes the port and destroys the context, never the port itself.
// withPrinters = false leaves both printer objects without a port.
inline YbHandle OpenHandleOver(YbIO* port, bool withPrinters = true) {
    auto* context = new YbPortContext;
    context->currentIO = port;
    if (withPrinters) {
        context->posPrinter.SetIO(port);
        context->labelPrinter.SetIO(port);
    }
    if (!YbHandleTable::Instance().Add(context)) {
        delete context;
        return nullptr;
    }
    return context;
}

}  // namespace tessuro::test
