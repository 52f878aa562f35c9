/*
 * Carries out the serial configuration calls on the terminal behind a file handle. Each call first
 * resolves the handle through LookupTty and then works on the object's descriptor with tcgetattr,
 * tcsetattr and the modem-line ioctls. DcbToTermios and TermiosToDcb translate between the
 * device-control block and termios, using the speed table for rates that have a constant. Rates
 * without a constant go through GetLineRates and SetLineRates as plain numbers. Time-outs and the
 * comm mask are only stored on the FileObject, where the transfer calls read them.
 */
#include "winapi_serial.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

#include "winapi_file_internal.h"
#include "winapi_serial_rate.h"

namespace winapi {

namespace {

struct SpeedEntry {
    DWORD rate;
    speed_t speed;
};

// Both lookups scan this table in order; a rate missing from it, such as 250000, has no constant
// and takes the numeric path of SetCommState.
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// What SetCommState compares after applying a block.
constexpr tcflag_t kCflagChecked = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
// These are the bits DcbToTermios derives from the block; the other flags it clears, such as
// ISTRIP or OPOST, are not compared after applying.
constexpr tcflag_t kIflagChecked = IXON | IXOFF | INPCK;

// The terminal behind a handle; null with the error set otherwise.
std::shared_ptr<detail::FileObject> LookupTty(HANDLE file) {
    // LookupFile has already set ERROR_INVALID_HANDLE when it returns null; only a live file that
    // is not a terminal gets ERROR_INVALID_FUNCTION here.
    std::shared_ptr<detail::FileObject> f = detail::LookupFile(file);
    if (f && !f->isTty) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    return f;
}

// Reads errno at once, so it must be called straight after the failing call, before anything else
// can overwrite errno.
BOOL FailErrno() {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
}

// Devices without modem lines (a pseudo-terminal, say) refuse the modem ioctls.
bool NoModemLines(int err) {
    return err == ENOTTY || err == EINVAL;
}

}  // namespace

// Takes the first exact match, for example 9600 gives B9600; for 250000 it returns false and
// leaves *speed untouched.
bool SpeedForBaudRate(DWORD baudRate, unsigned* speed) {
    for (const SpeedEntry& e : kSpeeds) {
        if (e.rate == baudRate) {
            *speed = e.speed;
            return true;
        }
    }
    return false;
}

// Any speed not in the table, B0 included, gives 0.
DWORD BaudRateForSpeed(unsigned speed) {
    for (const SpeedEntry& e : kSpeeds) {
        if (e.speed == speed) return e.rate;
    }
    return 0;
}

bool DcbToTermios(const DCB& dcb, struct termios* tio, ModemLines* lines, DWORD* error) {
    // The error is written only when the caller passed a pointer; on refusal neither *tio nor
    // *lines changes, because all work is done on the copy t.
    auto refuse = [&]() {
        if (error) *error = ERROR_INVALID_PARAMETER;
        return false;
    };
    ModemLines out;
    // A rate without a speed constant is SetCommState's to set, as a number; the speed
    // bits stay as they are meanwhile.
    if (dcb.BaudRate == 0) return refuse();
    speed_t speed = 0;
    const bool constant = SpeedForBaudRate(dcb.BaudRate, &speed);

    struct termios t = *tio;
    // Raw mode: input translations, software flow control and parity checking are cleared, so the
    // switches below turn on only what the block asks for.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK | IGNPAR);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Clearing first means a CSTOPB or PARENB from the previous settings cannot survive a block
    // that asks for one stop bit or no parity.
    t.c_cflag &= ~kCflagChecked;
    // No input rate of its own: input runs at the output rate.
    t.c_cflag &= ~static_cast<tcflag_t>(CIBAUD);
    t.c_cflag |= CREAD | CLOCAL;
    // At least one byte per read: "nothing yet" then reads as EAGAIN, and end of file only
    // comes from a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;

    // Any other size, 4 or 9 for example, is refused.
    switch (dcb.ByteSize) {
        case 5:
            t.c_cflag |= CS5;
            break;
        case 6:
            t.c_cflag |= CS6;
            break;
        case 7:
            t.c_cflag |= CS7;
            break;
        case 8:
            t.c_cflag |= CS8;
            break;
        default:
            return refuse();
    }
    switch (dcb.Parity) {
        case NOPARITY:
            break;
        case ODDPARITY:
            t.c_cflag |= PARENB | PARODD;
            break;
        case EVENPARITY:
            t.c_cflag |= PARENB;
            break;
        case MARKPARITY:
            // Mark parity is CMSPAR with PARODD, space parity is CMSPAR alone; TermiosToDcb reads
            // them back the same way.
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case SPACEPARITY:
            t.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            return refuse();
    }
    // fParity only turns on input checking; parity generation comes from Parity alone, so fParity
    // with NOPARITY sets INPCK without any parity bit.
    if (dcb.fParity) t.c_iflag |= INPCK;
    switch (dcb.StopBits) {
        case ONESTOPBIT:
            break;
        case ONE5STOPBITS:
            // A UART sends 1.5 stop bits for CSTOPB only at 5 data bits.
            if (dcb.ByteSize != 5) return refuse();
            t.c_cflag |= CSTOPB;
            break;
        case TWOSTOPBITS:
            t.c_cflag |= CSTOPB;
            break;
        default:
            return refuse();
    }
    if (dcb.fOutxDsrFlow) return refuse();
    // The kernel's CTS flow control also drives RTS for the input side.
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
    if (dcb.fOutX) t.c_iflag |= IXON;
    if (dcb.fInX) t.c_iflag |= IXOFF;
    // VSTART and VSTOP are written only with software flow control on; otherwise the terminal's
    // existing characters stay.
    if (dcb.fOutX || dcb.fInX) {
        t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
        t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    }

    // DTR_CONTROL_HANDSHAKE (2) falls to the default and is refused.
    switch (dcb.fDtrControl) {
        case DTR_CONTROL_DISABLE:
            out.drop |= TIOCM_DTR;
            break;
        case DTR_CONTROL_ENABLE:
            out.raise |= TIOCM_DTR;
            break;
        default:
            return refuse();
    }
    switch (dcb.fRtsControl) {
        case RTS_CONTROL_DISABLE:
            // With CRTSCTS set the kernel drives RTS itself, so neither the disable nor the enable
            // case touches the line then.
            if (!(t.c_cflag & CRTSCTS)) out.drop |= TIOCM_RTS;
            break;
        case RTS_CONTROL_ENABLE:
            if (!(t.c_cflag & CRTSCTS)) out.raise |= TIOCM_RTS;
            break;
        case RTS_CONTROL_HANDSHAKE:
            break;
        // RTS_CONTROL_TOGGLE (3) is refused.
        default:
            return refuse();
    }

    // Input and output get the same constant; with no constant the speed bits of t are left as
    // they were.
    if (constant && (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0)) return refuse();
    *tio = t;
    if (lines) *lines = out;
    return true;
}

void TermiosToDcb(const struct termios& tio, int modemLines, DCB* dcb) {
    dcb->DCBlength = sizeof(DCB);
    // 0 when the output speed is not in the table; GetCommState then overwrites it with the rate
    // read as a number.
    dcb->BaudRate = BaudRateForSpeed(cfgetospeed(&tio));
    dcb->fBinary = 1;
    dcb->fParity = (tio.c_iflag & INPCK) ? 1 : 0;
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            dcb->ByteSize = 5;
            break;
        case CS6:
            dcb->ByteSize = 6;
            break;
        case CS7:
            dcb->ByteSize = 7;
            break;
        default:
            dcb->ByteSize = 8;
            break;
    }
    if (!(tio.c_cflag & PARENB)) {
        dcb->Parity = NOPARITY;
    } else if (tio.c_cflag & CMSPAR) {
        dcb->Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    } else {
        dcb->Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    }
    if (!(tio.c_cflag & CSTOPB)) {
        dcb->StopBits = ONESTOPBIT;
    } else {
        // CSTOPB at 5 data bits reads back as 1.5 stop bits, so a block asking for TWOSTOPBITS at
        // 5 data bits comes back as ONE5STOPBITS.
        dcb->StopBits = dcb->ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    }
    bool cts = (tio.c_cflag & CRTSCTS) != 0;
    dcb->fOutxCtsFlow = cts ? 1 : 0;
    dcb->fOutxDsrFlow = 0;
    dcb->fOutX = (tio.c_iflag & IXON) ? 1 : 0;
    dcb->fInX = (tio.c_iflag & IXOFF) ? 1 : 0;
    dcb->XonChar = static_cast<char>(tio.c_cc[VSTART]);
    dcb->XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    // With modemLines at -1 both tests fail, so DTR and RTS read as disabled.
    bool dtr = modemLines >= 0 && (modemLines & TIOCM_DTR);
    bool rts = modemLines >= 0 && (modemLines & TIOCM_RTS);
    dcb->fDtrControl = dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    // Hardware flow control takes precedence over the RTS line's present state.
    dcb->fRtsControl =
        cts ? RTS_CONTROL_HANDSHAKE : (rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE);
}

