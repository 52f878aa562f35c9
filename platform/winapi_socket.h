#pragma once
// Winsock-shaped socket calls on the BSD sockets of Linux, as the socket ports and the
// network search use them. Levels and option names are the system's own (SOL_SOCKET,
// SO_LINGER, ...); the calls translate the Winsock forms of their values (milliseconds for
// the time-outs, the 16-bit pair of SO_LINGER) and report errors as Winsock codes through
// WSAGetLastError.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "winapi_base.h"

namespace winapi {

using WORD = std::uint16_t;
using ULONG = std::uint32_t;
using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr WORD MAKEWORD(unsigned low, unsigned high) {
    return static_cast<WORD>((low & 0xFFu) | ((high & 0xFFu) << 8));
}

// Winsock error codes (what WSAGetLastError reports).
enum : int {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAEOPNOTSUPP = 10045,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSAVERNOTSUPPORTED = 10092,
    WSANOTINITIALISED = 10093,
    WSASYSCALLFAILURE = 10107,
    WSAHOST_NOT_FOUND = 11001
};

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
};

// Winsock's form of SO_LINGER: two unsigned 16-bit values.
struct LINGER {
    std::uint16_t l_onoff;
    std::uint16_t l_linger;
};

// The input record of SIO_KEEPALIVE_VALS; times in milliseconds.
struct tcp_keepalive {
    ULONG onoff;
    ULONG keepalivetime;
    ULONG keepaliveinterval;
};
constexpr DWORD SIO_KEEPALIVE_VALS = 0x98000004u;

// shutdown's "how".
constexpr int SD_RECEIVE = SHUT_RD;
constexpr int SD_SEND = SHUT_WR;
constexpr int SD_BOTH = SHUT_RDWR;

// Starts the socket library: counts the starts (version 2.0 and above is accepted) and
// fills data when given. 0 on success, else the error.
int WSAStartup(WORD version, WSADATA* data);
// Ends one start: 0, or SOCKET_ERROR (WSANOTINITIALISED) when nothing was started.
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// A socket, close-on-exec; fails with WSANOTINITIALISED while the library is not started.
SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
// The all-ones address is no local end (WSAEADDRNOTAVAIL), as on Winsock.
int bind(SOCKET s, const sockaddr* name, int nameLen);
// A blocking connect that gives up, with WSAETIMEDOUT, after ConnectTimeLimit() as
// Winsock's does (its SYN retries end after about 21 s; Linux's own would go on for about
// 127 s). A socket the caller made non-blocking connects as it is, without waiting.
int connect(SOCKET s, const sockaddr* name, int nameLen);
constexpr DWORD kConnectTimeLimitMs = 21000;
DWORD ConnectTimeLimit();
// For tests: the limit of the connects that start from now on; 0 restores the default.
void SetConnectTimeLimit(DWORD ms);
// send and sendto never raise SIGPIPE. A send or receive that ran into the socket's time-out
// (or was interrupted by a signal) fails with WSAETIMEDOUT; a connection that died under it
// (a reset, or keep-alive probes that went unanswered) fails with another code.
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int toLen);
// A datagram longer than len fills buf and fails with WSAEMSGSIZE, as Winsock does.
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromLen);
// SO_RCVTIMEO and SO_SNDTIMEO take a DWORD of milliseconds (0: no time-out), SO_LINGER a
// LINGER; every other option is passed as it is.
int setsockopt(SOCKET s, int level, int optName, const char* optVal, int optLen);
// Only SIO_KEEPALIVE_VALS: SO_KEEPALIVE, and when on TCP_KEEPIDLE and TCP_KEEPINTVL in
// whole seconds, rounded up (1 at least).
int WSAIoctl(SOCKET s, DWORD code, void* in, DWORD inLen, void* out, DWORD outLen,
             DWORD* bytesReturned, void* overlapped, void* completion);

// The IPv4 address of a dotted text in network byte order; INADDR_NONE (all ones) for text
// that is not an address, so "255.255.255.255" gives the same value as a failure.
// (htons and the other byte-order functions are the system's own: glibc may define them as
// macros.)
std::uint32_t inet_addr(const char* text);

// The dotted text of an IPv4 address in network byte order (thread-safe).
std::string FormatIPv4(std::uint32_t addressNetOrder);
// Resolves a host name to the first IPv4 address the resolver lists, as dotted text into
// out (16 bytes are enough). False when the name has no IPv4 address.
bool ResolveFirstIPv4(const char* host, char* out, std::size_t outSize);
// This machine's IPv4 addresses on interfaces that are up and not loopback, in the
// kernel's order. False when the interfaces cannot be listed.
bool LocalIPv4Addresses(std::vector<std::string>* out);

}  // namespace winapi
