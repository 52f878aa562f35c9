#pragma once
// The serial configuration calls of the device ports, mapped to termios.
//
// The device-control block keeps its Windows numbering (the serial open passes those
// numbers through unchanged); SetCommState turns it into raw-mode termios settings and
// reads them back, because tcsetattr reports success when any part of a request applied.
// Settings that termios cannot express fail with ERROR_INVALID_PARAMETER: 4 data bits,
// 1.5 stop bits with more than 5 data bits, DSR flow control on output, DTR handshake and
// a rate of 0. A rate without a termios speed constant is set as a number (termios2 with
// BOTHER), and read back like the rest. fBinary, fAbortOnError, fNull, the error,
// end-of-file and event characters and XonLim/XoffLim have no termios counterpart and are
// accepted without effect.

#include "winapi_file.h"

struct termios;

namespace winapi {

constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

enum : BYTE {
    NOPARITY = 0,
    ODDPARITY = 1,
    EVENPARITY = 2,
    MARKPARITY = 3,
    SPACEPARITY = 4,
};
enum : BYTE {
    ONESTOPBIT = 0,
    ONE5STOPBITS = 1,
    TWOSTOPBITS = 2,
};
enum : DWORD {
    DTR_CONTROL_DISABLE = 0,
    DTR_CONTROL_ENABLE = 1,
    DTR_CONTROL_HANDSHAKE = 2,
    RTS_CONTROL_DISABLE = 0,
    RTS_CONTROL_ENABLE = 1,
    RTS_CONTROL_HANDSHAKE = 2,
    RTS_CONTROL_TOGGLE = 3,
};
enum : DWORD {
    PURGE_TXABORT = 0x1,
    PURGE_RXABORT = 0x2,
    PURGE_TXCLEAR = 0x4,
    PURGE_RXCLEAR = 0x8,
};

// The device-control block, 28 bytes as its DCBlength field says.
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
static_assert(sizeof(DCB) == 28, "the device-control block is 28 bytes");

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

struct COMSTAT {
    DWORD flags;
    DWORD cbInQue;
    DWORD cbOutQue;
};

// Every call below needs a terminal handle; on any other handle it fails with
// ERROR_INVALID_FUNCTION (ERROR_INVALID_HANDLE for a closed one).

// Line error flags (always 0: the kernel reports no per-line error state) and the bytes
// waiting in the input queue (TIOCINQ) and output queue (TIOCOUTQ).
BOOL ClearCommError(HANDLE file, DWORD* errors, COMSTAT* status);
// The kernel's queues have a fixed size: only checks the handle.
BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue);
// Kept with the handle and applied by ReadFile and WriteFile.
BOOL SetCommTimeouts(HANDLE file, const COMMTIMEOUTS* timeouts);
BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts);
// The line settings as termios and the DTR and RTS lines have them; the rate as a number
// of bits per second, also where it has no speed constant.
BOOL GetCommState(HANDLE file, DCB* dcb);
// Applies the block (raw mode, see above), reads it back (the rates as numbers) and
// restores the previous settings when the device did not take all of it; then drives DTR
// and RTS as the block says, where the device has those lines.
BOOL SetCommState(HANDLE file, const DCB* dcb);
// tcflush of the queues named by the CLEAR flags; the ABORT flags have nothing to abort,
// as no transfer is in flight between calls.
BOOL PurgeComm(HANDLE file, DWORD flags);
// Kept with the handle; nothing in this layer waits for comm events.
BOOL SetCommMask(HANDLE file, DWORD mask);

// The pure mapping SetCommState applies: changes tio (the device's present settings) to
// what the block asks for and tells which modem lines to raise and to drop (TIOCM_DTR,
// TIOCM_RTS). False, with the error number, when termios cannot express the block. A rate
// without a speed constant leaves tio's speed as it was: SetCommState sets it as a number.
struct ModemLines {
    int raise = 0;
    int drop = 0;
};
bool DcbToTermios(const DCB& dcb, struct termios* tio, ModemLines* lines, DWORD* error);
// The reverse, for GetCommState: modemLines are the TIOCMGET bits, or -1 when the device
// has no modem lines (they then read as disabled).
void TermiosToDcb(const struct termios& tio, int modemLines, DCB* dcb);
// The termios speed constant of a rate in bits per second; false when there is none.
bool SpeedForBaudRate(DWORD baudRate, unsigned* speed);
// The rate of a termios speed constant; 0 for none.
DWORD BaudRateForSpeed(unsigned speed);

}  // namespace winapi
