// The spooler port, its platform calls and the printer list against a private CUPS
// daemon whose queues capture every job.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "PrivateCups.h"
#include "YbApi.h"
#include "YbHandleTable.h"
#include "YbPrnIO_win.h"
#include "winapi_spooler.h"

namespace {

using tessuro::test::CupsJob;
using tessuro::test::PrivateCups;

// IPP job states.
constexpr int kJobCancelled = 7;
// A job whose state is at least kJobCancelled has ended. In IPP, 7 is canceled, 8 is aborted and 9
// is completed, and only 9 means the bytes printed.
constexpr int kJobCompleted = 9;

// Ten chunks that together hold every byte value, so a lost, doubled or reordered chunk
// and any byte the spooler touched show in the job.
std::vector<std::string> TenChunks() {
    // Each call builds the same ten chunks. Concatenated, they hold each byte value 0 to 255 once,
    // in order, and each chunk carries its own index tag.
    std::vector<std::string> chunks;
    for (int i = 0; i < 10; ++i) {
        std::string chunk;
        // Chunk i takes bytes i*26 to i*26+25, and the b < 256 bound cuts the last one short.
        // Chunk 0 holds 0..25, while chunk 9 holds only 234..255, which is 22 bytes.
        for (int b = i * 26; b < (i + 1) * 26 && b < 256; ++b)
            chunk.push_back(static_cast<char>(b));
        // The "#i\n" tag names the chunk, so a missing or doubled chunk shows as a missing or
        // doubled tag in the captured job.
        chunk += "#" + std::to_string(i) + "\n";
        chunks.push_back(chunk);
    }
    return chunks;
}

// Sends the whole string in one Write with the same third argument as every write in these tests.
// It returns the port's result unchanged: the count written, or an error code such as
// YbErrPortClosed.
int WriteText(YbIO& port, const std::string& text) {
    return port.Write(text.data(), static_cast<int>(text.size()), 1000);
}

class SpoolerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty reason means the private daemon can run; any other text skips the test and is
        // reported as the reason.
        std::string why = PrivateCups::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        // The flag given with each queue matches the tests: "rejecting", started with false,
        // refuses jobs, while "capture" and "second" take them.
        ASSERT_TRUE(cups.Start({{"capture", true}, {"rejecting", false}, {"second", true}}, &why))
            << why;
    }
    // Every handle that YbPort_OpenPrn hands out must be closed by the end of the test, so a
    // handle left in the table fails here rather than in a later test.
    void TearDown() override { EXPECT_EQ(YbHandleTable::Instance().Used(), 0); }

    // Each test gets its own daemon, so the job list starts empty.
    PrivateCups cups;
};

TEST_F(SpoolerTest, QueueThatDoesNotExistOpensNothing) {
    YbPrnIO_win port;
    EXPECT_FALSE(port.Open("no-such-queue"));
    EXPECT_FALSE(port.IsOpened());
    EXPECT_EQ(WriteText(port, "x"), YbErrPortClosed);
    EXPECT_EQ(YbPort_OpenPrn("no-such-queue"), nullptr);
    // A null name is refused like an unknown one, with no handle made.
    EXPECT_EQ(YbPort_OpenPrn(nullptr), nullptr);

    // Names CUPS cannot hold are refused before they reach a request path.
    const std::string tooLong(128, 'a');
    // "no-such-queue" is a valid name for a queue that does not exist, yet it gets the same
    // ERROR_INVALID_PRINTER_NAME as the malformed names. Those include an empty name, path steps,
    // a space, '#', '?', a quote and 128 characters.
    for (const char* name : {"no-such-queue", "", "capture/../capture", "../capture", "cap ture",
                             "capture#1", "capture?x", "cap\"ture", tooLong.c_str()}) {
        SCOPED_TRACE(name);
        winapi::PrinterHandle handle = 12345;
        EXPECT_FALSE(winapi::OpenPrinterA(name, &handle, nullptr));
        EXPECT_EQ(handle, 12345);  // a failed open writes nothing to the caller's handle
        EXPECT_EQ(winapi::GetLastError(), winapi::ERROR_INVALID_PRINTER_NAME);
        EXPECT_FALSE(port.Open(name));
    }
    // None of the refused opens left a job on the server.
    EXPECT_TRUE(cups.Jobs().empty());
}

