// The TCP client and UDP ports against real sockets on loopback.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "LoopbackPeers.h"
#include "NetGuard.h"
#include "NetLab.h"
#include "YbSocketIO_win.h"

using namespace tessuro::test;

namespace {

// A null pointer typed as narrow text, so overload resolution picks the `const char*` forms of
// Connect and OpenSocket when no local address is given.
constexpr const char* kNoText = nullptr;

// Collects what a port reports through its callbacks. OnRead can run on the port's reader thread
// while the test polls, so `received` is guarded by the mutex. `closed` counts close callbacks,
// and `closedOn` keeps the thread id of the latest one, so a test can check it did not run on the
// test thread.
struct Events {
    std::mutex mutex;
    std::string received;
    std::atomic<int> closed{0};
    std::atomic<std::thread::id> closedOn{};
    // Static so it fits the port's plain function-pointer callback; `user` is the Events pointer
    // registered with it.
    static void OnRead(const char* data, int len, void* user) {
        auto* self = static_cast<Events*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->received.append(data, static_cast<std::size_t>(len));
    }
    static void OnClosed(void* user) {
        auto* self = static_cast<Events*>(user);
        self->closedOn.store(std::this_thread::get_id());
        self->closed.fetch_add(1);
    }
    // Returns a copy taken under the lock, so WaitFor can poll it while the reader appends.
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
};

// Reads an integer socket option. `value` starts at -1, which the options read here never hold on
// success, so a read that leaves it untouched shows as -1.
int IntOption(int fd, int level, int name) {
    int value = -1;
    socklen_t len = sizeof value;
    ::getsockopt(fd, level, name, &value, &len);
    return value;
}

// Turns a timeval option into milliseconds. For example, {1, 500000} gives 1000 + 500 = 1500. The
// zeroed `tv` makes a failed read report 0.
long TimeoutOptionMs(int fd, int name) {
    timeval tv{};
    socklen_t len = sizeof tv;
    ::getsockopt(fd, SOL_SOCKET, name, &tv, &len);
    return tv.tv_sec * 1000L + tv.tv_usec / 1000L;
}

// The reader sets its receive time-out of ms on the socket before each receive: once it has
// set it, another time-out set on the socket meanwhile is put back by its next receive.
void ExpectTheReaderToSetBeforeEachReceive(int s, long ms) {
    // Accepts up to 10 ms above `ms`, because the kernel rounds time-outs to its ticks. For `ms`
    // 100, readings of 100 to 110 pass.
    auto readersOwn = [&] {
        long got = TimeoutOptionMs(s, SO_RCVTIMEO);
        return got >= ms && got <= ms + 10;
    };
    // The first wait passes once the reader has set its own value at least once.
    EXPECT_TRUE(WaitFor(readersOwn)) << TimeoutOptionMs(s, SO_RCVTIMEO) << " ms, not " << ms;
    // At most one receive waits this long, one that began just after it was set.
    timeval other{3, 0};
    // Overwrites the reader's value with 3 s. A reader that set its time-out only once would leave
    // 3000 in place and fail the next wait.
    ASSERT_EQ(::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &other, sizeof other), 0);
    // Passes only after a later receive has put the reader's value back.
    EXPECT_TRUE(WaitFor(readersOwn)) << TimeoutOptionMs(s, SO_RCVTIMEO) << " ms, not " << ms;
}

// --- TCP ---

class TcpHost : public ::testing::TestWithParam<const char*> {};

// Connect starts a reader that both calls the read callback and fills the ring that Read drains.
// Once the callback has seen "world", the bytes are already in the ring, so Read returns them
// without waiting.
TEST_P(TcpHost, ConnectsWritesReceivesThroughTheRingAndCloses) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    ASSERT_TRUE(printer.ok);
    YbTcpClientIO_win port;
    Events events;
    port.SetReadCallback(&Events::OnRead, &events);
    // The parameter is either the dotted address or "localhost", so both the literal path and the
    // name look-up path are run.
    ASSERT_TRUE(port.Connect(kNoText, GetParam(), printer.port, 5000));
    EXPECT_TRUE(port.IsOpened());
    EXPECT_TRUE(port.CanRead());
    EXPECT_TRUE(port.CanWrite());
    EXPECT_EQ(port.GetReadChunkSize(), 1024);
    int conn = printer.Accept();
    ASSERT_GE(conn, 0);

    EXPECT_EQ(port.Write("hello", 5, 1000), 5);
    EXPECT_EQ(ReadSome(conn, 5), "hello");
    ASSERT_TRUE(SendAll(conn, "world"));
    // Waiting on the callback first makes the later Read independent of how fast the reader thread
    // runs.
    ASSERT_TRUE(WaitFor([&] { return events.Received() == "world"; }));
    char buf[8] = {};
    EXPECT_EQ(port.Read(buf, 5, 1000), 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    // The socket is not inherited by programs the process starts.
    EXPECT_NE(::fcntl(port.GetSocket(), F_GETFD) & FD_CLOEXEC, 0);

    // After Close returns, every reader thread that was started must have exited; the counters
    // compare the two totals.
    port.Close();
    EXPECT_FALSE(port.IsOpened());
    EXPECT_EQ(port.GetSocket(), winapi::INVALID_SOCKET);
    auto c = port.GetCounters();
    EXPECT_EQ(c.threadsExited, c.startRequests);
    // A closed port answers Write with YbErrPortClosed, not -1, so a caller can tell "closed" from
    // a failed send.
    EXPECT_EQ(port.Write("x", 1, 1000), YbErrPortClosed);
    // ReadSome returns empty text when the connection ends within 2000 ms.
    EXPECT_EQ(ReadSome(conn, 1, 2000), "");  // the printer sees the connection end
    ::close(conn);
}

