// Device files: handles that stay invalid once closed, the exclusive open, and the
// overlapped transfers emulated on non-blocking descriptors (pseudo-terminals and pipes).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FakeDevices.h"
#include "winapi_file.h"
#include "winapi_serial.h"

namespace {

using namespace winapi;
using tessuro::test::Pty;

// Opens with read and write, no share mode and FILE_FLAG_OVERLAPPED. Transfers on the handle can
// therefore go pending, and a second open of the same path is refused.
HANDLE OpenRw(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

// mkdtemp rewrites the XXXXXX in place to give a unique directory, and the destructor removes it
// with everything inside. File writes a file there with the given content and returns its path.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/tessuro-file-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name, const std::string& content = "") const {
        std::string p = path + "/" + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        return p;
    }
    std::string path;
};

// Reads the whole file in 256-byte chunks. A file that cannot be opened gives the same empty
// string as an empty file.
std::string Contents(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

TEST(WinapiFile, OpensOnlyExistingFilesAndExclusively) {
    TempDir dir;
    std::string missing = dir.path + "/missing";
    EXPECT_EQ(OpenRw(missing), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // OPEN_EXISTING must fail without creating the file as a side effect.
    EXPECT_FALSE(std::filesystem::exists(missing));     // never created
    EXPECT_EQ(OpenRw(dir.path), INVALID_HANDLE_VALUE);  // a directory
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);

    std::string file = dir.File("dev");
    HANDLE a = OpenRw(file);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(a, nullptr);
    // Share mode 0 makes a second open fail for as long as a stays open.
    EXPECT_EQ(OpenRw(file), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The USB printer list's path opens at the part before its ids.
    EXPECT_EQ(OpenRw(file + "#vid_0483&pid_5720#A1"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(CloseHandle(a));
    // After a is closed, the path with its ids appended opens, so the part after the first # is
    // not part of the file opened.
    HANDLE b = OpenRw(file + "#vid_0483&pid_5720#A1");
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(b));

    Pty pty;
    ASSERT_TRUE(pty.Ok());
    HANDLE t = OpenRw(pty.SlavePath());
    ASSERT_NE(t, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenRw(pty.SlavePath()), INVALID_HANDLE_VALUE);  // root too is kept out
    EXPECT_TRUE(CloseHandle(t));
    HANDLE again = OpenRw(pty.SlavePath());
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST(WinapiFile, AClosedHandleNeverReachesTheFileThatTookItsPlace) {
    TempDir dir;
    std::string first = dir.File("first");
    std::string second = dir.File("second");
    HANDLE a = OpenRw(first);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(a));
    // A second close fails rather than closing whatever later takes that slot.
    EXPECT_FALSE(CloseHandle(a));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // The new file gets the freed descriptor number and the freed slot.
    HANDLE b = OpenRw(second);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    // The slot and descriptor are reused, yet the handle value differs, so a stays invalid.
    EXPECT_NE(a, b);
    EXPECT_FALSE(IsFileHandle(a));
    OVERLAPPED ov{};
    DWORD n = 99;
    // n starts at 99 to show that the failed write sets the count to 0.
    EXPECT_FALSE(WriteFile(a, "stale", 5, &n, &ov));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(GetOverlappedResult(a, &ov, &n, FALSE));
    EXPECT_FALSE(CancelIo(a));
    EXPECT_TRUE(CloseHandle(b));
    // Nothing written through the stale handle reached the file that took over its descriptor.
    EXPECT_EQ(Contents(second), "");

    // A null handle, INVALID_HANDLE_VALUE and an arbitrary number are all refused.
    for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE,
                       reinterpret_cast<HANDLE>(std::uintptr_t{0x12345})}) {
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_FALSE(ReadFile(bad, nullptr, 0, &n, &ov));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST(WinapiFile, EventsAndTheirFailureHook) {
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(IsEventSignalled(e));
    // IsFileHandle tells an event apart from a file handle.
    EXPECT_FALSE(IsFileHandle(e));
    EXPECT_TRUE(CloseHandle(e));
    EXPECT_FALSE(CloseHandle(e));

    // The hook makes the next two CreateEventW calls fail with ERROR_NOT_ENOUGH_MEMORY. The third
    // succeeds, so the count runs down to zero and stays there.
    SetCreateEventFailures(2);
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, nullptr), nullptr);
    HANDLE ok = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(ok, nullptr);
    CloseHandle(ok);
}

// A write into a pseudo-terminal whose master nobody reads stops once the kernel's buffers
// are full; every poll reports the bytes that went out so far.
TEST(WinapiFile, PendingWriteReportsRealProgressAndCompletesWhenDrained) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    HANDLE h = OpenRw(pty.SlavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 512 KiB is more than the pseudo-terminal can take at once, so the write goes pending. The
    // repeating a–z pattern lets the final comparison catch bytes that were lost, doubled or
    // reordered.
    std::string data(512 * 1024, 'w');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 26);

    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED ov{};
    ov.hEvent = event;
    DWORD n = 0;
    ASSERT_FALSE(WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, &ov));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    // n already holds what went out before the write went pending, and no later poll may report
    // less.
    DWORD started = n;
    EXPECT_GT(started, 0u);
    EXPECT_LT(started, data.size());
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    EXPECT_GE(n, started);
    EXPECT_FALSE(IsEventSignalled(event));

    // Drain while polling: everything arrives, once and in order.
    std::string received;
    bool done = false;
    // The loop is capped at 20000 rounds with a 1 ms pause each, so a write that never completes
    // fails the test instead of hanging it.
    for (int i = 0; i < 20000 && !done; ++i) {
        received += pty.ReceiveAll(0, 0);
        done = GetOverlappedResult(h, &ov, &n, FALSE);
        if (!done) {
            ASSERT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
            Sleep(1);
        }
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(n, data.size());
    // The manual-reset event is set only on completion; it was still unset while the write was
    // pending.
    EXPECT_TRUE(IsEventSignalled(event));
    // What is still on its way through the terminal, and anything more that would come.
    const std::size_t missing = data.size() > received.size() ? data.size() - received.size() : 0;
    received += pty.ReceiveAtLeast(missing, 100);
    EXPECT_EQ(received, data);
    CloseHandle(event);
    CloseHandle(h);
}