TEST_F(SpoolerTest, TenWritesAndAFlushMakeOneJob) {
    YbPrnIO_win port;
    ASSERT_TRUE(port.Open("capture"));
    EXPECT_TRUE(port.IsOpened());
    EXPECT_TRUE(cups.Jobs().empty());  // the job waits for the document's first byte

    std::string all;
    for (const std::string& chunk : TenChunks()) {
        EXPECT_EQ(WriteText(port, chunk), static_cast<int>(chunk.size()));
        all += chunk;
    }
    // A zero-length write succeeds with 0 and adds nothing to the job.
    EXPECT_EQ(port.Write("", 0, 1000), 0);
    port.Flush();
    // The job only ends with the Flush, so waiting for one ended job returns just this document.
    std::vector<CupsJob> jobs = cups.WaitForEndedJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    // "Vantrel" is the document name the port gives each job. It is the same title the raw
    // StartDocPrinterA calls below pass.
    EXPECT_EQ(jobs[0].title, "Vantrel");
    EXPECT_EQ(jobs[0].state, kJobCompleted);
    // The job matches the ten chunks byte for byte. No chunk was lost, doubled or reordered, and
    // every byte value from 0 to 255 arrived untouched.
    EXPECT_EQ(jobs[0].bytes, all);

    // A second flush ends an empty document, and the close another: neither is a job.
    port.Flush();
    EXPECT_TRUE(port.IsOpened());
    port.Close();
    EXPECT_FALSE(port.IsOpened());
    // Neither the second Flush nor the Close produced a job, because their documents had no bytes.
    EXPECT_EQ(cups.Jobs().size(), 1u);
}

TEST_F(SpoolerTest, CloseEndsTheLastJobAndThePortOpensAgain) {
    YbPrnIO_win port;
    ASSERT_TRUE(port.Open(u"capture"));  // the wide form
    EXPECT_EQ(WriteText(port, "first"), 5);
    port.Close();
    EXPECT_FALSE(port.IsOpened());
    // After Close, a write is refused, and "lost" appears in no job.
    EXPECT_EQ(WriteText(port, "lost"), YbErrPortClosed);

    ASSERT_TRUE(port.Open("capture"));
    EXPECT_EQ(WriteText(port, "second"), 6);
    // Opening an open port first ends its document on the old queue.
    ASSERT_TRUE(port.Open("second"));
    EXPECT_EQ(WriteText(port, "third"), 5);
    port.Close();

    // The jobs arrive in the order their documents ended: "first" at Close, "second" at the
    // reopen, and "third" at the last Close.
    std::vector<CupsJob> jobs = cups.WaitForEndedJobs(3);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].bytes, "first");
    EXPECT_EQ(jobs[1].bytes, "second");
    EXPECT_EQ(jobs[2].bytes, "third");
    for (const CupsJob& job : jobs) {
        EXPECT_EQ(job.state, kJobCompleted);
        EXPECT_EQ(job.title, "Vantrel");
    }
}

