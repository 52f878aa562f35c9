// The network printer search and the local-address list, in network namespaces of the
// test's own: the search runs on one side of veth pairs, a responder of the test's own
// answers the broadcast queries on the other side from a script. The whole-second clock is
// the test's, so each search ends when the test moves it on.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DiscoveryLab.h"
#include "NetGuard.h"
#include "YbApi.h"

using namespace tessuro::test;

namespace {

class DiscoveryForms : public Discovery, public ::testing::WithParamInterface<bool> {};

TEST_P(DiscoveryForms, ReportsEveryWellFormedAnswerWithItsTexts) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    const bool wide = GetParam();
    SetUpLab({{{"198.18.1.1/24"},
               {"198.18.1.20/24", "198.18.1.21/24", "198.18.1.22/24", "198.18.1.23/24"}}});
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string longName(128, 'N');
    responder.reply = [&](int index, const std::string&) -> std::vector<Answer> {
        if (index != 0) return {};
        return {
            {"198.18.1.20", MakeAnswer("LabelPrinter", kMac1)},
            {"198.18.1.21", MakeAnswer("Short", kMac1, 183)},
            {"198.18.1.21", MakeAnswer("Long", kMac1, 185)},
            {"198.18.1.21", MakeAnswer("Upper", kMac1, 184, kTagUpper)},
            {"198.18.1.21", MakeAnswer("Mixed", kMac1, 184, kTagMixed)},
            {"198.18.1.21", MakeAnswer("Receipt", kMacHigh)},
            {"198.18.1.22", MakeAnswer("", kMac3)},
            // A well-formed answer with more behind it: longer than the receive buffer.
            {"198.18.1.23", MakeAnswer("Oversize", kMac4) + std::string(116, 'X')},
            {"198.18.1.23", MakeAnswer(longName, kMac4)},
        };
    };
    collector.onReport = [&](const Report&) {
        if (collector.reports.size() == 4) clock.Advance(100);
    };
    responder.Start();
    int result = wide ? YbEnum_DiscoverNetPrintersW(5000, &cancel, &Collector::Wide, &collector)
                      : YbEnum_DiscoverNetPrinters(5000, &cancel, &Collector::Narrow, &collector);
    EXPECT_EQ(result, 0);
    const std::vector<Report> expected = {
        {"198.18.1.1", "02-11-22-33-44-5F", "198.18.1.20", "LabelPrinter"},
        {"198.18.1.1", "80-FF-A0-00-01-FE", "198.18.1.21", "Receipt"},
        {"198.18.1.1", "00-00-00-00-00-01", "198.18.1.22", "198.18.1.22"},
        {"198.18.1.1", "AA-BB-CC-DD-EE-FF", "198.18.1.23", longName},
    };
    EXPECT_EQ(collector.reports, expected);
    // The oversized datagram is a receive error: it ends the answer pass and the query goes
    // out again, while the answers behind it are still taken. (The second query may still
    // be on its way to the responder when the search returns.)
    auto queries = responder.QueriesOnceThere(2);
    ExpectAllExact(queries);
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].source, "198.18.1.1");
}

INSTANTIATE_TEST_SUITE_P(Discovery, DiscoveryForms, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Wide" : "Narrow";
                         });

struct Silence {
    int timeoutMs;
    std::size_t queries;
};

void PrintTo(const Silence& s, std::ostream* os) {
    *os << s.timeoutMs << " ms";
}

class DiscoverySilence : public Discovery, public ::testing::WithParamInterface<Silence> {};

