#pragma once
// The serial port.

#include <cstddef>
#include <string>

#include "AsyncFileIOBase_win.h"
#include "winapi_serial.h"

// The serial interface. Line settings use the numbering of the device-control block:
// dataBits 4 to 8; parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stopBits 0 one, 1 one
// and a half, 2 two; flowControl 0 none, 1 XON/XOFF on output, 2 CTS on output, 3 DSR on
// output.
class YbComIO : public virtual YbThreadIO {
public:
    using YbIO::Open;
    // Second form: forwards to the first.
    virtual bool Open(const std::string& name, int baudRate, int dataBits, int parity, int stopBits,
                      int flowControl);
    virtual bool Open(const char16_t* name, int baudRate, int dataBits, int parity, int stopBits,
                      int flowControl);
    virtual bool Open(const char* name, int baudRate, int dataBits, int parity, int stopBits,
                      int flowControl);
    virtual bool SetBaudRate(int baudRate);
    // Reserved; nothing calls it.
    virtual bool Reserved(std::uint32_t value);
};

class YbComIO_win : public AsyncFileIOBase_win, public YbComIO {
public:
    YbComIO_win();
    ~YbComIO_win() override;

    using YbComIO::Open;
    // Opens at 9600 bits per second, 8 data bits, no parity, one stop bit, no flow control.
    bool Open(const char* name) override;
    // The serial open: the device configured for raw transfers, the reader started with
    // 1024-byte chunks. A rate of 0 or below, or a name too long for the device path, is
    // refused before any device is touched; a failed configuration step closes the port
    // through CloseAndNotify.
    bool Open(const char* name, int baudRate, int dataBits, int parity, int stopBits,
              int flowControl) override;
    // Changes only the rate of the open port.
    bool SetBaudRate(int baudRate) override;
    bool Reserved(std::uint32_t value) override;
    // Asks only for the bytes already waiting, so the reader never blocks in the device.
    int RawRead(void* buf, int len, std::uint32_t timeoutMs, volatile char* cancel) override;

    // The pieces of the open, for the tests.
    // The device path of a port name: a path (beginning with '/') unchanged, any other
    // name in the device directory. False when it does not fit size bytes with its NUL.
    static bool MakeDevicePath(const char* name, const std::string& deviceDirectory, char* out,
                               std::size_t size);
    // The device-control block of the open's arguments (out-of-range values fall back to
    // 8 data bits, no parity, one stop bit, no flow control).
    static winapi::DCB MakeDcb(int baudRate, int dataBits, int parity, int stopBits,
                               int flowControl);
    // Reads return at once; writes allow 1000 / (baudRate / 10 + 1) + 1 ms per byte plus
    // 2000 ms. baudRate must be positive.
    static winapi::COMMTIMEOUTS MakeTimeouts(int baudRate);

    static constexpr std::size_t kPathBufferSize = 200;
};
