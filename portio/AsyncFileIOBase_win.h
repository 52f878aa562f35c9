#pragma once
// The base of the device ports: a file handle opened for overlapped transfers, written and
// read by polling the transfer every millisecond.

#include <atomic>

#include "YbThreadIO.h"
#include "winapi_file.h"

class AsyncFileIOBase_win : public virtual YbThreadIO {
public:
    AsyncFileIOBase_win();
    ~AsyncFileIOBase_win() override;

    using YbIO::Open;
    bool IsOpened() override;
    // Stops the reader, waits until it has exited, then releases the device; calls no
    // callback (CloseAndNotify does).
    void Close() override;
    void Sleep(int ms) override;
    // An overlapped write that gives up after timeoutMs milliseconds with the bytes that
    // went out so far; -1 on a device error or when the port is closed under it.
    int RawWrite(const void* buf, int len, std::uint32_t timeoutMs) override;
    // An overlapped read that ends on completion, on the cancel byte (with what was read,
    // normally 0), or with -1 on a device error or when the port is closed under it.
    // timeoutMs is not used.
    int RawRead(void* buf, int len, std::uint32_t timeoutMs, volatile char* cancel) override;

protected:
    // CreateFileA of the path, exclusive, for reading and writing, into fileHandle.
    void OpenDevice(const char* path);

    // The device handle, INVALID_HANDLE_VALUE while closed. The writer and the reader poll
    // it while Close (on another thread) takes it away, so it is atomic, and a handle
    // once closed never names another file.
    std::atomic<winapi::HANDLE> fileHandle;
};
