#pragma once
// Ownership of the malloc'd buffers that the image and raster functions and the text
// conversions return: freed also when a call throws on the way.

#include <cstdint>
#include <cstdlib>
#include <memory>

struct YbFreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

using YbMallocPtr = std::unique_ptr<std::uint8_t, YbFreeDeleter>;
using YbMallocText = std::unique_ptr<char, YbFreeDeleter>;