// Instance 0 is the dotted address and instance 1 is the name; the suffixes follow that order.
INSTANTIATE_TEST_SUITE_P(SocketPorts, TcpHost, ::testing::Values("127.0.0.1", "localhost"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? "ByAddress" : "ByName";
                         });

// Open with only a host must connect to 9100, in both its narrow and its `char16_t` forms. The
// listener uses that fixed port, so the test fails if another process already holds it.
TEST(SocketPorts, TcpOpenByNameConnectsToPort9100AndWideFormsForward) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer(9100);
    ASSERT_TRUE(printer.ok) << "port 9100 is taken";
    {
        YbTcpClientIO_win port;
        ASSERT_TRUE(port.Open("127.0.0.1"));
        int conn = printer.Accept();
        EXPECT_GE(conn, 0);
        // The port is closed before the accepted end is closed, so the port's own close is the one
        // tested, not one triggered by the peer.
        port.CloseAndNotify();
        if (conn >= 0) ::close(conn);
    }
    {
        YbTcpClientIO_win port;
        ASSERT_TRUE(port.Open(u"127.0.0.1"));
        int conn = printer.Accept();
        EXPECT_GE(conn, 0);
        port.CloseAndNotify();
        if (conn >= 0) ::close(conn);
    }
    {
        // An empty local address does not bind; a local address on the machine does.
        YbTcpClientIO_win port;
        ASSERT_TRUE(port.Connect(u"127.0.0.2", u"127.0.0.1", 9100, 0));
        sockaddr_in peer{};
        int conn = printer.Accept(5000, &peer);
        EXPECT_GE(conn, 0);
        char text[16] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        EXPECT_STREQ(text, "127.0.0.2");
        port.CloseAndNotify();
        if (conn >= 0) ::close(conn);
        // The port was closed just above, so this false comes from the empty host alone.
        EXPECT_FALSE(port.Connect(std::string(), std::string(), 9100, 0));  // no host
    }
    {
        YbTcpClientIO_win port;
        // An empty `std::string` as local address connects without binding, like a null pointer
        // does.
        ASSERT_TRUE(port.Connect(std::string(""), std::string("127.0.0.1"), 9100, 0));
        int conn = printer.Accept();
        EXPECT_GE(conn, 0);
        // A second Connect on an open port fails and leaves the open connection alone; IsOpened
        // confirms it.
        EXPECT_FALSE(port.Connect("", "127.0.0.1", 9100, 0));  // an open port stays as it is
        EXPECT_TRUE(port.IsOpened());
        port.CloseAndNotify();
        if (conn >= 0) ::close(conn);
    }
}

// One failing Connect case. `what` names the case and its test instance. A null `localIp` means no
// bind.
struct ConnectFailure {
    const char* what;
    const char* localIp;
    const char* host;  // null: the closed listener's address
};

// Lets gtest print a failing case by its name instead of the struct's raw bytes.
void PrintTo(const ConnectFailure& f, std::ostream* os) {
    *os << f.what;
}

class TcpConnectFailure : public ::testing::TestWithParam<ConnectFailure> {};

