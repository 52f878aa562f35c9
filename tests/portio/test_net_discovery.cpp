// The network printer search and the local-address list, in network namespaces of the
// test's own: the search runs on one side of veth pairs, a responder of the test's own
// answers the broadcast queries on the other side from a script. The whole-second clock is
// the test's, so each search ends when the test moves it on.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "LocaleEnvironment.h"
#include "NetGuard.h"
#include "NetLab.h"
#include "ScriptedPort.h"
#include "YbApi.h"
#include "YbHostIPEnumerator_win.h"
#include "YbNetPrinterEnumerator.h"
#include "YbSocketIO_win.h"

using namespace tessuro::test;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kQuery("\x45\x50\x53\x4F\x4E\x51\x03\x00\x00\x01\x00\x00\x00\x00", 14);
// The answers' tag, and two that differ from it only in the case of one letter.
const std::string kTag("\x45\x50\x53\x4F\x4E\x71", 6);
const std::string kTagUpper("\x45\x50\x53\x4F\x4E\x51", 6);
const std::string kTagMixed("\x45\x50\x53\x6F\x4E\x71", 6);

using Mac = std::array<unsigned char, 6>;

// An answer as a printer sends it; the bytes the search does not read are filled with
// junk, and so is the name field after the name's NUL.
std::string MakeAnswer(const std::string& name, const Mac& mac, std::size_t length = 184,
                       const std::string& tag = kTag) {
    std::string a(length, '\0');
    for (std::size_t i = 6; i < 14 && i < length; ++i)
        a[i] = 'Z';
    std::memcpy(&a[0], tag.data(), std::min<std::size_t>(6, length));
    for (std::size_t i = 0; i < 6 && 14 + i < length; ++i)
        a[14 + i] = static_cast<char>(mac[i]);
    for (std::size_t i = 20; i < 56 && i < length; ++i)
        a[i] = 'Z';
    for (std::size_t i = 0; i < name.size() && 56 + i < length; ++i)
        a[56 + i] = name[i];
    for (std::size_t i = 56 + name.size() + 1; i < length; ++i)
        a[i] = 'J';
    return a;
}

struct Answer {
    std::string from;  // the printer's address: the answer's source
    std::string bytes;
    int delayMs = 0;  // before this answer goes out
};

struct QueryRecord {
    Clock::time_point at;
    std::string source;
    bool exact;  // exactly the 14 query bytes
};

// The printers' end: one socket on port 3289 for the queries, one per printer address
// for the answers.
class Responder {
public:
    std::function<std::vector<Answer>(int index, const std::string& source)> reply;
    std::function<void(int index)> onQuery;

    ~Responder() {
        Stop();
        for (auto& s : senders)
            ::close(s.second);
        if (listener >= 0) ::close(listener);
    }

