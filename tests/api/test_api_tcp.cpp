// TCP handles through the API against a printer of the test's own on loopback: reading and
// writing, the close thread, a full table, the memory functions, and the write time-outs
// the printer objects give the socket.

#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackPeers.h"
#include "NetGuard.h"
#include "RemotePrinter.h"
#include "YbApi.h"
#include "YbHandleTable.h"
#include "YbPortContext.h"

using namespace tessuro::test;

namespace {

// What the window's callbacks do: note the event and hand it on, never call the API.
struct WindowSide {
    std::mutex mutex;
    std::string received;
    std::atomic<int> closed{0};
    static void OnRead(const char* data, int len, void* user) {
        auto* self = static_cast<WindowSide*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->received.append(data, static_cast<std::size_t>(len));
    }
    static void OnClosed(void* user) { static_cast<WindowSide*>(user)->closed.fetch_add(1); }
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
};

int IntOption(int fd, int level, int name) {
    int value = -1;
    socklen_t len = sizeof value;
    ::getsockopt(fd, level, name, &value, &len);
    return value;
}

TEST(ApiTcp, OpenWriteReadThenThePrinterDropsTheConnection) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    ASSERT_TRUE(printer.ok);
    YbHandle h = YbPort_OpenTcp("127.0.0.1", printer.port, 5000);
    ASSERT_NE(h, nullptr);
    int conn = printer.Accept();
    ASSERT_GE(conn, 0);

    // Keep-alive is on once connected: 60 s idle, 20 s between probes.
    int s = static_cast<YbPortContext*>(h)->tcpIO.GetSocket();
    EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(IntOption(s, IPPROTO_TCP, TCP_KEEPIDLE), 60);
    EXPECT_EQ(IntOption(s, IPPROTO_TCP, TCP_KEEPINTVL), 20);

    WindowSide window;
    EXPECT_EQ(YbPort_SetReadCallback(h, &WindowSide::OnRead, &window), 1);
    EXPECT_EQ(YbPort_SetClosedCallback(h, &WindowSide::OnClosed, &window), 1);
    EXPECT_EQ(YbPort_Write(h, "\x1b@", 2, 1000), 2);
    EXPECT_EQ(ReadSome(conn, 2), "\x1b@");
    ASSERT_TRUE(SendAll(conn, "\x12\x34"));
    ASSERT_TRUE(WaitFor([&] { return window.Received() == "\x12\x34"; }));
    char reply[4] = {};
    EXPECT_EQ(YbPort_Read(h, reply, 2, 1000), 2);
    EXPECT_EQ(std::string(reply, 2), "\x12\x34");

    testing::internal::CaptureStdout();
    ::close(conn);
    ASSERT_TRUE(WaitFor([&] { return window.closed.load() == 1; }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(YbPort_Write(h, "x", 1, 1000), YbErrPortClosed);
    EXPECT_EQ(YbPort_Read(h, reply, 1, 0), YbErrPortClosed);
    // The window closes the handle on its own thread: no second callback, nothing left.
    YbPort_Close(h);
    EXPECT_EQ(window.closed.load(), 1);
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

TEST(ApiTcp, NoPrinterListeningGivesNoHandle) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    std::uint16_t deadPort;
    {
        TcpListener gone;
        deadPort = gone.port;
    }
    EXPECT_EQ(YbPort_OpenTcp("127.0.0.1", deadPort, 5000), nullptr);
    EXPECT_EQ(YbPort_OpenTcpEx("127.0.0.1", deadPort, "198.18.0.77", 5000), nullptr);
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

TEST(ApiTcp, CloseWhileConnectedCallsTheClosedCallbackOnce) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    YbHandle h = YbPort_OpenTcpEx("127.0.0.1", printer.port, "127.0.0.1", 5000);
    ASSERT_NE(h, nullptr);
    int conn = printer.Accept();
    ASSERT_GE(conn, 0);
    WindowSide window;
    YbPort_SetClosedCallback(h, &WindowSide::OnClosed, &window);
    YbPort_Close(h);
    EXPECT_EQ(window.closed.load(), 1);
    EXPECT_EQ(ReadSome(conn, 1, 2000), "");  // the printer sees the connection end
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
    ::close(conn);
}

// A loopback printer with a handle connected to it.
struct Connected {
    TcpListener printer;
    YbHandle handle = nullptr;
    int conn = -1;
    Connected() {
        handle = YbPort_OpenTcp("127.0.0.1", printer.port, 5000);
        if (handle) conn = printer.Accept();
    }
    ~Connected() {
        if (handle) YbPort_Close(handle);
        if (conn >= 0) ::close(conn);
    }
    bool Ok() const { return handle && conn >= 0; }
};

// True when the peer's next read finds the end of the stream.
bool SeesEndOfFile(int conn) {
    char byte;
    return Readable(conn, 2000) && ::recv(conn, &byte, 1, 0) == 0;
}

TEST(ApiTcp, TheOpenBeyondOneHundredHandlesClosesItsConnectionAgain) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    std::vector<YbHandle> handles;
    for (int i = 0; i < 100; ++i) {
        handles.push_back(YbPort_OpenMemory(8));
        ASSERT_NE(handles.back(), nullptr);
    }
    std::vector<YbPortContext*> before;
    for (int i = 0; i < 100; ++i)
        before.push_back(YbHandleTable::Instance().At(i));

    EXPECT_EQ(YbPort_OpenTcp("127.0.0.1", printer.port, 5000), nullptr);
    // The printer saw the connection made and ended again.
    int conn = printer.Accept();
    ASSERT_GE(conn, 0);
    EXPECT_TRUE(SeesEndOfFile(conn));
    ::close(conn);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(YbHandleTable::Instance().At(i), before[i]) << i;
        EXPECT_EQ(YbHandleTable::Instance().RefCount(before[i]), 1) << i;
    }