TEST_P(TcpConnectFailure, ClosesTheSocketCallsBackAndReturnsFalse) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    // A listener is opened and dropped only to learn a port that nothing listens on any more, so a
    // connect to it is refused.
    std::uint16_t deadPort;
    {
        TcpListener gone;
        deadPort = gone.port;
    }
    TcpListener printer;
    const ConnectFailure& f = GetParam();
    YbTcpClientIO_win port;
    Events events;
    port.SetClosedCallback(&Events::OnClosed, &events);
    // Only the NoListener case targets the dead port. Every other case aims at the live listener,
    // so its failure must come from the local address or host handling, and the listener must see
    // no connection.
    bool toDeadPort = std::string(f.what) == "NoListener";
    EXPECT_FALSE(port.Connect(f.localIp, f.host, toDeadPort ? deadPort : printer.port, 5000));
    EXPECT_FALSE(port.IsOpened());
    EXPECT_EQ(port.GetSocket(), winapi::INVALID_SOCKET);
    // Exactly one close callback, even though the port never opened.
    EXPECT_EQ(events.closed.load(), 1);
    // A failed Connect starts no reader thread.
    EXPECT_EQ(port.GetCounters().startRequests, 0);  // no reader was started
    // Accept with 100 ms returns -1 when no connection arrived in that time.
    EXPECT_EQ(printer.Accept(100), -1);
}

INSTANTIATE_TEST_SUITE_P(
    SocketPorts, TcpConnectFailure,
    ::testing::Values(ConnectFailure{"NoListener", nullptr, "127.0.0.1"},
                      ConnectFailure{"LocalAddressNotOnTheMachine", "198.18.0.77", "127.0.0.1"},
                      ConnectFailure{"LocalTextNotAnAddress", "printer-side", "127.0.0.1"},
                      ConnectFailure{"NameThatDoesNotResolve", "", "no-such-printer.invalid"},
                      ConnectFailure{"NoHost", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<ConnectFailure>& info) { return info.param.what; });

// An address on a veth subnet whose neighbour entry points at a station that is not there:
// every SYN leaves and nothing answers, not even with an error, as with a printer that is
// switched off behind a switch. The connect gives up at the platform's limit, whatever
// time-out the caller passed.
TEST(SocketPorts, ConnectToAnAddressThatNeverAnswersGivesUpAtThePlatformsLimit) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    // The default connect limit before the test changes it: 21000 ms.
    EXPECT_EQ(winapi::ConnectTimeLimit(), 21000u);
    NetLab lab;
    std::string why;
    // Builds one veth subnet in a network namespace, and skips where namespaces cannot be made.
    if (!lab.Build({{{"198.18.9.1/24"}, {}}}, &why)) GTEST_SKIP() << "no namespaces: " << why;
    // A permanent neighbour entry lets the SYNs leave without address resolution, which could
    // otherwise fail and end the connect early with an error.
    ASSERT_TRUE(NetLab::Run({"ip", "neigh", "add", "198.18.9.3", "lladdr", "02:00:00:00:00:99",
                             "dev", NetLab::Name(0, 's'), "nud", "permanent"}));
    // Sets the limit to 1500 ms and calls SetConnectTimeLimit(0) on every way out of the test,
    // including an ASSERT's early return.
    struct LimitScope {
        explicit LimitScope(winapi::DWORD ms) { winapi::SetConnectTimeLimit(ms); }
        ~LimitScope() { winapi::SetConnectTimeLimit(0); }
    } limit(1500);
    using Clock = std::chrono::steady_clock;
    auto elapsedMs = [](Clock::time_point since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    };

    YbTcpClientIO_win port;
    Events events;
    port.SetClosedCallback(&Events::OnClosed, &events);
    Clock::time_point start = Clock::now();
    // The 100 ms passed here is ignored; the 1500 ms limit governs. Hence at least 1400 ms, with
    // slack for clock reading, and well under 21 s.
    EXPECT_FALSE(port.Connect(kNoText, "198.18.9.3", 9100, 100));
    long long ms = elapsedMs(start);
    EXPECT_GE(ms, 1400);  // not the caller's 100 ms
    EXPECT_LT(ms, 7500);  // nor the platform's usual 21 s
    EXPECT_FALSE(port.IsOpened());
    EXPECT_EQ(events.closed.load(), 1);
    EXPECT_EQ(port.GetCounters().startRequests, 0);

    // The platform call itself: the Winsock time-out code, and the caller's own send
    // time-out kept.
    winapi::WSADATA data;
    // The direct platform calls need their own WSAStartup, paired with the WSACleanup at the end.
    ASSERT_EQ(winapi::WSAStartup(winapi::MAKEWORD(2, 2), &data), 0);
    winapi::SOCKET s = winapi::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(s, winapi::INVALID_SOCKET);
    // A send time-out set before connect. After connect gives up it must still read 700, so the
    // connect limit does not leave the socket's own send time-out changed.
    const winapi::DWORD sendTimeoutMs = 700;
    ASSERT_EQ(
        winapi::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO,
                           reinterpret_cast<const char*>(&sendTimeoutMs), sizeof sendTimeoutMs),
        0);
    // The address of the silent station on port 9100.
    sockaddr_in to = Loopback(9100, "198.18.9.3");
    start = Clock::now();
    EXPECT_EQ(winapi::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              winapi::SOCKET_ERROR);
    EXPECT_EQ(winapi::WSAGetLastError(), winapi::WSAETIMEDOUT);
    EXPECT_GE(elapsedMs(start), 1400);
    EXPECT_EQ(TimeoutOptionMs(s, SO_SNDTIMEO), 700);
    winapi::closesocket(s);
    winapi::WSACleanup();
}

