#pragma once
// Decodes one bi-level image entity with the JBIG-KIT command-line decoder, so that the
// encoder's output is checked by an implementation other than the one that wrote it.

#include <cstdint>
#include <string>
#include <vector>

namespace tessuro::test {

struct DecodedBitmap {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rows;  // (width + 7) / 8 bytes per row
};

DecodedBitmap DecodeJbig(const std::uint8_t* bie, std::size_t length);

}  // namespace tessuro::test