TEST_F(SpoolerTest, QueueThatRejectsJobsRefusesTheOpen) {
    YbPrnIO_win port;
    // The port refuses this queue at Open, before any byte is written.
    EXPECT_FALSE(port.Open("rejecting"));
    EXPECT_FALSE(port.IsOpened());
    EXPECT_EQ(YbPort_OpenPrn("rejecting"), nullptr);

    winapi::PrinterHandle handle = winapi::kInvalidPrinterHandle;
    // The raw OpenPrinterA succeeds on the same queue, so the port's refusal comes from more than
    // the open. At the platform level, the refusal only arrives when a document starts.
    ASSERT_TRUE(winapi::OpenPrinterA("rejecting", &handle, nullptr));
    const winapi::DOC_INFO_1A doc = {"Vantrel", nullptr, "RAW"};
    EXPECT_EQ(winapi::StartDocPrinterA(handle, 1, &doc), 0u);
    EXPECT_EQ(winapi::GetLastError(), winapi::ERROR_NOT_READY);
    EXPECT_TRUE(winapi::ClosePrinter(handle));
    // The refused StartDocPrinterA left no job behind.
    EXPECT_TRUE(cups.Jobs().empty());
}

TEST_F(SpoolerTest, FlushThatCannotStartADocumentFailsWritesUntilALaterFlush) {
    YbPrnIO_win port;
    ASSERT_TRUE(port.Open("capture"));
    EXPECT_EQ(WriteText(port, "one"), 3);
    ASSERT_TRUE(cups.SetAccepting("capture", false));
    port.Flush();  // the started job still ends; the next document is refused
    EXPECT_TRUE(port.IsOpened());
    // The port still counts as open but has no document, so the write is refused and "lost" is
    // dropped.
    EXPECT_EQ(WriteText(port, "lost"), YbErrPortClosed);
    ASSERT_TRUE(cups.SetAccepting("capture", true));
    // Once the queue accepts again, a Flush starts the next document and writes work again.
    port.Flush();
    EXPECT_EQ(WriteText(port, "two"), 3);
    port.Close();

    std::vector<CupsJob> jobs = cups.WaitForEndedJobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].bytes, "one");
    // Two jobs result, and "lost" is in neither of them.
    EXPECT_EQ(jobs[1].bytes, "two");
}

TEST_F(SpoolerTest, OpenPortHasNoReaderAndCannotBeRead) {
    YbPrnIO_win port;
    ASSERT_TRUE(port.Open("capture"));
    char buf[8] = {};
    // A spooler port only writes: both read forms report the port as closed even while it is open
    // for writing.
    EXPECT_EQ(port.Read(buf, sizeof(buf), 100), YbErrPortClosed);
    EXPECT_EQ(port.ReadCancelable(buf, sizeof(buf), 100, nullptr), YbErrPortClosed);
    // The command is written once; the one-byte read then refuses, which is a read error.
    EXPECT_EQ(port.Query("\x10\x04\x01", 3, 100), YbErrRead);
    // No reader thread was started for this port.
    EXPECT_EQ(port.GetCounters().threadsStarted, 0);

    int closed = 0;
    port.SetClosedCallback([](void* user) { ++*static_cast<int*>(user); }, &closed);
    port.CloseAndNotify();
    port.CloseAndNotify();
    // The second CloseAndNotify finds the port already closed, so the callback runs exactly once.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(port.IsOpened());
    // The close ended the document: the job holds the command, once.
    std::vector<CupsJob> jobs = cups.WaitForEndedJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    // The Query's three command bytes went into the document once, with no retry.
    EXPECT_EQ(jobs[0].bytes, std::string("\x10\x04\x01", 3));
    EXPECT_EQ(jobs[0].state, kJobCompleted);
}

TEST_F(SpoolerTest, ApiHandleWritesFlushesAndCloses) {
    YbHandle h = YbPort_OpenPrn("capture");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(YbPort_Write(h, "abc", 3, 1000), 3);
    char buf[4];
    // A read through the API handle is refused the same way as on the port object.
    EXPECT_EQ(YbPort_Read(h, buf, 4, 100), YbErrPortClosed);
    // The Flush ends the "abc" job, and the next write opens a new document.
    YbPort_Flush(h);
    EXPECT_EQ(YbPort_Write(h, "def", 3, 1000), 3);
    YbPort_Close(h);
    // After YbPort_Close, the handle is refused, and TearDown shows that its table slot was freed.
    EXPECT_EQ(YbPort_Write(h, "ghi", 3, 1000), YbErrPortClosed);

    std::vector<CupsJob> jobs = cups.WaitForEndedJobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].bytes, "abc");
    EXPECT_EQ(jobs[1].bytes, "def");
}