// One way the peer ends the connection. `reset` selects an abortive close, and `message` is text
// the port must print to stdout when it notices.
struct PeerEnd {
    const char* what;
    bool reset;
    const char* message;
};

void PrintTo(const PeerEnd& p, std::ostream* os) {
    *os << p.what;
}

class TcpPeerEnds : public ::testing::TestWithParam<PeerEnd> {};

TEST_P(TcpPeerEnds, PortClosesItselfWithOneCallbackOnTheCloseThread) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    YbTcpClientIO_win port;
    Events events;
    port.SetClosedCallback(&Events::OnClosed, &events);
    ASSERT_TRUE(port.Connect(kNoText, "127.0.0.1", printer.port, 5000));
    int conn = printer.Accept();
    ASSERT_GE(conn, 0);
    ::testing::internal::CaptureStdout();
    if (GetParam().reset) {
        // Linger on with a zero time makes the close send a reset instead of an orderly end.
        linger l{1, 0};
        ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(conn);
    // `closeDone` reaches 1 once the port's close thread has finished closing it.
    ASSERT_TRUE(WaitFor([&] { return port.GetCounters().closeDone == 1; }));
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(GetParam().message), std::string::npos) << out;
    EXPECT_EQ(events.closed.load(), 1);
    // The callback ran on the close thread, not on the test's thread.
    EXPECT_NE(events.closedOn.load(), std::this_thread::get_id());
    EXPECT_FALSE(port.IsOpened());
    char buf[4];
    // A port closed by its own close thread answers Read with YbErrPortClosed, even with a zero
    // wait.
    EXPECT_EQ(port.Read(buf, 4, 0), YbErrPortClosed);
    port.CloseAndNotify();  // already closed: no second callback
    EXPECT_EQ(events.closed.load(), 1);
}

// Each message must appear verbatim within the captured output, line ending included.
INSTANTIATE_TEST_SUITE_P(
    SocketPorts, TcpPeerEnds,
    ::testing::Values(PeerEnd{"PeerCloses", false,
                              "socket recv 0. connection closed. we return -1.\r\n"},
                      PeerEnd{"PeerResets", true, "recv failed: 10054\n"}),
    [](const ::testing::TestParamInfo<PeerEnd>& info) { return info.param.what; });

