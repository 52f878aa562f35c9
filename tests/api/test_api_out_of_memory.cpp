// The API when memory runs out: no exception leaves it. An open whose allocations fail gives
// no handle and leaves nothing registered; a call whose work throws gives its failure value
// and gives its reference back, so the handle can still be closed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AllocationFailure.h"
#include "ApiFailureRows.h"
#include "FakeDevices.h"
#include "LoopbackPeers.h"
#include "NetGuard.h"
#include "PrinterTestSupport.h"
#include "YbApi.h"
#include "YbHandleTable.h"

namespace {

using tessuro::test::FailRow;
using tessuro::test::FailRows;
using tessuro::test::Result;

using tessuro::test::AllowAllocations;
using tessuro::test::ContextOf;
using tessuro::test::FailAllocationsAfter;
using tessuro::test::FailNextAllocations;
using tessuro::test::FakeDeviceTree;
using tessuro::test::OpenHandleOver;
using tessuro::test::Pty;
using tessuro::test::RefusedAllocations;
using tessuro::test::TcpListener;
using tessuro::test::WaitFor;

YbHandleTable& Table() {
    return YbHandleTable::Instance();
}

// One call made while the calling thread's allocations fail after `allowed` of them.
template <typename R>
struct Outcome {
    R result{};
    bool threw = false;
    long refused = 0;
};

template <typename R>
Outcome<R> WhileMemoryRunsOut(long allowed, const std::function<R()>& call) {
    Outcome<R> o;
    FailAllocationsAfter(allowed);
    try {
        o.result = call();
    } catch (...) {
        o.threw = true;
    }
    o.refused = RefusedAllocations();
    AllowAllocations();
    return o;
}

// Runs open with every allocation it makes failing in turn (the first, the second, ...),
// until an open goes through without a refusal. check sees each handle (or null).
void EveryAllocationOfTheOpenFails(const std::function<YbHandle()>& open,
                                   const std::function<void(YbHandle, long)>& check) {
    long failedOpens = 0;
    for (long allowed = 0;; ++allowed) {
        SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
        Outcome<YbHandle> o = WhileMemoryRunsOut(allowed, open);
        EXPECT_FALSE(o.threw);
        check(o.result, o.refused);
        if (o.result) YbPort_Close(o.result);
        EXPECT_EQ(Table().Used(), 0);
        if (o.refused == 0) break;
        if (!o.result) ++failedOpens;
        ASSERT_LT(allowed, 1000);
    }
    // The context's own members allocate: some opens failed on the way.
    EXPECT_GT(failedOpens, 0);
}

TEST(ApiOutOfMemory, MemoryAndFileOpensGiveNoHandle) {
    char path[] = "/tmp/tessuro-out-of-memory-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::pair<const char*, std::function<YbHandle()>> opens[] = {
        {"memory", [] { return YbPort_OpenMemory(64); }},
        {"file", [&] { return YbPort_OpenFile(path); }},
    };
    for (const auto& [name, open] : opens) {
        SCOPED_TRACE(name);
        EveryAllocationOfTheOpenFails(open, [](YbHandle h, long refused) {
            // Nothing of these opens can do without its memory.
            if (refused > 0) {
                EXPECT_EQ(h, nullptr);
            } else {
                EXPECT_NE(h, nullptr);
            }
        });
    }
    std::remove(path);
}

TEST(ApiOutOfMemory, TcpOpenGivesNoHandleOrOneThatWorks) {
    TcpListener printer;
    ASSERT_TRUE(printer.ok);
    auto open = [&] { return YbPort_OpenTcp("127.0.0.1", printer.port, 5000); };
    auto check = [&](YbHandle h, long refused) {
        if (h) {
            // A reader thread that could not be made leaves the port open without one.
            EXPECT_EQ(YbPort_Write(h, "A", 1, 1000), 1);
        } else {
            EXPECT_GT(refused, 0);
        }
        int peer = printer.Accept(h ? 5000 : 0);
        if (peer >= 0) ::close(peer);
    };
    EveryAllocationOfTheOpenFails(open, check);
}