TEST_F(SpoolerTest, PlatformCallsRefuseWhatTheyCannotDo) {
    winapi::PrinterHandle handle = winapi::kInvalidPrinterHandle;
    ASSERT_TRUE(winapi::OpenPrinterA("capture", &handle, nullptr));
    // n starts at 99, so the check below proves that a failed write sets it to 0.
    winapi::DWORD n = 99;
    char byte = 'x';
    // Before StartDocPrinterA there is no document to write to, so the write fails with
    // ERROR_SPL_NO_STARTDOC.
    EXPECT_FALSE(winapi::WritePrinter(handle, &byte, 1, &n));
    EXPECT_EQ(winapi::GetLastError(), winapi::ERROR_SPL_NO_STARTDOC);
    EXPECT_EQ(n, 0u);
    // Ending a document that was never started fails.
    EXPECT_FALSE(winapi::EndDocPrinter(handle));

    const winapi::DOC_INFO_1A text = {"Vantrel", nullptr, "TEXT"};
    // Only the "RAW" datatype is taken. "TEXT" fails with ERROR_INVALID_DATATYPE.
    EXPECT_EQ(winapi::StartDocPrinterA(handle, 1, &text), 0u);
    EXPECT_EQ(winapi::GetLastError(), winapi::ERROR_INVALID_DATATYPE);
    const winapi::DOC_INFO_1A raw = {"Vantrel", nullptr, "RAW"};
    // A level other than 1 is refused, and so is a missing DOC_INFO_1A.
    EXPECT_EQ(winapi::StartDocPrinterA(handle, 2, &raw), 0u);
    EXPECT_EQ(winapi::StartDocPrinterA(handle, 1, nullptr), 0u);
    // A successful start returns a nonzero value.
    EXPECT_NE(winapi::StartDocPrinterA(handle, 1, &raw), 0u);
    EXPECT_EQ(winapi::StartDocPrinterA(handle, 1, &raw), 0u);  // one document at a time
    // A null buffer with a nonzero length fails, and writes nothing to the document.
    EXPECT_FALSE(winapi::WritePrinter(handle, nullptr, 4, &n));
    // ReadPrinter is not offered at all: it fails with ERROR_NOT_SUPPORTED even with a document
    // open.
    EXPECT_FALSE(winapi::ReadPrinter(handle, &byte, 1, &n));
    EXPECT_EQ(winapi::GetLastError(), winapi::ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(winapi::WritePrinter(handle, "raw", 3, &n));
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(winapi::ClosePrinter(handle));  // ends the open document too

    // A closed handle is refused, not reused.
    EXPECT_FALSE(winapi::WritePrinter(handle, "raw", 3, &n));
    // The closed handle value fails with ERROR_INVALID_HANDLE. Close and StartDocPrinterA on it
    // fail as well.
    EXPECT_EQ(winapi::GetLastError(), winapi::ERROR_INVALID_HANDLE);
    EXPECT_FALSE(winapi::ClosePrinter(handle));
    EXPECT_EQ(winapi::StartDocPrinterA(handle, 1, &raw), 0u);

    // The single job holds only "raw". The byte refused before the document and the refused calls
    // added nothing.
    std::vector<CupsJob> jobs = cups.WaitForEndedJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes, "raw");
}

