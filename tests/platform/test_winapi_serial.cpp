// The device-control block mapped to termios, and the serial calls on a pseudo-terminal.

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <termios.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "FakeDevices.h"
#include "LineRates.h"
#include "winapi_serial.h"

namespace {

using namespace winapi;
using tessuro::test::Pty;

// Starts from a zeroed DCB of the right length, sets binary mode, parity checking and
// abort-on-error, then the given rate and framing. The flow-control and line fields stay 0, so
// single-flag cases change only what they name.
DCB Block(DWORD baud, BYTE size, BYTE parity, BYTE stop) {
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = baud;
    dcb.fBinary = 1;
    dcb.fParity = 1;
    dcb.fAbortOnError = 1;
    dcb.ByteSize = size;
    dcb.Parity = parity;
    dcb.StopBits = stop;
    return dcb;
}

// Cooked termios with line editing, echo, output processing, input translation and other framing
// bits set. The tests can then see that DcbToTermios clears or replaces every one of them.
struct termios Cooked() {
    struct termios t;
    std::memset(&t, 0, sizeof t);
    t.c_iflag = ICRNL | IXON | IXANY | BRKINT;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    t.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS;
    return t;
}

TEST(SerialMapping, BlockToTermios) {
    struct Case {
        const char* what;
        DCB dcb;
        bool ok;
        tcflag_t cflag;  // the framing and flow bits expected
        tcflag_t iflag;  // IXON, IXOFF, INPCK expected
        speed_t speed;
    };
    // Applies one change to a copy and returns it. The capture-less lambdas in the cases convert
    // to the function pointer.
    auto with = [](DCB d, void (*change)(DCB&)) {
        change(d);
        return d;
    };
    // Only these cflag bits are compared with a case's expected value, so CLOCAL, CREAD and the
    // speed bits do not disturb the comparison.
    const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    // Mark parity maps to PARENB|PARODD|CMSPAR and space parity to PARENB|CMSPAR. 1.5 stop bits is
    // taken only with 5 data bits, and then as CSTOPB. With fParity 0, INPCK is left off. DSR
    // flow, DTR handshake, 4 or 9 data bits, parity 5 and stop 3 are all refused.
    const Case cases[] = {
        {"8N1 9600", Block(9600, 8, NOPARITY, ONESTOPBIT), true, CS8, INPCK, B9600},
        {"7E2 115200", Block(115200, 7, EVENPARITY, TWOSTOPBITS), true, CS7 | PARENB | CSTOPB,
         INPCK, B115200},
        {"6O1", Block(1200, 6, ODDPARITY, ONESTOPBIT), true, CS6 | PARENB | PARODD, INPCK, B1200},
        {"mark", Block(4800, 8, MARKPARITY, ONESTOPBIT), true, CS8 | PARENB | PARODD | CMSPAR,
         INPCK, B4800},
        {"space", Block(4800, 8, SPACEPARITY, ONESTOPBIT), true, CS8 | PARENB | CMSPAR, INPCK,
         B4800},
        {"5 bits 1.5 stop", Block(300, 5, NOPARITY, ONE5STOPBITS), true, CS5 | CSTOPB, INPCK, B300},
        {"xon/xoff", with(Block(19200, 8, 0, 0), [](DCB& d) { d.fOutX = 1; }), true, CS8,
         INPCK | IXON, B19200},
        {"input xon/xoff", with(Block(19200, 8, 0, 0), [](DCB& d) { d.fInX = 1; }), true, CS8,
         INPCK | IXOFF, B19200},
        {"cts", with(Block(38400, 8, 0, 0), [](DCB& d) { d.fOutxCtsFlow = 1; }), true,
         CS8 | CRTSCTS, INPCK, B38400},
        {"no parity check", with(Block(9600, 8, 0, 0), [](DCB& d) { d.fParity = 0; }), true, CS8, 0,
         B9600},
        {"4 data bits", Block(9600, 4, 0, 0), false, 0, 0, 0},
        {"9 data bits", Block(9600, 9, 0, 0), false, 0, 0, 0},
        {"parity 5", Block(9600, 8, 5, 0), false, 0, 0, 0},
        {"1.5 stop at 8 bits", Block(9600, 8, 0, ONE5STOPBITS), false, 0, 0, 0},
        {"stop 3", Block(9600, 8, 0, 3), false, 0, 0, 0},
        {"dsr flow", with(Block(9600, 8, 0, 0), [](DCB& d) { d.fOutxDsrFlow = 1; }), false, 0, 0,
         0},
        {"dtr handshake", with(Block(9600, 8, 0, 0), [](DCB& d) { d.fDtrControl = 2; }), false, 0,
         0, 0},
        // No speed constant: the speed stays as it was (B0 here) for SetCommState to set as
        // a number.
        {"rate 14400", Block(14400, 8, 0, 0), true, CS8, INPCK, B0},
        {"rate 256000", Block(256000, 8, 0, 0), true, CS8, INPCK, B0},
        {"rate 0", Block(0, 8, 0, 0), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct termios t = Cooked();
        struct termios before = t;
        ModemLines lines;
        DWORD error = 0;
        // On failure the call must report ERROR_INVALID_PARAMETER and leave t byte-for-byte
        // unchanged, so the caller can keep its old settings.
        bool ok = DcbToTermios(c.dcb, &t, &lines, &error);
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
            EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);  // untouched
            continue;
        }
        EXPECT_EQ(t.c_cflag & framing, c.cflag);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK), c.iflag);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        // Raw: no line editing, echo, signals, output processing or input translation.
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_iflag & (ICRNL | IXANY | BRKINT), 0u);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        // With VMIN 1 and VTIME 0, a blocking read waits for at least one byte and uses no
        // inter-byte timer.
        EXPECT_EQ(t.c_cc[VMIN], 1);
        EXPECT_EQ(t.c_cc[VTIME], 0);
        // DTR and RTS are not driven unless the block says so; CTS flow leaves RTS alone.
        EXPECT_EQ(lines.raise, 0);
        // For example, the "cts" case expects drop to be TIOCM_DTR alone, while "8N1 9600" expects
        // TIOCM_DTR | TIOCM_RTS.
        EXPECT_EQ(lines.drop, (c.cflag & CRTSCTS) ? TIOCM_DTR : (TIOCM_DTR | TIOCM_RTS));
    }

    DCB xon = Block(9600, 8, 0, 0);
    xon.fOutX = 1;
    xon.XonChar = 0x11;
    xon.XoffChar = 0x13;
    struct termios t = Cooked();
    // The lines and error pointers may be null when the caller does not need them.
    ASSERT_TRUE(DcbToTermios(xon, &t, nullptr, nullptr));
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    DCB enabled = Block(9600, 8, 0, 0);
    enabled.fDtrControl = DTR_CONTROL_ENABLE;
    enabled.fRtsControl = RTS_CONTROL_ENABLE;
    ModemLines lines;
    // Enabling both lines moves them from drop to raise.
    ASSERT_TRUE(DcbToTermios(enabled, &t, &lines, nullptr));
    EXPECT_EQ(lines.raise, TIOCM_DTR | TIOCM_RTS);
    EXPECT_EQ(lines.drop, 0);
}

