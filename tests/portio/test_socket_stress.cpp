// The TCP port under load and under racing threads: a long stream through the reader and
// the ring, many connections the printer drops, and writes racing a close. Each case is
// bounded; a deadlock shows as the test's time-out.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPeers.h"
#include "NetGuard.h"
#include "YbSocketIO_win.h"

using namespace tessuro::test;

namespace {

// A null pointer typed as narrow text, so Connect picks its `const char*` form when no local
// address is given.
constexpr const char* kNoText = nullptr;

// Byte i holds i mod 251, so byte 300 holds 49. A lost or doubled run of bytes shifts the pattern
// unless its length is a multiple of 251.
unsigned char Counting(std::size_t i) {
    return static_cast<unsigned char>(i % 251);  // a prime, so a slip shows at once
}

TEST(SocketStress, AMillionCountingBytesArriveCompleteAndInOrder) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    constexpr std::size_t kTotal = 1000000;
    TcpListener printer;
    YbTcpClientIO_win port;
    std::atomic<std::size_t> seenByCallback{0};
    // The callback only adds up lengths, so it can be checked against the bytes that Read takes
    // out of the ring.
    port.SetReadCallback(
        [](const char*, int len, void* user) {
            static_cast<std::atomic<std::size_t>*>(user)->fetch_add(static_cast<std::size_t>(len));
        },
        &seenByCallback);
    ASSERT_TRUE(port.Connect(kNoText, "127.0.0.1", printer.port, 5000));
    int conn = printer.Accept();
    ASSERT_GE(conn, 0);

    std::thread sender([conn] {
        std::mt19937 rng(7);
        std::string chunk;
        std::size_t sent = 0;
        while (sent < kTotal) {
            // Chunks of 1 to 8192 bytes, cut to what is left, so the stream ends at exactly
            // kTotal.
            std::size_t n = std::min<std::size_t>(1 + rng() % 8192, kTotal - sent);
            chunk.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                chunk[i] = static_cast<char>(Counting(sent + i));
            if (!SendAll(conn, chunk)) return;
            sent += n;
        }
    });

    std::mt19937 rng(11);
    std::vector<char> buf(4096);
    std::size_t got = 0;
    std::size_t firstWrong = kTotal;
    // The deadline ends the loop if the stream stalls, instead of hanging until the test's own
    // time-out.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got < kTotal && std::chrono::steady_clock::now() < deadline) {
        // Reads of 1 to 4096 bytes, never past kTotal, so the ring is drained in sizes unrelated
        // to the sender's chunks.
        int want = static_cast<int>(std::min<std::size_t>(1 + rng() % buf.size(), kTotal - got));
        int n = port.Read(buf.data(), want, 1000);
        ASSERT_GE(n, 0);
        for (int i = 0; i < n; ++i) {
            // Only the first mismatch is recorded, which is where a loss or reordering began.
            if (static_cast<unsigned char>(buf[static_cast<std::size_t>(i)]) !=
                    Counting(got + static_cast<std::size_t>(i)) &&
                firstWrong == kTotal)
                firstWrong = got + static_cast<std::size_t>(i);
        }
        got += static_cast<std::size_t>(n);
    }
    sender.join();
    EXPECT_EQ(got, kTotal);
    EXPECT_EQ(firstWrong, kTotal) << "first wrong byte at " << firstWrong;
    // The callback saw every byte, no more and no fewer than Read delivered.
    EXPECT_EQ(seenByCallback.load(), kTotal);
    port.CloseAndNotify();
    ::close(conn);
}

