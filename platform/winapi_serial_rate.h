#pragma once
// The line rates of a terminal as plain numbers of bits per second (termios2 with BOTHER),
// for the rates that have no termios speed constant. The kernel's termios definitions clash
// with <termios.h>, so they live in a translation unit of their own.

#include <cstdint>

namespace winapi::detail {

// The input and output rates the kernel holds for the terminal; false with errno set.
bool GetLineRates(int fd, std::uint32_t* inRate, std::uint32_t* outRate);
// Sets both rates (the input rate follows the output rate when they are equal) and leaves
// every other setting as it is; false with errno set.
bool SetLineRates(int fd, std::uint32_t inRate, std::uint32_t outRate);

}  // namespace winapi::detail
