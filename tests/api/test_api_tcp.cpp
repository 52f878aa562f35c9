// A TCP handle through the API against a printer of the test's own on loopback.

#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <atomic>
#include <mutex>
#include <string>

#include "LoopbackPeers.h"
#include "NetGuard.h"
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

}  // namespace
