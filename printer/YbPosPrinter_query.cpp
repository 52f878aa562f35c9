// Receipt printer queries: the transaction check, the real-time status and the device check.
// They are the only printer methods that read, and they use the caller's time-out.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "YbDeviceCheck.h"
#include "YbPrinter.h"

namespace {

constexpr unsigned char kStatusPoll[3] = {0x10, 0x04, 0x01};
constexpr unsigned char kRealtimeStatusRequest[12] = {0x10, 0x04, 0x01, 0x10, 0x04, 0x02,
                                                      0x10, 0x04, 0x03, 0x10, 0x04, 0x04};

constexpr unsigned char kTicketAnswer = 0x37;
constexpr unsigned char kTicketPrinted = 0x22;
constexpr unsigned char kTicketNotPrinted = 0x33;
// A real-time status byte has bits 1 and 4 set; bit 3 means offline.
constexpr unsigned char kStatusMarkBits = 0x12;
constexpr unsigned char kStatusOffline = 0x08;

// The single reads while waiting span at most one second, so that each silent second
// can send the next poll.
constexpr std::uint32_t kPollReadMs = 1000;

std::uint32_t LittleEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string YbExpectedPrinterMaker() {
    const char* name = std::getenv(kYbPrinterMakerVariable);
    if (!name || name[0] == '\0') return kYbDefaultPrinterMaker;
    return name;
}

int YbPosPrinter::QueryPrintResult(std::uint32_t index, int timeoutMs) {
    if (!io || !io->IsOpened()) return YbErrPortClosed;
    const std::uint32_t timeout = static_cast<std::uint32_t>(timeoutMs);
    io->ClearRecv();

    const unsigned char request[11] = {0x1D,
                                       0x28,
                                       0x48,
                                       0x06,
                                       0x00,
                                       0x30,
                                       0x30,
                                       static_cast<unsigned char>(index & 0xFFu),
                                       static_cast<unsigned char>((index >> 8) & 0xFFu),
                                       static_cast<unsigned char>((index >> 16) & 0xFFu),
                                       static_cast<unsigned char>((index >> 24) & 0xFFu)};
    int n = io->Write(request, sizeof request, timeout);
    if (n < 0) return n;
    if (n != static_cast<int>(sizeof request)) return YbErrWrite;

    YbWholeSecondTimer timer(timeout);
    for (;;) {
        if (!io || !io->IsOpened()) return YbErrPortClosed;
        if (timer.Expired()) return YbErrTimeout;
        unsigned char answer[7] = {};
        int r = io->Read(static_cast<void*>(&answer[0]), 1, kPollReadMs);
        // A port whose reader has gone because the printer hung up may not be closed yet.
        if (r < 0) return io->ReadRefused();
        if (r == 0) {
            n = io->Write(kStatusPoll, sizeof kStatusPoll, timeout);
            if (n < 0) return n;
            if (n != static_cast<int>(sizeof kStatusPoll)) return YbErrWrite;
            continue;
        }
        const unsigned char byte = answer[0];
        if (byte == kTicketAnswer) {
            r = io->Read(static_cast<void*>(&answer[1]), 1, timeout);
            if (r != 1 || (answer[1] != kTicketPrinted && answer[1] != kTicketNotPrinted)) continue;
            r = io->Read(static_cast<void*>(&answer[2]), 5, timeout);
            if (r != 5) continue;
            std::uint32_t answered = LittleEndian32(&answer[2]);
            if (answered != index) {
                // An answer to an older request: report it and keep waiting for ours.
                std::printf("dwSendIndex:%d dwRecvIndex:%d\r\n", static_cast<int>(index),
                            static_cast<int>(answered));
                std::fflush(stdout);
                continue;
            }
            std::printf("Ticket Result: %02X %02X %02X %02X %02X %02X %02X\r\n",
                        static_cast<unsigned>(answer[0]), static_cast<unsigned>(answer[1]),
                        static_cast<unsigned>(answer[2]), static_cast<unsigned>(answer[3]),
                        static_cast<unsigned>(answer[4]), static_cast<unsigned>(answer[5]),
                        static_cast<unsigned>(answer[6]));
            std::fflush(stdout);
            return answer[1] == kTicketPrinted ? 0 : YbErrPrintFailed;
        }
        if ((byte & kStatusMarkBits) == kStatusMarkBits) {
            std::printf("Printer RT Status: %02X\r\n", static_cast<unsigned>(byte));
            std::fflush(stdout);
            if (byte & kStatusOffline) return YbErrPrinterOffline;
        }
        // Any other byte is not ours to interpret.
    }
}

int YbPosPrinter::QueryRealtimeStatus(int timeoutMs) {
    if (!io) return YbErrPortClosed;
    unsigned char reply[4] = {};
    int r = io->WriteThenRead(kRealtimeStatusRequest, sizeof kRealtimeStatusRequest, reply,
                              sizeof reply, static_cast<std::uint32_t>(timeoutMs));
    if (r != static_cast<int>(sizeof reply)) return YbErrPortClosed;
    // Packed unsigned, then taken as the int it was always returned as: a fourth byte of
    // 80 or more gives a negative status.
    return static_cast<std::int32_t>(LittleEndian32(reply));
}

int YbPosPrinter::CheckPrinter(int timeoutMs) {
    if (!io || !io->IsOpened()) return YbErrPortClosed;
    const std::uint32_t timeout = static_cast<std::uint32_t>(timeoutMs);
    io->ClearRecv();
    int n = io->Write(kYbMakerNameRequest, sizeof kYbMakerNameRequest, timeout);
    if (n < 0) return n;
    if (n != static_cast<int>(sizeof kYbMakerNameRequest)) return YbErrWrite;

    const std::string expected = YbExpectedPrinterMaker();
    YbWholeSecondTimer timer(timeout);
    bool inAnswer = false;
    std::string name;
    for (;;) {
        if (!io || !io->IsOpened()) return YbErrPortClosed;
        if (timer.Expired()) return YbErrTimeout;
        unsigned char byte = 0;
        int r = io->Read(static_cast<void*>(&byte), 1, kPollReadMs);
        if (r < 0) return io->ReadRefused();
        if (r == 0) continue;
        if (!inAnswer) {
            // Status bytes the printer sends on its own may come first.
            if (byte == kYbMakerNameHeader) inAnswer = true;
            continue;
        }
        if (byte == 0) return name == expected ? 0 : YbErrUnknownPrinter;
        if (name.size() == kYbMakerNameMaxLength) return YbErrUnknownPrinter;
        name.push_back(static_cast<char>(byte));
    }
}
