#pragma once
// The far ends of the socket port tests: a TCP listener and a UDP socket on loopback, with
// bounded blocking helpers (every wait has a time-out, so a fault shows as a failure, never
// as a hang).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "PortTestHelpers.h"

namespace tessuro::test {

inline sockaddr_in Loopback(std::uint16_t port, const char* ip = "127.0.0.1") {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

inline std::uint16_t LocalPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

inline bool Readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

// Reads until n bytes came, the peer closed or timeoutMs passed without a byte.
inline std::string ReadSome(int fd, std::size_t n, int timeoutMs = 5000) {
    std::string out;
    char buf[4096];
    while (out.size() < n && Readable(fd, timeoutMs)) {
        ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0) break;
        out.append(buf, static_cast<std::size_t>(r));
    }
    return out;
}

inline bool SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t r = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (r <= 0) return false;
        sent += static_cast<std::size_t>(r);
    }
    return true;
}

// A printer's end of a TCP connection: listens on loopback (an ephemeral port unless one is
// given) and accepts with a time-out.
class TcpListener {
public:
    explicit TcpListener(std::uint16_t port = 0, const char* ip = "127.0.0.1") {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = Loopback(port, ip);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 64) == 0;
        this->port = LocalPort(fd);
    }
    ~TcpListener() {
        if (fd >= 0) ::close(fd);
    }
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // The accepted connection, or -1 when none came in time; peer receives the client's
    // address when given.
    int Accept(int timeoutMs = 5000, sockaddr_in* peer = nullptr) {
        if (!Readable(fd, timeoutMs)) return -1;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        int c = ::accept4(fd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
        if (peer) *peer = a;
        return c;
    }
    // Stops listening: later connects are refused.
    void Stop() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    bool ok = false;
    std::uint16_t port = 0;

private:
    int fd = -1;
};

// A plain UDP socket bound on loopback.
class UdpPeer {
public:
    explicit UdpPeer(std::uint16_t port = 0, const char* ip = "127.0.0.1") {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(port, ip);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        this->port = LocalPort(fd);
    }
    ~UdpPeer() { ::close(fd); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    // One datagram, or an empty text when none came in time.
    std::string Receive(sockaddr_in* from = nullptr, int timeoutMs = 5000) {
        if (!Readable(fd, timeoutMs)) return std::string();
        char buf[65536];
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ssize_t r = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&a), &len);
        if (from) *from = a;
        return r > 0 ? std::string(buf, static_cast<std::size_t>(r)) : std::string();
    }
    bool SendTo(const std::string& data, std::uint16_t toPort, const char* toIp = "127.0.0.1") {
        sockaddr_in a = Loopback(toPort, toIp);
        return ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a),
                        sizeof a) == static_cast<ssize_t>(data.size());
    }

    bool ok = false;
    std::uint16_t port = 0;

private:
    int fd = -1;
};

}  // namespace tessuro::test