TEST_F(SpoolerTest, PrinterListNamesTheServerQueues) {
    YbPrnIOEnumerator_win list;
    char narrow[256];
    int needed = -1;
    // A null buffer with size 0 lists nothing and returns 0, but still reports the size it needs.
    EXPECT_EQ(list.EnumA(static_cast<char*>(nullptr), 0, &needed), 0);
    // needed is 28: each name's length plus two bytes, so 9 for "capture", 11 for "rejecting" and
    // 8 for "second". The filled list below uses 26 of them.
    EXPECT_EQ(needed, (7 + 2) + (9 + 2) + (6 + 2));
    ASSERT_EQ(list.EnumA(narrow, sizeof(narrow), &needed), 3);
    // The list holds the names in server order, each ended by a NUL, then one more NUL:
    // 7+1+9+1+6+1+1 = 26 bytes.
    EXPECT_EQ(std::string(narrow, 7 + 1 + 9 + 1 + 6 + 2),
              std::string("capture\0rejecting\0second\0\0", 26));

    char16_t wide[128];
    // The size is passed in bytes: sizeof(wide) is 256 for 128 units.
    ASSERT_EQ(YbEnum_Printers(wide, sizeof(wide), &needed), 3);
    // The wide needed count is in bytes too: 2*len+4 per name, so 18+22+16 = 56.
    EXPECT_EQ(needed, (2 * 7 + 4) + (2 * 9 + 4) + (2 * 6 + 4));
    EXPECT_EQ(std::u16string(wide, 26), std::u16string(u"capture\0rejecting\0second\0\0", 26));

    // The platform call itself: too small a buffer, then one of the size it asked for.
    winapi::DWORD bytes = 0, count = 0;
    // Level 2 with no buffer fails with ERROR_INSUFFICIENT_BUFFER and writes the required size to
    // bytes.
    EXPECT_FALSE(
        winapi::EnumPrintersA(winapi::PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &bytes, &count));
    EXPECT_EQ(winapi::GetLastError(), winapi::ERROR_INSUFFICIENT_BUFFER);
    std::vector<unsigned char> records(bytes);
    // A buffer one byte short of the size asked for still fails.
    EXPECT_FALSE(winapi::EnumPrintersA(winapi::PRINTER_ENUM_LOCAL, nullptr, 2, records.data(),
                                       bytes - 1, &bytes, &count));
    ASSERT_TRUE(winapi::EnumPrintersA(winapi::PRINTER_ENUM_LOCAL, nullptr, 2, records.data(), bytes,
                                      &bytes, &count));
    ASSERT_EQ(count, 3u);
    // The buffer starts with count PRINTER_INFO_2A records, and their string pointers are read
    // through it.
    const auto* info = reinterpret_cast<const winapi::PRINTER_INFO_2A*>(records.data());
    EXPECT_STREQ(info[1].pPrinterName, "rejecting");
    // The comment is the queue's description as set up by the private daemon.
    EXPECT_STREQ(info[1].pComment, "rejecting queue");
    // Local queues carry no server name.
    EXPECT_EQ(info[1].pServerName, nullptr);
}

TEST(SpoolerEmptyServer, EmptyPrinterListLeavesTheBufferAlone) {
    std::string why = PrivateCups::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    PrivateCups cups;
    // The daemon starts with no queues at all.
    ASSERT_TRUE(cups.Start({}, &why)) << why;
    char16_t wide[4] = {u'x', u'y', u'z', u'w'};
    int needed = -1;
    // An empty list returns 0 and needs 0 bytes, and the buffer keeps its contents, not even a
    // closing unit being written.
    EXPECT_EQ(YbEnum_Printers(wide, sizeof(wide), &needed), 0);
    EXPECT_EQ(needed, 0);
    EXPECT_EQ(std::u16string(wide, 4), u"xyzw");
    winapi::DWORD bytes = 1, count = 1;
    // bytes and count start at 1. The call succeeds and sets both to 0, which marks a server with
    // no queues.
    EXPECT_TRUE(
        winapi::EnumPrintersA(winapi::PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &bytes, &count));
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(count, 0u);
}

