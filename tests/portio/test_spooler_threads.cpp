// The spooler port used from several threads, as the application does: a port opened on
// one thread and written on another, two ports printing at once, a close racing writes.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "PrivateCups.h"
#include "YbApi.h"
#include "YbHandleTable.h"
#include "YbPrnIO_win.h"

namespace {

using tessuro::test::CupsJob;
using tessuro::test::PrivateCups;

// IPP's completed state.
constexpr int kJobCompleted = 9;

std::string Chunk(char tag, int i) {
    // Chunk('a', 7) is "a7" followed by 200 'a' and "\n", 203 bytes. The index makes every chunk
    // distinct, so reordering or mixing shows in the job.
    return std::string(1, tag) + std::to_string(i) + std::string(200, tag) + "\n";
}

class SpoolerThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = PrivateCups::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        // Both queues accept jobs, so either port can print.
        ASSERT_TRUE(cups.Start({{"capture", true}, {"second", true}}, &why)) << why;
    }
    // Each handle opened on any thread must be closed by the end of the test.
    void TearDown() override { EXPECT_EQ(YbHandleTable::Instance().Used(), 0); }

    PrivateCups cups;
};

TEST_F(SpoolerThreadsTest, OpenedOnOneThreadWrittenOnAnother) {
    YbHandle handle = nullptr;
    // The handle is made on one thread and then used on two others, main and writer.
    std::thread opener([&] { handle = YbPort_OpenPrn("capture"); });
    opener.join();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(YbPort_Write(handle, "from main", 9, 1000), 9);
    YbPort_Flush(handle);
    std::thread writer([&] { EXPECT_EQ(YbPort_Write(handle, "from writer", 11, 1000), 11); });
    writer.join();
    YbPort_Close(handle);

    std::vector<CupsJob> jobs = cups.WaitForEndedJobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].bytes, "from main");
    // The Flush on main split the bytes into two jobs, one per thread's write.
    EXPECT_EQ(jobs[1].bytes, "from writer");
}

TEST_F(SpoolerThreadsTest, TwoPortsPrintAtOnceWithoutMixing) {
    struct Printer {
        const char* queue;
        char tag;
        std::string sent;
    };
    Printer printers[2] = {{"capture", 'a', {}}, {"second", 'b', {}}};
    // ready acts as a barrier, so both ports are open before either writes and the two documents
    // overlap.
    std::atomic<int> ready{0};
    auto run = [&ready](Printer* p) {
        YbPrnIO_win port;
        bool opened = port.Open(p->queue);
        // The counter is raised even when the open failed, so the other thread never waits
        // forever.
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        if (!opened) return;
        for (int i = 0; i < 50; ++i) {
            std::string chunk = Chunk(p->tag, i);
            // Only writes that took the whole chunk are recorded in sent.
            if (port.Write(chunk.data(), static_cast<int>(chunk.size()), 1000) ==
                static_cast<int>(chunk.size()))
                p->sent += chunk;
        }
        port.Close();
    };
    std::thread first(run, &printers[0]);
    std::thread second(run, &printers[1]);
    first.join();
    second.join();

    std::vector<CupsJob> jobs = cups.WaitForEndedJobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    for (const Printer& p : printers) {
        std::string all;
        for (int i = 0; i < 50; ++i)
            all += Chunk(p.tag, i);
        EXPECT_EQ(p.sent, all) << p.queue;
    }
    for (const CupsJob& job : jobs) {
        EXPECT_EQ(job.state, kJobCompleted);
        // Each job must equal one port's whole stream. A job holding chunks from both ports fails
        // here.
        EXPECT_TRUE(job.bytes == printers[0].sent || job.bytes == printers[1].sent)
            << "a job holds bytes of both ports";
    }
    // The two jobs are not the same port's bytes twice.
    EXPECT_NE(jobs[0].bytes, jobs[1].bytes);
}

TEST_F(SpoolerThreadsTest, CloseRacingWritesKeepsWhatWasAccepted) {
    YbHandle handle = YbPort_OpenPrn("capture");
    ASSERT_NE(handle, nullptr);
    std::atomic<int> accepted{0};
    std::string sent;
    std::thread writer([&] {
        // 20000 chunks keep the writer busy long enough for the close to arrive mid-stream.
        for (int i = 0; i < 20000; ++i) {
            std::string chunk = Chunk('w', i);
            int n = YbPort_Write(handle, chunk.data(), static_cast<int>(chunk.size()), 1000);
            // The first failing write ends the loop, and nothing after it is added to sent.
            if (n < 0) break;
            EXPECT_EQ(n, static_cast<int>(chunk.size()));
            sent += chunk;
            accepted.fetch_add(1);
        }
    });
    // Waits until 20 chunks have been accepted, so the job is not empty when the close comes.
    while (accepted.load() < 20)
        std::this_thread::yield();
    YbPort_Close(handle);
    writer.join();

    // The job holds exactly the writes that reported success, in order.
    std::vector<CupsJob> jobs = cups.WaitForEndedJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, kJobCompleted);
    // sent is written only by the writer and read after join. The job has exactly the successful
    // writes, with nothing accepted lost.
    EXPECT_EQ(jobs[0].bytes, sent);
}

}  // namespace
