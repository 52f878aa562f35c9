/*
 * Implements the Winsock calls on top of Linux sockets, where a SOCKET is the descriptor number
 * itself. Failures become Winsock error numbers through WinsockError and land in the shared
 * last-error value through WSASetLastError. A process-wide startup counter gates socket(). connect
 * bounds a blocking connect by a process-wide time limit, borrowing the socket's send time-out for
 * the call. Time-outs, linger and keep-alive settings are converted from their Winsock forms, and
 * a few helpers format, resolve and list IPv4 addresses.
 */
#include "winapi_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace winapi {

namespace {

// The number of WSAStartup calls not yet matched by WSACleanup; socket() refuses while it is 0.
std::atomic<int> g_startups{0};
// In milliseconds; it never holds 0, because SetConnectTimeLimit maps 0 to the default.
std::atomic<DWORD> g_connectTimeLimitMs{kConnectTimeLimitMs};

// Unlisted errno values become WSASYSCALLFAILURE. The EAGAIN label is guarded because on Linux it
// equals EWOULDBLOCK, and a duplicate case label would not compile.
int WinsockError(int e) {
    switch (e) {
        case EINTR:
            return WSAEINTR;
        case EBADF:
            return WSAEBADF;
        case EACCES:
        case EPERM:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
        case EAGAIN:
#endif
        case EWOULDBLOCK:
            return WSAEWOULDBLOCK;
        case EINPROGRESS:
            return WSAEINPROGRESS;
        case EALREADY:
            return WSAEALREADY;
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTOTYPE:
            return WSAEPROTOTYPE;
        case ENOPROTOOPT:
            return WSAENOPROTOOPT;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case EOPNOTSUPP:
            return WSAEOPNOTSUPP;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ENETRESET:
            return WSAENETRESET;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
        case EPIPE:
            return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        default:
            return WSASYSCALLFAILURE;
    }
}

// Returns SOCKET_ERROR, so each failing path can end with return Fail(...).
int Fail(int wsaError) {
    WSASetLastError(wsaError);
    return SOCKET_ERROR;
}

int FailErrno() {
    return Fail(WinsockError(errno));
}

// The error of a send or receive: the socket's own time-out (EAGAIN after SO_RCVTIMEO or
// SO_SNDTIMEO) and a signal are the time-out; ETIMEDOUT there means the connection died
// (unanswered retransmissions or keep-alive probes), which Winsock reports as a reset
// network connection.
int FailTransfer() {
    int e = errno;
    // For example, a recv under a 500 ms SO_RCVTIMEO with no data arriving gets EAGAIN and reports
    // WSAETIMEDOUT.
    if (e == EAGAIN || e == EWOULDBLOCK || e == EINTR) return Fail(WSAETIMEDOUT);
    if (e == ETIMEDOUT) return Fail(WSAENETRESET);
    return Fail(WinsockError(e));
}

int SecondsRoundedUp(ULONG ms) {
    // Linux takes 1 to 32767 seconds for both keep-alive times.
    std::uint64_t seconds = (static_cast<std::uint64_t>(ms) + 999u) / 1000u;
    if (seconds < 1) seconds = 1;
    if (seconds > 32767) seconds = 32767;
    return static_cast<int>(seconds);
}

}  // namespace

int WSAStartup(WORD version, WSADATA* data) {
    // The low byte is tested, so 0x0101 is refused while 0x0202 is accepted. The error is
    // returned, not stored, and 2.2 is reported whatever was asked.
    if ((version & 0xFFu) < 2) return WSAVERNOTSUPPORTED;
    g_startups.fetch_add(1);
    if (data) {
        data->wVersion = MAKEWORD(2, 2);
        data->wHighVersion = MAKEWORD(2, 2);
    }
    return 0;
}

int WSACleanup() {
    int current = g_startups.load();
    while (current > 0) {
        // compare_exchange_weak reloads current when it fails, so concurrent cleanups never take
        // the count below 0; the one that finds 0 reports WSANOTINITIALISED.
        if (g_startups.compare_exchange_weak(current, current - 1)) return 0;
    }
    return Fail(WSANOTINITIALISED);
}

int WSAGetLastError() {
    // The same last-error value the file and serial calls set.
    return static_cast<int>(GetLastError());
}

void WSASetLastError(int error) {
    SetLastError(static_cast<DWORD>(error));
}

SOCKET socket(int af, int type, int protocol) {
    if (g_startups.load() <= 0) return Fail(WSANOTINITIALISED);
    // Close-on-exec, so that a program the process starts never inherits a printer's
    // connection.
    SOCKET s = ::socket(af, type | SOCK_CLOEXEC, protocol);
    if (s < 0) return FailErrno();
    return s;
}

int closesocket(SOCKET s) {
    if (s < 0) return Fail(WSAENOTSOCK);
    // On Linux close releases the descriptor even when it answers EINTR, so EINTR counts as
    // success and the number is not closed a second time.
    if (::close(s) != 0 && errno != EINTR) return FailErrno();
    return 0;
}

