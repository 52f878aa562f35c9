#pragma once
// Device files with overlapped transfers, the way the device ports use them, on Linux.
//
// A handle is not a descriptor number: it names a slot of this layer's handle table
// together with the slot's generation, so a handle that was closed stays invalid even
// after its descriptor number (or its slot) is used again. The descriptor itself belongs
// to the object behind the slot and is closed only once no call is still using it.
//
// Overlapped transfers are emulated with non-blocking reads and writes: a transfer makes
// progress only inside ReadFile, WriteFile and GetOverlappedResult, and its progress is
// kept in the caller's OVERLAPPED record. Nothing is in flight in the system between two
// calls, so a caller that gives up on a transfer may reuse or drop its buffer at once.

#include <cstddef>
#include <cstdint>
#include <thread>

#include "winapi_base.h"

namespace winapi {

using HANDLE = void*;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;

// All bits set, as the closed port's field holds it.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

// The error number for a C library errno value.
DWORD ErrorFromErrno(int err);

// Access, sharing, disposition and flag values of CreateFileA; only the combination the
// device ports pass is meaningful here (read and write, no sharing, an existing file).
enum : DWORD {
    GENERIC_READ = 0x80000000u,
    GENERIC_WRITE = 0x40000000u,
    OPEN_EXISTING = 3,
    FILE_FLAG_OVERLAPPED = 0x40000000u,
};

// One transfer. The first five fields are the caller's to zero and to set hEvent in; the
// rest is this layer's bookkeeping of the transfer's progress.
struct OVERLAPPED {
    std::uintptr_t Internal = 0;
    std::uintptr_t InternalHigh = 0;
    DWORD Offset = 0;
    DWORD OffsetHigh = 0;
    HANDLE hEvent = nullptr;

    // Layer-private.
    HANDLE file = nullptr;
    void* buffer = nullptr;
    DWORD length = 0;
    DWORD done = 0;
    DWORD startMs = 0;
    std::uint64_t cancelEpoch = 0;
    std::thread::id thread;
    int state = 0;
    DWORD error = 0;
    bool isWrite = false;
};

// Opens an existing device or file for reading and writing with O_NOCTTY, O_NONBLOCK and
// close-on-exec, exclusively: a second open of the same file fails with
// ERROR_SHARING_VIOLATION (a non-blocking flock on every file, TIOCEXCL as well on a
// terminal). Nothing is ever created. A device path as the USB printer list spells it
// ("/dev/usb/lp0#vid_0483&pid_5720#serial") opens the part before "#vid_".
HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void* security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);

// A manual-reset event; transfers signal the event of their record when they complete.
// Null on failure.
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, const char16_t* name);
// Tests make the next count calls of CreateEventW fail (ERROR_NOT_ENOUGH_MEMORY).
void SetCreateEventFailures(int count);
// Whether an event handle is signalled (false for anything but a live event).
bool IsEventSignalled(HANDLE event);

// Closes a file or an event handle; the handle is invalid for every thread afterwards.
BOOL CloseHandle(HANDLE handle);

// Start a transfer on the record. TRUE: it completed at once, *count holds its byte
// count. FALSE with ERROR_IO_PENDING: it runs on, *count holds the bytes moved so far.
// Any other error: it failed. A read completes as soon as any byte has arrived; on a
// serial handle whose time-outs ask for it, at once with whatever was waiting. A write
// completes when every byte went out, or, on a serial handle with a total write time-out,
// when that time has passed (with the bytes written until then).
BOOL ReadFile(HANDLE file, void* buf, DWORD len, DWORD* count, OVERLAPPED* ov);
BOOL WriteFile(HANDLE file, const void* buf, DWORD len, DWORD* count, OVERLAPPED* ov);

// Advances the transfer of the record. TRUE: completed, *count its byte count. FALSE with
// ERROR_IO_INCOMPLETE: still running, *count the bytes moved so far (this layer reports
// real progress on every poll). ERROR_OPERATION_ABORTED after CancelIo, any other error a
// failure. With wait set it polls every millisecond until the transfer ends.
BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* ov, DWORD* count, BOOL wait);

// Cancels the transfers that the calling thread started on the handle: a later poll of
// their records reports ERROR_OPERATION_ABORTED.
BOOL CancelIo(HANDLE file);

// Whether a handle names a live file (for tests and diagnostics).
bool IsFileHandle(HANDLE handle);

}  // namespace winapi
