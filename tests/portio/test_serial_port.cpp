// The serial port: its open steps as pure tables, and the port itself on pseudo-terminals.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AsyncFileIO_win.h"
#include "FakeDevices.h"
#include "LineRates.h"
#include "PortTestHelpers.h"
#include "YbApi.h"
#include "winapi_base.h"

namespace {

using tessuro::test::DebugCapture;
using tessuro::test::FakeDeviceTree;
using tessuro::test::Pty;
using tessuro::test::SlowClosedCallback;
using tessuro::test::WaitFor;

// Counts calls of the closed callback and notes whether the last call ran on a thread other than
// the one that built the counter; caller is fixed when the struct is constructed.
struct ClosedCount {
    std::atomic<int> calls{0};
    std::atomic<bool> onOtherThread{false};
    std::thread::id caller = std::this_thread::get_id();
    static void Callback(void* user) {
        auto* self = static_cast<ClosedCount*>(user);
        // Before the count: a test that sees the count may read the thread at once.
        self->onOtherThread.store(std::this_thread::get_id() != self->caller);
        self->calls.fetch_add(1);
    }
};

// A plain name gets the directory and a slash in front, and a name that starts with '/' is kept as
// it is. Either result must fit the buffer with its NUL, which these cases take to be 200 bytes.
// So abs199 fits (199 + 1) and one more character fails, and rel194 becomes 5 + 194 = 199
// characters, while 195 would need 201 bytes.
TEST(SerialOpenSteps, DevicePathPrefix) {
    struct Case {
        std::string name;
        std::string path;  // empty: does not fit the 200-byte buffer
    };
    const std::string abs199 = "/" + std::string(198, 'x');
    const std::string rel194(194, 'x');
    const Case cases[] = {
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"ttyS12", "/dev/ttyS12"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},  // already a path: not prefixed twice
        {"/dev/pts/3", "/dev/pts/3"},
        {abs199, abs199},  // 199 characters and the NUL
        {abs199 + "x", ""},
        {rel194, "/dev/" + rel194},
        {rel194 + "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[YbComIO_win::kPathBufferSize];
        bool ok = YbComIO_win::MakeDevicePath(c.name.c_str(), "/dev", out, sizeof out);
        EXPECT_EQ(ok, !c.path.empty());
        if (ok) {
            EXPECT_EQ(std::string(out), c.path);
        }
    }
    // A null name fails, whatever the buffer.
    char out[8];
    EXPECT_FALSE(YbComIO_win::MakeDevicePath(nullptr, "/dev", out, sizeof out));
}

// The rows show which arguments are kept: data bits 4, 5, 7 and 8, parity 0 to 4, stop bits 0 to
// 2, and flow 1 (XON/XOFF output), 2 (CTS) and 3 (DSR). Each row here that has out-of-range
// values, such as 9/7/5/4 or 3/-1/-1/-1, comes back as 8 data bits, parity 0, stop 0 and no flow.
TEST(SerialOpenSteps, ControlBlockFromTheArguments) {
    struct Case {
        int dataBits, parity, stopBits, flow;
        int byteSize, parityOut, stopOut;
        bool outX, cts, dsr;
    };
    const Case cases[] = {
        {8, 0, 0, 0, 8, 0, 0, false, false, false},
        {9, 7, 5, 4, 8, 0, 0, false, false, false},  // out of range: 8N1, no flow
        {3, -1, -1, -1, 8, 0, 0, false, false, false},
        {4, 4, 2, 1, 4, 4, 2, true, false, false},
        {7, 2, 1, 2, 7, 2, 1, false, true, false},
        {5, 3, 0, 3, 5, 3, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.dataBits << "/" << c.parity << "/" << c.stopBits << "/" << c.flow);
        winapi::DCB d = YbComIO_win::MakeDcb(9600, c.dataBits, c.parity, c.stopBits, c.flow);
        EXPECT_EQ(d.DCBlength, 28u);
        EXPECT_EQ(d.BaudRate, 9600u);
        EXPECT_EQ(d.fBinary, 1u);
        EXPECT_EQ(d.fParity, 1u);
        EXPECT_EQ(d.fAbortOnError, 1u);
        EXPECT_EQ(d.ByteSize, c.byteSize);
        EXPECT_EQ(d.Parity, c.parityOut);
        EXPECT_EQ(d.StopBits, c.stopOut);
        EXPECT_EQ(d.fOutX, c.outX ? 1u : 0u);
        // The XON and XOFF characters are set only with software flow; otherwise both stay zero.
        EXPECT_EQ(d.XonChar, c.outX ? 0x11 : 0);
        EXPECT_EQ(d.XoffChar, c.outX ? 0x13 : 0);
        EXPECT_EQ(d.fOutxCtsFlow, c.cts ? 1u : 0u);
        EXPECT_EQ(d.fOutxDsrFlow, c.dsr ? 1u : 0u);
        // Not named, so zero: the lines are not driven, no input flow, no special chars.
        EXPECT_EQ(d.fDtrControl, 0u);
        EXPECT_EQ(d.fRtsControl, 0u);
        EXPECT_EQ(d.fInX, 0u);
        EXPECT_EQ(d.XonLim, 0);
        EXPECT_EQ(d.XoffLim, 0);
        EXPECT_EQ(d.EvtChar, 0);
        EXPECT_EQ(d.ErrorChar, 0);
    }
}

// Slower rates get a larger write multiplier: 1200 gives 9, 9600 gives 2, 19200 and up give 1, and
// rate 1 gives 1001. Each write also gets a fixed 2000 ms on top.
TEST(SerialOpenSteps, WriteTimeoutPerByte) {
    struct Case {
        int baud;
        unsigned perByte;
    };
    for (Case c : {Case{1200, 9}, Case{4800, 3}, Case{9600, 2}, Case{19200, 1}, Case{115200, 1},
                   Case{1, 1001}}) {
        SCOPED_TRACE(c.baud);
        winapi::COMMTIMEOUTS t = YbComIO_win::MakeTimeouts(c.baud);
        EXPECT_EQ(t.WriteTotalTimeoutMultiplier, c.perByte);
        EXPECT_EQ(t.WriteTotalTimeoutConstant, 2000u);
        // Under the Win32 COMMTIMEOUTS rules, an interval of MAXDWORD with both read totals at
        // zero makes a read return at once with whatever is queued. EmptyQueueReadsReturnAtOnce
        // relies on this.
        EXPECT_EQ(t.ReadIntervalTimeout, 0xFFFFFFFFu);
        EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
        EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
    }
}

// The settings are read back through the pty master, so they are the ones the terminal really got
// and not the port's own copy. Stop bits 2 means two stop bits, flow 2 means RTS/CTS and flow 1
// means output XON/XOFF.
TEST(SerialPort, SettingsReachTheDevice) {
    struct Case {
        int baud, dataBits, parity, stopBits, flow;
        speed_t speed;
        bool twoStop, crtscts, ixon;
    };
    const Case cases[] = {
        {19200, 8, 0, 2, 2, B19200, true, true, false},
        {115200, 8, 0, 0, 1, B115200, false, false, true},
        {4800, 9, 7, 5, 4, B4800, false, false, false},  // fall back to 8N1, no flow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        YbComIO_win port;
        ASSERT_TRUE(
            port.Open(pty.SlavePath().c_str(), c.baud, c.dataBits, c.parity, c.stopBits, c.flow));
        struct termios t;
        ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts);
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.ixon);
        // Input flow is never turned on, whatever the flow argument.
        EXPECT_EQ(t.c_iflag & IXOFF, 0u);
        if (c.ixon) {
            EXPECT_EQ(t.c_cc[VSTART], 0x11);
            EXPECT_EQ(t.c_cc[VSTOP], 0x13);
        }
        // The line must be raw: no line editing, echo, signal characters or output processing.
        // Otherwise the printer's binary bytes would be changed on the way.
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        // Matches the 1024-byte upper bound on chunks checked in
        // ChunksReachTheCallbackBeforeTheRing.
        EXPECT_EQ(port.GetReadChunkSize(), 1024);
        port.CloseAndNotify();
    }
}

