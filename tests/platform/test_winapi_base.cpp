/*
 * Checks the base calls of the Windows-style layer. Sleep is timed with timeGetTime, and
 * OutputDebugStringA text goes to a sink installed with SetDebugOutputSink while several threads
 * write to it. The last-error value is kept per thread, and the whole-seconds clock's source can
 * be replaced and then restored with null. Each test puts back any global hook it changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "winapi_base.h"

namespace {

// The user pointer is the std::string the test handed to SetDebugOutputSink, and each message is
// appended to it.
void Capture(const char* text, void* user) {
    static_cast<std::string*>(user)->append(text);
}

TEST(WinapiBase, SleepWaitsAboutTheGivenTime) {
    winapi::DWORD start = winapi::timeGetTime();
    winapi::Sleep(30);
    winapi::DWORD elapsed = winapi::timeGetTime() - start;
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 1000u);
}

TEST(WinapiBase, DebugOutputGoesToTheInstalledSinkFromAnyThread) {
    std::string captured;
    winapi::SetDebugOutputSink(&Capture, &captured);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int j = 0; j < 100; ++j)
                winapi::OutputDebugStringA("x");
        });
    for (auto& t : threads)
        t.join();
    // A null message adds nothing, so the total stays 4 threads × 100 = 400 characters.
    winapi::OutputDebugStringA(nullptr);
    // The sink is removed before the check, so no later output reaches this local string once it
    // has gone out of scope.
    winapi::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(captured, std::string(400, 'x'));
}

TEST(WinapiBase, LastErrorIsPerThread) {
    winapi::SetLastError(997);
    // A new thread starts at 0, whatever the creating thread has set.
    std::thread([] { EXPECT_EQ(winapi::GetLastError(), 0u); }).join();
    EXPECT_EQ(winapi::GetLastError(), 997u);
}

std::uint64_t FixedClock() {
    return 42;
}

TEST(WinapiBase, WholeSecondsCanBeReplacedAndRestored) {
    winapi::SetWholeSecondsSource(&FixedClock);
    EXPECT_EQ(winapi::WholeSecondsNow(), 42u);
    // Null puts back the default source, which does not keep returning 42.
    winapi::SetWholeSecondsSource(nullptr);
    EXPECT_NE(winapi::WholeSecondsNow(), 42u);
}

}  // namespace
