// No <termios.h> here: <asm/termbits.h> defines its own struct termios.
#include "winapi_serial_rate.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace winapi::detail {

bool GetLineRates(int fd, std::uint32_t* inRate, std::uint32_t* outRate) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    if (inRate) *inRate = t.c_ispeed;
    if (outRate) *outRate = t.c_ospeed;
    return true;
}

bool SetLineRates(int fd, std::uint32_t inRate, std::uint32_t outRate) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER;
    t.c_ospeed = outRate;
    t.c_ispeed = outRate;
    if (inRate != outRate) {
        // An input rate of its own; with none (B0 in the input bits) input follows output.
        t.c_cflag |= static_cast<tcflag_t>(BOTHER) << IBSHIFT;
        t.c_ispeed = inRate;
    }
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace winapi::detail