TEST(SerialPort, OneArgumentOpenAndSetBaudRate) {
    // The fake tree supplies the device directory, so a bare name resolves to the link that points
    // at the pty.
    FakeDeviceTree tree;
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    // A plain name opens in the device directory.
    tree.AddLink("dev/ttyFake0", pty.SlavePath());
    YbComIO_win port;
    ASSERT_TRUE(port.Open("ttyFake0"));
    struct termios t;
    ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
    // The one-argument open means 9600 baud, 8 data bits, no parity, one stop bit and no flow
    // control.
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_FALSE(port.Open("ttyFake0"));  // already open
    port.CloseAndNotify();

    ASSERT_TRUE(port.Open(pty.SlavePath().c_str(), 9600, 8, 0, 2, 2));
    EXPECT_TRUE(port.SetBaudRate(57600));
    ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B57600));
    EXPECT_TRUE(t.c_cflag & CSTOPB);  // the other settings stay
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    // Non-positive rates are refused, and the device keeps the rate it had, as the next read-back
    // shows.
    EXPECT_FALSE(port.SetBaudRate(-5));
    EXPECT_FALSE(port.SetBaudRate(0));
    ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B57600));
    EXPECT_FALSE(port.Reserved(1));
    port.CloseAndNotify();
    EXPECT_FALSE(port.SetBaudRate(9600));  // closed

    // The wide and second forms reach the same open.
    ASSERT_TRUE(port.Open(std::string(pty.SlavePath()), 9600, 8, 0, 0, 0));
    port.CloseAndNotify();
    std::u16string wide(pty.SlavePath().begin(), pty.SlavePath().end());
    ASSERT_TRUE(port.Open(wide.c_str(), 9600, 8, 0, 0, 0));
    port.CloseAndNotify();
    YbComIO base;
    // The base class opens nothing and sets no rate; only the _win port talks to a device.
    EXPECT_FALSE(base.Open("x", 9600, 8, 0, 0, 0));
    EXPECT_FALSE(base.SetBaudRate(9600));
}

