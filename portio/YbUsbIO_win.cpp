#include "YbUsbIO_win.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "YbDeviceEnumerators_win.h"

bool YbUsbBaseOnVidPidIO::Open(int, int) {
    return false;
}

bool YbUsbBaseOnVidPidIO::Reserved(std::uint32_t, std::uint32_t, std::uint32_t) {
    return true;
}

YbUsbIO_win::YbUsbIO_win() = default;

YbUsbIO_win::~YbUsbIO_win() {
    WaitForThreads();
}

bool YbUsbIO_win::Open(const char* devicePath) {
    // Already open: a second handle and a second reader would leak the first ones.
    if (IsOpened()) return false;
    OpenDevice(devicePath);
    if (IsOpened()) {
        readChunkSize.store(64);
        StartReadThread();
    }
    return IsOpened();
}

YbLptIO_win::YbLptIO_win() = default;

YbLptIO_win::~YbLptIO_win() {
    WaitForThreads();
}

bool YbLptIO_win::Open(const char* path) {
    if (IsOpened()) return false;
    OpenDevice(path);
    return IsOpened();
}

YbUsbBaseOnVidPidIO_win::YbUsbBaseOnVidPidIO_win() = default;

YbUsbBaseOnVidPidIO_win::~YbUsbBaseOnVidPidIO_win() {
    WaitForThreads();
}

bool YbUsbBaseOnVidPidIO_win::Open(const char* text) {
    if (!text || std::strlen(text) != 21) return false;
    char vendor[7] = {0};
    char product[7] = {0};
    std::memcpy(vendor, text + 4, 6);
    std::memcpy(product, text + 15, 6);
    int vendorId = static_cast<int>(std::strtol(vendor, nullptr, 16));
    int productId = static_cast<int>(std::strtol(product, nullptr, 16));
    return Open(vendorId, productId);
}

bool YbUsbBaseOnVidPidIO_win::Open(int vendorId, int productId) {
    if (IsOpened()) return false;
    char path[260] = {0};
    if (FindVidPidPath(vendorId, productId, path, sizeof path)) OpenDevice(path);
    if (IsOpened()) {
        readChunkSize.store(64);
        StartReadThread();
    }
    return IsOpened();
}

bool YbUsbBaseOnVidPidIO_win::Reserved(std::uint32_t, std::uint32_t, std::uint32_t) {
    return true;
}

bool YbUsbBaseOnVidPidIO_win::FindVidPidPath(int vendorId, int productId, char* pathOut,
                                             int pathOutSize) {
    if (!pathOut || pathOutSize < 1) return false;
    char vid[16];
    char pid[16];
    std::snprintf(vid, sizeof vid, "vid_%04x", static_cast<unsigned>(vendorId) & 0xFFFFu);
    std::snprintf(pid, sizeof pid, "pid_%04x", static_cast<unsigned>(productId) & 0xFFFFu);

    // Room for the whole list, at least 1000 bytes: long paths (a device's serial string)
    // must not push another device out of it, or the id list would show a device that
    // cannot be opened.
    YbUsbIOEnumerator_win paths;
    int needed = 0;
    paths.EnumA(static_cast<char*>(nullptr), 0, &needed);
    std::vector<char> list(std::max<std::size_t>(1000, static_cast<std::size_t>(needed)), '\0');
    int count = paths.EnumA(list.data(), static_cast<unsigned>(list.size()), nullptr);
    if (count == 0 || list[0] == '\0') return false;
    // The list ends with an empty entry; the zero-filled buffer ends in NULs either way.
    const char* end = list.data() + list.size();
    for (const char* entry = list.data(); entry < end && *entry != '\0';
         entry += std::strlen(entry) + 1) {
        // Only the path's id field: the serial number after it is the device's own text.
        const std::string ids = YbUsbIdField(entry);
        if (ids.find(vid) != std::string::npos && ids.find(pid) != std::string::npos) {
            std::size_t len = std::strlen(entry);
            std::size_t room = static_cast<std::size_t>(pathOutSize) - 1;
            if (len > room) len = room;
            std::memcpy(pathOut, entry, len);
            pathOut[len] = '\0';
            return true;
        }
    }
    return false;
}
