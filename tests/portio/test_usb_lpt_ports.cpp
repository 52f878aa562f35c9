// The USB printer-class port, the vendor/product-id port and the parallel port, on
// pseudo-terminals standing in for the printers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AsyncFileIO_win.h"
#include "FakeDevices.h"
#include "PortTestHelpers.h"
#include "YbApi.h"
#include "winapi_base.h"

namespace {

using tessuro::test::DebugCapture;
using tessuro::test::FakeDeviceTree;
using tessuro::test::Pty;
using tessuro::test::WaitFor;

// Gathers what the port's read callback delivers. A mutex guards it because the test polls Size
// and compares the bytes while deliveries may still arrive from the port's side.
struct Chunks {
    std::mutex mutex;
    std::string bytes;
    std::vector<int> sizes;
    // Static so it can be passed as a plain function pointer. user is the Chunks given to
    // SetReadCallback. Each call appends the bytes and records its own length, so the test can
    // check the size of every delivery.
    static void Callback(const char* data, int len, void* user) {
        auto* self = static_cast<Chunks*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->bytes.append(data, len);
        self->sizes.push_back(len);
    }
    std::size_t Size() {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes.size();
    }
};

// Checks that 3000 bytes arrive intact in deliveries of at most 64 bytes each, that a second Open
// on an open port fails, and that writes reach the pty. It also checks that CloseAndNotify returns
// quickly while a read is pending and that the port reopens and reads again afterwards.
TEST(UsbPort, ReadsInChunksOf64AndClosesDuringAPendingRead) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    YbUsbIO_win port;
    Chunks chunks;
    port.SetReadCallback(&Chunks::Callback, &chunks);
    ASSERT_TRUE(port.Open(pty.SlavePath().c_str()));
    EXPECT_EQ(port.GetReadChunkSize(), 64);
    EXPECT_FALSE(port.Open(pty.SlavePath().c_str()));  // already open
    // Byte values cycle through 0..250, so a lost, doubled or misordered chunk breaks the exact
    // comparison. At most 64 bytes per delivery means at least 47 deliveries for 3000 bytes (3000
    // / 64 = 46.9).
    std::string data(3000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 251);
    ASSERT_TRUE(pty.Send(data));
    // WaitFor polls until everything has been collected; the exact comparison then runs under the
    // same lock the callback takes.
    ASSERT_TRUE(WaitFor([&] { return chunks.Size() >= data.size(); }));
    {
        std::lock_guard<std::mutex> lock(chunks.mutex);
        EXPECT_EQ(chunks.bytes, data);
        for (int n : chunks.sizes)
            EXPECT_LE(n, 64);
    }
    EXPECT_EQ(port.Write("\x10\x04\x01", 3, 1000), 3);
    EXPECT_EQ(pty.ReceiveAtLeast(3), "\x10\x04\x01");

    // The reader waits in a pending read now; the close ends it through the cancel byte.
    // A close that left the read to its own time-out would wait an hour.
    winapi::Sleep(20);
    winapi::DWORD start = winapi::timeGetTime();
    port.CloseAndNotify();
    // The elapsed time is an unsigned DWORD difference, which stays correct even if timeGetTime
    // wraps between the two calls.
    EXPECT_LT(winapi::timeGetTime() - start, 5000u);
    YbThreadIO::Counters c = port.GetCounters();
    // Every reader thread that was started has exited. closeRequests is expected to stay 0 for
    // this close, which the test itself made.
    EXPECT_EQ(c.threadsExited, c.startRequests);
    EXPECT_EQ(c.closeRequests, 0);
    EXPECT_FALSE(port.IsOpened());
    // Reopened, it reads again.
    ASSERT_TRUE(port.Open(pty.SlavePath().c_str()));
    ASSERT_TRUE(pty.Send("again"));
    ASSERT_TRUE(WaitFor([&] { return chunks.Size() >= data.size() + 5; }));
    port.CloseAndNotify();
}

// Without a reader of its own, the parallel port lets the test drive RawRead directly.
TEST(LptPort, WritesButDoesNotRead) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    YbLptIO_win port;
    ASSERT_TRUE(port.Open(pty.SlavePath().c_str()));
    // Opening the parallel port starts no reader, so startRequests stays 0, unlike on the USB
    // port.
    EXPECT_EQ(port.GetCounters().startRequests, 0);
    EXPECT_EQ(port.Write("\x1b@", 2, 1000), 2);
    EXPECT_EQ(pty.ReceiveAtLeast(2), "\x1b@");
    char buf[4];
    // With nothing to read from, Read gives -1 and Query gives YbErrRead, though Query's command
    // still goes out.
    EXPECT_EQ(port.Read(buf, 4, 100), -1);
    EXPECT_EQ(port.Query("\x10\x04\x01", 3, 1000), YbErrRead);
    EXPECT_EQ(pty.ReceiveAtLeast(3), "\x10\x04\x01");  // the command went out once
    // No reader watches the device: a failing device shows only as a failing write.
    DebugCapture debug;
    pty.CloseMaster();
    EXPECT_EQ(port.Write("x", 1, 1000), -1);
    // The port still reports open after the failed write; only the caller's close ends it.
    EXPECT_TRUE(port.IsOpened());
    EXPECT_TRUE(debug.Has("Write failed on error 31\r\n"));
    port.CloseAndNotify();
    // Opening a path that does not exist fails.
    EXPECT_FALSE(port.Open("/nonexistent/lp0"));
}

