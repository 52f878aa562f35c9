#pragma once
// The network printer search: a 14-byte query broadcast to UDP port 3289 from each local
// address in turn, re-sent after every quiet second; every well-formed 184-byte answer is
// reported with the printer's MAC address, IPv4 address and name. As a list it lists nothing.

#include <cstdint>

#include "YbEnumerator.h"
#include "YbSocketIO.h"
#include "YbTypes.h"

class YbNetPrinterEnumerator : public YbEnumerator {
public:
    static constexpr int kQueryLength = 14;
    static constexpr int kAnswerLength = 184;
    static constexpr int kSearchPort = 3289;

    // The local addresses to search on (may be null) and the UDP port the search opens,
    // uses and closes (may be null: nothing is searched). Neither is owned.
    YbEnumerator* hostAddresses = nullptr;
    YbUdpClientIO* searchPort = nullptr;

    // Searches on every local address in turn, each for the whole time-out (or once
    // without a local address when none is listed), until *cancel becomes non-zero. The
    // callback runs on this thread.
    void DiscoverAll(int timeoutMs, int* cancel, YbNetPrinterCallback callback, void* user);
    void DiscoverAll(int timeoutMs, int* cancel, YbNetPrinterCallbackW callback, void* user);
    // One search from localIp (null: unbound) to remoteIp and remotePort.
    void DiscoverOn(const char* localIp, int localPort, const char* remoteIp, int remotePort,
                    int timeoutMs, int* cancel, YbNetPrinterCallback callback, void* user);
    void DiscoverOn(const char16_t* localIp, int localPort, const char16_t* remoteIp,
                    int remotePort, int timeoutMs, int* cancel, YbNetPrinterCallbackW callback,
                    void* user);

private:
    // The texts of one accepted answer, valid during the call.
    using Report = void (*)(const char* mac, const char* ip, const char* name, void* context);
    // The query passes of an open search port, then its close.
    void Search(int timeoutMs, int* cancel, Report report, void* context);
};
