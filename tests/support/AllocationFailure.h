#pragma once
// Memory that runs out on purpose: replacements of the global operator new and delete whose
// allocations fail, on the calling thread only, once a countdown has run down. The
// replacements are definitions: include this header in exactly one source file of a test
// program. Unarmed, they are malloc and free.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tessuro::test {

namespace allocation_failure {
// Allocations the thread may still make before every further one fails; negative: no limit.
inline thread_local long allowed = -1;
// Allocations refused since the countdown was armed.
inline thread_local long refused = 0;
// Allocations still to refuse before the thread allocates freely again.
inline thread_local long refuseNext = 0;
// Set when the countdown refuses one allocation only, then allows every later one.
inline thread_local bool refuseOne = false;
// Set while an allocation counted here goes on to malloc, for a replacement of malloc that
// counts too (CAllocationFailure.h): an allocation counts once.
inline thread_local bool counted = false;

// Whether the countdown refuses the allocation asked for now; it counts it either way. Built
// without instrumentation: a replacement of malloc (CAllocationFailure.h) asks it before
// the sanitizers have set themselves up.
__attribute__((no_sanitize("address", "undefined", "thread"))) inline bool Refuses() noexcept {
    if (refuseNext > 0) {
        --refuseNext;
        ++refused;
        return true;
    }
    if (allowed == 0) {
        ++refused;
        if (refuseOne) {
            refuseOne = false;
            allowed = -1;
        }
        return true;
    }
    if (allowed > 0) --allowed;
    return false;
}

inline void* Allocate(std::size_t size) noexcept {
    if (Refuses()) return nullptr;
    counted = true;
    void* p = std::malloc(size ? size : 1);
    counted = false;
    return p;
}
}  // namespace allocation_failure

// The calling thread's next n allocations succeed; every later one fails (operator new
// throws std::bad_alloc, the nothrow forms give null) until AllowAllocations.
inline void FailAllocationsAfter(long n) {
    allocation_failure::refused = 0;
    allocation_failure::refuseOne = false;
    allocation_failure::allowed = n;
}

// The calling thread's next n allocations succeed, the one after them fails, and the ones
// after that succeed again: a shortage that a caller may live through.
inline void FailOneAllocationAfter(long n) {
    FailAllocationsAfter(n);
    allocation_failure::refuseOne = true;
}

inline void AllowAllocations() {
    allocation_failure::allowed = -1;
    allocation_failure::refuseOne = false;
    allocation_failure::refuseNext = 0;
}

// The calling thread's next n allocations fail; the ones after them succeed again. For a
// thread the test does not run itself (a port's reader), armed from a callback on it.
inline void FailNextAllocations(long n) {
    allocation_failure::refused = 0;
    allocation_failure::refuseNext = n;
}

// Allocations refused on the calling thread since FailAllocationsAfter.
inline long RefusedAllocations() {
    return allocation_failure::refused;
}

}  // namespace tessuro::test

void* operator new(std::size_t size) {
    if (void* p = tessuro::test::allocation_failure::Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = tessuro::test::allocation_failure::Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return tessuro::test::allocation_failure::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return tessuro::test::allocation_failure::Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
