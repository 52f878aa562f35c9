/*
 * Maps Win32-style file, event and overlapped I/O calls onto POSIX descriptors opened
 * non-blocking. Handles name slots of one process-wide table guarded by a single mutex; each slot
 * holds either a shared FileObject or an EventObject. Lookups copy the shared pointer, so a call
 * in progress keeps its object alive after CloseHandle. ReadFile and WriteFile record the transfer
 * in the caller's OVERLAPPED and make one non-blocking step. GetOverlappedResult repeats that
 * step, polling every millisecond when asked to wait, until the transfer is done, failed or
 * cancelled; completion fills the Internal fields and signals the OVERLAPPED's event. CancelIo
 * raises a per-thread counter that pending transfers compare against.
 */
#include "winapi_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "winapi_file_internal.h"

namespace winapi {

// Any errno not listed here becomes ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENOTTY:
            return ERROR_INVALID_FUNCTION;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case EBUSY:
            return ERROR_BUSY;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENODEV:
        case ENXIO:
        case ESHUTDOWN:
            return ERROR_DEVICE_NOT_CONNECTED;
        default:
            return ERROR_GEN_FAILURE;
    }
}

namespace detail {

FileObject::~FileObject() {
    // Clears the exclusive mode that CreateFileA may have set with TIOCEXCL.
    if (isTty) ioctl(fd, TIOCNXCL);
    ::close(fd);  // also drops the flock
}

COMMTIMEOUTS FileObject::Timeouts() {
    std::lock_guard<std::mutex> lock(mutex);
    return timeouts;
}
bool FileObject::HasTimeouts() {
    std::lock_guard<std::mutex> lock(mutex);
    return hasTimeouts;
}
void FileObject::SetTimeouts(const COMMTIMEOUTS& t) {
    std::lock_guard<std::mutex> lock(mutex);
    timeouts = t;
    hasTimeouts = true;
}

// A thread that has never cancelled reads as epoch 0.
std::uint64_t FileObject::CancelEpoch(std::thread::id thread) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cancelEpochs.find(thread);
    return it == cancelEpochs.end() ? 0 : it->second;
}
// Only transfers started by this same thread see the raised epoch, and only at their next
// GetOverlappedResult.
void FileObject::Cancel(std::thread::id thread) {
    std::lock_guard<std::mutex> lock(mutex);
    ++cancelEpochs[thread];
}

}  // namespace detail

namespace {

using detail::FileObject;

// Only the signalled flag is kept; nothing blocks on it, and callers poll it through
// IsEventSignalled.
struct EventObject {
    std::atomic<bool> signalled{false};
};

// A handle is (generation << kIndexBits) | (slot index + 1): never 0 and never all bits
// set, and a closed handle never names a live object again.
constexpr unsigned kIndexBits = 20;
// Slot numbers 1..kMaxSlots fit in the low 20 bits. For example, slot index 0 with generation 1
// gives the handle 0x100001.
constexpr std::uintptr_t kMaxSlots = (std::uintptr_t{1} << kIndexBits) - 1;
constexpr std::uintptr_t kGenerationMask = (std::uintptr_t{1} << 40) - 1;

// A used slot holds a file (from CreateFileA) or an event (from CreateEventW), never both. The
// generation starts at 1 and is raised on each close.
struct Slot {
    std::uintptr_t generation = 1;
    std::shared_ptr<FileObject> file;
    std::shared_ptr<EventObject> event;
    bool used = false;
};

std::mutex g_tableMutex;
std::vector<Slot> g_slots;
// Indexes of closed slots, reused last-in first-out before the table grows.
std::vector<std::size_t> g_freeSlots;
// Number of coming CreateEventW calls that are made to fail.
std::atomic<int> g_eventFailures{0};

HANDLE MakeHandle(std::size_t index, std::uintptr_t generation) {
    return reinterpret_cast<HANDLE>(((generation & kGenerationMask) << kIndexBits) |
                                    static_cast<std::uintptr_t>(index + 1));
}

// The slot a handle names when its generation is current; caller holds the table lock.
Slot* FindSlot(HANDLE handle) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    // A low part of 0 cannot come from MakeHandle, because it stores index + 1.
    std::uintptr_t index = (value & kMaxSlots);
    if (index == 0 || index > g_slots.size()) return nullptr;
    Slot& slot = g_slots[index - 1];
    if (!slot.used || ((slot.generation & kGenerationMask) != (value >> kIndexBits))) {
        return nullptr;
    }
    return &slot;
}

