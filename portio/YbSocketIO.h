#pragma once
// The network port interfaces: the socket operations every socket port offers, and the TCP
// client and UDP ports with the port primitives built on them. Each operation of the
// interfaces fails (false or -1) until a back end implements it.

#include <cstdint>
#include <string>

#include "YbThreadIO.h"

class YbSocketIO : public virtual YbThreadIO {
public:
    // Binds the socket to ip (dotted text) and port.
    virtual bool Bind(const char* ip, int port);
    virtual bool Bind(const std::string& ip, int port);
    virtual bool Bind(const char16_t* ip, int port);
    // SO_LINGER: on, and the low 16 bits of seconds.
    virtual bool SetLinger(bool on, int seconds);
    virtual bool SetReuseAddr(bool on);
    virtual bool SetSendBufferSize(int bytes);
    virtual bool SetRecvBufferSize(int bytes);
    // Receive and send time-outs in milliseconds (0: none).
    virtual bool SetRecvTimeout(int ms);
    virtual bool SetSendTimeout(int ms);
};

class YbTcpClientIO : public virtual YbSocketIO {
public:
    using YbIO::Open;
    // Connects to port 9100 of name.
    bool Open(const char* name) override;
    // The caller's time-out becomes the socket's send time-out for this one write.
    int RawWrite(const void* buf, int len, std::uint32_t timeoutMs) override;
    // Waits at most 100 ms (the socket's receive time-out); the time-out and cancel
    // arguments are not used: the reader notices its stop flag between receives.
    int RawRead(void* buf, int len, std::uint32_t timeoutMs, volatile char* cancel) override;

    virtual bool Connect(const std::string& localIp, const std::string& host, int port,
                         int timeoutMs);
    virtual bool Connect(const char16_t* localIp, const char16_t* host, int port, int timeoutMs);
    // Binds to localIp first when it is given and not empty; host is a dotted address or a
    // name. The connect blocks as long as the platform's does: timeoutMs is not used.
    virtual bool Connect(const char* localIp, const char* host, int port, int timeoutMs);
    // A count sent; 0 when the send time-out ran out; -1 on any other failure.
    virtual int Send(const char* buf, int len);
    // A count received; 0 when nothing came within the receive time-out; -1 when the peer
    // closed the connection or the receive failed.
    virtual int Recv(char* buf, int len);
    virtual bool SetKeepAlive(bool on);
    // Keep-alive on or off with its idle time and probe interval; extra has no effect.
    virtual bool SetKeepAliveValues(bool on, unsigned timeMs, unsigned intervalMs, int extra);
};

class YbUdpClientIO : public virtual YbSocketIO {
public:
    using YbIO::Open;
    // Sends to port 5100 of name, from any local address.
    bool Open(const char* name) override;
    // Waits at most 1000 ms for a datagram; the time-out and cancel arguments are not used.
    int RawRead(void* buf, int len, std::uint32_t timeoutMs, volatile char* cancel) override;

    virtual bool Open(const std::string& localIp, int localPort, const std::string& remoteIp,
                      int remotePort);
    virtual bool Open(const char16_t* localIp, int localPort, const char16_t* remoteIp,
                      int remotePort);
    // Opens the socket (bound when a local address or port is given), sets the remote end,
    // switches address reuse and broadcast on and starts the reader.
    virtual bool Open(const char* localIp, int localPort, const char* remoteIp, int remotePort);
    // As Open without the options and without a reader: the caller receives with RecvFrom.
    virtual bool OpenSocket(const char* localIp, int localPort, const char* remoteIp,
                            int remotePort);
    virtual bool OpenSocket(const std::string& localIp, int localPort, const std::string& remoteIp,
                            int remotePort);
    virtual bool OpenSocket(const char16_t* localIp, int localPort, const char16_t* remoteIp,
                            int remotePort);
    // One datagram to address (network byte order) and port. A count sent; 0 when the send
    // time-out ran out; -1 on any other failure.
    virtual int SendTo(const char* buf, int len, std::uint32_t address, int port);
    // One datagram of at most len bytes; the sender's address and port (both in network byte
    // order) go where given. A count; 0 when nothing came within the receive time-out; -1 on
    // any other failure (a datagram longer than len included).
    virtual int RecvFrom(char* buf, int len, std::uint32_t* address, std::uint16_t* port);
    virtual bool SetBroadcast(bool on);
};
