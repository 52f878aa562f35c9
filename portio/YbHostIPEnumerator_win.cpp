/*
 * Fills the caller's buffer with this machine's IPv4 addresses as a narrow list; when the lookup
 * fails, the list is finished empty.
 */
#include "YbHostIPEnumerator_win.h"

#include <string>
#include <vector>

#include "winapi_socket.h"

int YbHostIPEnumerator_win::EnumA(char* buf, unsigned size, int* needed) {
    YbNarrowListWriter list(buf, size);
    std::vector<std::string> addresses;
    if (winapi::LocalIPv4Addresses(&addresses)) {
        for (const std::string& address : addresses)
            list.Add(address);
    }
    return list.Finish(needed);
}
