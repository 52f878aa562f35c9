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

// The calling thread's last error, as the Win32-shaped calls of this layer report it.
DWORD GetLastError();
void SetLastError(DWORD error);

}  // namespace winapi