TEST_P(DiscoverySilence, LastsItsWholeSecondsWithAQueryEverySecond) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    SetUpLab({{{"198.18.1.1/24"}, {"198.18.1.2/24"}}});
    if (IsSkipped() || HasFatalFailure()) return;
    // Each query costs one second of the search's clock; the search ends once more than
    // its limit in whole seconds has passed.
    responder.onQuery = [&](int) { clock.Advance(1); };
    responder.Start();
    EXPECT_EQ(
        YbEnum_DiscoverNetPrinters(GetParam().timeoutMs, &cancel, &Collector::Narrow, &collector),
        0);
    EXPECT_TRUE(collector.reports.empty());
    auto queries = responder.Queries();
    ExpectAllExact(queries);
    EXPECT_EQ(queries.size(), GetParam().queries);
    for (std::size_t i = 1; i < queries.size(); ++i) {
        // A quiet second (the receive time-out) lies between two queries.
        EXPECT_GE(queries[i].at - queries[i - 1].at, std::chrono::milliseconds(900)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Discovery, DiscoverySilence,
                         ::testing::Values(Silence{0, 1}, Silence{1000, 2}, Silence{1001, 3}),
                         [](const ::testing::TestParamInfo<Silence>& info) {
                             return "TimeOut" + std::to_string(info.param.timeoutMs);
                         });

TEST_F(Discovery, AnswersLessThanASecondApartHoldTheQueryBack) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    SetUpLab({{{"198.18.1.1/24"}, {"198.18.1.20/24"}}});
    if (IsSkipped() || HasFatalFailure()) return;
    responder.reply = [&](int index, const std::string&) -> std::vector<Answer> {
        if (index != 0) return {};
        std::vector<Answer> answers;
        for (int i = 0; i < 4; ++i)
            answers.push_back({"198.18.1.20", MakeAnswer("Chatty", kMac1), 400});
        return answers;
    };
    responder.onQuery = [&](int index) {
        if (index == 1) clock.Advance(100);
    };
    responder.Start();
    EXPECT_EQ(YbEnum_DiscoverNetPrinters(30000, &cancel, &Collector::Narrow, &collector), 0);
    EXPECT_EQ(collector.reports.size(), 4u);  // the same printer, as often as it answers
    auto queries = responder.Queries();
    ExpectAllExact(queries);
    ASSERT_EQ(queries.size(), 2u);
    // The second query waits for a quiet second after the last answer (1.6 s in).
    EXPECT_GE(queries[1].at - queries[0].at, std::chrono::milliseconds(2400));
}

TEST_F(Discovery, CancelEndsTheSearchWithinASecondAndSkipsTheOtherAddresses) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    SetUpLab({{{"198.18.1.1/24"}, {"198.18.1.2/24"}}, {{"198.18.2.1/24"}, {"198.18.2.2/24"}}});
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<std::string> local = HostAddresses();
    ASSERT_EQ(local.size(), 2u);
    std::atomic<bool> queried{false};
    responder.onQuery = [&](int) { queried.store(true); };
    responder.Start();
    std::atomic<long long> cancelledAt{0};
    std::thread canceller([&] {
        for (int i = 0; i < 10000 && !queried.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!queried.load()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancelledAt.store(Clock::now().time_since_epoch().count());
        __atomic_store_n(&cancel, 1, __ATOMIC_RELEASE);
    });
    EXPECT_EQ(YbEnum_DiscoverNetPrinters(60000, &cancel, &Collector::Narrow, &collector), 0);
    auto returned = Clock::now();
    canceller.join();
    ASSERT_NE(cancelledAt.load(), 0);
    auto afterCancel = returned - Clock::time_point(Clock::duration(cancelledAt.load()));
    // It notices the flag within one receive time-out (1000 ms); a search that ignored it
    // would go on until the watchdog ends it, twenty seconds in.
    EXPECT_LT(afterCancel, std::chrono::milliseconds(5000));
    auto queries = responder.Queries();
    ExpectAllExact(queries);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].source, local[0]);
}

TEST_F(Discovery, SearchesEachLocalAddressInTurn) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    SetUpLab({{{"198.18.1.1/24"}, {"198.18.1.2/24"}}, {{"198.18.2.1/24"}, {"198.18.2.2/24"}}});
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<std::string> local = HostAddresses();
    ASSERT_EQ(local.size(), 2u);
    // One printer reachable from both sides.
    responder.reply = [&](int, const std::string& source) -> std::vector<Answer> {
        bool first = source.rfind("198.18.1.", 0) == 0;
        return {{first ? "198.18.1.2" : "198.18.2.2", MakeAnswer("Twin", kMac1)}};
    };
    collector.onReport = [&](const Report&) { clock.Advance(100); };
    responder.Start();
    EXPECT_EQ(YbEnum_DiscoverNetPrinters(5000, &cancel, &Collector::Narrow, &collector), 0);
    auto peerOf = [](const std::string& localIp) {
        return localIp.substr(0, localIp.rfind('.')) + ".2";
    };
    const std::vector<Report> expected = {
        {local[0], "02-11-22-33-44-5F", peerOf(local[0]), "Twin"},
        {local[1], "02-11-22-33-44-5F", peerOf(local[1]), "Twin"},
    };
    EXPECT_EQ(collector.reports, expected);
    auto queries = responder.Queries();
    ExpectAllExact(queries);
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].source, local[0]);
    EXPECT_EQ(queries[1].source, local[1]);
}

