#pragma once
// The device check's exchange: the printer-ID request for the maker name (GS I 66), which
// a printer answers with "_", its maker name and a NUL. The check accepts the printer when
// that name equals the expected maker name, a setting of this installation.

#include <cstddef>
#include <string>

constexpr unsigned char kYbMakerNameRequest[3] = {0x1D, 0x49, 0x42};
constexpr unsigned char kYbMakerNameHeader = 0x5F;  // '_'
// The longest name the printer-ID answer carries; a longer one is not a valid answer.
constexpr std::size_t kYbMakerNameMaxLength = 80;

// The environment variable that names the expected maker, and the name used when it is
// unset or empty.
constexpr const char* kYbPrinterMakerVariable = "TESSURO_PRINTER_MAKER";
constexpr const char* kYbDefaultPrinterMaker = "Vantrel";

// The expected maker name, read from the environment on every call.
std::string YbExpectedPrinterMaker();
