/*
 * Implements the serial port. The YbComIO base answers false to every operation. The wide and
 * std::string opens convert their name and forward to the narrow one. YbComIO_win builds the
 * device path, opens it through OpenDevice, configures it with the MakeDcb and MakeTimeouts
 * results and then starts the reader. Its RawRead trims each request to the bytes the driver has
 * queued before the base class's overlapped read. SetBaudRate reads and rewrites the live device
 * state, so it only works after a successful Open.
 */
#include "YbComIO_win.h"

#include <cstdlib>
#include <cstring>

#include "YbStrings.h"
#include "winapi_devices.h"

bool YbComIO::Open(const std::string& name, int baudRate, int dataBits, int parity, int stopBits,
                   int flowControl) {
    return Open(name.c_str(), baudRate, dataBits, parity, stopBits, flowControl);
}

bool YbComIO::Open(const char16_t* name, int baudRate, int dataBits, int parity, int stopBits,
                   int flowControl) {
    char* narrow = WideToNarrow(name);
    bool ok =
        Open(static_cast<const char*>(narrow), baudRate, dataBits, parity, stopBits, flowControl);
    std::free(narrow);
    return ok;
}

bool YbComIO::Open(const char*, int, int, int, int, int) {
    return false;
}

bool YbComIO::SetBaudRate(int) {
    return false;
}

bool YbComIO::Reserved(std::uint32_t) {
    return false;
}

YbComIO_win::YbComIO_win() = default;

YbComIO_win::~YbComIO_win() {
    WaitForThreads();
}

bool YbComIO_win::Open(const char* name) {
    return Open(name, 9600, 8, 0, 0, 0);
}

bool YbComIO_win::MakeDevicePath(const char* name, const std::string& deviceDirectory, char* out,
                                 std::size_t size) {
    if (!name || !out || size == 0) return false;
    std::size_t nameLen = std::strlen(name);
    std::size_t need = nameLen + 1;
    bool isPath = name[0] == '/';
    // Example: name "ttyS0" with directory "/dev" needs 5 + 1 + 4 + 1 = 11 bytes and gives
    // "/dev/ttyS0"; the absolute "/dev/ttyS0" needs just its own 11 bytes. need equal to size
    // still fits.
    if (!isPath) need += deviceDirectory.size() + 1;
    if (need > size) return false;
    if (isPath) {
        std::memcpy(out, name, nameLen + 1);
    } else {
        std::memcpy(out, deviceDirectory.data(), deviceDirectory.size());
        out[deviceDirectory.size()] = '/';
        std::memcpy(out + deviceDirectory.size() + 1, name, nameLen + 1);
    }
    return true;
}

winapi::DCB YbComIO_win::MakeDcb(int baudRate, int dataBits, int parity, int stopBits,
                                 int flowControl) {
    winapi::DCB dcb;
    // Zeroed first, so every flag and character not set below starts at 0.
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof(winapi::DCB);
    dcb.BaudRate = static_cast<winapi::DWORD>(baudRate);
    dcb.fBinary = 1;
    dcb.fParity = 1;
    // fAbortOnError makes the driver stop transfers after a line error until ClearCommError is
    // called, which RawRead does before every read.
    dcb.fAbortOnError = 1;
    dcb.ByteSize = static_cast<winapi::BYTE>(dataBits >= 4 && dataBits <= 8 ? dataBits : 8);
    dcb.Parity = static_cast<winapi::BYTE>(parity >= 0 && parity <= 4 ? parity : 0);
    dcb.StopBits = static_cast<winapi::BYTE>(stopBits >= 0 && stopBits <= 2 ? stopBits : 0);
    switch (flowControl) {
        case 1:
            dcb.fOutX = 1;
            dcb.XonChar = 0x11;
            dcb.XoffChar = 0x13;
            break;
        case 2:
            dcb.fOutxCtsFlow = 1;
            break;
        case 3:
            dcb.fOutxDsrFlow = 1;
            break;
        default:
            break;
    }
    return dcb;
}

