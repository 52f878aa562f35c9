#include "NetGuard.h"

#include <net/if.h>

#include <cstring>

namespace tessuro::test {

bool InPrivateNetwork(std::string* why) {
    // if_nameindex asks the kernel over netlink, so it lists the interfaces of the
    // namespace the process is in (sysfs may still show the host's).
    struct if_nameindex* list = if_nameindex();
    if (!list) {
        if (why) *why = "cannot list the network interfaces";
        return false;
    }
    bool ok = true;
    for (struct if_nameindex* i = list; i->if_index != 0; ++i) {
        const char* name = i->if_name;
        if (std::strcmp(name, "lo") == 0) continue;
        if (std::strncmp(name, kTestInterfacePrefix, std::strlen(kTestInterfacePrefix)) == 0)
            continue;
        ok = false;
        if (why) *why = std::string("interface ") + name;
        break;
    }
    if_freenameindex(list);
    return ok;
}

}  // namespace tessuro::test
