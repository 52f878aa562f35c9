/*
 * Implements the socket ports on the platform socket calls behind winapi. Each platform call runs
 * inside a SocketUse, which counts users of the shared socket; Close takes the socket away, shuts
 * it down and releases it only when that count falls to zero. Connect and OpenBoundSocket make a
 * new socket only while the port is closed, bind it when asked, and close it again on a failed
 * step, checking IsOpened after each; Connect and Open then start the reader thread. Send and
 * receive results come back through TransferResult as a count, 0 for a time-out, or -1.
 */
#include "YbSocketIO_win.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

namespace {

// inet_addr answers INADDR_NONE both for text it cannot parse and for this address, so the literal
// is compared to tell the two apart.
constexpr const char* kAllOnes = "255.255.255.255";

// The structure is zeroed first so its padding bytes go to the platform as zero. Only the port is
// converted: 9100 becomes htons(9100), and port 70000 keeps its low 16 bits as 4464, while the
// address must already be in network order.
sockaddr_in IPv4Address(std::uint32_t addressNetOrder, int port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = addressNetOrder;
    return a;
}

// A send or receive result in the ports' terms: the count, 0 for the socket's time-out,
// -1 for any other failure.
int TransferResult(int n) {
    // Example: send answers -1 and the last error is WSAETIMEDOUT, giving 0; a send of 0 bytes
    // that succeeds also gives 0.
    if (n >= 0) return n;
    return winapi::WSAGetLastError() == winapi::WSAETIMEDOUT ? 0 : -1;
}

}  // namespace

// --- YbSocketIO_win ---

YbSocketIO_win::SocketUse::SocketUse(YbSocketIO_win& io) : io(io) {
    // The count rises before the socket is read: Close first swaps the socket out, then waits for
    // the count, so either this load already sees INVALID_SOCKET or Close waits for this use to
    // end.
    io.socketUsers.fetch_add(1);
    s = io.sock.load();
    // The last error then names a missing socket, so TransferResult gives -1 rather than a
    // time-out's 0 left over from an earlier call.
    if (s == winapi::INVALID_SOCKET) winapi::WSASetLastError(winapi::WSAENOTSOCK);
}

YbSocketIO_win::SocketUse::~SocketUse() {
    io.socketUsers.fetch_sub(1);
}

YbSocketIO_win::YbSocketIO_win() {
    winapi::WSADATA data;
    // A failed start leaves winsockStarted false, so the destructor does not end it.
    if (winapi::WSAStartup(winapi::MAKEWORD(2, 2), &data) != 0) {
        std::fputs("Unable to load Winsock\n", stderr);
        std::fflush(stderr);
    } else {
        winsockStarted = true;
    }
}

YbSocketIO_win::~YbSocketIO_win() {
    // Only a start that succeeded is ended: another user's start must not be taken away.
    if (winsockStarted) winapi::WSACleanup();
}

bool YbSocketIO_win::CreateSocket(int type, int protocol) {
    winapi::SOCKET s = winapi::socket(AF_INET, type, protocol);
    if (s == winapi::INVALID_SOCKET) return false;
    // Connect and OpenBoundSocket call this only while IsOpened is false, so the store does not
    // replace an open socket.
    sock.store(s);
    return true;
}

bool YbSocketIO_win::SetRawOption(int level, int name, const void* value, int len) {
    SocketUse use(*this);
    if (!use.Valid()) return false;
    return winapi::setsockopt(use.Get(), level, name, static_cast<const char*>(value), len) == 0;
}

bool YbSocketIO_win::SetIntOption(int level, int name, int value) {
    return SetRawOption(level, name, &value, static_cast<int>(sizeof value));
}

bool YbSocketIO_win::Bind(const char* ip, int port) {
    SocketUse use(*this);
    if (!use.Valid()) return false;
    sockaddr_in a = IPv4Address(winapi::inet_addr(ip), port);
    return winapi::bind(use.Get(), reinterpret_cast<const sockaddr*>(&a),
                        static_cast<int>(sizeof a)) == 0;
}

bool YbSocketIO_win::SetLinger(bool on, int seconds) {
    winapi::LINGER pair;
    pair.l_onoff = on ? 1 : 0;
    // Example: seconds 65537 keeps only its low 16 bits and lingers 1 second.
    pair.l_linger = static_cast<std::uint16_t>(seconds & 0xFFFF);
    return SetRawOption(SOL_SOCKET, SO_LINGER, &pair, static_cast<int>(sizeof pair));
}