TEST_F(Discovery, WithoutALocalAddressOneUnboundSearchReportsANullLocalIp) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    SetUpLab({{{"198.18.1.1/24"}, {"198.18.1.20/24"}}});
    if (IsSkipped() || HasFatalFailure()) return;
    // The unbound socket reaches the printers by the default route.
    ASSERT_TRUE(NetLab::Run({"ip", "route", "add", "default", "dev", NetLab::Name(0, 's')}));
    responder.reply = [&](int, const std::string&) -> std::vector<Answer> {
        return {{"198.18.1.20", MakeAnswer("Unbound", kMac1)}};
    };
    collector.onReport = [&](const Report&) { clock.Advance(100); };
    responder.Start();
    YbEnumerator noAddresses;  // lists nothing
    YbUdpClientIO_win port;
    YbNetPrinterEnumerator search;
    search.hostAddresses = &noAddresses;
    search.searchPort = &port;
    search.DiscoverAll(5000, &cancel, &Collector::Narrow, &collector);
    search.hostAddresses = nullptr;  // no list at all: the same
    search.DiscoverAll(5000, &cancel, &Collector::Wide, &collector);
    const Report expected{"(null)", "02-11-22-33-44-5F", "198.18.1.20", "Unbound"};
    EXPECT_EQ(collector.reports, (std::vector<Report>{expected, expected}));
    EXPECT_FALSE(port.IsOpened());
    ExpectAllExact(responder.Queries());
}

TEST_F(Discovery, ANamespaceWithoutInterfacesEndsTheSearchAtOnce) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    SetUpLab({});
    if (IsSkipped() || HasFatalFailure()) return;
    responder.Start();
    EXPECT_TRUE(HostAddresses().empty());
    EXPECT_EQ(YbEnum_DiscoverNetPrinters(60000, &cancel, &Collector::Narrow, &collector), 0);
    EXPECT_EQ(YbEnum_DiscoverNetPrintersW(60000, &cancel, &Collector::Wide, &collector), 0);
    EXPECT_TRUE(collector.reports.empty());
}

TEST_F(Discovery, ACancelSetBeforehandSendsNothing) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    SetUpLab({{{"198.18.1.1/24"}, {"198.18.1.20/24"}}});
    if (IsSkipped() || HasFatalFailure()) return;
    responder.Start();
    cancel = 1;
    EXPECT_EQ(YbEnum_DiscoverNetPrinters(5000, &cancel, &Collector::Narrow, &collector), 0);
    EXPECT_EQ(YbEnum_DiscoverNetPrintersW(5000, &cancel, &Collector::Wide, &collector), 0);

    // Without local addresses the port is opened and closed, still without a query.
    YbEnumerator noAddresses;
    YbUdpClientIO_win port;
    std::atomic<int> closed{0};
    port.SetClosedCallback([](void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); },
                           &closed);
    YbNetPrinterEnumerator search;
    search.hostAddresses = &noAddresses;
    search.searchPort = &port;
    search.DiscoverAll(5000, &cancel, &Collector::Narrow, &collector);
    EXPECT_EQ(closed.load(), 1);
    // Long enough for a query that went out to have reached the responder.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(responder.Queries().empty());
    EXPECT_TRUE(collector.reports.empty());

    // A search object without a port searches nothing.
    YbNetPrinterEnumerator portless;
    portless.DiscoverAll(5000, &cancel, &Collector::Narrow, &collector);
    int needed = -1;
    char buf[8] = {'x'};
    EXPECT_EQ(portless.EnumA(buf, sizeof buf, &needed), 0);  // as a list it lists nothing
    EXPECT_EQ(needed, 0);
    EXPECT_EQ(buf[0], 'x');
}

TEST_F(Discovery, HostAddressesAreTheUpInterfacesInTheKernelsOrder) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    NetLab::Link down{{"198.18.3.1/24"}, {"198.18.3.2/24"}};
    down.searchUp = false;
    SetUpLab({{{"198.18.1.1/24"}, {"198.18.1.2/24"}},
              {{"198.18.2.1/24", "198.18.2.9/24"}, {"198.18.2.2/24"}},
              down});
    if (IsSkipped() || HasFatalFailure()) return;
    YbHostIPEnumerator_win list;
    char buf[128];
    std::memset(buf, 'x', sizeof buf);
    int needed = 0;
    EXPECT_EQ(list.EnumA(buf, sizeof buf, &needed), 3);
    EXPECT_EQ(std::string(buf, 34), std::string("198.18.1.1\0"
                                                "198.18.2.1\0"
                                                "198.18.2.9\0\0",
                                                34));
    EXPECT_EQ(needed, 36);
    char16_t wide[64];
    EXPECT_EQ(list.EnumW(wide, sizeof wide, &needed), 3);
    EXPECT_EQ(Narrowed(wide), "198.18.1.1");
    EXPECT_EQ(needed, 72);
}

}  // namespace