BOOL ClearCommError(HANDLE file, DWORD* errors, COMSTAT* status) {
    auto f = LookupTty(file);
    if (!f) return FALSE;
    int in = 0;
    int out = 0;
    // A terminal that has hung up fails every ioctl with EIO.
    if (ioctl(f->fd, TIOCINQ, &in) != 0) return FailErrno();
    if (ioctl(f->fd, TIOCOUTQ, &out) != 0) return FailErrno();
    // The error flags and COMSTAT flags are always 0; only the two queue counts come from the
    // device.
    if (errors) *errors = 0;
    if (status) {
        status->flags = 0;
        status->cbInQue = static_cast<DWORD>(in);
        status->cbOutQue = static_cast<DWORD>(out);
    }
    return TRUE;
}

// The queue sizes are ignored.
BOOL SetupComm(HANDLE file, DWORD, DWORD) {
    return LookupTty(file) ? TRUE : FALSE;
}

BOOL SetCommTimeouts(HANDLE file, const COMMTIMEOUTS* timeouts) {
    auto f = LookupTty(file);
    if (!f) return FALSE;
    if (!timeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Stored on the file object without checking the values.
    f->SetTimeouts(*timeouts);
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
    auto f = LookupTty(file);
    if (!f) return FALSE;
    if (!timeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *timeouts = f->Timeouts();
    return TRUE;
}

BOOL GetCommState(HANDLE file, DCB* dcb) {
    auto f = LookupTty(file);
    if (!f) return FALSE;
    if (!dcb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct termios tio;
    if (tcgetattr(f->fd, &tio) != 0) return FailErrno();
    int lines = 0;
    // A device without modem lines passes -1 to TermiosToDcb instead of failing the call.
    if (ioctl(f->fd, TIOCMGET, &lines) != 0) {
        if (!NoModemLines(errno)) return FailErrno();
        lines = -1;
    }
    TermiosToDcb(tio, lines, dcb);
    // The rate as a number, also where it has no speed constant.
    std::uint32_t in = 0;
    std::uint32_t out = 0;
    // When the numeric rates cannot be read, the rate from the speed table stays.
    if (detail::GetLineRates(f->fd, &in, &out)) dcb->BaudRate = out;
    return TRUE;
}

BOOL SetCommState(HANDLE file, const DCB* dcb) {
    auto f = LookupTty(file);
    if (!f) return FALSE;
    if (!dcb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The settings and rates before the change are kept so that restore can put them back if the
    // device refuses part of the block.
    struct termios before;
    if (tcgetattr(f->fd, &before) != 0) return FailErrno();
    std::uint32_t beforeIn = 0;
    std::uint32_t beforeOut = 0;
    const bool haveRates = detail::GetLineRates(f->fd, &beforeIn, &beforeOut);
    struct termios wanted = before;
    ModemLines lines;
    DWORD error = 0;
    if (!DcbToTermios(*dcb, &wanted, &lines, &error)) {
        SetLastError(error);
        return FALSE;
    }
    // The previous settings, the rates included (tcsetattr cannot restore a rate that has
    // no speed constant).
    auto restore = [&]() {
        tcsetattr(f->fd, TCSANOW, &before);
        std::uint32_t in = 0;
        std::uint32_t out = 0;
        if (haveRates && detail::GetLineRates(f->fd, &in, &out) &&
            (in != beforeIn || out != beforeOut))
            detail::SetLineRates(f->fd, beforeIn, beforeOut);
    };
    unsigned speed = 0;
    const bool constant = SpeedForBaudRate(dcb->BaudRate, &speed);
    if (tcsetattr(f->fd, TCSANOW, &wanted) != 0) return FailErrno();
    // For example 250000: wanted kept the old speed bits, and SetLineRates now sets 250000 both
    // ways. errno is saved first because restore makes calls of its own.
    if (!constant && !detail::SetLineRates(f->fd, dcb->BaudRate, dcb->BaudRate)) {
        int e = errno;
        restore();
        SetLastError(e == EINVAL ? ERROR_INVALID_PARAMETER : ErrorFromErrno(e));
        return FALSE;
    }
    struct termios got;
    if (tcgetattr(f->fd, &got) != 0) return FailErrno();
    // The rates as the device took them: a device that cannot run at a rate changes it.
    std::uint32_t gotIn = dcb->BaudRate;
    std::uint32_t gotOut = dcb->BaudRate;
    bool ratesRead = detail::GetLineRates(f->fd, &gotIn, &gotOut);
    if (!constant && !ratesRead) return FailErrno();
    bool speedsTaken = !constant || (cfgetospeed(&got) == cfgetospeed(&wanted) &&
                                     cfgetispeed(&got) == cfgetispeed(&wanted));
    // For example, a device that drops CMSPAR fails this comparison, so the old settings come back
    // and the call fails with ERROR_INVALID_PARAMETER.
    if ((got.c_cflag & kCflagChecked) != (wanted.c_cflag & kCflagChecked) ||
        (got.c_iflag & kIflagChecked) != (wanted.c_iflag & kIflagChecked) || !speedsTaken ||
        gotIn != dcb->BaudRate || gotOut != dcb->BaudRate) {
        restore();
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The modem lines are driven only after the block was accepted, so a refused block leaves DTR
    // and RTS alone; a device without these lines is not an error.
    if (lines.raise && ioctl(f->fd, TIOCMBIS, &lines.raise) != 0 && !NoModemLines(errno)) {
        return FailErrno();
    }
    if (lines.drop && ioctl(f->fd, TIOCMBIC, &lines.drop) != 0 && !NoModemLines(errno)) {
        return FailErrno();
    }
    return TRUE;
}

BOOL PurgeComm(HANDLE file, DWORD flags) {
    auto f = LookupTty(file);
    if (!f) return FALSE;
    bool in = (flags & PURGE_RXCLEAR) != 0;
    bool out = (flags & PURGE_TXCLEAR) != 0;
    // For example PURGE_TXABORT|PURGE_RXCLEAR gives TCIFLUSH; with neither CLEAR flag set nothing
    // is flushed and the call succeeds.
    int which = in && out ? TCIOFLUSH : (in ? TCIFLUSH : TCOFLUSH);
    if ((in || out) && tcflush(f->fd, which) != 0) return FailErrno();
    return TRUE;
}

BOOL SetCommMask(HANDLE file, DWORD mask) {
    auto f = LookupTty(file);
    if (!f) return FALSE;
    // Stored atomically without checking; the value has no effect here.
    f->commMask.store(mask);
    return TRUE;
}

}  // namespace winapi