    // With entry 57 free the same open succeeds there, and its connection lives.
    YbPort_Close(handles[57]);
    handles[57] = YbPort_OpenTcp("127.0.0.1", printer.port, 5000);
    ASSERT_NE(handles[57], nullptr);
    EXPECT_EQ(YbHandleTable::Instance().IndexOf(static_cast<YbPortContext*>(handles[57])), 57);
    conn = printer.Accept();
    ASSERT_GE(conn, 0);
    EXPECT_EQ(YbPos_FeedLines(handles[57], 3), 1);
    EXPECT_EQ(ReadSome(conn, 3), "\x1b\x64\x03");
    for (YbHandle h : handles)
        YbPort_Close(h);
    EXPECT_TRUE(SeesEndOfFile(conn));
    ::close(conn);
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

TEST(ApiTcp, MemoryFunctionsOnATcpHandleDoNothing) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    Connected c;
    ASSERT_TRUE(c.Ok());
    EXPECT_EQ(YbPort_GetMemoryBuffer(c.handle), nullptr);
    EXPECT_EQ(YbPortGetMemoryBuffer(c.handle), nullptr);
    EXPECT_EQ(YbPort_GetMemoryLength(c.handle), 0);
    YbPort_ResetMemory(c.handle);
    YbPort_Flush(c.handle);
    // The connection is as it was: nothing was sent, and it still carries a write.
    EXPECT_FALSE(Readable(c.conn, 100));
    EXPECT_EQ(YbPort_Write(c.handle, "ok", 2, 1000), 2);
    EXPECT_EQ(ReadSome(c.conn, 2), "ok");
}

TEST(ApiTcp, BadBuffersLeaveTheReceivedBytesAlone) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    Connected c;
    ASSERT_TRUE(c.Ok());
    ASSERT_TRUE(SendAll(c.conn, "ok"));
    auto* port = dynamic_cast<YbThreadIO*>(static_cast<YbPortContext*>(c.handle)->currentIO);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(WaitFor([&] { return port->RingSize() == 2; }));
    EXPECT_EQ(YbPort_Read(c.handle, nullptr, 2, 100), YbErrPortClosed);
    char buf[2] = {};
    EXPECT_EQ(YbPort_Read(c.handle, buf, -2, 100), YbErrPortClosed);
    EXPECT_EQ(YbPort_Write(c.handle, nullptr, 2, 100), YbErrPortClosed);
    EXPECT_EQ(YbPort_Write(c.handle, "xy", -1, 100), YbErrPortClosed);
    EXPECT_EQ(port->RingSize(), 2u);
    EXPECT_FALSE(Readable(c.conn, 100));
    EXPECT_EQ(YbPort_Read(c.handle, buf, 2, 1000), 2);
    EXPECT_EQ(std::string(buf, 2), "ok");
}