HANDLE AddObject(std::shared_ptr<FileObject> file, std::shared_ptr<EventObject> event) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    std::size_t index;
    if (!g_freeSlots.empty()) {
        index = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else {
        // The table is full at kMaxSlots slots. The moved-in file is then destroyed with the
        // parameter, which closes its descriptor.
        if (g_slots.size() >= kMaxSlots) return nullptr;
        g_slots.emplace_back();
        index = g_slots.size() - 1;
    }
    Slot& slot = g_slots[index];
    slot.used = true;
    slot.file = std::move(file);
    slot.event = std::move(event);
    return MakeHandle(index, slot.generation);
}

std::shared_ptr<EventObject> LookupEvent(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    Slot* slot = FindSlot(handle);
    return slot ? slot->event : nullptr;
}

void SignalEvent(HANDLE event, bool on) {
    if (auto e = LookupEvent(event)) e->signalled.store(on);
}

// The path the system opens: a USB printer path carries its ids after "#vid_".
std::string DevicePart(const char* path) {
    std::string p(path);
    std::size_t mark = p.find("#vid_");
    if (mark != std::string::npos) p.resize(mark);
    return p;
}

enum State { kIdle = 0, kPending = 1, kDone = 2, kFailed = 3 };
constexpr std::uintptr_t kStatusPending = 0x103;

// Internal reads 0 when done, kStatusPending while pending, and the error code on failure.
// InternalHigh mirrors the bytes moved so far. A pending step leaves the event unsignalled.
void Finish(OVERLAPPED* ov, State state, DWORD error) {
    ov->state = state;
    ov->error = error;
    ov->Internal = state == kDone ? 0 : (state == kPending ? kStatusPending : error);
    ov->InternalHigh = ov->done;
    if (state != kPending) SignalEvent(ov->hEvent, true);
}