// Points libcups at a socket nobody listens on, for the test's duration.
class NoServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous CUPS_SERVER, if any, is kept so TearDown can put it back for later tests in
        // the same process.
        const char* old = std::getenv("CUPS_SERVER");
        if (old) saved = old, hadServer = true;
        // The 1 replaces any existing value.
        setenv("CUPS_SERVER", "/nonexistent-yb-cups/cups.sock", 1);
    }
    void TearDown() override {
        // An unset variable is unset again rather than set to an empty string.
        if (hadServer)
            setenv("CUPS_SERVER", saved.c_str(), 1);
        else
            unsetenv("CUPS_SERVER");
    }
    std::string saved;
    bool hadServer = false;
};

TEST_F(NoServer, NothingOpensAndTheListIsEmpty) {
    winapi::PrinterHandle handle = 777;
    EXPECT_FALSE(winapi::OpenPrinterA("capture", &handle, nullptr));
    // A failed open leaves the caller's handle as it was.
    EXPECT_EQ(handle, 777);
    YbPrnIO_win port;
    EXPECT_FALSE(port.Open("capture"));
    EXPECT_EQ(YbPort_OpenPrn("capture"), nullptr);

    char16_t wide[4] = {u'x', u'y', u'z', u'w'};
    int needed = -1;
    // Seen through YbEnum_Printers, an unreachable server looks the same as an empty one.
    EXPECT_EQ(YbEnum_Printers(wide, sizeof(wide), &needed), 0);
    EXPECT_EQ(needed, 0);
    EXPECT_EQ(std::u16string(wide, 4), u"xyzw");
    winapi::DWORD bytes = 0, count = 0;
    // The platform call, unlike YbEnum_Printers, tells the cases apart. It fails with
    // RPC_S_SERVER_UNAVAILABLE here but succeeds with 0 queues in SpoolerEmptyServer.
    EXPECT_FALSE(
        winapi::EnumPrintersA(winapi::PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &bytes, &count));
    EXPECT_EQ(winapi::GetLastError(), winapi::RPC_S_SERVER_UNAVAILABLE);
}

TEST(SpoolerClosedPort, FlushAndCloseDoNothing) {
    YbPrnIO_win port;
    int closed = 0;
    port.SetClosedCallback([](void* user) { ++*static_cast<int*>(user); }, &closed);
    port.Flush();
    port.Close();
    port.CloseAndNotify();
    // The port was never opened, so closing it does not run the callback.
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(port.IsOpened());
    EXPECT_FALSE(port.CanWrite());
    char buf[2];
    EXPECT_EQ(WriteText(port, "x"), YbErrPortClosed);
    EXPECT_EQ(port.RawWrite("x", 1, 10), YbErrPortClosed);
    EXPECT_EQ(port.ReadCancelable(buf, 2, 10, nullptr), YbErrPortClosed);
    EXPECT_EQ(port.RawRead(buf, 2, 10, nullptr), YbErrPortClosed);
}

// The daemon goes away under an open port: the writes fail, nothing hangs, and once the
// daemon is back a later Flush starts a document that prints.
enum class Loss { KilledBeforeTheFirstWrite, KilledMidDocument, StoppedMidDocument };

// The text names the parameter both in failure messages and in the generated test names.
std::string LossName(Loss loss) {
    switch (loss) {
        case Loss::KilledBeforeTheFirstWrite:
            return "KilledBeforeTheFirstWrite";
        case Loss::KilledMidDocument:
            return "KilledMidDocument";
        case Loss::StoppedMidDocument:
            return "StoppedMidDocument";
    }
    // This is reached only for a value outside the three enumerators.
    return "Unknown";
}

// gtest finds this overload by argument-dependent lookup and uses it to print the parameter in
// failure messages.
void PrintTo(Loss loss, std::ostream* out) {
    *out << LossName(loss);
}