int shutdown(SOCKET s, int how) {
    // how is passed to the system unchanged.
    if (::shutdown(s, how) != 0) return FailErrno();
    return 0;
}

int bind(SOCKET s, const sockaddr* name, int nameLen) {
    // The broadcast check below applies only when nameLen covers a whole sockaddr_in.
    if (!name || nameLen < 0) return Fail(WSAEFAULT);
    // Winsock refuses the all-ones address as a local end (it is also what a text that is
    // not an address parses to); Linux would take it and send from it.
    if (name->sa_family == AF_INET && nameLen >= static_cast<int>(sizeof(sockaddr_in)) &&
        reinterpret_cast<const sockaddr_in*>(name)->sin_addr.s_addr == INADDR_BROADCAST)
        return Fail(WSAEADDRNOTAVAIL);
    if (::bind(s, name, static_cast<socklen_t>(nameLen)) != 0) return FailErrno();
    return 0;
}

DWORD ConnectTimeLimit() {
    return g_connectTimeLimitMs.load();
}

void SetConnectTimeLimit(DWORD ms) {
    // 0 resets the limit to kConnectTimeLimitMs.
    g_connectTimeLimitMs.store(ms != 0 ? ms : kConnectTimeLimitMs);
}

int connect(SOCKET s, const sockaddr* name, int nameLen) {
    if (!name || nameLen < 0) return Fail(WSAEFAULT);
    int flags = ::fcntl(s, F_GETFL);
    if (flags < 0) return FailErrno();
    // A non-blocking socket gets a single connect; EINPROGRESS is reported as WSAEINPROGRESS.
    if (flags & O_NONBLOCK) {
        if (::connect(s, name, static_cast<socklen_t>(nameLen)) == 0) return 0;
        return FailErrno();
    }
    // Linux bounds a blocking connect by the socket's send time-out (it then answers
    // EINPROGRESS): for the call that is what is left of the limit, and afterwards the
    // caller's own again. The connect stays blocking, so it succeeds exactly when the
    // handshake completes, as a blocking connect does, however soon the peer drops it.
    struct timeval saved {};
    socklen_t savedLen = sizeof saved;
    // The caller's send time-out is put back after the loop, whatever the outcome.
    if (::getsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &saved, &savedLen) != 0) return FailErrno();
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so a retry after a signal gets only the rest: with a 5000 ms
    // limit and a signal at 1200 ms, the next try gets 3.8 s.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ConnectTimeLimit());
    int result = 0;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result = Fail(WSAETIMEDOUT);
            break;
        }
        struct timeval tv;
        // For example 3800000 µs splits into 3 s and 800000 µs.
        tv.tv_sec = static_cast<time_t>(left.count() / 1000000);
        tv.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
        if (::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
            result = FailErrno();
            break;
        }
        if (::connect(s, name, static_cast<socklen_t>(nameLen)) == 0) break;
        int e = errno;
        // A signal: the connect goes on by itself, and connecting again waits for it.
        if (e == EINTR) continue;
        // Still connecting when the time ran out.
        result = Fail(e == EINPROGRESS || e == EALREADY ? WSAETIMEDOUT : WinsockError(e));
        break;
    }
    // The error is saved before the send time-out is restored and stored again only on failure, so
    // the restore cannot change what the caller sees.
    int error = WSAGetLastError();
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &saved, sizeof saved);
    if (result != 0) WSASetLastError(error);
    return result;
}

int send(SOCKET s, const char* buf, int len, int flags) {
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    // MSG_NOSIGNAL makes a closed peer give EPIPE, reported as WSAECONNRESET, rather than raising
    // SIGPIPE. A null buffer is allowed with len 0.
    ssize_t n = ::send(s, buf, static_cast<std::size_t>(len), flags | MSG_NOSIGNAL);
    if (n < 0) return FailTransfer();
    return static_cast<int>(n);
}

int recv(SOCKET s, char* buf, int len, int flags) {
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    // 0 means the peer closed the connection in order, as the system recv reports it.
    ssize_t n = ::recv(s, buf, static_cast<std::size_t>(len), flags);
    if (n < 0) return FailTransfer();
    return static_cast<int>(n);
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int toLen) {
    if (len < 0 || (!buf && len > 0) || toLen < 0) return Fail(WSAEFAULT);
    ssize_t n = ::sendto(s, buf, static_cast<std::size_t>(len), flags | MSG_NOSIGNAL, to,
                         static_cast<socklen_t>(toLen));
    if (n < 0) return FailTransfer();
    return static_cast<int>(n);
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromLen) {
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    if (from && (!fromLen || *fromLen < 0)) return Fail(WSAEFAULT);
    struct iovec iov = {buf, static_cast<std::size_t>(len)};
    struct msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    msg.msg_name = from;
    msg.msg_namelen = from ? static_cast<socklen_t>(*fromLen) : 0;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // recvmsg is used so that MSG_TRUNC shows a datagram larger than the buffer. A 600-byte
    // datagram into 512 bytes fills buf and sets *fromLen, but the call fails with WSAEMSGSIZE.
    ssize_t n = ::recvmsg(s, &msg, flags);
    if (n < 0) return FailTransfer();
    if (from) *fromLen = static_cast<int>(msg.msg_namelen);
    if (msg.msg_flags & MSG_TRUNC) return Fail(WSAEMSGSIZE);
    return static_cast<int>(n);
}