// With time-out 0, RawRead waits. It returns 0 when another thread sets the cancel flag, the byte
// count when data arrives, and -1 when another thread closes the port; that close is logged as
// "Read exit on closed".
TEST(LptPort, PendingRawReadEndsOnTheCancelByteOrOnClose) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    DebugCapture debug;
    YbLptIO_win port;
    ASSERT_TRUE(port.Open(pty.SlavePath().c_str()));
    char buf[64];
    // volatile to match RawRead's cancel parameter; the other thread sets it through YbStoreFlag.
    volatile char cancel = 0;
    std::thread canceller([&] {
        winapi::Sleep(30);
        YbStoreFlag(&cancel, 1);
    });
    EXPECT_EQ(port.RawRead(buf, sizeof buf, 0, &cancel), 0);
    canceller.join();

    // Bytes that arrive complete the read.
    YbStoreFlag(&cancel, 0);
    ASSERT_TRUE(pty.Send("abc"));
    EXPECT_EQ(port.RawRead(buf, sizeof buf, 0, &cancel), 3);

    // Close, not CloseAndNotify, is called from a second thread about 30 ms into the pending read.
    std::thread closer([&] {
        winapi::Sleep(30);
        port.Close();
    });
    EXPECT_EQ(port.RawRead(buf, sizeof buf, 0, &cancel), -1);
    closer.join();
    EXPECT_TRUE(debug.Has("Read exit on closed\r\n"));
}

// Four USB printers in a fake device tree. lp0 and lp1 share ids 0483/5720 and differ only by
// serial. lp2 spells its ids in lower case. lp3 uses upper case and has no link to any pty. Three
// ptys back lp0 to lp2.
class VidPidPort : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(first.Ok());
        ASSERT_TRUE(second.Ok());
        ASSERT_TRUE(third.Ok());
        tree.AddUsbPrinter("lp0", "pci0/usb1/1-1", "0483", "5720", "A1");
        tree.AddLink("dev/usb/lp0", first.SlavePath());
        tree.AddUsbPrinter("lp1", "pci0/usb1/1-2", "0483", "5720", "B2");
        tree.AddLink("dev/usb/lp1", second.SlavePath());
        tree.AddUsbPrinter("lp2", "pci0/usb1/1-3", "1a86", "00ab", "C3");
        tree.AddLink("dev/usb/lp2", third.SlavePath());
        tree.AddUsbPrinter("lp3", "pci0/usb1/1-4", "1A86", "00CD", "D4");
    }
    FakeDeviceTree tree;
    Pty first, second, third;
};

// Two devices match 0483/5720; Open picks lp0, the first listed, and the second pty receives
// nothing within 50 ms.
TEST_F(VidPidPort, OpensTheFirstListedMatch) {
    YbUsbBaseOnVidPidIO_win port;
    ASSERT_TRUE(port.Open("VID:0x0483,PID:0x5720"));
    EXPECT_EQ(port.GetReadChunkSize(), 64);
    EXPECT_EQ(port.Write("one", 3, 1000), 3);
    EXPECT_EQ(first.ReceiveAtLeast(3), "one");
    EXPECT_EQ(second.ReceiveAll(50), "");
    Chunks chunks;
    // A callback set after Open still receives the bytes, and Read afterwards returns the same 6
    // bytes.
    port.SetReadCallback(&Chunks::Callback, &chunks);
    ASSERT_TRUE(first.Send("status"));
    ASSERT_TRUE(WaitFor([&] { return chunks.Size() >= 6; }));
    char buf[6];
    EXPECT_EQ(port.Read(buf, 6, 2000), 6);
    EXPECT_EQ(std::string(buf, 6), "status");
    port.CloseAndNotify();

    ASSERT_TRUE(port.Open(0x1A86, 0xAB));  // searched as vid_1a86 and pid_00ab
    EXPECT_EQ(port.Write("three", 5, 1000), 5);
    EXPECT_EQ(third.ReceiveAtLeast(5), "three");
    port.CloseAndNotify();
    EXPECT_TRUE(port.Reserved(1, 2, 3));
}