// Rates without a termios speed constant (three of them in the window's list) are set as
// plain numbers; the device reads them back like any other.
TEST(SerialPort, EveryRateOpensAndCarriesBytes) {
    // Rates are checked through ReadLineRates on the master, which reports the numbers the device
    // holds, both for rates with a termios constant and for rates without one.
    for (int rate : {256000, 750000, 1125000, 250000, 14400, 115200}) {
        SCOPED_TRACE(rate);
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        YbComIO_win port;
        ASSERT_TRUE(port.Open(pty.SlavePath().c_str(), rate, 8, 0, 2, 0));
        unsigned in = 0, out = 0;
        ASSERT_TRUE(tessuro::test::ReadLineRates(pty.Master(), &in, &out));
        EXPECT_EQ(in, static_cast<unsigned>(rate));
        EXPECT_EQ(out, static_cast<unsigned>(rate));
        struct termios t;
        ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
        EXPECT_TRUE(t.c_cflag & CSTOPB);
        EXPECT_EQ(t.c_lflag & ICANON, 0u);

        // Bytes must cross in both directions at each rate, not only be configured.
        EXPECT_EQ(port.Write("ping", 4, 1000), 4);
        EXPECT_EQ(pty.ReceiveAtLeast(4), "ping");
        ASSERT_TRUE(pty.Send("pong"));
        char buf[4];
        EXPECT_EQ(port.Read(buf, 4, 10000), 4);
        EXPECT_EQ(std::string(buf, 4), "pong");

        // Changed while open, to a rate with a constant and back to one without.
        for (int next : {9600, 750000}) {
            EXPECT_TRUE(port.SetBaudRate(next));
            ASSERT_TRUE(tessuro::test::ReadLineRates(pty.Master(), &in, &out));
            EXPECT_EQ(in, static_cast<unsigned>(next));
            EXPECT_EQ(out, static_cast<unsigned>(next));
        }
        ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
        EXPECT_TRUE(t.c_cflag & CSTOPB);  // the other settings stay
        port.CloseAndNotify();
    }
}