TEST(SocketStress, EveryDroppedConnectionClosesOnceWithOneCallback) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    constexpr int kCycles = 200;
    TcpListener printer;
    std::atomic<bool> stop{false};
    // The printer drops every connection at once, by closing or by resetting it.
    std::thread dropper([&] {
        int accepted = 0;
        while (!stop.load()) {
            int conn = printer.Accept(50);
            if (conn < 0) continue;
            // Every second accepted connection gets linger zero and is reset; the others end in
            // order.
            if (accepted++ % 2 == 1) {
                linger l{1, 0};
                ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            }
            ::close(conn);
        }
    });

    YbTcpClientIO_win port;
    std::atomic<int> closed{0};
    port.SetClosedCallback([](void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); },
                           &closed);
    std::mt19937 rng(3);
    // The close thread's lines (hundreds of them) are captured; a failure is reported only
    // after the capture ends and the printer thread is joined, so that it is seen.
    std::string failure;
    testing::internal::CaptureStdout();
    for (int i = 0; i < kCycles && failure.empty(); ++i) {
        if (!port.Connect(kNoText, "127.0.0.1", printer.port, 5000)) {
            failure = "connect failed in cycle " + std::to_string(i);
            break;
        }
        // The owner's close races the close thread's, or comes after it, or not at all.
        switch (i % 3) {
            case 0:
                port.CloseAndNotify();
                break;
            case 1:
                std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
                port.CloseAndNotify();
                break;
            default:
                break;
        }
        // Settled means closed, every close request finished, and every started reader exited.
        bool settled = WaitFor([&] {
            auto c = port.GetCounters();
            return !port.IsOpened() && c.closeDone == c.closeRequests &&
                   c.threadsExited == c.startRequests;
        });
        // Exactly one close callback per cycle: after cycle i the total is i + 1, whichever close
        // came first.
        if (!settled)
            failure = "port did not settle in cycle " + std::to_string(i);
        else if (closed.load() != i + 1)
            failure = "cycle " + std::to_string(i) + ": " + std::to_string(closed.load()) +
                      " closed callbacks in all";
    }
    testing::internal::GetCapturedStdout();
    stop.store(true);
    dropper.join();
    ASSERT_EQ(failure, "");
    // Each successful Connect started exactly one reader.
    EXPECT_EQ(port.GetCounters().startRequests, kCycles);
}

TEST(SocketStress, AWriteRacingACloseNeverReachesAReusedDescriptor) {
    TESSURO_REQUIRE_PRIVATE_NETWORK();
    constexpr int kRounds = 30;
    TcpListener printer;
    std::mt19937 rng(5);
    for (int round = 0; round < kRounds; ++round) {
        YbTcpClientIO_win port;
        ASSERT_TRUE(port.Connect(kNoText, "127.0.0.1", printer.port, 5000));
        int conn = printer.Accept();
        ASSERT_GE(conn, 0);
        // Drains the listener's end so the writer keeps writing. It stops at the connection's end,
        // an error, or 5 s without data.
        std::thread drain([conn] {
            char buf[65536];
            while (Readable(conn, 5000) && ::recv(conn, buf, sizeof buf, 0) > 0) {
            }
        });
        std::atomic<bool> writing{true};
        std::thread writer([&] {
            const std::string block(1024, 'w');
            // Writes until a Write returns a negative value, as happens once the port is closed.
            while (port.Write(block.data(), static_cast<int>(block.size()), 1000) >= 0) {
            }
            writing.store(false);
        });
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        // Close runs at a random point in the writer's stream, up to 3 ms in.
        port.Close();
        // Take the freed descriptor numbers at once: a stray send would land in these.
        int pairs[4][2];
        for (auto& p : pairs)
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p), 0);
        writer.join();
        EXPECT_FALSE(writing.load());
        for (auto& p : pairs) {
            char byte;
            // A non-blocking receive that fails shows the pair got no bytes, so no write went to a
            // reused descriptor.
            EXPECT_LT(::recv(p[0], &byte, 1, MSG_DONTWAIT), 0) << round;
            EXPECT_LT(::recv(p[1], &byte, 1, MSG_DONTWAIT), 0) << round;
            ::close(p[0]);
            ::close(p[1]);
        }
        // The port's close ended the connection, so the drain thread finishes.
        drain.join();
        ::close(conn);
    }
}

}  // namespace