// The close thread runs virtual calls on the port until its closed callback returns: the
// port's destructor waits for it before any part of the port goes.
TEST(SocketPorts, DestroyingThePortWaitsForItsCloseThread) {
    // The peer's close starts the port's close thread, which enters the slow callback. The port
    // then goes out of scope while the callback still runs. `left` being true after the scope
    // shows the destructor waited for the callback to return.
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    SlowClosedCallback closed;
    ::testing::internal::CaptureStdout();
    {
        YbTcpClientIO_win port;
        // Gives the callback the port it belongs to.
        closed.port = &port;
        port.SetClosedCallback(&SlowClosedCallback::Callback, &closed);
        // If Connect fails, `entered` stays false and the check after the scope fails.
        if (port.Connect(kNoText, "127.0.0.1", printer.port, 5000)) {
            ::close(printer.Accept());
            // The port's scope ends only after the callback has begun, so the destructor meets it
            // mid-run.
            WaitFor([&] { return closed.entered.load(); });
        }
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(closed.entered.load());
    EXPECT_TRUE(closed.left.load());
}

TEST(SocketPorts, SendingAfterThePeerWentAwayFailsWithoutKillingTheProcess) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    // The bare platform calls first: a send on a reset connection reports an error.
    {
        winapi::WSADATA data;
        ASSERT_EQ(winapi::WSAStartup(winapi::MAKEWORD(2, 2), &data), 0);
        winapi::SOCKET s = winapi::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_NE(s, winapi::INVALID_SOCKET);
        sockaddr_in a = Loopback(printer.port);
        ASSERT_EQ(winapi::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        int conn = printer.Accept();
        ASSERT_GE(conn, 0);
        ::close(conn);
        int result = 0;
        // Early sends can succeed: the reset comes back only after data reaches the closed end. So
        // sends are repeated up to 100 times, 2 ms apart, until one fails.
        for (int i = 0; i < 100 && result >= 0; ++i) {
            result = winapi::send(s, "data", 4, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(result, winapi::SOCKET_ERROR);
        // The failure is reported as WSAECONNRESET through the last-error call.
        EXPECT_EQ(winapi::WSAGetLastError(), winapi::WSAECONNRESET);
        winapi::closesocket(s);
        winapi::WSACleanup();
    }
    // The port: writes racing its own close after the peer left end in -1, not a signal.
    YbTcpClientIO_win port;
    ASSERT_TRUE(port.Connect(kNoText, "127.0.0.1", printer.port, 5000));
    int conn = printer.Accept();
    ASSERT_GE(conn, 0);
    ::close(conn);
    // Sends race the port's own close thread. Each must return a number, and a failed one must
    // return -1 rather than end the process with a signal.
    int result = 0;
    for (int i = 0; i < 1000 && result >= 0; ++i)
        result = port.Send("data", 4);
    EXPECT_EQ(result, -1);
    // The port closes itself once its reader sees the peer gone.
    ASSERT_TRUE(WaitFor([&] { return !port.IsOpened(); }));
    EXPECT_EQ(port.Write("data", 4, 1000), YbErrPortClosed);
}

// The listener never reads, so both socket buffers fill up. The send buffer is shrunk to 4096 to
// reach that sooner. Each 256 KiB Write waits 50 ms, and the loop stops at the first Write that
// returns 0. A Write that runs out its time-out returns 0, never a negative value, and leaves the
// port open.
TEST(SocketPorts, AWriteWhoseSendTimeOutExpiresReturnsZeroNotMinusOne) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    YbTcpClientIO_win port;
    ASSERT_TRUE(port.Connect(kNoText, "127.0.0.1", printer.port, 5000));
    int conn = printer.Accept();  // never reads
    ASSERT_GE(conn, 0);
    ASSERT_TRUE(port.SetSendBufferSize(4096));
    const std::string block(256 * 1024, 'x');
    int result = 1;
    bool sawNegative = false;
    for (int i = 0; i < 400 && result != 0; ++i) {
        result = port.Write(block.data(), static_cast<int>(block.size()), 50);
        if (result < 0) sawNegative = true;
    }
    EXPECT_FALSE(sawNegative);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(port.IsOpened());
    // The kernel keeps time-outs in its own ticks: a few milliseconds more may come back.
    EXPECT_NEAR(TimeoutOptionMs(port.GetSocket(), SO_SNDTIMEO), 50, 10);
    port.CloseAndNotify();
    ::close(conn);
}

TEST(SocketPorts, KeepAliveValuesBecomeWholeSecondsOnTheSocket) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    // Each case gives the milliseconds passed and the whole seconds expected on the socket. Values
    // round up: 1500 gives 2 and 999 gives 1. Zero becomes 1. 4000000000 is held to 32767.
    const struct {
        bool on;
        unsigned timeMs, intervalMs;
        int idleS, intervalS;
    } cases[] = {{true, 60000, 20000, 60, 20},
                 {true, 1500, 999, 2, 1},
                 {true, 0, 1, 1, 1},
                 {true, 4000000000u, 7000, 32767, 7}};
    TcpListener printer;
    YbTcpClientIO_win port;
    // Before Connect there is no socket, so both setters return false.
    EXPECT_FALSE(port.SetKeepAliveValues(true, 60000, 20000, 3));  // not open
    EXPECT_FALSE(port.SetKeepAlive(true));
    ASSERT_TRUE(port.Connect(kNoText, "127.0.0.1", printer.port, 5000));
    int s = port.GetSocket();
    for (const auto& c : cases) {
        // The count 3 is passed but not checked on the socket.
        ASSERT_TRUE(port.SetKeepAliveValues(c.on, c.timeMs, c.intervalMs, 3)) << c.timeMs;
        EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_KEEPALIVE), 1);
        EXPECT_EQ(IntOption(s, IPPROTO_TCP, TCP_KEEPIDLE), c.idleS) << c.timeMs;
        EXPECT_EQ(IntOption(s, IPPROTO_TCP, TCP_KEEPINTVL), c.intervalS) << c.intervalMs;
    }
    // Turning keep-alive off clears SO_KEEPALIVE; the checks after it show SetKeepAlive toggles
    // the same flag.
    ASSERT_TRUE(port.SetKeepAliveValues(false, 60000, 20000, 3));
    EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_KEEPALIVE), 0);
    ASSERT_TRUE(port.SetKeepAlive(true));
    EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_KEEPALIVE), 1);
    ASSERT_TRUE(port.SetKeepAlive(false));
    EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_KEEPALIVE), 0);
    port.CloseAndNotify();
}

