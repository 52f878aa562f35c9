// Kept apart from <termios.h>, whose struct termios clashes with the kernel's.
#include "LineRates.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tessuro::test {

bool ReadLineRates(int fd, unsigned* inRate, unsigned* outRate) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    if (inRate) *inRate = t.c_ispeed;
    if (outRate) *outRate = t.c_ospeed;
    return true;
}

}  // namespace tessuro::test