// One non-blocking step of the transfer; leaves ov in kPending, kDone or kFailed.
void Advance(FileObject& f, OVERLAPPED* ov) {
    char* buf = static_cast<char*>(ov->buffer);
    if (ov->isWrite) {
        while (ov->done < ov->length) {
            ssize_t n = ::write(f.fd, buf + ov->done, ov->length - ov->done);
            if (n > 0) {
                ov->done += static_cast<DWORD>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // EAGAIN or a zero-byte write means the device takes no more for now. The bytes
            // already written stay counted in done.
            if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
            Finish(ov, kFailed, ErrorFromErrno(errno));
            return;
        }
        if (ov->done == ov->length) {
            Finish(ov, kDone, 0);
            return;
        }
        if (f.isTty && f.HasTimeouts()) {
            // A serial write that reaches its total time-out completes with what went out.
            COMMTIMEOUTS t = f.Timeouts();
            // For example, multiplier 10, length 100 and constant 50 give a limit of 1050 ms. A
            // total of 0 means no total time-out. The elapsed time is computed in DWORD
            // arithmetic, so a wrap of timeGetTime still gives the right difference.
            std::uint64_t total = std::uint64_t{t.WriteTotalTimeoutMultiplier} * ov->length +
                                  t.WriteTotalTimeoutConstant;
            if (total != 0 &&
                std::uint64_t{static_cast<DWORD>(timeGetTime() - ov->startMs)} >= total) {
                Finish(ov, kDone, 0);
                return;
            }
        }
        Finish(ov, kPending, 0);
        return;
    }

    // A zero-length read completes at once, without touching the descriptor.
    if (ov->length == 0) {
        Finish(ov, kDone, 0);
        return;
    }
    for (;;) {
        ssize_t n = ::read(f.fd, buf + ov->done, ov->length - ov->done);
        if (n > 0) {
            // A read completes with the first bytes that arrive; it does not wait to fill the
            // buffer.
            ov->done += static_cast<DWORD>(n);
            Finish(ov, kDone, 0);
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            // A terminal that reads end of file has hung up (raw mode asks for at least
            // one byte, so "nothing yet" is EAGAIN there); elsewhere 0 is only "no data".
            if (f.isTty) {
                Finish(ov, kFailed, ERROR_DEVICE_NOT_CONNECTED);
                return;
            }
            break;
        }
        // The USB printer driver refuses reads of a one-way printer with EINVAL: it
        // simply never has anything to read.
        if (errno == EAGAIN || errno == EWOULDBLOCK || (errno == EINVAL && !f.isTty)) break;
        Finish(ov, kFailed, ErrorFromErrno(errno));
        return;
    }
    if (f.isTty && f.HasTimeouts()) {
        COMMTIMEOUTS t = f.Timeouts();
        // These are the values for "return at once": the read completes, possibly with zero bytes.
        if (t.ReadIntervalTimeout == 0xFFFFFFFFu && t.ReadTotalTimeoutMultiplier == 0 &&
            t.ReadTotalTimeoutConstant == 0) {
            Finish(ov, kDone, 0);  // return at once with whatever has arrived
            return;
        }
    }
    Finish(ov, kPending, 0);
}

BOOL StartTransfer(HANDLE file, void* buf, DWORD len, DWORD* count, OVERLAPPED* ov, bool isWrite) {
    if (count) *count = 0;
    // The handle is checked before the parameters, so a bad handle reports ERROR_INVALID_HANDLE
    // even when the OVERLAPPED is also null.
    std::shared_ptr<FileObject> f = detail::LookupFile(file);
    if (!f) return FALSE;
    if (!ov || (!buf && len > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ov->file = file;
    ov->buffer = buf;
    ov->length = len;
    ov->done = 0;
    ov->startMs = timeGetTime();
    ov->thread = std::this_thread::get_id();
    // Recording the starting thread's current epoch lets a later CancelIo from that thread be told
    // apart from cancels made earlier.
    ov->cancelEpoch = f->CancelEpoch(ov->thread);
    ov->isWrite = isWrite;
    // The event is cleared before the first step so that a signal left over from an earlier
    // transfer cannot be mistaken for this one.
    SignalEvent(ov->hEvent, false);
    Advance(*f, ov);
    // The count is filled even when the transfer stays pending, so it reports the part of a write
    // that already went out.
    if (count) *count = ov->done;
    switch (ov->state) {
        case kDone:
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        case kPending:
            SetLastError(ERROR_IO_PENDING);
            return FALSE;
        default:
            SetLastError(ov->error);
            return FALSE;
    }
}

}  // namespace

namespace detail {

// Copies the shared pointer under the lock and sets ERROR_INVALID_HANDLE for unknown, closed and
// event handles alike.
std::shared_ptr<FileObject> LookupFile(HANDLE handle) {
    std::shared_ptr<FileObject> f;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        Slot* slot = FindSlot(handle);
        if (slot) f = slot->file;
    }
    if (!f) SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

}  // namespace detail

HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void*, DWORD disposition, DWORD,
                   HANDLE) {
    // Only OPEN_EXISTING is supported, since only existing device nodes are opened.
    if (!path || disposition != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // A path without "#vid_" is opened as given, e.g. "/dev/ttyUSB0".
    std::string device = DevicePart(path);
    if (device.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int mode;
    // Access that asks for neither read nor write opens read-only.
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) {
        mode = O_RDWR;
    } else if (access & GENERIC_WRITE) {
        mode = O_WRONLY;
    } else {
        mode = O_RDONLY;
    }
    // O_NONBLOCK is needed because Advance relies on EAGAIN to tell "nothing yet" from a finished
    // or failed step.
    int fd = ::open(device.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    bool tty = isatty(fd) == 1;
    if (shareMode == 0) {
        // TIOCEXCL alone does not keep out a second open by root.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        if (tty) ioctl(fd, TIOCEXCL);
    }
    std::shared_ptr<FileObject> f;
    try {
        f = std::make_shared<FileObject>(fd, tty);
    } catch (...) {
        ::close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // From here on the descriptor belongs to the FileObject, so no explicit close is needed on
    // failure.
    HANDLE h = AddObject(std::move(f), nullptr);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return h;
}

HANDLE CreateEventW(void*, BOOL, BOOL initialState, const char16_t*) {
    int failures = g_eventFailures.load();
    // Takes one failure off the count; a failed compare-exchange reloads failures and the loop
    // retries. With a count of 2, the next two calls fail and the third succeeds.
    while (failures > 0 && !g_eventFailures.compare_exchange_weak(failures, failures - 1)) {
    }
    if (failures > 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto e = std::make_shared<EventObject>();
    e->signalled.store(initialState != FALSE);
    HANDLE h = AddObject(nullptr, std::move(e));
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

void SetCreateEventFailures(int count) {
    g_eventFailures.store(count);
}

// An unknown or closed handle reads as not signalled.
bool IsEventSignalled(HANDLE event) {
    auto e = LookupEvent(event);
    return e && e->signalled.load();
}

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<FileObject> file;
    std::shared_ptr<EventObject> event;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        Slot* slot = FindSlot(handle);
        if (!slot) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The objects are moved out so they are destroyed after the table lock is released, which
        // keeps the descriptor close outside the lock.
        file = std::move(slot->file);
        event = std::move(slot->event);
        slot->used = false;
        ++slot->generation;
        g_freeSlots.push_back(static_cast<std::size_t>(slot - g_slots.data()));
    }
    // The descriptor closes here, or when the last call still holding the object returns.
    return TRUE;
}

BOOL ReadFile(HANDLE file, void* buf, DWORD len, DWORD* count, OVERLAPPED* ov) {
    return StartTransfer(file, buf, len, count, ov, false);
}

BOOL WriteFile(HANDLE file, const void* buf, DWORD len, DWORD* count, OVERLAPPED* ov) {
    // Never written through: the write path only reads from the buffer.
    return StartTransfer(file, const_cast<void*>(buf), len, count, ov, true);
}

BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* ov, DWORD* count, BOOL wait) {
    if (count) *count = 0;
    if (!ov) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (;;) {
        std::shared_ptr<FileObject> f = detail::LookupFile(file);
        if (!f) return FALSE;
        // The OVERLAPPED must belong to this handle and must have been started by ReadFile or
        // WriteFile.
        if (ov->file != file || ov->state == kIdle) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (ov->state == kPending) {
            // The cancel is looked up for the thread that started the transfer, not for the thread
            // that is waiting.
            if (f->CancelEpoch(ov->thread) != ov->cancelEpoch) {
                Finish(ov, kFailed, ERROR_OPERATION_ABORTED);
            } else {
                Advance(*f, ov);
            }
        }
        if (count) *count = ov->done;
        if (ov->state == kDone) {
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
        if (ov->state == kFailed) {
            SetLastError(ov->error);
            return FALSE;
        }
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // The reference is dropped before sleeping so that a CloseHandle from another thread can
        // release the object. The next LookupFile then fails with ERROR_INVALID_HANDLE.
        f.reset();
        Sleep(1);
    }
}

BOOL CancelIo(HANDLE file) {
    std::shared_ptr<FileObject> f = detail::LookupFile(file);
    if (!f) return FALSE;
    f->Cancel(std::this_thread::get_id());
    return TRUE;
}

// Event handles give false, since their slot has no file.
bool IsFileHandle(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    Slot* slot = FindSlot(handle);
    return slot && slot->file;
}

}  // namespace winapi
