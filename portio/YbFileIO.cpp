#include "YbFileIO.h"

#include <cstdlib>

#include "YbStrings.h"

YbFileIO::YbFileIO() = default;
YbFileIO::~YbFileIO() = default;

bool YbFileIO::Open(const char* name) {
    return Create(name);
}
bool YbFileIO::IsOpened() {
    return file != nullptr;
}
bool YbFileIO::CanRead() {
    return false;
}

void YbFileIO::Close() {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}

bool YbFileIO::OpenStream(const char* path, const char* mode, int whence) {
    if (!path) return false;
    Close();  // a second Create or Append must not leak the previous stream
    file = std::fopen(path, mode);
    if (!file) return false;
    // Unbuffered, so that a write the file system refuses (a full disk) comes back as a
    // short count at once instead of vanishing into the stream buffer.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::fseek(file, 0, whence);
    return true;
}

bool YbFileIO::Create(const char* path) {
    return OpenStream(path, "wb+", SEEK_SET);
}
bool YbFileIO::Create(const std::string& path) {
    return Create(path.c_str());
}
bool YbFileIO::Create(const char16_t* path) {
    char* narrow = WideToNarrow(path);
    bool ok = Create(static_cast<const char*>(narrow));
    std::free(narrow);
    return ok;
}

bool YbFileIO::Append(const char* path) {
    return OpenStream(path, "ab+", SEEK_END);
}
bool YbFileIO::Append(const std::string& path) {
    return Append(path.c_str());
}
bool YbFileIO::Append(const char16_t* path) {
    char* narrow = WideToNarrow(path);
    bool ok = Append(static_cast<const char*>(narrow));
    std::free(narrow);
    return ok;
}

int YbFileIO::RawWrite(const void* buf, int len, std::uint32_t) {
    if (!file) return YbErrPortClosed;
    if (len < 0) return YbErrPortClosed;
    if (len == 0) return 0;
    std::size_t n = std::fwrite(buf, 1, static_cast<std::size_t>(len), file);
    return static_cast<int>(n);
}