TEST(SerialMapping, TermiosBackToTheBlock) {
    for (DCB in : {Block(9600, 8, NOPARITY, ONESTOPBIT), Block(115200, 7, EVENPARITY, TWOSTOPBITS),
                   Block(2400, 5, MARKPARITY, ONE5STOPBITS), Block(57600, 6, SPACEPARITY, 0),
                   Block(1200, 8, ODDPARITY, TWOSTOPBITS)}) {
        // Each block goes to termios and back through TermiosToDcb, and the rate and framing must
        // survive unchanged. This includes mark and space parity, and 1.5 stop bits at 5 data
        // bits.
        SCOPED_TRACE(in.BaudRate);
        struct termios t = Cooked();
        ASSERT_TRUE(DcbToTermios(in, &t, nullptr, nullptr));
        DCB out;
        std::memset(&out, 0, sizeof out);
        TermiosToDcb(t, -1, &out);
        EXPECT_EQ(out.DCBlength, 28u);
        EXPECT_EQ(out.BaudRate, in.BaudRate);
        EXPECT_EQ(out.ByteSize, in.ByteSize);
        EXPECT_EQ(out.Parity, in.Parity);
        EXPECT_EQ(out.StopBits, in.StopBits);
        // The block raised no line, so DTR reads back as disabled.
        EXPECT_EQ(out.fDtrControl, DTR_CONTROL_DISABLE);
    }
    unsigned speed = 0;
    // 921600 has a speed constant and maps both ways. 256000 has none, so SetCommState must set it
    // as a number. B0 maps back to rate 0.
    EXPECT_TRUE(SpeedForBaudRate(921600, &speed));
    EXPECT_EQ(BaudRateForSpeed(speed), 921600u);
    EXPECT_FALSE(SpeedForBaudRate(256000, &speed));
    EXPECT_EQ(BaudRateForSpeed(B0), 0u);
}

