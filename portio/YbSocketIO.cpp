/*
 * Gives the socket ports their portable layer: the string and wide forms of Bind, Connect, Open
 * and OpenSocket forward to the narrow form, and the port primitives Open, RawWrite and RawRead
 * are built on Connect, Send, Recv, SetSendTimeout, SetRecvTimeout and RecvFrom. The narrow
 * operations themselves answer false or -1 here, so a port works only where a platform class
 * overrides them. Each wide form converts its texts with WideToNarrow and frees the copies after
 * the call.
 */
#include "YbSocketIO.h"

#include <cstdlib>

#include "YbStrings.h"

namespace {

constexpr int kTcpDefaultPort = 9100;
constexpr int kTcpOpenTimeoutMs = 5000;
constexpr int kUdpDefaultPort = 5100;
// The receive time-outs bound how long one RawRead blocks, so a reader returns to check its stop
// flag at least this often.
constexpr int kTcpRecvTimeoutMs = 100;
constexpr int kUdpRecvTimeoutMs = 1000;

// Runs the narrow form of an operation on the narrow copies of two wide texts. A text that
// was given but has no narrow form fails the operation: as null it would mean "no local
// address" and the socket would go out from another one than the caller named.
template <typename Narrow>
bool WithNarrow(const char16_t* a, const char16_t* b, Narrow&& narrow) {
    char* na = WideToNarrow(a);
    char* nb = WideToNarrow(b);
    bool result = false;
    // Example: a null a gives a null na and passes; a non-null a whose conversion gives null
    // leaves result false and narrow is never called.
    if ((!a || na) && (!b || nb))
        result = narrow(static_cast<const char*>(na), static_cast<const char*>(nb));
    // std::free ignores null, so both copies are freed on every path, including the failing ones.
    std::free(na);
    std::free(nb);
    return result;
}

}  // namespace

// Bind and each socket option answer false at this level; YbSocketIO_win overrides them.
bool YbSocketIO::Bind(const char*, int) {
    return false;
}

bool YbSocketIO::Bind(const std::string& ip, int port) {
    return Bind(ip.c_str(), port);
}

bool YbSocketIO::Bind(const char16_t* ip, int port) {
    char* narrow = WideToNarrow(ip);
    bool ok = Bind(static_cast<const char*>(narrow), port);
    std::free(narrow);
    return ok;
}

bool YbSocketIO::SetLinger(bool, int) {
    return false;
}
bool YbSocketIO::SetReuseAddr(bool) {
    return false;
}
bool YbSocketIO::SetSendBufferSize(int) {
    return false;
}
bool YbSocketIO::SetRecvBufferSize(int) {
    return false;
}
bool YbSocketIO::SetRecvTimeout(int) {
    return false;
}
bool YbSocketIO::SetSendTimeout(int) {
    return false;
}

// --- TCP ---

bool YbTcpClientIO::Open(const char* name) {
    // The cast picks the narrow Connect: a bare nullptr would match both the narrow and the wide
    // overload.
    return Connect(static_cast<const char*>(nullptr), name, kTcpDefaultPort, kTcpOpenTimeoutMs);
}

int YbTcpClientIO::RawWrite(const void* buf, int len, std::uint32_t timeoutMs) {
    // A send time-out that cannot be set (a closed port, or no back end) answers YbErrPortClosed
    // without sending. Example: timeoutMs 2000 sets 2000 ms, and a send still blocked after that
    // gives 0.
    if (!SetSendTimeout(static_cast<int>(timeoutMs))) return YbErrPortClosed;
    return Send(static_cast<const char*>(buf), len);
}

int YbTcpClientIO::RawRead(void* buf, int len, std::uint32_t, volatile char*) {
    if (!SetRecvTimeout(kTcpRecvTimeoutMs)) return YbErrPortClosed;
    return Recv(static_cast<char*>(buf), len);
}

bool YbTcpClientIO::Connect(const std::string& localIp, const std::string& host, int port,
                            int timeoutMs) {
    return Connect(localIp.c_str(), host.c_str(), port, timeoutMs);
}

bool YbTcpClientIO::Connect(const char16_t* localIp, const char16_t* host, int port,
                            int timeoutMs) {
    // The lambda captures port and timeoutMs by reference; it runs before WithNarrow returns, so
    // they are still alive.
    return WithNarrow(localIp, host,
                      [&](const char* l, const char* h) { return Connect(l, h, port, timeoutMs); });
}

bool YbTcpClientIO::Connect(const char*, const char*, int, int) {
    return false;
}
int YbTcpClientIO::Send(const char*, int) {
    return -1;
}
int YbTcpClientIO::Recv(char*, int) {
    return -1;
}
bool YbTcpClientIO::SetKeepAlive(bool) {
    return false;
}
bool YbTcpClientIO::SetKeepAliveValues(bool, unsigned, unsigned, int) {
    return false;
}

// --- UDP ---

bool YbUdpClientIO::Open(const char* name) {
    // Null local address and port 0: the socket is not bound, and the system picks the local end.
    return Open(static_cast<const char*>(nullptr), 0, name, kUdpDefaultPort);
}

int YbUdpClientIO::RawRead(void* buf, int len, std::uint32_t, volatile char*) {
    if (!SetRecvTimeout(kUdpRecvTimeoutMs)) return YbErrPortClosed;
    return RecvFrom(static_cast<char*>(buf), len, nullptr, nullptr);
}

bool YbUdpClientIO::Open(const std::string& localIp, int localPort, const std::string& remoteIp,
                         int remotePort) {
    return Open(localIp.c_str(), localPort, remoteIp.c_str(), remotePort);
}

bool YbUdpClientIO::Open(const char16_t* localIp, int localPort, const char16_t* remoteIp,
                         int remotePort) {
    return WithNarrow(localIp, remoteIp, [&](const char* l, const char* r) {
        return Open(l, localPort, r, remotePort);
    });
}

bool YbUdpClientIO::Open(const char*, int, const char*, int) {
    return false;
}

bool YbUdpClientIO::OpenSocket(const char*, int, const char*, int) {
    return false;
}

bool YbUdpClientIO::OpenSocket(const std::string& localIp, int localPort,
                               const std::string& remoteIp, int remotePort) {
    return OpenSocket(localIp.c_str(), localPort, remoteIp.c_str(), remotePort);
}

bool YbUdpClientIO::OpenSocket(const char16_t* localIp, int localPort, const char16_t* remoteIp,
                               int remotePort) {
    return WithNarrow(localIp, remoteIp, [&](const char* l, const char* r) {
        return OpenSocket(l, localPort, r, remotePort);
    });
}

int YbUdpClientIO::SendTo(const char*, int, std::uint32_t, int) {
    return -1;
}
int YbUdpClientIO::RecvFrom(char*, int, std::uint32_t*, std::uint16_t*) {
    return -1;
}
bool YbUdpClientIO::SetBroadcast(bool) {
    return false;
}