TEST(SocketPorts, SocketOptionsReachTheSocket) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    YbTcpClientIO_win port;
    // Setters on a port that is not open return false.
    EXPECT_FALSE(port.SetLinger(true, 1));
    EXPECT_FALSE(port.SetRecvTimeout(10));
    ASSERT_TRUE(port.Connect(kNoText, "127.0.0.1", printer.port, 5000));
    int s = port.GetSocket();

    const struct {
        bool on;
        int seconds;
        int onoff, linger;
    } lingers[] = {{true, 5, 1, 5}, {true, 0x10007, 1, 7}, {false, 3, 0, 3}};
    for (const auto& l : lingers) {
        ASSERT_TRUE(port.SetLinger(l.on, l.seconds));
        linger got{};
        socklen_t len = sizeof got;
        ::getsockopt(s, SOL_SOCKET, SO_LINGER, &got, &len);
        EXPECT_EQ(got.l_onoff != 0 ? 1 : 0, l.onoff) << l.seconds;
        if (l.on) {
            EXPECT_EQ(got.l_linger, l.linger) << l.seconds;  // off keeps the old time
        }
    }
    ASSERT_TRUE(port.SetReuseAddr(true));
    EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_REUSEADDR), 1);
    ASSERT_TRUE(port.SetReuseAddr(false));
    EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_REUSEADDR), 0);
    ASSERT_TRUE(port.SetSendBufferSize(65536));
    // GE, because the kernel may report a larger buffer than asked.
    EXPECT_GE(IntOption(s, SOL_SOCKET, SO_SNDBUF), 65536);
    ASSERT_TRUE(port.SetRecvBufferSize(32768));
    EXPECT_GE(IntOption(s, SOL_SOCKET, SO_RCVBUF), 32768);
    ASSERT_TRUE(port.SetSendTimeout(1500));
    EXPECT_NEAR(TimeoutOptionMs(s, SO_SNDTIMEO), 1500, 10);
    // Zero means no send time-out and reads back as 0.
    ASSERT_TRUE(port.SetSendTimeout(0));
    EXPECT_EQ(TimeoutOptionMs(s, SO_SNDTIMEO), 0);
    // The TCP reader uses 100 ms per receive.
    ExpectTheReaderToSetBeforeEachReceive(s, 100);
    port.CloseAndNotify();
}

TEST(SocketPorts, CloseOfAnIdleTcpPortReturnsWithinItsReceiveTimeOut) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    TcpListener printer;
    YbTcpClientIO_win port;
    ASSERT_TRUE(port.Connect(kNoText, "127.0.0.1", printer.port, 5000));
    // Until the reader has set the time-out of its first receive (nothing else sets one).
    ASSERT_TRUE(WaitFor([&] { return TimeoutOptionMs(port.GetSocket(), SO_RCVTIMEO) != 0; }));
    auto start = std::chrono::steady_clock::now();
    port.Close();
    auto took = std::chrono::steady_clock::now() - start;
    // The reader wakes from each receive after 100 ms. The bound leaves a busy machine room
    // and still fails a reader that waits a second in each receive, or for ever.
    EXPECT_LT(took, std::chrono::milliseconds(500));
    EXPECT_FALSE(port.IsOpened());
}

// --- UDP ---