// Inherits SpoolerTest's daemon and its handle check at TearDown.
class SpoolerLossTest : public SpoolerTest, public ::testing::WithParamInterface<Loss> {};

TEST_P(SpoolerLossTest, WritesFailAndALaterFlushRecovers) {
    YbPrnIO_win port;
    ASSERT_TRUE(port.Open("capture"));
    // When the daemon is killed before the first write, no document has any bytes yet.
    if (GetParam() != Loss::KilledBeforeTheFirstWrite) {
        EXPECT_EQ(WriteText(port, "begun"), 5);
    }
    if (GetParam() == Loss::StoppedMidDocument)
        cups.Stop();
    else
        cups.Kill();

    // Larger than any socket buffer, so the bytes really meet the dead connection.
    std::string big(1 << 20, 'B');
    // The 1 MiB write is 1048576 bytes.
    EXPECT_EQ(WriteText(port, big), YbErrPortClosed);
    // Once a write has failed, even a small one is refused.
    EXPECT_EQ(WriteText(port, "small"), YbErrPortClosed);
    // With the daemon down, the Flush cannot start a document, so the next write is still refused
    // while the port stays open.
    port.Flush();
    EXPECT_EQ(WriteText(port, "still"), YbErrPortClosed);
    EXPECT_TRUE(port.IsOpened());

    std::string why;
    ASSERT_TRUE(cups.Restart(&why)) << why;
    // Only a Flush after the restart starts a new document. The restart alone does not.
    port.Flush();
    EXPECT_EQ(WriteText(port, "after"), 5);
    port.Close();
    // Every job has ended (a job the daemon kept from the broken document was cancelled
    // once it answered again), and only the new document printed.
    std::vector<CupsJob> jobs = cups.WaitForEndedJobs(1);
    // More than one job may have ended, for example one kept from "begun".
    ASSERT_FALSE(jobs.empty());
    int printed = 0;
    for (const CupsJob& job : jobs) {
        // Every job returned has reached a terminal state: 7, 8 or 9.
        EXPECT_GE(job.state, kJobCancelled);
        if (job.state == kJobCompleted) {
            ++printed;
            EXPECT_EQ(job.bytes, "after");
        }
    }
    // Exactly one job completed, and it holds only "after".
    EXPECT_EQ(printed, 1);
}

// The server drops a connection that has been idle for its Timeout (15 minutes unless
// configured); the port's next request quietly opens a new one.
TEST(SpoolerIdle, ConnectionTheServerDroppedIsReopened) {
    std::string why = PrivateCups::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    PrivateCups cups;
    // cupsd drops a connection that has been idle for 1 second.
    cups.extraConfig = "Timeout 1\n";
    ASSERT_TRUE(cups.Start({{"capture", true}}, &why)) << why;
    YbPrnIO_win port;
    ASSERT_TRUE(port.Open("capture"));
    // 2.5 s is more than twice the Timeout, so the connection opened by Open has been dropped
    // before the first write.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    // The write still succeeds, because the port reconnects without reporting the drop.
    EXPECT_EQ(WriteText(port, "one"), 3);
    port.Flush();
    EXPECT_EQ(WriteText(port, "two"), 3);
    port.Close();
    std::vector<CupsJob> jobs = cups.WaitForEndedJobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].bytes, "one");
    EXPECT_EQ(jobs[1].bytes, "two");
}

INSTANTIATE_TEST_SUITE_P(Daemon, SpoolerLossTest,
                         ::testing::Values(Loss::KilledBeforeTheFirstWrite, Loss::KilledMidDocument,
                                           Loss::StoppedMidDocument),
                         [](const ::testing::TestParamInfo<Loss>& info) {
                             // Names the instances after the loss, for example
                             // Daemon/SpoolerLossTest.WritesFailAndALaterFlushRecovers/KilledMidDocument.
                             return LossName(info.param);
                         });

}  // namespace
