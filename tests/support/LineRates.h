#pragma once
// The rates a terminal runs at, in bits per second, as the kernel holds them (termios2), so
// that tests see every rate, also those without a termios speed constant. On a
// pseudo-terminal's master they are the slave's.

namespace tessuro::test {

bool ReadLineRates(int fd, unsigned* inRate, unsigned* outRate);

}  // namespace tessuro::test