TEST(SocketPorts, UdpOpenSocketSendsAndReceivesWithoutAReader) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    UdpPeer peer;
    ASSERT_TRUE(peer.ok);
    YbUdpClientIO_win port;
    ASSERT_TRUE(port.OpenSocket("127.0.0.1", 0, "127.0.0.1", peer.port));
    EXPECT_EQ(port.GetCounters().startRequests, 0);
    // The remote address is kept in network byte order, while GetRemotePort returns host order.
    EXPECT_EQ(port.GetRemoteAddress(), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(port.GetRemotePort(), peer.port);

    EXPECT_EQ(port.Write("ping", 4, 1000), 4);
    sockaddr_in from{};
    EXPECT_EQ(peer.Receive(&from), "ping");
    // The port's local port, learned from the datagram's source, is where the peer replies.
    std::uint16_t portPort = ntohs(from.sin_port);
    EXPECT_NE(portPort, 0);

    ASSERT_TRUE(peer.SendTo("pong", portPort));
    char buf[200] = {};
    std::uint32_t address = 0;
    std::uint16_t sourcePort = 0;
    ASSERT_TRUE(port.SetRecvTimeout(2000));
    EXPECT_EQ(port.RecvFrom(buf, sizeof buf, &address, &sourcePort), 4);
    EXPECT_EQ(std::string(buf, 4), "pong");
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
    // Unlike GetRemotePort, RecvFrom gives the source port in network byte order.
    EXPECT_EQ(sourcePort, htons(peer.port));  // as the socket address holds it

    ASSERT_TRUE(peer.SendTo("again", portPort));
    // Null address and port pointers are allowed.
    EXPECT_EQ(port.RecvFrom(buf, sizeof buf, nullptr, nullptr), 5);
    // A datagram longer than the buffer is not taken as a short one.
    ASSERT_TRUE(peer.SendTo(std::string(300, 'L'), portPort));
    // The 300-byte datagram does not fit the 200-byte buffer, so RecvFrom returns -1 rather than a
    // short count.
    EXPECT_EQ(port.RecvFrom(buf, sizeof buf, &address, &sourcePort), -1);
    ASSERT_TRUE(port.SetRecvTimeout(50));
    // With a 50 ms time-out and nothing queued, RecvFrom returns 0.
    EXPECT_EQ(port.RecvFrom(buf, sizeof buf, nullptr, nullptr), 0);  // nothing came

    // OpenSocket started no reader and so has no ring; Read reports the port as closed.
    EXPECT_EQ(port.Read(buf, 4, 0), YbErrPortClosed);  // no reader on this port
    port.CloseAndNotify();
    EXPECT_FALSE(port.IsOpened());
    // After CloseAndNotify, RecvFrom and SendTo return -1.
    EXPECT_EQ(port.RecvFrom(buf, sizeof buf, nullptr, nullptr), -1);
    EXPECT_EQ(port.SendTo("x", 1, htonl(INADDR_LOOPBACK), peer.port), -1);

    // Unbound: no local address and port 0.
    ASSERT_TRUE(port.OpenSocket(kNoText, 0, "127.0.0.1", peer.port));
    EXPECT_EQ(LocalPort(port.GetSocket()), 0);
    port.CloseAndNotify();
    // A `char16_t` local address binds, and port 0 gets a free non-zero port.
    ASSERT_TRUE(port.OpenSocket(u"127.0.0.1", 0, u"127.0.0.1", peer.port));
    EXPECT_NE(LocalPort(port.GetSocket()), 0);
    port.CloseAndNotify();
}

TEST(SocketPorts, UdpOpenStartsAReaderThatFillsTheRing) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    UdpPeer peer;
    YbUdpClientIO_win port;
    Events events;
    port.SetReadCallback(&Events::OnRead, &events);
    // Open, unlike OpenSocket, starts a reader that fills the ring and calls the read callback.
    ASSERT_TRUE(port.Open("127.0.0.1", 0, "127.0.0.1", peer.port));
    EXPECT_EQ(port.GetReadChunkSize(), 1024);
    int s = port.GetSocket();
    // Open sets SO_REUSEADDR and SO_BROADCAST on the UDP socket.
    EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_REUSEADDR), 1);
    EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_BROADCAST), 1);
    // The UDP reader sets 1000 ms before each receive.
    ExpectTheReaderToSetBeforeEachReceive(s, 1000);
    EXPECT_EQ(port.Write("hi", 2, 1000), 2);
    sockaddr_in from{};
    EXPECT_EQ(peer.Receive(&from), "hi");
    ASSERT_TRUE(peer.SendTo("abc", ntohs(from.sin_port)));
    ASSERT_TRUE(WaitFor([&] { return events.Received() == "abc"; }));
    char buf[4] = {};
    // The three bytes reach Read through the ring that the reader filled.
    EXPECT_EQ(port.Read(buf, 3, 1000), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    // The reader wakes from each receive after a second: the close waits for no more than
    // that, where a receive without a time-out would never end.
    auto start = std::chrono::steady_clock::now();
    port.CloseAndNotify();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
    // The single reader Open started has exited by the time CloseAndNotify returns.
    EXPECT_EQ(port.GetCounters().threadsExited, 1);
}

TEST(SocketPorts, UdpOpenByNameSendsToPort5100) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    // A fixed port 5100, so the test fails with this message if another process holds it.
    UdpPeer printer(5100);
    ASSERT_TRUE(printer.ok) << "port 5100 is taken";
    YbUdpClientIO_win port;
    // Open with only a host sends to remote port 5100.
    ASSERT_TRUE(port.Open("127.0.0.1"));
    EXPECT_EQ(port.GetRemotePort(), 5100);
    EXPECT_EQ(port.Write("x", 1, 1000), 1);
    EXPECT_EQ(printer.Receive(), "x");
    port.CloseAndNotify();
    // The `std::string` form opens too.
    ASSERT_TRUE(port.Open(std::string("127.0.0.1")));
    port.CloseAndNotify();
}

// One remote text. `address` is the expected remote address in network byte order and is checked
// only when `opens` is true.
struct RemoteText {
    const char* what;
    const char* text;
    bool opens;
    std::uint32_t address;  // network byte order
};

void PrintTo(const RemoteText& r, std::ostream* os) {
    *os << r.what;
}

class UdpRemote : public ::testing::TestWithParam<RemoteText> {};