// Runs call with every allocation it makes failing in turn; the results of the calls that
// met a refusal.
std::vector<int> ResultsAsEachAllocationFails(const std::function<int()>& call) {
    std::vector<int> results;
    for (long allowed = 0; allowed < 1000; ++allowed) {
        Outcome<int> o = WhileMemoryRunsOut(allowed, call);
        EXPECT_FALSE(o.threw) << "allocations allowed: " << allowed;
        if (o.refused == 0) break;
        results.push_back(o.result);
    }
    return results;
}

// The network search, which takes no handle: a search whose port cannot be made gives -1.
TEST(ApiOutOfMemory, NetworkSearch) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    int cancel = 1;  // nothing is sent: the search ends before its first query
    using Search = std::function<int()>;
    const std::pair<const char*, Search> searches[] = {
        {"narrow", [&] { return YbEnum_DiscoverNetPrinters(100, &cancel, nullptr, nullptr); }},
        {"wide", [&] { return YbEnum_DiscoverNetPrintersW(100, &cancel, nullptr, nullptr); }},
    };
    for (const auto& [name, search] : searches) {
        SCOPED_TRACE(name);
        std::vector<int> results = ResultsAsEachAllocationFails(search);
        // A search without its port, or whose port throws while it is made, ends with -1; one
        // that lost only a local address to the refusal still searched (0).
        for (int result : results)
            EXPECT_TRUE(result == 0 || result == -1) << result;
        EXPECT_NE(std::count(results.begin(), results.end(), -1), 0);
        // Without any memory there is no port: nothing was searched, which is no success.
        Outcome<int> none = WhileMemoryRunsOut<int>(0, search);
        EXPECT_GT(none.refused, 0);
        EXPECT_EQ(none.result, -1);
        EXPECT_EQ(search(), 0);
    }
}

// The device lists read sysfs, whose walk needs memory: a list that cannot be made is empty
// and an open by ids that cannot look its device up gives no handle.
TEST(ApiOutOfMemory, DeviceListsAndTheOpenByIds) {
    FakeDeviceTree tree;
    tree.AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
    tree.AddParallel("lp0");
    tree.AddUsbPrinter("lp0", "pci0/usb2/2-1", "0483", "5720", "A1");
    Pty printer;
    ASSERT_TRUE(printer.Ok());
    tree.AddLink("dev/usb/lp0", printer.SlavePath());

    using List = int (*)(char16_t*, unsigned, int*);
    const std::pair<const char*, List> lists[] = {
        {"serial", YbEnum_ComPorts},
        {"parallel", YbEnum_LptPorts},
        {"USB paths", YbEnum_UsbPaths},
        {"ids", YbEnum_UsbVidPids},
    };
    for (const auto& [name, list] : lists) {
        SCOPED_TRACE(name);
        std::vector<char16_t> buf(1024);
        auto call = [&] { return list(buf.data(), 2048, nullptr); };
        std::vector<int> results = ResultsAsEachAllocationFails(call);
        EXPECT_FALSE(results.empty());
        for (int result : results)
            EXPECT_EQ(result, 0);
        EXPECT_EQ(call(), 1);
    }
    EveryAllocationOfTheOpenFails([] { return YbPort_OpenUsbVidPid("VID:0x0483,PID:0x5720"); },
                                  [](YbHandle h, long refused) {
                                      if (!h) {
                                          EXPECT_GT(refused, 0);
                                      }
                                  });
}

// A port whose every operation needs memory, so a call that reaches it throws there while
// allocations fail.
class PortThatAllocates : public YbIO {
public:
    using YbIO::Open;
    bool IsOpened() override { return true; }
    bool CanRead() override { return true; }
    bool CanWrite() override { return true; }
    void Close() override { Use(); }
    void ClearRecv() override { Use(); }
    int RawWrite(const void*, int len, std::uint32_t) override {
        Use();
        return len;
    }
    int RawRead(void*, int, std::uint32_t, volatile char*) override {
        Use();
        return 0;
    }

private:
    void Use() { scratch.assign(64, 'x'); }
    std::string scratch;
};

