#pragma once
// The process-wide registry of open handles: 100 entries scanned from index 0, a
// reference count per entry and one mutex. A context lives until its last reference goes.

#include <cstdint>
#include <mutex>

class YbPortContext;

class YbHandleTable {
public:
    static constexpr int kEntries = 100;

    static YbHandleTable& Instance();

    // Stores the context in the lowest free entry with one reference (the handle's own).
    bool Add(YbPortContext* context);
    // Adds a reference to the entry holding the context.
    bool Acquire(YbPortContext* context);
    // Drops a reference; the last one clears the entry and destroys the context, all
    // before the lock is released.
    bool Release(YbPortContext* context);
    // Drops the reference the handle has held since its open, once only: a second close
    // (nested in the closed callback, or racing on another thread) finds it given up and
    // leaves the count alone, so the context cannot be destroyed under another caller.
    bool ReleaseHandleReference(YbPortContext* context);

    // For tests: entries in use; the entry holding a context (-1 when none) and the
    // references held on it (0 when none); the context an entry holds (null when free).
    int Used();
    int IndexOf(const YbPortContext* context);
    std::int32_t RefCount(const YbPortContext* context);
    YbPortContext* At(int index);

private:
    YbHandleTable() = default;
    int Find(const YbPortContext* context) const;  // under the lock
    bool DropLocked(int index);

    YbPortContext* contexts[kEntries] = {};
    std::int32_t refCounts[kEntries] = {};
    bool handleReferenceGiven[kEntries] = {};
    const std::uint32_t count = kEntries;
    std::mutex lock;
};
