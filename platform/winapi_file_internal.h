#pragma once
// The objects behind file handles, shared by the file and the serial calls of the layer.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "winapi_serial.h"

namespace winapi::detail {

class FileObject {
public:
    FileObject(int fd, bool isTty) : fd(fd), isTty(isTty) {}
    ~FileObject();
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    // Closed only by the destructor, so no call that holds the object can meet a number
    // that another file has taken meanwhile.
    const int fd;
    const bool isTty;

    // The serial settings kept with the handle.
    COMMTIMEOUTS Timeouts();
    bool HasTimeouts();
    void SetTimeouts(const COMMTIMEOUTS& t);
    std::atomic<DWORD> commMask{0};

    // CancelIo counts per thread; a transfer remembers the count at its start.
    std::uint64_t CancelEpoch(std::thread::id thread);
    void Cancel(std::thread::id thread);

private:
    std::mutex mutex;
    COMMTIMEOUTS timeouts{};
    bool hasTimeouts = false;
    std::unordered_map<std::thread::id, std::uint64_t> cancelEpochs;
};

// The live file object of a handle, or null (with ERROR_INVALID_HANDLE set) when the
// handle is closed, was never valid, or names an event.
std::shared_ptr<FileObject> LookupFile(HANDLE handle);

}  // namespace winapi::detail