    // On the printers' side.
    bool Listen(const std::vector<std::string>& printerIps) {
        listener = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(3289);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        for (const std::string& ip : printerIps) {
            int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in b{};
            b.sin_family = AF_INET;
            ::inet_pton(AF_INET, ip.c_str(), &b.sin_addr);
            if (::bind(s, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0) return false;
            senders[ip] = s;
        }
        return true;
    }

    void Start() {
        thread = std::thread([this] { Loop(); });
    }
    void Stop() {
        stop.store(true);
        if (thread.joinable()) thread.join();
    }

    std::vector<QueryRecord> Queries() {
        std::lock_guard<std::mutex> lock(mutex);
        return queries;
    }
    // The queries once count of them came, or after a second without them.
    std::vector<QueryRecord> QueriesOnceThere(std::size_t count) {
        for (int i = 0; i < 1000 && Queries().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Queries();
    }

private:
    void Loop() {
        while (!stop.load()) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[2048];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n =
                ::recvfrom(listener, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            char text[16] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            int index;
            {
                std::lock_guard<std::mutex> lock(mutex);
                index = static_cast<int>(queries.size());
                queries.push_back(QueryRecord{
                    Clock::now(), text, std::string(buf, static_cast<std::size_t>(n)) == kQuery});
            }
            if (onQuery) onQuery(index);
            if (!reply) continue;
            for (const Answer& answer : reply(index, text)) {
                if (answer.delayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
                auto s = senders.find(answer.from);
                if (s == senders.end()) continue;
                ::sendto(s->second, answer.bytes.data(), answer.bytes.size(), 0,
                         reinterpret_cast<sockaddr*>(&from), len);
            }
        }
    }

    int listener = -1;
    std::map<std::string, int> senders;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<QueryRecord> queries;
};

struct Report {
    std::string localIp, mac, ip, name;
    bool operator==(const Report& o) const {
        return localIp == o.localIp && mac == o.mac && ip == o.ip && name == o.name;
    }
};

void PrintTo(const Report& r, std::ostream* os) {
    *os << "{" << r.localIp << ", " << r.mac << ", " << r.ip << ", " << r.name << "}";
}

std::string Narrowed(const char16_t* w) {
    if (!w) return "(null)";
    std::string s;
    for (; *w; ++w)
        s.push_back(static_cast<char>(*w));
    return s;
}

// Collects the reports of one search (on the search's own thread).
struct Collector {
    std::vector<Report> reports;
    std::function<void(const Report&)> onReport;

    static void Narrow(const char* localIp, const char* mac, const char* ip, const char* name,
                       void* user) {
        static_cast<Collector*>(user)->Add(Report{localIp ? localIp : "(null)", mac, ip, name});
    }
    static void Wide(const char16_t* localIp, const char16_t* mac, const char16_t* ip,
                     const char16_t* name, void* user) {
        static_cast<Collector*>(user)->Add(
            Report{Narrowed(localIp), Narrowed(mac), Narrowed(ip), Narrowed(name)});
    }
    void Add(const Report& r) {
        reports.push_back(r);
        if (onReport) onReport(r);
    }
};

std::vector<std::string> HostAddresses() {
    YbHostIPEnumerator_win list;
    char buf[512] = {};
    int count = list.EnumA(buf, sizeof buf, nullptr);
    std::vector<std::string> out;
    const char* p = buf;
    for (int i = 0; i < count; ++i, p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

class Discovery : public ::testing::Test {
protected:
    ~Discovery() override {
        {
            std::lock_guard<std::mutex> lock(watchMutex);
            watchStop = true;
        }
        watchWake.notify_all();
        if (watchdog.joinable()) watchdog.join();
    }

    // Builds the namespaces and the responder for the printers given (the test sets its
    // script, then starts it); skips where namespaces cannot be made.
    void SetUpLab(const std::vector<NetLab::Link>& links) {
        std::string why;
        if (!lab.Build(links, &why)) GTEST_SKIP() << "no network namespaces here: " << why;
        std::vector<std::string> printers;
        for (const auto& l : links)
            for (const std::string& a : l.printerAddresses)
                printers.push_back(a.substr(0, a.find('/')));
        bool listening = false;
        ASSERT_TRUE(lab.OnPrintersSide([&] { listening = responder.Listen(printers); }));
        ASSERT_TRUE(listening);
        // A search whose ending the test missed still ends: cancel it after a while.
        watchdog = std::thread([this] {
            std::unique_lock<std::mutex> lock(watchMutex);
            if (!watchWake.wait_for(lock, std::chrono::seconds(20), [this] { return watchStop; })) {
                __atomic_store_n(&cancel, 1, __ATOMIC_RELEASE);
                clock.Advance(1000);
            }
        });
    }

    static void ExpectAllExact(const std::vector<QueryRecord>& queries) {
        for (const auto& q : queries)
            EXPECT_TRUE(q.exact) << "a query from " << q.source << " was not the 14 bytes";
    }

    FakeSeconds clock;
    NetLab lab;
    Responder responder;
    Collector collector;
    int cancel = 0;

private:
    std::thread watchdog;
    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool watchStop = false;
};

const Mac kMac1 = {0x02, 0x11, 0x22, 0x33, 0x44, 0x5F};
const Mac kMacHigh = {0x80, 0xFF, 0xA0, 0x00, 0x01, 0xFE};
const Mac kMac3 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
const Mac kMac4 = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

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

TEST_F(Discovery, WideNameTheLocaleCannotConvertIsReportedAsTheAddress) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    SetUpLab({{{"198.18.1.1/24"}, {"198.18.1.20/24", "198.18.1.21/24", "198.18.1.22/24"}}});
    if (IsSkipped() || HasFatalFailure()) return;
    NoLocaleEnvironment noLocale;  // the C locale, which has no narrow form of "\u00E9"
    responder.reply = [&](int index, const std::string&) -> std::vector<Answer> {
        if (index != 0) return {};
        return {
            {"198.18.1.20", MakeAnswer("Caf\xC3\xA9", kMac1)},
            {"198.18.1.21", MakeAnswer("LabelPrinter", kMac3)},
            {"198.18.1.22", MakeAnswer("\xC3\xA9", kMac4)},
        };
    };
    collector.onReport = [&](const Report&) {
        if (collector.reports.size() == 3) clock.Advance(100);
    };
    responder.Start();
    EXPECT_EQ(YbEnum_DiscoverNetPrintersW(5000, &cancel, &Collector::Wide, &collector), 0);
    const std::vector<Report> expected = {
        {"198.18.1.1", "02-11-22-33-44-5F", "198.18.1.20", "198.18.1.20"},
        {"198.18.1.1", "00-00-00-00-00-01", "198.18.1.21", "LabelPrinter"},
        {"198.18.1.1", "AA-BB-CC-DD-EE-FF", "198.18.1.22", "198.18.1.22"},
    };
    EXPECT_EQ(collector.reports, expected);
}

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
    // It notices the flag within one receive time-out (1000 ms).
    EXPECT_LT(afterCancel, std::chrono::milliseconds(1800));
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
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