TEST(SerialCalls, OnAPseudoTerminal) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    HANDLE h = CreateFileA(pty.SlavePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    // CTS flow and two stop bits are set here so that the read-back can show them, and so that the
    // refused blocks below can be seen to leave them in place.
    DCB dcb = Block(19200, 8, NOPARITY, TWOSTOPBITS);
    dcb.fOutxCtsFlow = 1;
    ASSERT_TRUE(SetCommState(h, &dcb));
    struct termios t;
    ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);  // the master reports the slave's settings
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_lflag & ICANON);

    // A pseudo-terminal keeps 8 data bits and no parity whatever it is told: the read-back
    // catches that, and the previous settings stay.
    for (DCB refused : {Block(19200, 7, NOPARITY, ONESTOPBIT), Block(19200, 8, EVENPARITY, 0)}) {
        EXPECT_FALSE(SetCommState(h, &refused));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
        EXPECT_TRUE(t.c_cflag & CSTOPB);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    }

    DCB got;
    std::memset(&got, 0, sizeof got);
    ASSERT_TRUE(GetCommState(h, &got));
    EXPECT_EQ(got.BaudRate, 19200u);
    EXPECT_EQ(got.StopBits, TWOSTOPBITS);
    EXPECT_EQ(got.fOutxCtsFlow, 1u);

    COMSTAT status{};
    // errors starts at 7 so the test sees ClearCommError overwrite it with 0.
    DWORD errors = 7;
    ASSERT_TRUE(pty.Send("12345"));
    ASSERT_TRUE(pty.WaitForInput(5));
    ASSERT_TRUE(ClearCommError(h, &errors, &status));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(status.cbInQue, 5u);
    // Purging the receive side drops the 5 queued bytes, as the next query confirms.
    EXPECT_TRUE(PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
    ASSERT_TRUE(ClearCommError(h, &errors, &status));
    EXPECT_EQ(status.cbInQue, 0u);
    EXPECT_TRUE(SetupComm(h, 4096, 4096));
    EXPECT_TRUE(SetCommMask(h, 0x1FF));
    // The fields in order are read interval, read multiplier, read constant, write multiplier and
    // write constant; all must read back unchanged.
    COMMTIMEOUTS set{MAXDWORD, 0, 0, 2, 2000};
    COMMTIMEOUTS back{};
    ASSERT_TRUE(SetCommTimeouts(h, &set));
    ASSERT_TRUE(GetCommTimeouts(h, &back));
    EXPECT_EQ(std::memcmp(&set, &back, sizeof set), 0);

    // A hung-up terminal fails the queue query.
    pty.CloseMaster();
    EXPECT_FALSE(ClearCommError(h, &errors, &status));
    CloseHandle(h);

    // Once closed, the handle is refused with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(GetCommState(h, &got));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(SerialCalls, RatesWithoutASpeedConstantAreSetAsNumbers) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    HANDLE h = CreateFileA(pty.SlavePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Checks the rate at both ends: the master's input and output rates, and the rate GetCommState
    // reports on the slave handle.
    auto expectRates = [&](unsigned rate) {
        unsigned in = 0, out = 0;
        ASSERT_TRUE(tessuro::test::ReadLineRates(pty.Master(), &in, &out));
        EXPECT_EQ(in, rate);
        EXPECT_EQ(out, rate);
        DCB got;
        std::memset(&got, 0, sizeof got);
        ASSERT_TRUE(GetCommState(h, &got));
        EXPECT_EQ(got.BaudRate, rate);
    };
    // Alternates between rates with a speed constant (9600, 115200) and rates without one (256000,
    // 14400), so each kind replaces the other in turn. The sequence ends on 14400. CSTOPB must
    // survive every change.
    for (DWORD rate : {256000u, 9600u, 250000u, 750000u, 1125000u, 115200u, 14400u}) {
        SCOPED_TRACE(rate);
        DCB dcb = Block(rate, 8, NOPARITY, TWOSTOPBITS);
        ASSERT_TRUE(SetCommState(h, &dcb));
        expectRates(rate);
        struct termios t;
        ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
        EXPECT_TRUE(t.c_cflag & CSTOPB);
    }
    // A block the device refuses leaves the previous rate, a number included.
    DCB refused = Block(750000, 7, NOPARITY, ONESTOPBIT);
    EXPECT_FALSE(SetCommState(h, &refused));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    expectRates(14400);
    // Rate 0 is also refused by the mapping, and the numeric rate 14400 stays in place.
    DCB zero = Block(0, 8, NOPARITY, ONESTOPBIT);
    EXPECT_FALSE(SetCommState(h, &zero));
    expectRates(14400);
    CloseHandle(h);
}

TEST(SerialCalls, RefusedOnAnythingButATerminal) {
    // A plain file opens like a device, but each serial call on it fails; ClearCommError reports
    // ERROR_INVALID_FUNCTION.
    char pattern[] = "/tmp/tessuro-serial-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string file = dir + "/plain";
    // Creates the empty file, since CreateFileA with OPEN_EXISTING requires it to exist.
    std::fclose(std::fopen(file.c_str(), "wb"));
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    COMSTAT status{};
    DCB dcb = Block(9600, 8, 0, 0);
    COMMTIMEOUTS t{};
    EXPECT_FALSE(ClearCommError(h, nullptr, &status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    EXPECT_FALSE(SetupComm(h, 1, 1));
    EXPECT_FALSE(SetCommTimeouts(h, &t));
    EXPECT_FALSE(SetCommState(h, &dcb));
    EXPECT_FALSE(GetCommState(h, &dcb));
    EXPECT_FALSE(PurgeComm(h, 0xF));
    EXPECT_FALSE(SetCommMask(h, 0x1FF));
    CloseHandle(h);
    // Removes the directory along with the file inside it.
    std::filesystem::remove_all(dir);
}

}  // namespace
