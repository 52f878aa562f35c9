// Bytes per second through the TCP port on loopback: writes (Write with its per-write send
// time-out) and reception (reader thread, ring, Read), each beside a plain socket loop doing
// the same work, so the ratio shows what the port layer costs. And how soon a status query
// has its answer (what the window waits for before it shows it), beside a plain socket
// doing the same request and answer.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "YbApi.h"
#include "YbSocketIO_win.h"

namespace {

// A listening socket on an ephemeral loopback port; one connection at a time.
class Listener {
public:
    // Binding a zeroed address with port 0 lets the kernel choose a free loopback port, and
    // getsockname then reads that choice back, in network order, into port.
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    // Blocks until a client is queued. The backlog of 4 keeps a connection made before this call,
    // so one thread can connect first and accept after.
    int Accept() { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
    int port = 0;

private:
    int fd = -1;
};

// A blocking connect. The listener's backlog holds the connection until Accept takes it, so this
// may run before Accept on the same thread.
int PlainConnect(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return s;
}

// The far end of a write benchmark: reads and drops everything until the peer closes.
std::thread Drain(int conn) {
    // The thread owns conn and closes it. recv returns 0 once the peer closes, or negative on
    // error, and either ends the loop.
    return std::thread([conn] {
        std::vector<char> buf(1 << 16);
        while (::recv(conn, buf.data(), buf.size(), 0) > 0) {
        }
        ::close(conn);
    });
}

// The far end of a receive benchmark: sends until the peer closes.
std::thread Feed(int conn) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE, so the
    // loop ends quietly when the benchmark drops its end.
    return std::thread([conn] {
        std::vector<char> buf(1 << 16, 'r');
        while (::send(conn, buf.data(), buf.size(), MSG_NOSIGNAL) > 0) {
        }
        ::close(conn);
    });
}

void BM_PlainSocketWrite(benchmark::State& state) {
    Listener listener;
    int s = PlainConnect(listener.port);
    std::thread drain = Drain(listener.Accept());
    std::vector<char> buf(static_cast<std::size_t>(state.range(0)), 'w');
    for (auto _ : state) {
        std::size_t sent = 0;
        while (sent < buf.size()) {
            // send may take fewer bytes than asked, so the loop resumes at sent until this
            // iteration's whole buffer is out.
            ssize_t n = ::send(s, buf.data() + sent, buf.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                state.SkipWithError("send failed");
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    // Bytes per iteration times iterations gives the throughput. Under UseRealTime it is per
    // wall-clock second.
    state.SetBytesProcessed(state.iterations() * state.range(0));
    ::close(s);
    // The close above makes Drain's recv return 0, so its thread ends and this join returns.
    drain.join();
}

void BM_TcpPortWrite(benchmark::State& state) {
    Listener listener;
    YbTcpClientIO_win port;
    // The accept comes only after Connect succeeds, as the listener's backlog holds the connection
    // meanwhile.
    if (!port.Connect(static_cast<const char*>(nullptr), "127.0.0.1", listener.port, 5000)) {
        state.SkipWithError("connect failed");
        return;
    }
    std::thread drain = Drain(listener.Accept());
    std::vector<char> buf(static_cast<std::size_t>(state.range(0)), 'w');
    const int len = static_cast<int>(buf.size());
    for (auto _ : state) {
        int sent = 0;
        while (sent < len) {
            // 10000 is the per-write time-out. A partial write is resumed from sent, as in the
            // plain loop, and a non-positive return ends the run.
            int n = port.Write(buf.data() + sent, len - sent, 10000);
            if (n <= 0) {
                state.SkipWithError("write failed");
                break;
            }
            sent += n;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    // This must come before the join. Drain's recv only sees the connection end once the port lets
    // go of it.
    port.CloseAndNotify();
    drain.join();
}

void BM_PlainSocketReceive(benchmark::State& state) {
    Listener listener;
    int s = PlainConnect(listener.port);
    std::thread feed = Feed(listener.Accept());
    std::vector<char> buf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t got = 0;
        while (got < buf.size()) {
            ssize_t n = ::recv(s, buf.data() + got, buf.size() - got, 0);
            if (n <= 0) {
                state.SkipWithError("recv failed");
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    ::shutdown(s, SHUT_RDWR);
    ::close(s);
    // The shutdown and close above make Feed's next send fail, so its loop ends and this join
    // returns.
    feed.join();
}

// Here the bytes travel through the port's reader thread and ring before Read hands them over. The
// plain receive loop reads the socket directly.
void BM_TcpPortReceive(benchmark::State& state) {
    Listener listener;
    YbTcpClientIO_win port;
    if (!port.Connect(static_cast<const char*>(nullptr), "127.0.0.1", listener.port, 5000)) {
        state.SkipWithError("connect failed");
        return;
    }
    std::thread feed = Feed(listener.Accept());
    std::vector<char> buf(static_cast<std::size_t>(state.range(0)));
    const int len = static_cast<int>(buf.size());
    for (auto _ : state) {
        int got = 0;
        while (got < len) {
            // With a 1000 ms wait, a return of 0 means nothing arrived in time and the loop simply
            // asks again. Only a negative return ends the run.
            int n = port.Read(buf.data() + got, len - got, 1000);
            if (n < 0) {
                state.SkipWithError("read failed");
                break;
            }
            got += n;
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    port.CloseAndNotify();
    feed.join();
}

// The far end of a query benchmark: answers every real-time status request (12 bytes) with
// a status of four bytes, until the peer closes.
std::thread AnswerStatus(int conn) {
    // Gathers exactly 12 bytes, however recv splits them, before sending one answer. Requests and
    // answers therefore stay paired one for one.
    return std::thread([conn] {
        static const char kAnswer[4] = {0x16, 0x12, 0x12, 0x12};
        char request[12];
        for (;;) {
            std::size_t got = 0;
            while (got < sizeof request) {
                ssize_t n = ::recv(conn, request + got, sizeof request - got, 0);
                if (n <= 0) {
                    ::close(conn);
                    return;
                }
                got += static_cast<std::size_t>(n);
            }
            // A short or failed send leaves the loop and closes the connection. A recv of 0 or
            // less closes it and returns at once.
            if (::send(conn, kAnswer, sizeof kAnswer, MSG_NOSIGNAL) != sizeof kAnswer) break;
        }
        ::close(conn);
    });
}

void BM_PlainSocketStatusQuery(benchmark::State& state) {
    Listener listener;
    int s = PlainConnect(listener.port);
    std::thread printer = AnswerStatus(listener.Accept());
    const char request[12] = {0x10, 0x04, 0x01, 0x10, 0x04, 0x02,
                              0x10, 0x04, 0x03, 0x10, 0x04, 0x04};
    for (auto _ : state) {
        char answer[4];
        std::size_t got = 0;
        // Each iteration is one round trip: the whole request, then all four answer bytes. The
        // time measured is its latency.
        if (::send(s, request, sizeof request, MSG_NOSIGNAL) != sizeof request) {
            state.SkipWithError("send failed");
            break;
        }
        while (got < sizeof answer) {
            ssize_t n = ::recv(s, answer + got, sizeof answer - got, 0);
            // Ending early leaves got short of 4, which the check below reports as no answer.
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got != sizeof answer) {
            state.SkipWithError("no answer");
            break;
        }
    }
    ::shutdown(s, SHUT_RDWR);
    ::close(s);
    printer.join();
}

void BM_ApiStatusQuery(benchmark::State& state) {
    Listener listener;
    // A null handle means the open failed. The accept only follows a successful open.
    YbHandle h = YbPort_OpenTcp("127.0.0.1", listener.port, 5000);
    if (!h) {
        state.SkipWithError("open failed");
        return;
    }
    std::thread printer = AnswerStatus(listener.Accept());
    for (auto _ : state) {
        // Each query must yield exactly this value from the four bytes AnswerStatus sends.
        // Anything else, such as a time-out after 3000, skips the run.
        if (YbPos_QueryPrinterStatus(h, 3000) != 0x12121216) {
            state.SkipWithError("no answer");
            break;
        }
    }
    // Closing the handle ends the connection. AnswerStatus's recv then returns 0 and its thread
    // exits, so the join can return.
    YbPort_Close(h);
    printer.join();
}

// Arg sets state.range(0), the bytes per iteration. Real time is used because the work is split
// between threads and spent blocked in the kernel, where the main thread's CPU time would
// understate it.
BENCHMARK(BM_PlainSocketWrite)->Arg(64)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_TcpPortWrite)->Arg(64)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_PlainSocketReceive)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_TcpPortReceive)->Arg(1024)->Arg(65536)->UseRealTime();
BENCHMARK(BM_PlainSocketStatusQuery)->UseRealTime();
BENCHMARK(BM_ApiStatusQuery)->UseRealTime();

}  // namespace
