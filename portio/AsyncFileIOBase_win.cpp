/*
 * Performs overlapped reads and writes on a device handle that OpenDevice opens and keeps in the
 * atomic fileHandle. RawWrite and RawRead each start one transfer with their own manual-reset
 * event, then poll GetOverlappedResult about once a millisecond instead of blocking. Polling lets
 * them notice a Close on another thread, which swaps the field to INVALID_HANDLE_VALUE before
 * closing. Both return the bytes transferred, -1 on an error or a close, and 0 when no event can
 * be created.
 */
#include "AsyncFileIOBase_win.h"

#include <cstdio>

#include "winapi_base.h"

namespace {

// Formats up to two integers into a line of at most 127 characters; a longer line is cut off.
void DebugLine(const char* format, int a, int b = 0) {
    char line[128];
    std::snprintf(line, sizeof line, format, a, b);
    winapi::OutputDebugStringA(line);
}

}  // namespace

// Starts closed, so IsOpened is false until OpenDevice succeeds.
AsyncFileIOBase_win::AsyncFileIOBase_win() : fileHandle(winapi::INVALID_HANDLE_VALUE) {}

AsyncFileIOBase_win::~AsyncFileIOBase_win() {
    WaitForThreads();
}

bool AsyncFileIOBase_win::IsOpened() {
    return fileHandle.load() != winapi::INVALID_HANDLE_VALUE;
}

void AsyncFileIOBase_win::Close() {
    StopAndWaitForReader();
    // The field goes invalid before the handle is closed, so a writer polling on another
    // thread sees the port closed rather than a dead handle.
    winapi::HANDLE h = fileHandle.exchange(winapi::INVALID_HANDLE_VALUE);
    if (h != winapi::INVALID_HANDLE_VALUE) winapi::CloseHandle(h);
}

void AsyncFileIOBase_win::Sleep(int ms) {
    winapi::Sleep(ms > 0 ? static_cast<winapi::DWORD>(ms) : 0);
}

// Opened for exclusive use (share mode 0) and for overlapped I/O; a failure stores
// INVALID_HANDLE_VALUE, so IsOpened stays false.
void AsyncFileIOBase_win::OpenDevice(const char* path) {
    winapi::HANDLE h =
        winapi::CreateFileA(path, winapi::GENERIC_READ | winapi::GENERIC_WRITE, 0, nullptr,
                            winapi::OPEN_EXISTING, winapi::FILE_FLAG_OVERLAPPED, nullptr);
    fileHandle.store(h);
}

// Waits at most timeoutMs; on a time-out the transfer is cancelled and the partial count last
// reported is returned rather than -1.
int AsyncFileIOBase_win::RawWrite(const void* buf, int len, std::uint32_t timeoutMs) {
    using namespace winapi;
    if (len < 0) return -1;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        OutputDebugStringA("CreateEvent failed");
        return 0;
    }
    // Every call of this transfer goes to the handle it started on; the field is only
    // watched, so a close (or a reopen) on another thread ends the wait.
    HANDLE h = fileHandle.load();
    OVERLAPPED ov{};
    ov.hEvent = event;
    int count = 0;
    DWORD n = 0;
    // The write finished at once; its count is final.
    if (WriteFile(h, buf, static_cast<DWORD>(len), &n, &ov)) {
        count = static_cast<int>(n);
    } else if (DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
        DebugLine("Write failed on error %d\r\n", static_cast<int>(error));
        CancelIo(h);
        count = -1;
    } else {
        count = static_cast<int>(n);
        DWORD start = timeGetTime();
        // A close between the start and the first poll is caught here.
        if (fileHandle.load() != h) {
            OutputDebugStringA("Write exit on closed\r\n");
            count = -1;
        } else {
            for (;;) {
                // Unsigned subtraction keeps the elapsed time right across the wrap of
                // timeGetTime: started at 0xFFFFFFF0 and now at 0x10, it gives 32 ms.
                if (static_cast<DWORD>(timeGetTime() - start) > timeoutMs) {
                    CancelIo(h);
                    DebugLine("Write canceled on timeout %d. Writted bytes %d.\r\n",
                              static_cast<int>(timeoutMs), count);
                    break;
                }
                // FALSE makes this a poll that never blocks.
                BOOL done = GetOverlappedResult(h, &ov, &n, FALSE);
                count = static_cast<int>(n);
                if (done) break;
                error = GetLastError();
                if (error == ERROR_IO_INCOMPLETE) {
                    winapi::Sleep(1);
                    if (fileHandle.load() != h) {
                        OutputDebugStringA("Write exit on closed\r\n");
                        count = -1;
                        break;
                    }
                    continue;
                }
                DebugLine("Write failed on error %d\r\n", static_cast<int>(error));
                count = -1;
                break;
            }
        }
    }
    CloseHandle(event);
    return count;
}

// The time-out argument is ignored: it waits until the read completes, fails, the handle is closed
// or replaced, or the flag at cancel reads non-zero.
int AsyncFileIOBase_win::RawRead(void* buf, int len, std::uint32_t, volatile char* cancel) {
    using namespace winapi;
    if (len < 0) return -1;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        OutputDebugStringA("CreateEvent failed");
        return 0;
    }
    HANDLE h = fileHandle.load();
    OVERLAPPED ov{};
    ov.hEvent = event;
    int count = 0;
    DWORD n = 0;
    if (ReadFile(h, buf, static_cast<DWORD>(len), &n, &ov)) {
        count = static_cast<int>(n);
    } else if (DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
        DebugLine("Read failed on error %d\r\n", static_cast<int>(error));
        CancelIo(h);
        count = -1;
    } else {
        for (;;) {
            // Checked before every poll, so a close also ends a read that never got to poll.
            if (fileHandle.load() != h) {
                OutputDebugStringA("Read exit on closed\r\n");
                count = -1;
                break;
            }
            // A cancel is not an error: it returns the bytes already reported, not -1.
            if (YbLoadFlag(cancel) != 0) {
                CancelIo(h);
                break;  // count: what the system reported, normally 0
            }
            BOOL done = GetOverlappedResult(h, &ov, &n, FALSE);
            count = static_cast<int>(n);
            if (done) break;
            error = GetLastError();
            if (error == ERROR_IO_INCOMPLETE) {
                winapi::Sleep(1);
                continue;
            }
            DebugLine("Read failed on error %d\r\n", static_cast<int>(error));
            count = -1;
            break;
        }
    }
    CloseHandle(event);
    return count;
}
