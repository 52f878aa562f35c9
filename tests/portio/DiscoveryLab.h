#pragma once
// The test network of the printer search: namespaces of the test's own joined by veth
// pairs, the search on one side and, on the other, a responder that answers the broadcast
// queries from the test's script; the reports a search gives, and its whole-second clock,
// which is the test's, so that each search ends when the test moves it on.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "NetLab.h"
#include "ScriptedPort.h"
#include "YbHostIPEnumerator_win.h"
#include "YbNetPrinterEnumerator.h"
#include "YbSocketIO_win.h"

namespace tessuro::test {

using Clock = std::chrono::steady_clock;

inline const std::string kQuery("\x45\x50\x53\x4F\x4E\x51\x03\x00\x00\x01\x00\x00\x00\x00", 14);
// The answers' tag, and two that differ from it only in the case of one letter.
inline const std::string kTag("\x45\x50\x53\x4F\x4E\x71", 6);
inline const std::string kTagUpper("\x45\x50\x53\x4F\x4E\x51", 6);
inline const std::string kTagMixed("\x45\x50\x53\x6F\x4E\x71", 6);

using Mac = std::array<unsigned char, 6>;

// An answer as a printer sends it; the bytes the search does not read are filled with
// junk, and so is the name field after the name's NUL.
inline std::string MakeAnswer(const std::string& name, const Mac& mac, std::size_t length = 184,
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
    Clock::time_point at;  // when the kernel took it in, not when the responder got to it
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
        // The kernel's time of arrival: the gaps between queries do not depend on how soon
        // this thread is scheduled on a busy machine.
        ::setsockopt(listener, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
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
    // The queries once count of them came, or after ten seconds without them.
    std::vector<QueryRecord> QueriesOnceThere(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        queried.wait_for(lock, std::chrono::seconds(10), [&] { return queries.size() >= count; });
        return queries;
    }

private:
    void Loop() {
        while (!stop.load()) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[2048];
            sockaddr_in from{};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            iovec iov{buf, sizeof buf};
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof from;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            ssize_t n = ::recvmsg(listener, &msg, 0);
            if (n < 0) continue;
            const socklen_t len = msg.msg_namelen;
            const Clock::time_point at = ArrivalTime(msg);
            char text[16] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            int index;
            {
                std::lock_guard<std::mutex> lock(mutex);
                index = static_cast<int>(queries.size());
                queries.push_back(
                    QueryRecord{at, text, std::string(buf, static_cast<std::size_t>(n)) == kQuery});
            }
            queried.notify_all();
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

    // The datagram's kernel time stamp (on the real-time clock) moved to the steady clock;
    // now when there is none.
    static Clock::time_point ArrivalTime(msghdr& msg) {
        const Clock::time_point now = Clock::now();
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
            timespec stamp;
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            const auto since =
                std::chrono::system_clock::now().time_since_epoch() -
                (std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec));
            if (since < Clock::duration::zero()) return now;
            return now - std::chrono::duration_cast<Clock::duration>(since);
        }
        return now;
    }

    int listener = -1;
    std::map<std::string, int> senders;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable queried;
    std::vector<QueryRecord> queries;
};

struct Report {
    std::string localIp, mac, ip, name;
    bool operator==(const Report& o) const {
        return localIp == o.localIp && mac == o.mac && ip == o.ip && name == o.name;
    }
};

inline void PrintTo(const Report& r, std::ostream* os) {
    *os << "{" << r.localIp << ", " << r.mac << ", " << r.ip << ", " << r.name << "}";
}

inline std::string Narrowed(const char16_t* w) {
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

inline std::vector<std::string> HostAddresses() {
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

inline const Mac kMac1 = {0x02, 0x11, 0x22, 0x33, 0x44, 0x5F};
inline const Mac kMacHigh = {0x80, 0xFF, 0xA0, 0x00, 0x01, 0xFE};
inline const Mac kMac3 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
inline const Mac kMac4 = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

}  // namespace tessuro::test
