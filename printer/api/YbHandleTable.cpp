/*
 * A fixed array of contexts, each with a reference count, guarded by one mutex that every public
 * method takes. Add registers a context at count 1 and Acquire raises the count. Release and
 * ReleaseHandleReference lower it through DropLocked, which deletes the context when the count
 * reaches zero. A close goes 1 after open, 2 after Acquire, 1 after ReleaseHandleReference, then 0
 * and destroyed after Release.
 */
#include "YbHandleTable.h"

#include "YbPortContext.h"

YbHandleTable& YbHandleTable::Instance() {
    // Created during static initialisation and never destroyed: contexts still registered
    // at exit are left alone, and no late thread finds the mutex gone.
    static YbHandleTable* const table = new YbHandleTable;
    return *table;
}

namespace {
// Forces the table into existence before main runs.
[[maybe_unused]] YbHandleTable& g_tableAtStartUp = YbHandleTable::Instance();
}  // namespace

// Find takes no lock itself, and a null context never matches, so a null handle reads as not
// found.
int YbHandleTable::Find(const YbPortContext* context) const {
    if (!context) return -1;
    for (std::uint32_t i = 0; i < count; ++i)
        if (contexts[i] == context) return static_cast<int>(i);
    return -1;
}

bool YbHandleTable::Add(YbPortContext* context) {
    if (!context) return false;
    std::lock_guard<std::mutex> guard(lock);
    // The scan takes the first empty entry, so freed entries are reused lowest first; when all 100
    // are in use Add returns false and the context stays the caller's.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!contexts[i]) {
            contexts[i] = context;
            refCounts[i] = 1;
            handleReferenceGiven[i] = false;
            return true;
        }
    }
    return false;
}

bool YbHandleTable::Acquire(YbPortContext* context) {
    std::lock_guard<std::mutex> guard(lock);
    int i = Find(context);
    if (i < 0) return false;
    ++refCounts[i];
    return true;
}

bool YbHandleTable::DropLocked(int i) {
    // A count already at zero is left as it is, and nothing is deleted.
    if (refCounts[i] <= 0) return false;
    if (--refCounts[i] > 0) return false;
    YbPortContext* context = contexts[i];
    contexts[i] = nullptr;
    handleReferenceGiven[i] = false;
    delete context;
    return true;
}

bool YbHandleTable::Release(YbPortContext* context) {
    std::lock_guard<std::mutex> guard(lock);
    int i = Find(context);
    if (i < 0) return false;
    return DropLocked(i);
}

bool YbHandleTable::ReleaseHandleReference(YbPortContext* context) {
    std::lock_guard<std::mutex> guard(lock);
    int i = Find(context);
    if (i < 0 || handleReferenceGiven[i]) return false;
    handleReferenceGiven[i] = true;
    return DropLocked(i);
}

int YbHandleTable::Used() {
    std::lock_guard<std::mutex> guard(lock);
    int used = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (contexts[i]) ++used;
    return used;
}

int YbHandleTable::IndexOf(const YbPortContext* context) {
    std::lock_guard<std::mutex> guard(lock);
    return Find(context);
}

std::int32_t YbHandleTable::RefCount(const YbPortContext* context) {
    std::lock_guard<std::mutex> guard(lock);
    int i = Find(context);
    return i < 0 ? 0 : refCounts[i];
}

YbPortContext* YbHandleTable::At(int index) {
    std::lock_guard<std::mutex> guard(lock);
    if (index < 0 || static_cast<std::uint32_t>(index) >= count) return nullptr;
    return contexts[index];
}