bool YbSocketIO_win::SetReuseAddr(bool on) {
    return SetIntOption(SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

bool YbSocketIO_win::SetSendBufferSize(int bytes) {
    return SetIntOption(SOL_SOCKET, SO_SNDBUF, bytes);
}

bool YbSocketIO_win::SetRecvBufferSize(int bytes) {
    return SetIntOption(SOL_SOCKET, SO_RCVBUF, bytes);
}

bool YbSocketIO_win::SetRecvTimeout(int ms) {
    winapi::DWORD value = static_cast<winapi::DWORD>(ms);
    return SetRawOption(SOL_SOCKET, SO_RCVTIMEO, &value, static_cast<int>(sizeof value));
}

bool YbSocketIO_win::SetSendTimeout(int ms) {
    winapi::DWORD value = static_cast<winapi::DWORD>(ms);
    return SetRawOption(SOL_SOCKET, SO_SNDTIMEO, &value, static_cast<int>(sizeof value));
}

bool YbSocketIO_win::IsOpened() {
    return sock.load() != winapi::INVALID_SOCKET;
}

void YbSocketIO_win::Close() {
    StopAndWaitForReader();
    // The exchange makes every later SocketUse see no socket, and a second Close finds
    // INVALID_SOCKET and returns.
    winapi::SOCKET s = sock.exchange(winapi::INVALID_SOCKET);
    if (s == winapi::INVALID_SOCKET) return;
    // The shutdown wakes a send still blocked on another thread; the descriptor is released
    // only once no call holds it any more.
    winapi::shutdown(s, winapi::SD_BOTH);
    // Polls each millisecond until the last SocketUse has ended.
    while (socketUsers.load() != 0)
        Sleep(1);
    winapi::closesocket(s);
}

void YbSocketIO_win::Sleep(int ms) {
    winapi::Sleep(ms > 0 ? static_cast<winapi::DWORD>(ms) : 0);
}

// --- YbTcpClientIO_win ---

YbTcpClientIO_win::YbTcpClientIO_win() = default;

YbTcpClientIO_win::~YbTcpClientIO_win() {
    WaitForThreads();
}

bool YbTcpClientIO_win::Connect(const char* localIp, const char* host, int port, int) {
    // An open port keeps its connection and its one reader.
    if (IsOpened()) return false;
    if (!CreateSocket(SOCK_STREAM, IPPROTO_TCP)) return false;
    // Port 0 lets the system choose the local port. A failed bind closes the socket; the IsOpened
    // check below then ends the connect.
    if (localIp && *localIp && !Bind(localIp, 0)) CloseAndNotify();

    char resolved[64] = {};
    const char* target = host;
    if (host && winapi::inet_addr(host) == INADDR_NONE &&
        winapi::ResolveFirstIPv4(host, resolved, sizeof resolved))
        target = resolved;
    if (!IsOpened()) return false;

    bool connected = false;
    std::uint32_t address = winapi::inet_addr(target);
    // A name that did not resolve stays unusable: nothing is sent towards the all-ones
    // address it parses to.
    if (target && address != INADDR_NONE) {
        SocketUse use(*this);
        if (use.Valid()) {
            sockaddr_in a = IPv4Address(address, port);
            connected = winapi::connect(use.Get(), reinterpret_cast<const sockaddr*>(&a),
                                        static_cast<int>(sizeof a)) == 0;
        }
    }
    if (!connected) CloseAndNotify();
    if (!IsOpened()) return false;

    // Stored before StartReadThread, so the reader is started with it already set.
    readChunkSize.store(1024);
    StartReadThread();
    return true;
}

int YbTcpClientIO_win::Send(const char* buf, int len) {
    int n;
    {
        SocketUse use(*this);
        // The socket is held only for the platform call, so a Close on another thread waits no
        // longer than the send.
        n = use.Valid() ? winapi::send(use.Get(), buf, len, 0) : winapi::SOCKET_ERROR;
    }
    return TransferResult(n);
}

int YbTcpClientIO_win::Recv(char* buf, int len) {
    int n;
    {
        SocketUse use(*this);
        n = use.Valid() ? winapi::recv(use.Get(), buf, len, 0) : winapi::SOCKET_ERROR;
    }
    if (n > 0) return n;
    // An orderly close by the peer gives -1, so it is not taken for the 0 of a time-out with
    // nothing received.
    if (n == 0) {
        std::printf("socket recv 0. connection closed. we return -1.\r\n");
        std::fflush(stdout);
        return -1;
    }
    int error = winapi::WSAGetLastError();
    if (error == winapi::WSAETIMEDOUT) return 0;
    std::printf("recv failed: %d\n", error);
    std::fflush(stdout);
    return -1;
}

bool YbTcpClientIO_win::SetKeepAlive(bool on) {
    return SetIntOption(SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0);
}

bool YbTcpClientIO_win::SetKeepAliveValues(bool on, unsigned timeMs, unsigned intervalMs, int) {
    winapi::tcp_keepalive values;
    values.onoff = on ? 1 : 0;
    values.keepalivetime = timeMs;
    values.keepaliveinterval = intervalMs;
    char out[12] = {};
    winapi::DWORD returned = 0;
    SocketUse use(*this);
    if (!use.Valid()) return false;
    return winapi::WSAIoctl(use.Get(), winapi::SIO_KEEPALIVE_VALS, &values, sizeof values, out,
                            sizeof out, &returned, nullptr, nullptr) == 0;
}

// --- YbUdpClientIO_win ---

YbUdpClientIO_win::YbUdpClientIO_win() = default;

YbUdpClientIO_win::~YbUdpClientIO_win() {
    WaitForThreads();
}

bool YbUdpClientIO_win::OpenBoundSocket(const char* localIp, int localPort, const char* remoteIp,
                                        int remotePort) {
    // An open port keeps its socket and its one reader.
    if (IsOpened()) return false;
    if (!CreateSocket(SOCK_DGRAM, 0)) return false;
    bool haveLocalIp = localIp && *localIp;
    // The low 16 bits decide whether a port was given: 65536 counts as none, and with no local
    // address the socket stays unbound.
    if (haveLocalIp || (localPort & 0xFFFF) != 0) {
        bool bound;
        {
            SocketUse use(*this);
            sockaddr_in a =
                IPv4Address(haveLocalIp ? winapi::inet_addr(localIp) : INADDR_ANY, localPort);
            bound = use.Valid() && winapi::bind(use.Get(), reinterpret_cast<const sockaddr*>(&a),
                                                static_cast<int>(sizeof a)) == 0;
        }
        if (!bound) CloseAndNotify();
    }
    if (IsOpened()) {
        // Only the literal all-ones text means the broadcast address: any other text that is
        // not an address would otherwise become it, and every write would go to the whole
        // network.
        std::uint32_t address = winapi::inet_addr(remoteIp);
        if (address == INADDR_NONE && !(remoteIp && std::strcmp(remoteIp, kAllOnes) == 0)) {
            CloseAndNotify();
        } else {
            this->remoteAddress = address;
            // Kept in host order; SendTo converts it through IPv4Address. Example: remotePort 5100
            // is stored as 5100.
            this->remotePort = static_cast<std::uint16_t>(remotePort & 0xFFFF);
        }
    }
    return IsOpened();
}

bool YbUdpClientIO_win::Open(const char* localIp, int localPort, const char* remoteIp,
                             int remotePort) {
    if (!OpenBoundSocket(localIp, localPort, remoteIp, remotePort)) return false;
    // A refused option does not fail the open; only a socket closed meanwhile does, through the
    // IsOpened test below.
    SetIntOption(SOL_SOCKET, SO_REUSEADDR, 1);
    SetBroadcast(true);
    if (!IsOpened()) return false;
    readChunkSize.store(1024);
    StartReadThread();
    return IsOpened();
}

bool YbUdpClientIO_win::OpenSocket(const char* localIp, int localPort, const char* remoteIp,
                                   int remotePort) {
    // No options and no reader: datagrams wait in the socket until the caller uses RecvFrom.
    return OpenBoundSocket(localIp, localPort, remoteIp, remotePort);
}

int YbUdpClientIO_win::RawWrite(const void* buf, int len, std::uint32_t timeoutMs) {
    if (!SetSendTimeout(static_cast<int>(timeoutMs))) return YbErrPortClosed;
    return SendTo(static_cast<const char*>(buf), len, remoteAddress, remotePort);
}

int YbUdpClientIO_win::SendTo(const char* buf, int len, std::uint32_t address, int port) {
    sockaddr_in a = IPv4Address(address, port);
    int n;
    {
        SocketUse use(*this);
        n = use.Valid()
                ? winapi::sendto(use.Get(), buf, len, 0, reinterpret_cast<const sockaddr*>(&a),
                                 static_cast<int>(sizeof a))
                : winapi::SOCKET_ERROR;
    }
    return TransferResult(n);
}

int YbUdpClientIO_win::RecvFrom(char* buf, int len, std::uint32_t* address, std::uint16_t* port) {
    sockaddr_in from;
    std::memset(&from, 0, sizeof from);
    int fromLen = static_cast<int>(sizeof from);
    int n;
    {
        SocketUse use(*this);
        n = use.Valid() ? winapi::recvfrom(use.Get(), buf, len, 0,
                                           reinterpret_cast<sockaddr*>(&from), &fromLen)
                        : winapi::SOCKET_ERROR;
    }
    // On failure the address and port outputs keep what they held.
    if (n < 0) return TransferResult(n);
    if (address) *address = from.sin_addr.s_addr;
    // The port stays in network byte order, as the platform filled it.
    if (port) *port = from.sin_port;
    return n;
}

bool YbUdpClientIO_win::SetBroadcast(bool on) {
    return SetIntOption(SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}
