#pragma once
// The socket ports on the platform's sockets: a TCP client (printers listen on port 9100)
// and a UDP port (the network printer search). Both receive on a reader thread into the
// ring once open.

#include <atomic>
#include <cstdint>

#include "YbSocketIO.h"
#include "winapi_socket.h"

class YbSocketIO_win : public virtual YbSocketIO {
public:
    // Starts the socket library for the object's whole life.
    YbSocketIO_win();
    ~YbSocketIO_win() override;

    using YbSocketIO::Bind;
    bool Bind(const char* ip, int port) override;
    bool SetLinger(bool on, int seconds) override;
    bool SetReuseAddr(bool on) override;
    bool SetSendBufferSize(int bytes) override;
    bool SetRecvBufferSize(int bytes) override;
    bool SetRecvTimeout(int ms) override;
    bool SetSendTimeout(int ms) override;

    bool IsOpened() override;
    // Stops the reader, then releases the socket.
    void Close() override;
    void Sleep(int ms) override;

    // The socket as it stands (INVALID_SOCKET while closed); for tests and diagnostics.
    winapi::SOCKET GetSocket() const { return sock.load(); }

protected:
    // Holds the socket for one platform call: a Close on another thread takes the socket
    // away at once, but releases the descriptor only after every use has ended, so no call
    // ever reaches a descriptor number that the system has handed out again.
    class SocketUse {
    public:
        explicit SocketUse(YbSocketIO_win& io);
        ~SocketUse();
        SocketUse(const SocketUse&) = delete;
        SocketUse& operator=(const SocketUse&) = delete;
        bool Valid() const { return s != winapi::INVALID_SOCKET; }
        winapi::SOCKET Get() const { return s; }

    private:
        YbSocketIO_win& io;
        winapi::SOCKET s;
    };

    // A new socket of the type as the port's socket; false when none could be made.
    bool CreateSocket(int type, int protocol);
    bool SetIntOption(int level, int name, int value);
    bool SetRawOption(int level, int name, const void* value, int len);

    std::atomic<winapi::SOCKET> sock{winapi::INVALID_SOCKET};
    std::atomic<std::int32_t> socketUsers{0};
    bool winsockStarted = false;
};

class YbTcpClientIO_win : public YbSocketIO_win, public YbTcpClientIO {
public:
    YbTcpClientIO_win();
    // Waits for the reader and close threads: destroying never closes the connection.
    ~YbTcpClientIO_win() override;

    using YbTcpClientIO::Connect;
    bool Connect(const char* localIp, const char* host, int port, int timeoutMs) override;
    int Send(const char* buf, int len) override;
    int Recv(char* buf, int len) override;
    bool SetKeepAlive(bool on) override;
    bool SetKeepAliveValues(bool on, unsigned timeMs, unsigned intervalMs, int extra) override;
};

class YbUdpClientIO_win : public YbSocketIO_win, public YbUdpClientIO {
public:
    YbUdpClientIO_win();
    // Waits for the reader and close threads: destroying never closes the socket.
    ~YbUdpClientIO_win() override;

    using YbUdpClientIO::Open;
    using YbUdpClientIO::OpenSocket;
    bool Open(const char* localIp, int localPort, const char* remoteIp, int remotePort) override;
    bool OpenSocket(const char* localIp, int localPort, const char* remoteIp,
                    int remotePort) override;
    // The caller's time-out becomes the socket's send time-out; the datagram goes to the
    // remote end the open set.
    int RawWrite(const void* buf, int len, std::uint32_t timeoutMs) override;
    int SendTo(const char* buf, int len, std::uint32_t address, int port) override;
    int RecvFrom(char* buf, int len, std::uint32_t* address, std::uint16_t* port) override;
    bool SetBroadcast(bool on) override;

    // The remote end the last open set: address in network byte order, port in host order.
    std::uint32_t GetRemoteAddress() const { return remoteAddress; }
    std::uint16_t GetRemotePort() const { return remotePort; }

protected:
    // Steps shared by Open and OpenSocket: the socket, the bind, the remote end.
    bool OpenBoundSocket(const char* localIp, int localPort, const char* remoteIp, int remotePort);

    std::uint32_t remoteAddress = 0;
    std::uint16_t remotePort = 0;
};