// The send time-out on the socket, in milliseconds.
long SendTimeoutMs(YbHandle h) {
    timeval tv{};
    socklen_t len = sizeof tv;
    int s = static_cast<YbPortContext*>(h)->tcpIO.GetSocket();
    if (::getsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, &len) != 0) return -1;
    return static_cast<long>(tv.tv_sec) * 1000 + static_cast<long>(tv.tv_usec) / 1000;
}

const unsigned char kGrey[24 * 24] = {0x00, 0xFF, 0x10, 0xE0};

TEST(ApiTcp, CommandsGiveTheSocketTheirWriteTimeout) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    Connected c;
    ASSERT_TRUE(c.Ok());
    RemotePrinter printer(c.conn, nullptr);
    printer.Start();
    struct Row {
        const char* name;
        std::function<int(YbHandle)> call;
        long timeoutMs;
    };
    const Row rows[] = {
        {"raw write", [](YbHandle h) { return YbPort_Write(h, "x", 1, 1200) == 1; }, 1200},
        {"feed", [](YbHandle h) { return YbPos_FeedLines(h, 3); }, 10000},
        {"raw text", [](YbHandle h) { return YbPos_PrintText(h, "AB\n"); }, 600000},
        {"GBK text", [](YbHandle h) { return YbPos_PrintTextGbk(h, u"\u4F60"); }, 600000},
        {"UTF-8 text", [](YbHandle h) { return YbPos_PrintTextUtf8(h, u"\u4F60"); }, 600000},
        {"page-mode text", [](YbHandle h) { return YbPage_DrawTextUtf8(h, 0, 0, u"AB"); }, 600000},
        {"compressed raster",
         [](YbHandle h) {
             return YbPos_PrintCompressedRasterImage(h, kGrey, sizeof kGrey, 24, 24, 24, 8, Gray8,
                                                     Thresholding, CompressRasterCmd1);
         },
         600000},
        {"raster bands",
         [](YbHandle h) {
             return YbPos_PrintCompressedRasterImage(h, kGrey, sizeof kGrey, 24, 24, 24, 8, Gray8,
                                                     Thresholding, StandardRasterCmd);
         },
         600000},
        {"stored raster graphics",
         [](YbHandle h) {
             return YbPos_PrintRasterImage(h, kGrey, sizeof kGrey, 24, 24, 24, Gray8, Thresholding);
         },
         10000},
        {"bit image",
         [](YbHandle h) {
             return YbPos_PrintBitImage(h, kGrey, sizeof kGrey, 24, 24, 24, Gray8, Thresholding);
         },
         10000},
        {"user-defined character",
         [](YbHandle h) {
             return YbPos_SetUserKanjiImage(h, 0xFE, 0xA1, kGrey, sizeof kGrey, 24, 24, 24, Gray8);
         },
         10000},
        {"barcode", [](YbHandle h) { return YbPos_PrintBarcode(h, 73, "No.1"); }, 10000},
        {"label text", [](YbHandle h) { return YbLabel_DrawTextUtf8(h, 0, 0, 24, 0, u"AB"); },
         10000},
        {"label image",
         [](YbHandle h) {
             return YbLabel_DrawImage(h, 0, 0, kGrey, sizeof kGrey, 24, 24, 24, Gray8,
                                      Thresholding);
         },
         10000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A write of nothing leaves its own time-out behind: the call must set the next.
        // (Whole tenths of a second, which the kernel keeps exactly at any tick rate.)
        ASSERT_EQ(YbPort_Write(c.handle, "", 0, 2000), 0);
        ASSERT_EQ(SendTimeoutMs(c.handle), 2000);
        EXPECT_EQ(row.call(c.handle), 1);
        EXPECT_EQ(SendTimeoutMs(c.handle), row.timeoutMs);
    }
}

