#pragma once
// The spooler port: raw printer bytes go through the print spooler instead of a device.
// The open port keeps one RAW document open on its printer; every write goes into it, and
// Flush ends it (the spooler prints it as one job) and starts the next. No reader thread
// runs, so the port cannot be read through the ring (Read answers -1).

#include <atomic>
#include <cstdint>

#include "YbEnumerator.h"
#include "YbThreadIO.h"

class YbPrnIO : public virtual YbThreadIO {};

class YbPrnIO_win : public YbPrnIO {
public:
    YbPrnIO_win();
    ~YbPrnIO_win() override;

    using YbIO::Open;
    // Opens the printer by its spooler name and starts a RAW document titled "Vantrel".
    bool Open(const char* printerName) override;
    bool IsOpened() override;
    // Ends the last document (it becomes a job) and releases the printer.
    void Close() override;
    // Ends the document and starts the next; if the spooler refuses the new one, writes
    // fail until a later Flush starts one.
    void Flush() override;
    // Takes as long as the spooler needs; the time-out is not used.
    int RawWrite(const void* buf, int len, std::uint32_t timeoutMs) override;
    // What the printer sent back, where the spooler offers it (CUPS does not: -1).
    int RawRead(void* buf, int len, std::uint32_t timeoutMs, volatile char* cancel) override;

private:
    // The spooler's handle of the opened printer, -1 while closed.
    std::atomic<std::intptr_t> printerHandle{-1};
};

// The names of the printers installed in the spooler.
class YbPrnIOEnumerator : public YbEnumerator {};

class YbPrnIOEnumerator_win : public YbPrnIOEnumerator {
public:
    using YbEnumerator::EnumA;
    int EnumA(char* buf, unsigned size, int* needed) override;
};
