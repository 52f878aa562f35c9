// The network printer search of the API: one search object, address list and UDP port
// for each call, all on the caller's thread.

#include <cstdio>
#include <memory>
#include <new>

#include "YbApi.h"
#include "YbApiCall.h"
#include "YbHostIPEnumerator_win.h"
#include "YbNetPrinterEnumerator.h"
#include "YbSocketIO_win.h"
#include "winapi_socket.h"

namespace {

// A search that throws (memory running out, say) or whose port cannot be made ends there;
// Winsock is still ended, and the result is -1, as nothing was searched.
template <typename Callback>
int Discover(int timeoutMs, int* cancel, Callback callback, void* user) {
    winapi::WSADATA data;
    if (winapi::WSAStartup(winapi::MAKEWORD(2, 2), &data) != 0) {
        std::fputs("Unable to load Winsock\n", stderr);
        std::fflush(stderr);
    }
    bool searched = YbNoThrow(false, [&] {
        YbHostIPEnumerator_win hostAddresses;
        std::unique_ptr<YbUdpClientIO_win> port(new (std::nothrow) YbUdpClientIO_win);
        if (!port) return false;
        YbNetPrinterEnumerator search;
        search.hostAddresses = &hostAddresses;
        search.searchPort = port.get();
        search.DiscoverAll(timeoutMs, cancel, callback, user);
        port.reset();
        return true;
    });
    int cleanup = winapi::WSACleanup();
    return searched ? cleanup : -1;
}

}  // namespace

extern "C" {

int YbEnum_DiscoverNetPrinters(int timeoutMs, int* cancel, YbNetPrinterCallback callback,
                               void* user) {
    return Discover(timeoutMs, cancel, callback, user);
}

int YbEnum_DiscoverNetPrintersW(int timeoutMs, int* cancel, YbNetPrinterCallbackW callback,
                                void* user) {
    return Discover(timeoutMs, cancel, callback, user);
}

}  // extern "C"
