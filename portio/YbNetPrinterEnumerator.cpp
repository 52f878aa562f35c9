/*
 * Searches for network printers over a UDP port it opens, and turns each accepted answer into MAC,
 * IPv4 and name texts. DiscoverAll walks the local addresses and runs DiscoverOn for each.
 * DiscoverOn opens searchPort and runs Search, which sends the query and takes answers until a
 * receive comes back empty, then sends again until the timer or cancel flag ends it, and closes
 * the port. NarrowReport and WideReport adapt Search's narrow Report to the caller's callback
 * through a context on DiscoverOn's stack.
 */
#include "YbNetPrinterEnumerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "YbIO.h"
#include "YbStrings.h"

namespace {

constexpr const char* kBroadcastAddress = "255.255.255.255";
constexpr const char16_t* kBroadcastAddressW = u"255.255.255.255";

// Sent unchanged on every pass; Write must return exactly kQueryLength for the search to go on.
const unsigned char kQuery[YbNetPrinterEnumerator::kQueryLength] = {
    0x45, 0x50, 0x53, 0x4F, 0x4E, 0x51, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
// The first six bytes of every answer (the query's tag with its last letter in lower case).
const unsigned char kAnswerTag[6] = {0x45, 0x50, 0x53, 0x4F, 0x4E, 0x71};
// Offsets into a 184-byte answer: six MAC bytes at 14, and the name from 56 to the end, since 56 +
// 128 = 184.
constexpr int kMacOffset = 14;
constexpr int kNameOffset = 56;
constexpr int kNameLength = 128;
// Larger than kAnswerLength, so a full answer fits with room to spare.
constexpr int kReceiveBufferSize = 200;
// Used as the socket's send and receive time-outs and for each query write; as receive time-out it
// sets how long a pass waits for answers before the next query.
constexpr int kQueryTimeoutMs = 1000;

// A null pointer never cancels; the acquire load sees a flag set by another thread while the
// search runs.
bool Cancelled(int* cancel) {
    return cancel && __atomic_load_n(cancel, __ATOMIC_ACQUIRE) != 0;
}

// Carries what the caller's callback needs beyond the answer's texts, because Report passes only
// one context pointer.
struct NarrowContext {
    YbNetPrinterCallback callback;
    const char* localIp;
    void* user;
};

// localIp is null for the unbound search DiscoverAll runs when no address is listed.
void NarrowReport(const char* mac, const char* ip, const char* name, void* context) {
    auto* c = static_cast<NarrowContext*>(context);
    if (c->callback) c->callback(c->localIp, mac, ip, name, c->user);
}

struct WideContext {
    YbNetPrinterCallbackW callback;
    const char16_t* localIp;
    void* user;
};

void WideReport(const char* mac, const char* ip, const char* name, void* context) {
    auto* c = static_cast<WideContext*>(context);
    if (!c->callback) return;
    // The three wide copies are freed on every path; std::free of a null copy does nothing. An
    // answer whose MAC or address cannot be converted is dropped.
    char16_t* wmac = NarrowToWide(mac);
    char16_t* wip = NarrowToWide(ip);
    char16_t* wname = NarrowToWide(name);
    // A name the locale cannot convert is shown as the address, as an empty one is.
    if (wmac && wip) c->callback(c->localIp, wmac, wip, wname ? wname : wip, c->user);
    std::free(wmac);
    std::free(wip);
    std::free(wname);
}

}  // namespace

void YbNetPrinterEnumerator::Search(int timeoutMs, int* cancel, Report report, void* context) {
    YbUdpClientIO* port = searchPort;
    port->SetReuseAddr(true);
    port->SetBroadcast(true);
    port->SetRecvTimeout(kQueryTimeoutMs);
    port->SetSendTimeout(kQueryTimeoutMs);
    // timeoutMs bounds the whole search in whole seconds, not each pass: 1000 ms gives a limit of
    // 1, so the search ends once more than one whole second has passed.
    YbWholeSecondTimer timer(static_cast<std::uint32_t>(timeoutMs));

    if (port->IsOpened()) {
        while (!Cancelled(cancel)) {
            if (timer.Expired() || !port->IsOpened() || !port->CanWrite()) break;
            // A short or refused query write ends the search; the port is still closed below.
            if (port->Write(kQuery, kQueryLength, kQueryTimeoutMs) != kQueryLength) break;
            if (!port->IsOpened()) break;
            // Answers that keep coming less than a second apart hold the next query back.
            while (!Cancelled(cancel)) {
                if (timer.Expired()) break;
                char answer[kReceiveBufferSize] = {};
                std::uint32_t from = 0;
                std::uint16_t fromPort = 0;
                int n = port->RecvFrom(answer, kReceiveBufferSize, &from, &fromPort);
                // Zero or a failure ends the pass and sends the next query.
                if (n < 1) break;
                // Only datagrams of exactly kAnswerLength bytes that start with the answer tag are
                // reported; any other is skipped and the pass goes on.
                if (n == kAnswerLength && std::memcmp(answer, kAnswerTag, sizeof kAnswerTag) == 0) {
                    const auto* bytes = reinterpret_cast<const unsigned char*>(answer);
                    char mac[18];
                    // Six bytes as upper-case hex pairs joined by hyphens: 17 characters and the
                    // NUL fill mac exactly.
                    std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X",
                                  bytes[kMacOffset], bytes[kMacOffset + 1], bytes[kMacOffset + 2],
                                  bytes[kMacOffset + 3], bytes[kMacOffset + 4],
                                  bytes[kMacOffset + 5]);
                    // Octets are printed in the order they lie in memory, so from must hold the
                    // first octet first; 15 characters is the longest, and ip holds them with the
                    // NUL.
                    const auto* octets = reinterpret_cast<const unsigned char*>(&from);
                    char ip[16];
                    std::snprintf(ip, sizeof ip, "%d.%d.%d.%d", octets[0], octets[1], octets[2],
                                  octets[3]);
                    // The name field ends the answer: at most 128 bytes, NUL or not.
                    char name[kNameLength + 1] = {};
                    std::memcpy(name, answer + kNameOffset,
                                strnlen(answer + kNameOffset, kNameLength));
                    // The texts live in this frame, so report and the callbacks must copy what
                    // they keep.
                    report(mac, ip, name[0] ? name : ip, context);
                }
                if (!port->IsOpened()) break;
            }
            if (!port->IsOpened()) break;
        }
    }
    // Reached on every path, including a port that was not open, where CloseAndNotify does
    // nothing.
    port->CloseAndNotify();
}