// Only dotted text and the broadcast text open; a name is not looked up and fails, as do empty and
// null text. A failure calls the close callback once.
TEST_P(UdpRemote, OnlyAddressesAndTheLiteralBroadcastTextOpen) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    const RemoteText& r = GetParam();
    YbUdpClientIO_win port;
    Events events;
    port.SetClosedCallback(&Events::OnClosed, &events);
    EXPECT_EQ(port.OpenSocket(kNoText, 0, r.text, 3289), r.opens);
    EXPECT_EQ(port.IsOpened(), r.opens);
    if (r.opens) {
        EXPECT_EQ(port.GetRemoteAddress(), r.address);
        EXPECT_EQ(port.GetRemotePort(), 3289);
        EXPECT_EQ(events.closed.load(), 0);
        port.CloseAndNotify();
    } else {
        EXPECT_EQ(events.closed.load(), 1);  // closed as a failed bind is
    }
}

INSTANTIATE_TEST_SUITE_P(
    SocketPorts, UdpRemote,
    ::testing::Values(RemoteText{"Dotted", "192.168.1.50", true, htonl(0xC0A80132)},
                      RemoteText{"Broadcast", "255.255.255.255", true, 0xFFFFFFFFu},
                      RemoteText{"Name", "printer.local", false, 0},
                      RemoteText{"Empty", "", false, 0}, RemoteText{"Null", nullptr, false, 0}),
    [](const ::testing::TestParamInfo<RemoteText>& info) { return info.param.what; });

TEST(SocketPorts, UdpBindFailureClosesAndCallsBack) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    YbUdpClientIO_win port;
    Events events;
    port.SetClosedCallback(&Events::OnClosed, &events);
    EXPECT_FALSE(port.Open("198.18.0.77", 0, "127.0.0.1", 5100));
    EXPECT_FALSE(port.IsOpened());
    EXPECT_EQ(events.closed.load(), 1);
    EXPECT_EQ(port.GetCounters().startRequests, 0);
}

// --- the platform layer's own rules ---

TEST(SocketPlatform, StartUpIsCountedAndSocketsNeedIt) {
    // Balanced with whatever else started the library in this process.
    winapi::WSADATA data{};
    // Version 1.1 is refused.
    EXPECT_EQ(winapi::WSAStartup(winapi::MAKEWORD(1, 1), &data), winapi::WSAVERNOTSUPPORTED);
    // Version 2.2 is accepted and reported back in `wVersion`.
    ASSERT_EQ(winapi::WSAStartup(winapi::MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, winapi::MAKEWORD(2, 2));
    // A null data pointer is accepted too.
    ASSERT_EQ(winapi::WSAStartup(winapi::MAKEWORD(2, 2), nullptr), 0);
    // Start-ups are counted. Two cleanups match the two accepted start-ups, and a third fails with
    // WSANOTINITIALISED.
    EXPECT_EQ(winapi::WSACleanup(), 0);
    EXPECT_EQ(winapi::WSACleanup(), 0);
    EXPECT_EQ(winapi::WSACleanup(), winapi::SOCKET_ERROR);
    EXPECT_EQ(winapi::WSAGetLastError(), winapi::WSANOTINITIALISED);
    // Once the count is back at zero, socket fails with WSANOTINITIALISED.
    EXPECT_EQ(winapi::socket(AF_INET, SOCK_DGRAM, 0), winapi::INVALID_SOCKET);
    EXPECT_EQ(winapi::WSAGetLastError(), winapi::WSANOTINITIALISED);
}

TEST(SocketPlatform, AddressTextsAndLookUp) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    EXPECT_EQ(winapi::inet_addr("192.168.1.50"), htonl(0xC0A80132));
    // The broadcast text and a failed parse give the same INADDR_NONE, so inet_addr cannot tell
    // them apart.
    EXPECT_EQ(winapi::inet_addr("255.255.255.255"), INADDR_NONE);
    EXPECT_EQ(winapi::inet_addr("printer"), INADDR_NONE);
    EXPECT_EQ(winapi::inet_addr(nullptr), INADDR_NONE);
    // FormatIPv4 takes an address in network byte order.
    EXPECT_EQ(winapi::FormatIPv4(htonl(0xC0A80114)), "192.168.1.20");
    // 16 bytes hold the longest dotted address and its terminating zero.
    char out[16] = {};
    ASSERT_TRUE(winapi::ResolveFirstIPv4("localhost", out, sizeof out));
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_FALSE(winapi::ResolveFirstIPv4("no-such-printer.invalid", out, sizeof out));
    EXPECT_FALSE(winapi::ResolveFirstIPv4(nullptr, out, sizeof out));
}

}  // namespace
