#pragma once
// Our Linux stand-ins for the small Windows facilities the port classes rely on: the
// millisecond sleep and clock, the debugger output and the thread's last error.

#include <cstdint>

namespace winapi {

using DWORD = std::uint32_t;
using BOOL = int;
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

// Suspends the calling thread for ms milliseconds (0 yields).
void Sleep(DWORD ms);

// Milliseconds on a monotonic clock, wrapping as an unsigned 32-bit number.
DWORD timeGetTime();

// Whole seconds on a monotonic clock; the whole-second time-outs count with it, so a step
// of the calendar clock can neither stretch nor cut a wait.
std::uint64_t WholeSecondsNow();
// Tests replace the clock with their own; null restores the monotonic clock.
using WholeSecondsSource = std::uint64_t (*)();
void SetWholeSecondsSource(WholeSecondsSource source);

// The debugger output: standard error unless a sink is installed.
void OutputDebugStringA(const char* text);
using DebugOutputSink = void (*)(const char* text, void* user);
// Installs a sink that receives every debugger line instead of standard error (tests
// capture the diagnostics this way); null restores standard error.
void SetDebugOutputSink(DebugOutputSink sink, void* user);

// The Win32 error numbers the calls of this layer report through GetLastError (and the
// diagnostics print).
enum : DWORD {
    ERROR_SUCCESS = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_DATA = 13,
    ERROR_NOT_READY = 21,
    ERROR_BAD_COMMAND = 22,
    ERROR_WRITE_FAULT = 29,
    ERROR_GEN_FAILURE = 31,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_HANDLE_EOF = 38,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_PRINT_CANCELLED = 63,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_BROKEN_PIPE = 109,
    ERROR_DISK_FULL = 112,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_INVALID_LEVEL = 124,
    ERROR_BUSY = 170,
    ERROR_FILENAME_EXCED_RANGE = 206,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_OPERATION_ABORTED = 995,
    ERROR_IO_INCOMPLETE = 996,
    ERROR_IO_PENDING = 997,
    ERROR_DEVICE_NOT_CONNECTED = 1167,
    RPC_S_SERVER_UNAVAILABLE = 1722,
    ERROR_INVALID_USER_BUFFER = 1784,
    ERROR_INVALID_PRINTER_NAME = 1801,
    ERROR_INVALID_DATATYPE = 1804,
    ERROR_INVALID_PRINTER_STATE = 1906,
    ERROR_SPL_NO_STARTDOC = 3024,
};

// The calling thread's last error, as the Win32-shaped calls of this layer report it.
DWORD GetLastError();
void SetLastError(DWORD error);

}  // namespace winapi