int setsockopt(SOCKET s, int level, int optName, const char* optVal, int optLen) {
    if (!optVal || optLen < 0) return Fail(WSAEFAULT);
    if (level == SOL_SOCKET && (optName == SO_RCVTIMEO || optName == SO_SNDTIMEO)) {
        // Winsock gives these time-outs as a DWORD of milliseconds: 2500 becomes 2 s and 500000
        // µs, and 0 gives a zero timeval, which Linux takes as no time-out.
        if (optLen < static_cast<int>(sizeof(DWORD))) return Fail(WSAEFAULT);
        DWORD ms;
        std::memcpy(&ms, optVal, sizeof ms);
        struct timeval tv;
        tv.tv_sec = static_cast<time_t>(ms / 1000u);
        tv.tv_usec = static_cast<suseconds_t>((ms % 1000u) * 1000u);
        if (::setsockopt(s, level, optName, &tv, sizeof tv) != 0) return FailErrno();
        return 0;
    }
    if (level == SOL_SOCKET && optName == SO_LINGER) {
        if (optLen < static_cast<int>(sizeof(LINGER))) return Fail(WSAEFAULT);
        LINGER pair;
        std::memcpy(&pair, optVal, sizeof pair);
        struct linger l;
        // Copied field by field into the system's struct linger; every other option is passed
        // through byte for byte.
        l.l_onoff = pair.l_onoff;
        l.l_linger = pair.l_linger;
        if (::setsockopt(s, level, optName, &l, sizeof l) != 0) return FailErrno();
        return 0;
    }
    if (::setsockopt(s, level, optName, optVal, static_cast<socklen_t>(optLen)) != 0)
        return FailErrno();
    return 0;
}

int WSAIoctl(SOCKET s, DWORD code, void* in, DWORD inLen, void*, DWORD, DWORD* bytesReturned, void*,
             void*) {
    // Only SIO_KEEPALIVE_VALS is supported; the output buffer is ignored and *bytesReturned is
    // always 0 on success.
    if (code != SIO_KEEPALIVE_VALS) return Fail(WSAEOPNOTSUPP);
    if (!in || inLen < sizeof(tcp_keepalive)) return Fail(WSAEFAULT);
    tcp_keepalive values;
    std::memcpy(&values, in, sizeof values);
    int on = values.onoff ? 1 : 0;
    if (::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) return FailErrno();
    // The times are in milliseconds, rounded up to whole seconds: 10000 gives 10. When keep-alive
    // is turned off, the idle and interval times stay as they were; the probe count is never
    // changed.
    if (on) {
        int idle = SecondsRoundedUp(values.keepalivetime);
        int interval = SecondsRoundedUp(values.keepaliveinterval);
        if (::setsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0) return FailErrno();
        if (::setsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0)
            return FailErrno();
    }
    if (bytesReturned) *bytesReturned = 0;
    return 0;
}

std::uint32_t inet_addr(const char* text) {
    // A null text gives INADDR_NONE; any other text goes to the C library's inet_addr.
    if (!text) return INADDR_NONE;
    return ::inet_addr(text);
}

std::string FormatIPv4(std::uint32_t addressNetOrder) {
    struct in_addr a;
    a.s_addr = addressNetOrder;
    char text[INET_ADDRSTRLEN] = {};
    // Returns an empty string when formatting fails.
    if (!::inet_ntop(AF_INET, &a, text, sizeof text)) return std::string();
    return text;
}

bool ResolveFirstIPv4(const char* host, char* out, std::size_t outSize) {
    if (!host || !out || outSize == 0) return false;
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* list = nullptr;
    // Only a failed or empty lookup sets WSAHOST_NOT_FOUND. A buffer too small for the text
    // returns false without setting an error, and the list is freed on both paths.
    if (::getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return false;
    }
    bool ok = false;
    // Only the first IPv4 entry is formatted; the loop stops there whether or not the text fit.
    for (struct addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        ok = ::inet_ntop(AF_INET, &sin->sin_addr, out, static_cast<socklen_t>(outSize)) != nullptr;
        break;
    }
    ::freeaddrinfo(list);
    return ok;
}

bool LocalIPv4Addresses(std::vector<std::string>* out) {
    if (!out) return false;
    // The vector is cleared first, so it is empty when getifaddrs fails.
    out->clear();
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    for (struct ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        // Only interfaces that are up and not loopback count; an interface with several IPv4
        // addresses adds each of them.
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        const auto* sin = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        std::string text = FormatIPv4(sin->sin_addr.s_addr);
        if (!text.empty()) out->push_back(text);
    }
    ::freeifaddrs(list);
    return true;
}

}  // namespace winapi
