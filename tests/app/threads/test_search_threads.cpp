// The network printer search thread of the port panel: the window's stop request reaches
// a running search, which reads the flag on its own thread, and ends it early.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "NetGuard.h"
#include "NetLab.h"
#include "discoverythreads.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(SearchThreads, StopRequestEndsARunningSearch) {
    std::string why;
    if (!tessuro::test::InPrivateNetwork(&why)) GTEST_SKIP() << why;
    // A link of the test's own with nobody answering on it, so that the search waits.
    tessuro::test::NetLab lab;
    if (!lab.Build({{{"198.18.7.1/24"}, {"198.18.7.2/24"}}}, &why)) GTEST_SKIP() << why;
    NetPrinterDiscoverThread search;
    search.clearStop();
    search.discoverMode = 1;
    search.start();
    // The search asks for 3000 ms on each local address; stop it while it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(search.isRunning());
    const Clock::time_point asked = Clock::now();
    search.requestStop();
    ASSERT_TRUE(search.wait(5000));
    // It notices the request within one receive time-out (1000 ms); a search that ignored
    // it would run its three whole seconds, more than 2700 ms after the request.
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(2500));
    EXPECT_EQ(search.stopRequested, 1);
}

}  // namespace