// Each text is opened on a fresh port. startRequests counts one reader start per successful open
// and none for a refused one.
TEST_F(VidPidPort, TextAndSearchRules) {
    struct Case {
        const char* text;
        bool opens;
    };
    // Every text expected to open is 21 characters long, as are several that fail for other
    // reasons.
    const Case cases[] = {
        {"VID:0x0483,PID:0x5720", true},
        {"VID:0x0483,PID:0x572", false},    // 20 characters
        {"VID:0x0483,PID:0x5720X", false},  // 22 characters: not even listed
        {"VID:0x1A86,PID:0x00AB", true},
        {"VID:0x1A86,PID:0x00CD", false},  // its path spells the ids in upper case
        {"VID:0x9999,PID:0x0001", false},
        {"VID:  483,PID:  5720 ", true},   // strtol skips the leading blanks
        {"VID:zz0483,PID:zz5720", false},  // nothing convertible: ids 0
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        YbUsbBaseOnVidPidIO_win port;
        EXPECT_EQ(port.Open(c.text), c.opens);
        EXPECT_EQ(port.IsOpened(), c.opens);
        EXPECT_EQ(port.GetCounters().startRequests, c.opens ? 1 : 0);
        port.CloseAndNotify();
    }
    YbUsbBaseOnVidPidIO_win port;
    EXPECT_FALSE(port.Open(static_cast<const char*>(nullptr)));

    char path[260];
    ASSERT_TRUE(port.FindVidPidPath(0x0483, 0x5720, path, sizeof path));
    // The path found is the device link followed by the lower-case ids and the serial.
    EXPECT_EQ(std::string(path), tree.Dev() + "/usb/lp0#vid_0483&pid_5720#A1");
    char cut[8];
    // An 8-byte buffer gets the first 7 characters plus the terminator and still counts as found.
    // A size of 0 or a null buffer fails.
    ASSERT_TRUE(port.FindVidPidPath(0x0483, 0x5720, cut, sizeof cut));
    EXPECT_EQ(std::string(cut), (tree.Dev() + "/usb/lp0").substr(0, 7));
    EXPECT_FALSE(port.FindVidPidPath(0x0483, 0x5720, cut, 0));
    EXPECT_FALSE(port.FindVidPidPath(0x0483, 0x5720, nullptr, 10));
    // Ids beyond 16 bits are taken as their low 16 bits.
    EXPECT_TRUE(port.FindVidPidPath(0x10483, 0x35720, path, sizeof path));
    // The base class's Open by ids returns false on this tree.
    YbUsbBaseOnVidPidIO base;
    EXPECT_FALSE(base.Open(0x0483, 0x5720));
}

// Long serial strings make the paths too long for a list of fixed size: every device the id
// list shows still opens by its ids.
TEST(VidPidPortLongSerials, EveryListedDeviceOpens) {
    FakeDeviceTree tree;
    std::string serial;
    for (int i = 0; i < 126; ++i)
        serial += "\xE4\xB8\xAD";  // U+4E2D, three bytes
    Pty printers[3];
    const char* const ids[] = {"VID:0x0483,PID:0x5720", "VID:0x04B8,PID:0x0E15",
                               "VID:0x1A86,PID:0x00AB"};
    const char* const vids[] = {"0483", "04b8", "1a86"};
    const char* const pids[] = {"5720", "0e15", "00ab"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(printers[i].Ok());
        std::string name = "lp" + std::to_string(i);
        tree.AddUsbPrinter(name, "pci0/usb1/1-" + std::to_string(i + 1), vids[i], pids[i],
                           serial.c_str());
        tree.AddLink("dev/usb/" + name, printers[i].SlavePath());
    }
    // 4096 char16_t elements are the 8192 bytes passed as the buffer size.
    std::vector<char16_t> list(4096);
    EXPECT_EQ(YbEnum_UsbVidPids(list.data(), 8192, nullptr), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(ids[i]);
        YbHandle h = YbPort_OpenUsbVidPid(ids[i]);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(YbPort_Write(h, "ping", 4, 1000), 4);
        EXPECT_EQ(printers[i].ReceiveAtLeast(4), "ping");
        YbPort_Close(h);
    }
}

// Opens through the C API by id text, by lp1's full USB path and by a parallel path. The parallel
// handle writes, but reading from it gives -1.
TEST_F(VidPidPort, ThroughTheApi) {
    YbHandle h = YbPort_OpenUsbVidPid("VID:0x0483,PID:0x5720");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(YbPort_Write(h, "api", 3, 1000), 3);
    EXPECT_EQ(first.ReceiveAtLeast(3), "api");
    YbPort_Close(h);
    EXPECT_EQ(YbPort_OpenUsbVidPid("VID:0x0483,PID:0x572"), nullptr);

    YbHandle usb = YbPort_OpenUsb((tree.Dev() + "/usb/lp1#vid_0483&pid_5720#B2").c_str());
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(YbPort_Write(usb, "usb", 3, 1000), 3);
    EXPECT_EQ(second.ReceiveAtLeast(3), "usb");
    YbPort_Close(usb);

    YbHandle lpt = YbPort_OpenLpt(third.SlavePath().c_str());
    ASSERT_NE(lpt, nullptr);
    EXPECT_EQ(YbPort_Write(lpt, "lpt", 3, 1000), 3);
    EXPECT_EQ(third.ReceiveAtLeast(3), "lpt");
    char b;
    EXPECT_EQ(YbPort_Read(lpt, &b, 1, 100), -1);
    YbPort_Close(lpt);
}

}  // namespace