TEST(ApiOutOfMemory, ACallWhoseWorkThrowsGivesItsFailureValueAndItsReferenceBack) {
    // The work of these reaches no port and needs no memory.
    const std::set<std::string> noPort = {"YbPort_Flush",           "YbPort_ResetMemory",
                                          "YbPort_GetMemoryBuffer", "YbPort_GetMemoryLength",
                                          "YbPortGetMemoryBuffer",  "YbPortGetMemoryLength",
                                          "YbPort_Discard"};
    const std::set<std::string> callbackSetters = {"YbPort_SetReadCallback",
                                                   "YbPort_SetClosedCallback"};
    const std::set<std::string> closes = {"YbPort_Close", "YbPortClose"};
    for (const FailRow& row : FailRows()) {
        SCOPED_TRACE(row.name);
        PortThatAllocates port;
        YbHandle h = OpenHandleOver(&port);
        ASSERT_NE(h, nullptr);
        Outcome<Result> o = WhileMemoryRunsOut<Result>(0, [&] { return row.call(h); });
        EXPECT_FALSE(o.threw);
        if (callbackSetters.count(row.name)) {
            EXPECT_EQ(o.result, 1);
        } else {
            EXPECT_EQ(o.result, row.failure);
            if (!noPort.count(row.name)) {
                EXPECT_GT(o.refused, 0);
            }
        }
        if (closes.count(row.name)) {
            // The close that threw still gave up the handle.
            EXPECT_EQ(Table().Used(), 0);
            continue;
        }
        EXPECT_EQ(Table().RefCount(ContextOf(h)), 1);
        // With memory back the handle works and closes.
        EXPECT_EQ(YbPos_FeedLines(h, 1), 1);
        YbPort_Close(h);
        EXPECT_EQ(Table().Used(), 0);
    }
}

// A reader whose device read finds no memory: the read callback, on the reader thread, makes
// the next allocation there fail, which is the event of the next overlapped read. The port
// ends as a failed read ends it, on the close thread with the closed callback; the process
// goes on.
struct ReaderWithoutMemory {
    std::atomic<int> chunks{0};
    std::atomic<int> closed{0};
    static void OnRead(const char*, int, void* user) {
        static_cast<ReaderWithoutMemory*>(user)->chunks.fetch_add(1);
        FailNextAllocations(1);
    }
    static void OnClosed(void* user) {
        static_cast<ReaderWithoutMemory*>(user)->closed.fetch_add(1);
    }
};

TEST(ApiOutOfMemory, ADeviceReadWithoutMemoryEndsItsPortNotTheProcess) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    YbHandle h = YbPort_OpenUsb(pty.SlavePath().c_str());
    ASSERT_NE(h, nullptr);
    ReaderWithoutMemory reader;
    ASSERT_EQ(YbPort_SetClosedCallback(h, &ReaderWithoutMemory::OnClosed, &reader), 1);
    ASSERT_EQ(YbPort_SetReadCallback(h, &ReaderWithoutMemory::OnRead, &reader), 1);
    testing::internal::CaptureStdout();  // the close thread's debug lines
    ASSERT_TRUE(pty.Send("A"));
    EXPECT_TRUE(WaitFor([&] { return reader.closed.load() == 1; }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(reader.chunks.load(), 1);
    EXPECT_EQ(YbPort_Write(h, "x", 1, 1000), YbErrPortClosed);
    YbPort_Close(h);
    EXPECT_EQ(reader.closed.load(), 1);
    EXPECT_EQ(Table().Used(), 0);
}

// The library's own allocations: the device check builds the expected maker name.
TEST(ApiOutOfMemory, TheDeviceCheckOnAMemoryHandle) {
    ASSERT_EQ(::setenv("TESSURO_PRINTER_MAKER", "A maker name too long to be kept inline", 1), 0);
    YbHandle h = YbPort_OpenMemory(64);
    ASSERT_NE(h, nullptr);
    Outcome<int> o = WhileMemoryRunsOut<int>(0, [&] { return YbPos_CheckPrinter(h, 100); });
    EXPECT_FALSE(o.threw);
    EXPECT_GT(o.refused, 0);
    EXPECT_EQ(o.result, YbErrPortClosed);
    EXPECT_EQ(Table().RefCount(ContextOf(h)), 1);
    // With memory back it fails as a memory port does: its answer cannot be read.
    EXPECT_EQ(YbPos_CheckPrinter(h, 100), YbErrRead);
    YbPort_Close(h);
    EXPECT_EQ(Table().Used(), 0);
    ::unsetenv("TESSURO_PRINTER_MAKER");
}

}  // namespace
