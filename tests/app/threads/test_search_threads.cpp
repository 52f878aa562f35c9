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
    const Clock::time_point started = Clock::now();
    search.start();
    // The search asks for 3000 ms on each local address; stop it while it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(search.isRunning());
    search.requestStop();
    ASSERT_TRUE(search.wait(10000));
    // It reads the request between waits for answers of at most 1000 ms each, so it ends
    // about a second after it; a search that missed the request would have asked for its
    // whole 3000 ms.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    EXPECT_LT(took.count(), 3000);
    EXPECT_EQ(search.stopRequested, 1);
}

}  // namespace