TEST(SerialPort, FailedOpens) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    // mkdtemp fills in the X's with a fresh directory, and 'plain' is an ordinary empty file
    // inside it, used for the not-a-terminal case.
    char pattern[] = "/tmp/tessuro-serial-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string plain = dir + "/plain";
    std::fclose(std::fopen(plain.c_str(), "wb"));
    std::string slave = pty.SlavePath();
    struct Case {
        const char* what;
        std::string name;
        int baud, dataBits, parity, stopBits, flow;
        int callbacks;  // a failed configuration step closes through CloseAndNotify
    };
    // A callback count of 0 means the open failed before any device was held. A count of 1 means
    // the device was opened and then refused a setting, such as 7 data bits, even parity or DSR
    // flow on a pty. Those cases close again through CloseAndNotify.
    const Case cases[] = {
        {"no such device", dir + "/missing", 9600, 8, 0, 0, 0, 0},
        {"rate 0", slave, 0, 8, 0, 0, 0, 0},
        {"rate -15", slave, -15, 8, 0, 0, 0, 0},
        {"name too long", std::string(300, 'a'), 9600, 8, 0, 0, 0, 0},
        {"null name", std::string(), 9600, 8, 0, 0, 0, 0},
        {"not a terminal", plain, 9600, 8, 0, 0, 0, 1},
        {"7 data bits on a pty", slave, 9600, 7, 0, 0, 0, 1},
        {"4 data bits", slave, 9600, 4, 0, 0, 0, 1},
        {"even parity on a pty", slave, 9600, 8, 2, 0, 0, 1},
        {"1.5 stop bits at 8", slave, 9600, 8, 0, 1, 0, 1},
        {"DSR flow", slave, 9600, 8, 0, 0, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YbComIO_win port;
        ClosedCount closed;
        port.SetClosedCallback(&ClosedCount::Callback, &closed);
        // The null-name case passes nullptr rather than an empty string.
        const char* name = c.name.empty() ? nullptr : c.name.c_str();
        EXPECT_FALSE(port.Open(name, c.baud, c.dataBits, c.parity, c.stopBits, c.flow));
        EXPECT_FALSE(port.IsOpened());
        EXPECT_EQ(closed.calls.load(), c.callbacks);
        // No failed open gets as far as starting the port's threads.
        EXPECT_EQ(port.GetCounters().startRequests, 0);
    }
    // Nothing is left holding the device.
    YbComIO_win port;
    // The second open of one device fails while the first is open (see
    // SecondOpenOfTheSameDeviceFails), so this open shows that every failed case let the pty go.
    EXPECT_TRUE(port.Open(slave.c_str(), 9600, 8, 0, 0, 0));
    port.CloseAndNotify();
    std::filesystem::remove_all(dir);
}

TEST(SerialPort, ChunksReachTheCallbackBeforeTheRing) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    YbComIO_win port;
    // Shared between the reader thread's callback and the test, so each field is touched only
    // under the mutex, apart from port, which is set before the open.
    struct Seen {
        YbComIO_win* port;
        std::mutex mutex;
        std::string bytes;
        std::vector<int> chunks;
        bool ringHeldChunk = false;
    } seen;
    seen.port = &port;
    port.SetReadCallback(
        [](const char* data, int len, void* user) {
            auto* s = static_cast<Seen*>(user);
            std::lock_guard<std::mutex> lock(s->mutex);
            // Nobody takes bytes out of the ring: it holds exactly the earlier chunks.
            if (s->port->RingSize() != s->bytes.size()) s->ringHeldChunk = true;
            s->bytes.append(data, len);
            s->chunks.push_back(len);
        },
        &seen);
    ASSERT_TRUE(port.Open(pty.SlavePath().c_str(), 115200, 8, 0, 0, 0));
    std::string data(3000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(pty.Send(data));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(seen.mutex);
        return seen.bytes.size() >= data.size();
    }));
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        EXPECT_EQ(seen.bytes, data);
        EXPECT_FALSE(seen.ringHeldChunk);
        for (int n : seen.chunks) {
            EXPECT_GT(n, 0);
            EXPECT_LE(n, 1024);
        }
    }
    std::string fromRing(3000, '\0');
    // The same 3000 bytes also stay in the ring for Read, so the callback sees the data without
    // taking it from the ring.
    EXPECT_EQ(port.Read(&fromRing[0], 3000, 2000), 3000);
    EXPECT_EQ(fromRing, data);

    // And the other way.
    EXPECT_EQ(port.Write("\x1b@ok", 4, 1000), 4);
    EXPECT_EQ(pty.ReceiveAtLeast(4), "\x1b@ok");
    port.CloseAndNotify();
}

