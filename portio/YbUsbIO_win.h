#pragma once
// The USB printer-class port (by device path or by vendor and product id) and the
// parallel port.

#include <cstdint>

#include "AsyncFileIOBase_win.h"

class YbUsbIO : public virtual YbThreadIO {};
class YbLptIO : public virtual YbThreadIO {};

class YbUsbBaseOnVidPidIO : public virtual YbThreadIO {
public:
    using YbIO::Open;
    virtual bool Open(int vendorId, int productId);
    // Reserved; nothing calls it.
    virtual bool Reserved(std::uint32_t a, std::uint32_t b, std::uint32_t c);
};

// Opens a device path as the USB printer list spells it; reads in 64-byte chunks.
class YbUsbIO_win : public AsyncFileIOBase_win, public YbUsbIO {
public:
    YbUsbIO_win();
    ~YbUsbIO_win() override;
    using AsyncFileIOBase_win::Open;
    bool Open(const char* devicePath) override;
};

// Opens a path or name of a parallel port; it is written only (no reader runs, so Read
// answers -1).
class YbLptIO_win : public AsyncFileIOBase_win, public YbLptIO {
public:
    YbLptIO_win();
    ~YbLptIO_win() override;
    using AsyncFileIOBase_win::Open;
    bool Open(const char* path) override;
};

// Opens the first listed USB printer whose path carries the vendor and product id.
class YbUsbBaseOnVidPidIO_win : public AsyncFileIOBase_win, public YbUsbBaseOnVidPidIO {
public:
    YbUsbBaseOnVidPidIO_win();
    ~YbUsbBaseOnVidPidIO_win() override;
    using YbUsbBaseOnVidPidIO::Open;
    // The text "VID:0x%04X,PID:0x%04X" (exactly 21 characters) as the vendor/product-id
    // list spells it.
    bool Open(const char* text) override;
    bool Open(int vendorId, int productId) override;
    bool Reserved(std::uint32_t a, std::uint32_t b, std::uint32_t c) override;

    // The first listed USB printer path whose id field holds "vid_%04x" and "pid_%04x" of
    // the ids, copied into pathOut (cut to pathOutSize - 1 characters). False when none
    // matches or pathOut has no room.
    bool FindVidPidPath(int vendorId, int productId, char* pathOut, int pathOutSize);
};