TEST(WinapiFile, CancelIoAbortsOnlyTheCallingThreadsTransfers) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    HANDLE h = OpenRw(pty.SlavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16];
    OVERLAPPED ov{};
    DWORD n = 0;
    ASSERT_FALSE(ReadFile(h, buf, sizeof buf, &n, &ov));  // nothing has arrived
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);

    // CancelIo from another thread succeeds but leaves this thread's read pending.
    std::thread other([h] { EXPECT_TRUE(CancelIo(h)); });
    other.join();
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

    // Cancelling from the thread that started the read aborts it, and its result then reports
    // ERROR_OPERATION_ABORTED.
    ASSERT_TRUE(CancelIo(h));
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);

    // A new transfer after the cancel runs normally.
    OVERLAPPED next{};
    ASSERT_FALSE(ReadFile(h, buf, sizeof buf, &n, &next));
    ASSERT_TRUE(pty.Send("abc"));
    // Waiting with TRUE blocks until the bytes arrive. The read completes with those 3 bytes even
    // though the buffer holds 16.
    EXPECT_TRUE(GetOverlappedResult(h, &next, &n, TRUE));
    EXPECT_EQ(std::string(buf, n), "abc");
    CloseHandle(h);
}

TEST(WinapiFile, ReadsCompleteWithWhatArrivedAndFailOnHangUp) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    HANDLE h = OpenRw(pty.SlavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(pty.Send("hello"));
    // Waits until the bytes are readable, so the read below completes at once instead of going
    // pending.
    ASSERT_TRUE(pty.WaitForInput(5));
    char buf[64];
    OVERLAPPED ov{};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, &ov));
    EXPECT_EQ(std::string(buf, n), "hello");

    // With the serial time-outs that ask for it, a read returns at once, even empty.
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(h, &t));
    OVERLAPPED empty{};
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, &empty));
    EXPECT_EQ(n, 0u);

    // Closing the master hangs up the terminal, and a read then fails outright.
    pty.CloseMaster();
    OVERLAPPED gone{};
    EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &n, &gone));
    EXPECT_NE(GetLastError(), ERROR_IO_PENDING);
    CloseHandle(h);
}

TEST(WinapiFile, SerialWriteTimeoutCompletesWithTheShortCount) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    HANDLE h = OpenRw(pty.SlavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The write total constant is 50 ms. With nobody reading, 512 KiB cannot drain in that time,
    // so the write completes successfully with a short count instead of failing.
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 50};
    ASSERT_TRUE(SetCommTimeouts(h, &t));
    std::string data(512 * 1024, 'x');
    OVERLAPPED ov{};
    DWORD n = 0;
    ASSERT_FALSE(WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, &ov));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE));
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, data.size());
    // Exactly n bytes reached the master, so the reported count matches what was really written.
    EXPECT_EQ(pty.ReceiveAtLeast(n).size(), n);
    CloseHandle(h);
}

TEST(WinapiFile, BadRecordsAndBuffersAreRefused) {
    TempDir dir;
    HANDLE h = OpenRw(dir.File("f", "data"));
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    // The handle was opened overlapped, and a write without an OVERLAPPED record is refused before
    // anything reaches the file.
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    OVERLAPPED ov{};
    EXPECT_FALSE(ReadFile(h, nullptr, 4, &n, &ov));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    OVERLAPPED never{};
    // A record that no transfer has used has nothing to report, so the query is refused instead of
    // giving a count.
    EXPECT_FALSE(GetOverlappedResult(h, &never, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A zero-length write completes at once with a count of 0.
    EXPECT_TRUE(WriteFile(h, "", 0, &n, &ov));
    EXPECT_EQ(n, 0u);
    CloseHandle(h);
}

}  // namespace
