/*
 * Provides the millisecond sleep and clock, a whole-seconds clock that tests can replace, debug
 * output to standard error or an installed sink, and a per-thread last error. The seconds source
 * is an atomic function pointer read without a lock. The sink and its user pointer change together
 * under one mutex, so a sink is never called with another sink's user. The last error is
 * thread-local, so threads never see each other's.
 */
#include "winapi_base.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <sched.h>

namespace winapi {

void Sleep(DWORD ms) {
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    if (ms == 0) {
        sched_yield();
        return;
    }
    // nanosleep writes the time still left back into ts. A signal interruption therefore resumes
    // with only the remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

DWORD timeGetTime() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                       static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

namespace {
std::atomic<WholeSecondsSource> g_secondsSource{nullptr};

std::mutex g_debugMutex;
DebugOutputSink g_debugSink = nullptr;
void* g_debugUser = nullptr;

thread_local DWORD t_lastError = 0;
}  // namespace

std::uint64_t WholeSecondsNow() {
    WholeSecondsSource source = g_secondsSource.load(std::memory_order_acquire);
    if (source) return source();
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec);
}

void SetWholeSecondsSource(WholeSecondsSource source) {
    g_secondsSource.store(source, std::memory_order_release);
}

void OutputDebugStringA(const char* text) {
    if (!text) return;
    std::lock_guard<std::mutex> lock(g_debugMutex);
    if (g_debugSink) {
        g_debugSink(text, g_debugUser);
        return;
    }
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void SetDebugOutputSink(DebugOutputSink sink, void* user) {
    std::lock_guard<std::mutex> lock(g_debugMutex);
    g_debugSink = sink;
    g_debugUser = user;
}

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD error) {
    t_lastError = error;
}

}  // namespace winapi