TEST(SerialPort, WriteIntoAStalledDeviceTimesOutWithTheBytesThatWentOut) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    DebugCapture debug;
    YbComIO_win port;
    ASSERT_TRUE(port.Open(pty.SlavePath().c_str(), 115200, 8, 0, 0, 0));
    // A megabyte is far more than the pty buffer holds while nobody reads the master. The write
    // stalls, so the time-out ends it with a part written.
    std::string data(1 << 20, 'p');
    winapi::DWORD start = winapi::timeGetTime();
    int k = port.Write(data.data(), static_cast<int>(data.size()), 300);
    winapi::DWORD elapsed = winapi::timeGetTime() - start;
    EXPECT_GT(k, 0);
    EXPECT_LT(k, static_cast<int>(data.size()));
    EXPECT_GE(elapsed, 300u);
    EXPECT_LT(elapsed, 5000u);
    // The debug text is matched exactly, spelling included, along with the count of bytes that
    // went out.
    std::string expected =
        "Write canceled on timeout 300. Writted bytes " + std::to_string(k) + ".\r\n";
    std::vector<std::string> lines = debug.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
    // With a time-out of 0 the write is cancelled once the clock has moved on.
    int k0 = port.Write(data.data(), static_cast<int>(data.size()), 0);
    EXPECT_GE(k0, 0);
    EXPECT_LT(k0, static_cast<int>(data.size()));
    std::string zero = "Write canceled on timeout 0. Writted bytes " + std::to_string(k0) + ".\r\n";
    lines = debug.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), zero), lines.end());
    // The bytes both writes reported really reached the master: k + k0 of them can be read there.
    EXPECT_EQ(pty.ReceiveAtLeast(static_cast<std::size_t>(k + k0)).size(),
              static_cast<std::size_t>(k + k0));
    port.CloseAndNotify();
}

TEST(SerialPort, NoEventMeansAZeroLengthTransfer) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    DebugCapture debug;
    YbComIO_win port;
    ASSERT_TRUE(port.Open(pty.SlavePath().c_str(), 9600, 8, 0, 0, 0));
    // The reader thread would otherwise make its own event and could use up the one injected
    // failure before Write does.
    port.StopReadThread();  // keep the reader from taking the failing event
    winapi::SetCreateEventFailures(1);
    // Without an event the write sends nothing and reports 0, not -1. The next write, with events
    // working again, sends all three bytes.
    EXPECT_EQ(port.Write("abc", 3, 1000), 0);
    winapi::SetCreateEventFailures(0);
    std::vector<std::string> lines = debug.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CreateEvent failed"), lines.end());
    EXPECT_EQ(port.Write("abc", 3, 1000), 3);
    port.CloseAndNotify();
}

TEST(SerialPort, EmptyQueueReadsReturnAtOnce) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    YbComIO_win port;
    ASSERT_TRUE(port.Open(pty.SlavePath().c_str(), 9600, 8, 0, 0, 0));
    port.StopReadThread();  // read by hand
    char buf[1024];
    volatile char cancel = 0;
    // An hour-long time-out does not hold the read: with the queue empty it returns 0 at once.
    EXPECT_EQ(port.RawRead(buf, sizeof buf, 3600000, &cancel), 0);
    ASSERT_TRUE(pty.Send("xyz"));
    // The pty hands the bytes on asynchronously: every read returns at once with what is
    // waiting, never more, until the three have come.
    std::string got;
    ASSERT_TRUE(WaitFor([&] {
        int n = port.RawRead(buf, sizeof buf, 3600000, &cancel);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 3);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        return got.size() >= 3;
    }));
    EXPECT_EQ(got, "xyz");
    port.CloseAndNotify();
}