void YbNetPrinterEnumerator::DiscoverOn(const char* localIp, int localPort, const char* remoteIp,
                                        int remotePort, int timeoutMs, int* cancel,
                                        YbNetPrinterCallback callback, void* user) {
    if (!searchPort) return;
    // A socket that does not open leaves the callback uncalled.
    if (!searchPort->OpenSocket(localIp, localPort, remoteIp, remotePort)) return;
    NarrowContext context{callback, localIp, user};
    Search(timeoutMs, cancel, &NarrowReport, &context);
}

void YbNetPrinterEnumerator::DiscoverOn(const char16_t* localIp, int localPort,
                                        const char16_t* remoteIp, int remotePort, int timeoutMs,
                                        int* cancel, YbNetPrinterCallbackW callback, void* user) {
    if (!searchPort) return;
    char* narrowLocal = WideToNarrow(localIp);
    char* narrowRemote = WideToNarrow(remoteIp);
    // A local address without a narrow form searches nowhere rather than unbound.
    bool opened = (!localIp || narrowLocal) &&
                  searchPort->OpenSocket(static_cast<const char*>(narrowLocal), localPort,
                                         static_cast<const char*>(narrowRemote), remotePort);
    std::free(narrowLocal);
    std::free(narrowRemote);
    if (!opened) return;
    // The callback gets the caller's own wide localIp, not the narrowed copy freed above.
    WideContext context{callback, localIp, user};
    Search(timeoutMs, cancel, &WideReport, &context);
}

void YbNetPrinterEnumerator::DiscoverAll(int timeoutMs, int* cancel, YbNetPrinterCallback callback,
                                         void* user) {
    char list[100] = {};
    int count = 0;
    // The list is read as count NUL-ended entries back to back.
    if (hostAddresses) count = hostAddresses->EnumA(list, sizeof list, nullptr);
    if (count >= 1) {
        const char* end = list + sizeof list;
        const char* entry = list;
        // Example: entries of 11 and 8 characters; the first has its NUL at offset 11 and the
        // second starts at 12. An empty entry or the buffer's end stops the walk.
        for (int i = 0; i < count && entry < end && *entry; ++i) {
            if (Cancelled(cancel)) break;
            std::size_t len = strnlen(entry, static_cast<std::size_t>(end - entry));
            if (entry + len == end) break;  // not terminated inside the list
            // Each search opens and closes searchPort and waits its own full time-out, so n
            // addresses take about n times timeoutMs.
            DiscoverOn(entry, 0, kBroadcastAddress, kSearchPort, timeoutMs, cancel, callback, user);
            entry += len + 1;
        }
        return;
    }
    // No enumerator or no address listed: one unbound search to the broadcast address.
    DiscoverOn(static_cast<const char*>(nullptr), 0, kBroadcastAddress, kSearchPort, timeoutMs,
               cancel, callback, user);
}

void YbNetPrinterEnumerator::DiscoverAll(int timeoutMs, int* cancel, YbNetPrinterCallbackW callback,
                                         void* user) {
    char16_t list[100] = {};
    int count = 0;
    if (hostAddresses) count = hostAddresses->EnumW(list, sizeof list, nullptr);
    if (count >= 1) {
        // end counts char16_t elements, not bytes, so the walk stays inside the 100 elements.
        const char16_t* end = list + sizeof list / sizeof list[0];
        const char16_t* entry = list;
        for (int i = 0; i < count && entry < end && *entry; ++i) {
            if (Cancelled(cancel)) break;
            const char16_t* stop = entry;
            while (stop < end && *stop)
                ++stop;
            if (stop == end) break;  // not terminated inside the list
            DiscoverOn(entry, 0, kBroadcastAddressW, kSearchPort, timeoutMs, cancel, callback,
                       user);
            entry = stop + 1;
        }
        return;
    }
    DiscoverOn(static_cast<const char16_t*>(nullptr), 0, kBroadcastAddressW, kSearchPort, timeoutMs,
               cancel, callback, user);
}