winapi::COMMTIMEOUTS YbComIO_win::MakeTimeouts(int baudRate) {
    winapi::COMMTIMEOUTS t{};
    // A MAXDWORD interval with zero total read time-outs makes a read return at once with whatever
    // is buffered, even nothing.
    t.ReadIntervalTimeout = winapi::MAXDWORD;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = 0;
    // Example: at 9600 baud, 9600 / 10 + 1 = 961 and 1000 / 961 = 1, so 2 ms per byte, and a
    // 100-byte write may take 2000 + 200 ms. At 115200 the per-byte term is 0 + 1 = 1 ms.
    t.WriteTotalTimeoutMultiplier = static_cast<winapi::DWORD>(1000 / (baudRate / 10 + 1) + 1);
    t.WriteTotalTimeoutConstant = 2000;
    return t;
}

bool YbComIO_win::Open(const char* name, int baudRate, int dataBits, int parity, int stopBits,
                       int flowControl) {
    using namespace winapi;
    // Already open: a second handle and a second reader would leak the first ones.
    if (IsOpened()) return false;
    // The write time-out divides by baudRate / 10 + 1, which is 0 for -10 to -19.
    if (baudRate <= 0) return false;
    char path[kPathBufferSize];
    if (!MakeDevicePath(name, DevRoot(), path, sizeof path)) return false;

    OpenDevice(path);
    // OpenDevice reports failure only by leaving fileHandle invalid.
    if (!IsOpened()) return false;

    HANDLE h = fileHandle.load();
    COMSTAT status{};
    DWORD errors = 0;
    COMMTIMEOUTS timeouts = MakeTimeouts(baudRate);
    DCB dcb = MakeDcb(baudRate, dataBits, parity, stopBits, flowControl);
    // The steps run in order and stop at the first failure: clear pending errors, set 4096-byte
    // driver buffers, set time-outs, set line settings, drop anything queued, then set the event
    // mask.
    bool ok = ClearCommError(h, &errors, &status) && SetupComm(h, 4096, 4096) &&
              SetCommTimeouts(h, &timeouts) && SetCommState(h, &dcb) &&
              PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR) &&
              SetCommMask(h, 0x1FF);
    if (!ok) {
        // CloseAndNotify rather than Close, so listeners learn that the briefly opened port is
        // gone.
        CloseAndNotify();
        return false;
    }
    // The chunk size is stored before the reader starts, so its first read already uses 1024.
    if (IsOpened()) {
        readChunkSize.store(1024);
        StartReadThread();
    }
    // The result is the handle's state after the reader was started, not only the configuration's
    // success.
    return IsOpened();
}

bool YbComIO_win::SetBaudRate(int baudRate) {
    using namespace winapi;
    // As for the open: no rate of zero or below (a negative one would become a huge rate).
    if (baudRate <= 0) return false;
    HANDLE h = fileHandle.load();
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    // Reads the live settings so that only the rate changes; on a closed port the invalid handle
    // makes GetCommState fail and false is returned.
    if (!GetCommState(h, &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    return SetCommState(h, &dcb) != FALSE;
}

bool YbComIO_win::Reserved(std::uint32_t) {
    return false;
}

int YbComIO_win::RawRead(void* buf, int len, std::uint32_t timeoutMs, volatile char* cancel) {
    winapi::COMSTAT status{};
    winapi::DWORD errors = 0;
    // If ClearCommError fails, the full len is requested. Example: with 10 bytes queued and len
    // 1024 the read asks for 10; with none queued it returns 0 without starting a transfer.
    if (winapi::ClearCommError(fileHandle.load(), &errors, &status) &&
        status.cbInQue < static_cast<winapi::DWORD>(len)) {
        len = static_cast<int>(status.cbInQue);
    }
    // Also taken when the caller asked for 0 bytes.
    if (len == 0) return 0;
    return AsyncFileIOBase_win::RawRead(buf, len, timeoutMs, cancel);
}