// A printer that stops reading: the text's write times out part way, and the command fails
// although a part of it went out.
TEST(ApiTcp, AWriteCutShortByItsTimeoutFailsTheCommand) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    Connected c;
    ASSERT_TRUE(c.Ok());
    auto* context = static_cast<YbPortContext*>(c.handle);
    context->posPrinter.dataTimeoutMs = 300;  // the text's time-out, shortened for the test
    // Small buffers at both ends, so that a text of a few megabytes cannot all be taken.
    const int small = 16384;
    ASSERT_EQ(::setsockopt(c.conn, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    ASSERT_TRUE(context->tcpIO.SetSendBufferSize(small));
    const std::string text(4 << 20, 'T');
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(YbPos_PrintText(c.handle, text.c_str()), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 10000);

    // Once the printer reads again, the next command goes out whole, after the part of the
    // text that went out.
    RemotePrinter printer(c.conn, nullptr);
    printer.Start();
    EXPECT_EQ(YbPos_FeedLines(c.handle, 3), 1);
    const std::string feed = "\x1b\x64\x03";
    ASSERT_TRUE(WaitFor([&] {
        std::string r = printer.Received();
        return r.size() >= feed.size() && r.compare(r.size() - feed.size(), feed.size(), feed) == 0;
    }));
    const std::string arrived = printer.Received();
    const std::size_t textPart = arrived.size() - feed.size();
    EXPECT_GT(textPart, 0u);
    EXPECT_LT(textPart, text.size());
    EXPECT_EQ(arrived.find_first_not_of('T'), textPart);
}

// What came before the printer closed the connection stays to be taken: drops and reads
// take it in order, and only then refuse, so a loop that reads until a refusal gets every
// byte and still ends.
TEST(ApiTcp, BytesThatCameBeforeThePrinterClosedAreStillTaken) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    ASSERT_TRUE(printer.ok);
    YbHandle h = YbPort_OpenTcp("127.0.0.1", printer.port, 5000);
    ASSERT_NE(h, nullptr);
    int conn = printer.Accept();
    ASSERT_GE(conn, 0);
    WindowSide window;
    ASSERT_EQ(YbPort_SetClosedCallback(h, &WindowSide::OnClosed, &window), 1);
    testing::internal::CaptureStdout();  // the close thread's debug lines
    ASSERT_TRUE(SendAll(conn, "ANSWER"));
    ::close(conn);
    ASSERT_TRUE(WaitFor([&] { return window.closed.load() == 1; }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(YbPort_Write(h, "x", 1, 1000), YbErrPortClosed);

    EXPECT_EQ(YbPort_Discard(h, 1), 1);
    std::string got;
    char buf[4];
    int n = 0;
    for (int reads = 0; reads < 10 && (n = YbPort_Read(h, buf, sizeof buf, 300)) > 0; ++reads)
        got.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(got, "NSWER");
    EXPECT_EQ(n, YbErrPortClosed);
    EXPECT_EQ(YbPort_Discard(h, 1), YbErrPortClosed);
    YbPort_Close(h);
    EXPECT_EQ(window.closed.load(), 1);
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

// Dropping received bytes takes what the ring holds, in order, and never waits for more.
TEST(ApiTcp, DiscardDropsWhatHasArrivedWithoutWaiting) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    ASSERT_TRUE(printer.ok);
    YbHandle h = YbPort_OpenTcp("127.0.0.1", printer.port, 5000);
    ASSERT_NE(h, nullptr);
    int conn = printer.Accept();
    ASSERT_GE(conn, 0);
    ASSERT_TRUE(SendAll(conn, "abcde"));
    char byte = 0;
    ASSERT_EQ(YbPort_Read(h, &byte, 1, 10000), 1);
    EXPECT_EQ(byte, 'a');
    // The reader may still be storing the rest: collect two drops as they become possible.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int dropped = 0;
    while (dropped < 2 && std::chrono::steady_clock::now() < deadline)
        dropped += YbPort_Discard(h, 2 - dropped);
    EXPECT_EQ(dropped, 2);
    ASSERT_EQ(YbPort_Read(h, &byte, 1, 10000), 1);
    EXPECT_EQ(byte, 'd');
    while (YbPort_Discard(h, 10) == 0 && std::chrono::steady_clock::now() < deadline) {
    }
    const auto asked = std::chrono::steady_clock::now();
    // Nothing left, and no wait for more: a drop that waited for more bytes as a read of a
    // second does would still be waiting.
    EXPECT_EQ(YbPort_Discard(h, 10), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    EXPECT_EQ(YbPort_Discard(h, -1), YbErrPortClosed);
    YbPort_Close(h);
    EXPECT_EQ(YbPort_Discard(h, 1), YbErrPortClosed);
    ::close(conn);
    // Ports without a reader receive nothing to drop.
    YbHandle m = YbPort_OpenMemory(16);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(YbPort_Discard(m, 1), YbErrPortClosed);
    YbPort_Close(m);
}

}  // namespace