TEST(SerialPort, HangUpClosesThePortOnceOnTheCloseThread) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    YbComIO_win port;
    ClosedCount closed;
    port.SetClosedCallback(&ClosedCount::Callback, &closed);
    ASSERT_TRUE(port.Open(pty.SlavePath().c_str(), 9600, 8, 0, 0, 0));
    // Closing the master hangs up the slave, and the port must notice this by itself, without a
    // call from the test.
    pty.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return port.GetCounters().closeDone == 1; }));
    EXPECT_EQ(closed.calls.load(), 1);
    // The close runs on the port's own close thread and not on the test thread.
    EXPECT_TRUE(closed.onOtherThread.load());
    EXPECT_FALSE(port.IsOpened());
    YbThreadIO::Counters c = port.GetCounters();
    EXPECT_EQ(c.closeRequests, 1);
    EXPECT_EQ(c.closeEntered, 1);
    // Every thread the port started has exited by the time the close is done.
    EXPECT_EQ(c.threadsExited, c.startRequests);
    char b;
    // After the hang-up a read fails with -1 at once. A later CloseAndNotify does not call the
    // callback a second time.
    EXPECT_EQ(port.Read(&b, 1, 100), -1);
    port.CloseAndNotify();
    EXPECT_EQ(closed.calls.load(), 1);
}

// The close thread runs virtual calls on the port until its closed callback returns: the
// port's destructor waits for it before any part of the port goes.
TEST(SerialPort, DestroyingThePortWaitsForItsCloseThread) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    SlowClosedCallback closed;
    {
        YbComIO_win port;
        closed.port = &port;
        port.SetClosedCallback(&SlowClosedCallback::Callback, &closed);
        ASSERT_TRUE(port.Open(pty.SlavePath().c_str(), 9600, 8, 0, 0, 0));
        pty.CloseMaster();
        // The port is destroyed while the closed callback is still inside. When the scope ends,
        // the callback must already have left, because the destructor waited for it.
        ASSERT_TRUE(WaitFor([&] { return closed.entered.load(); }));
    }
    EXPECT_TRUE(closed.left.load());
}

TEST(SerialPort, SecondOpenOfTheSameDeviceFails) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    YbComIO_win first;
    YbComIO_win second;
    ASSERT_TRUE(first.Open(pty.SlavePath().c_str()));
    // The device can be held by only one port at a time, even within one process.
    EXPECT_FALSE(second.Open(pty.SlavePath().c_str()));
    // The close ends the reader's pending read, which would otherwise last an hour.
    winapi::DWORD start = winapi::timeGetTime();
    first.CloseAndNotify();
    // If the close did not end the reader's pending read, CloseAndNotify would wait close to an
    // hour instead of the 5 s allowed here.
    EXPECT_LT(winapi::timeGetTime() - start, 5000u);
    YbThreadIO::Counters c = first.GetCounters();
    EXPECT_EQ(c.threadsExited, c.startRequests);
    EXPECT_TRUE(second.Open(pty.SlavePath().c_str()));
    second.CloseAndNotify();
}

TEST(SerialPort, ThroughTheApi) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    // The C interface hands back an opaque handle, and a null handle means the open failed, as
    // with the rate -10 below.
    YbHandle h = YbPort_OpenCom(pty.SlavePath().c_str(), 38400, 8, 0, 0, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(YbPort_Write(h, "hi", 2, 1000), 2);
    EXPECT_EQ(pty.ReceiveAtLeast(2), "hi");
    ASSERT_TRUE(pty.Send("ok"));
    char buf[2];
    EXPECT_EQ(YbPort_Read(h, buf, 2, 10000), 2);
    EXPECT_EQ(std::string(buf, 2), "ok");
    YbPort_Close(h);
    EXPECT_EQ(YbPort_OpenCom(pty.SlavePath().c_str(), -10, 8, 0, 0, 0), nullptr);
}

}  // namespace
