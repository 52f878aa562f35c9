#include "YbMemoryIO.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

YbMemoryIO::YbMemoryIO() = default;
YbMemoryIO::~YbMemoryIO() = default;

bool YbMemoryIO::Open(const char* name) {
    if (!name) return false;
    // The name is a decimal capacity, read as atol reads it; what does not fit an int is
    // refused rather than wrapped.
    errno = 0;
    long long n = std::strtoll(name, nullptr, 10);
    if (errno == ERANGE || n < 1 || n > INT_MAX) return false;
    return Create(static_cast<int>(n));
}

bool YbMemoryIO::IsOpened() {
    std::lock_guard<std::mutex> hold(lock);
    return buffer != nullptr;
}
bool YbMemoryIO::CanRead() {
    return false;
}

void YbMemoryIO::Close() {
    std::lock_guard<std::mutex> hold(lock);
    if (buffer) {
        std::free(buffer);
        buffer = nullptr;
        capacity = 0;
        length = 0;
    }
}

bool YbMemoryIO::Create(int n) {
    std::lock_guard<std::mutex> hold(lock);
    if (n != 0) {
        // A second Create replaces the block; the old one is released, not leaked.
        if (buffer) {
            std::free(buffer);
            buffer = nullptr;
            capacity = 0;
            length = 0;
        }
        if (n > 0) buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(n)));
        if (buffer) {
            capacity = n;
            length = 0;
        }
    }
    return buffer != nullptr;
}

const char* YbMemoryIO::GetBuffer() {
    std::lock_guard<std::mutex> hold(lock);
    return buffer;
}
int YbMemoryIO::GetLength() {
    std::lock_guard<std::mutex> hold(lock);
    return length;
}
void YbMemoryIO::Reset() {
    std::lock_guard<std::mutex> hold(lock);
    length = 0;
}

int YbMemoryIO::RawWrite(const void* buf, int len, std::uint32_t) {
    std::lock_guard<std::mutex> hold(lock);
    if (!buffer) return YbErrPortClosed;
    // Whole or nothing, compared without wrapping.
    if (len < 0 || len > capacity - length) return YbErrPortClosed;
    if (len > 0) std::memcpy(buffer + length, buf, static_cast<std::size_t>(len));
    length += len;
    return len;
}
