#pragma once
// The Bluetooth port kinds: the serial-port-profile client, its listening server socket
// and the Low Energy port. They carry their whole operation sets, but this platform has
// no Bluetooth transport for them: every open, listen and accept fails, so a Bluetooth
// port is never open (Write and every read answer -1, CloseAndNotify does nothing).

#include <cstdint>
#include <string>

#include "YbThreadIO.h"

// The Bluetooth standard's Serial Port service class.
constexpr const char* kYbSerialPortProfileUuid = "00001101-0000-1000-8000-00805F9B34FB";

// Bytes of the narrow address buffer that the wide Accept fills and widens.
constexpr int kYbBtAddressBufferSize = 18;

class YbBtSppServerSocket;

class YbBtSppBaseIO : public virtual YbThreadIO {
public:
    using YbIO::Open;
    // The port's open by name: the address with the serial-port-profile service.
    bool Open(const char* address) override;

    virtual bool Open(const char* address, const char* serviceUuid);
    virtual bool Open(const std::string& address, const std::string& serviceUuid);
    virtual bool Open(const char16_t* address, const char16_t* serviceUuid);
    // Listens on server with the serial-port-profile service, takes one client into this
    // port and closes the server again.
    virtual bool Accept(YbBtSppServerSocket* server, int timeoutMs, char* remoteAddressOut);
    virtual bool Accept(YbBtSppServerSocket* server, int timeoutMs,
                        unsigned char* remoteAddressOut);
    // The same through an 18-byte narrow buffer, whose bytes are widened (each as a signed
    // 8-bit value) into the first 18 units of remoteAddressOut, whatever the result.
    virtual bool Accept(YbBtSppServerSocket* server, int timeoutMs, char16_t* remoteAddressOut);
};

class YbBtSppBaseIO_win : public YbBtSppBaseIO {
public:
    YbBtSppBaseIO_win();
    ~YbBtSppBaseIO_win() override;
};

// A listening socket for serial-port-profile clients; not a port itself.
class YbBtSppServerSocket {
public:
    virtual ~YbBtSppServerSocket();
    virtual bool Listen() = 0;
    virtual bool Listen(const char* serviceUuid) = 0;
    virtual bool Listen(const std::string& serviceUuid) = 0;
    virtual bool Listen(const char16_t* serviceUuid) = 0;
    virtual void Close() = 0;
    // Takes one client into port; remoteAddressOut receives its address text.
    virtual bool Accept(int timeoutMs, YbBtSppBaseIO* port, char* remoteAddressOut) = 0;
};

class YbBtSppServerSocket_win : public YbBtSppServerSocket {
public:
    YbBtSppServerSocket_win();
    ~YbBtSppServerSocket_win() override;
    bool Listen() override;
    bool Listen(const char* serviceUuid) override;
    bool Listen(const std::string& serviceUuid) override;
    bool Listen(const char16_t* serviceUuid) override;
    void Close() override;
    bool Accept(int timeoutMs, YbBtSppBaseIO* port, char* remoteAddressOut) override;
};

// The Low Energy port opens (and fails) through YbIO's Open. Its two own operations are
// kept for a transport that has them; nothing calls them.
class YbBleBaseIO : public virtual YbThreadIO {
public:
    // Chooses the GATT service to talk to; no service can be chosen here.
    virtual bool SelectGattService(const void* service);
    // Asks for connection parameters (intervals in 1.25 ms steps, latency in events,
    // supervision time-out in 10 ms steps); there is no connection to ask.
    virtual void SetConnectionParameters(std::int32_t minInterval, std::int32_t maxInterval,
                                         std::int32_t latency, std::int32_t supervisionTimeout);
};

class YbBleBaseIO_win : public YbBleBaseIO {
public:
    YbBleBaseIO_win();
    ~YbBleBaseIO_win() override;
};
