#pragma once
// The countdown of AllocationFailure.h for the C library's allocations too: replacements of
// malloc, calloc and realloc that fail on the same terms, so that what the C library
// allocates inside a call (a locale it makes, say) runs out as well. An allocation counts
// once, whether it comes through operator new or straight to malloc. The real functions are
// the next definitions after the program's own, found with dlsym: the sanitizer's allocator
// under AddressSanitizer, so that free stays consistent. Include this header instead of
// AllocationFailure.h, in exactly one source file of a test program.
//
// The replacements run before the sanitizer has set itself up (it looks up symbols, and
// allocates while doing so): they are built without instrumentation and keep to compiler
// builtins, and what dlsym allocates while they look up the real functions comes from a
// small block of their own, which free leaves alone.

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "AllocationFailure.h"

#define TESSURO_UNINSTRUMENTED __attribute__((no_sanitize("address", "undefined", "thread")))

namespace tessuro::test::c_allocation_failure {

using MallocFn = void* (*)(std::size_t);
using CallocFn = void* (*)(std::size_t, std::size_t);
using ReallocFn = void* (*)(void*, std::size_t);
using FreeFn = void (*)(void*);

inline MallocFn realMalloc = nullptr;
inline CallocFn realCalloc = nullptr;
inline ReallocFn realRealloc = nullptr;
inline FreeFn realFree = nullptr;
// Set while the real functions are looked up (the first allocation does it, before the
// program has threads).
inline bool resolving = false;

alignas(std::max_align_t) inline unsigned char bootstrap[8192];
inline std::size_t bootstrapUsed = 0;

TESSURO_UNINSTRUMENTED inline bool FromBootstrap(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return b >= bootstrap && b < bootstrap + sizeof bootstrap;
}

// Zero-filled, as the block is static and never reused.
TESSURO_UNINSTRUMENTED inline void* BootstrapAllocate(std::size_t size) {
    std::size_t rounded = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    if (rounded > sizeof bootstrap - bootstrapUsed) return nullptr;
    void* p = bootstrap + bootstrapUsed;
    bootstrapUsed += rounded;
    return p;
}

// False while the lookup is under way (the caller then uses the bootstrap block).
TESSURO_UNINSTRUMENTED inline bool Resolved() {
    if (__atomic_load_n(&realFree, __ATOMIC_ACQUIRE)) return true;
    if (resolving) return false;
    resolving = true;
    auto m = reinterpret_cast<MallocFn>(dlsym(RTLD_NEXT, "malloc"));
    auto c = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
    auto r = reinterpret_cast<ReallocFn>(dlsym(RTLD_NEXT, "realloc"));
    auto f = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
    __atomic_store_n(&realMalloc, m, __ATOMIC_RELAXED);
    __atomic_store_n(&realCalloc, c, __ATOMIC_RELAXED);
    __atomic_store_n(&realRealloc, r, __ATOMIC_RELAXED);
    __atomic_store_n(&realFree, f, __ATOMIC_RELEASE);
    resolving = false;
    return true;
}

// The countdown of AllocationFailure.h, unless the allocation was counted already (operator
// new passes its allocations on to malloc).
TESSURO_UNINSTRUMENTED inline bool Refuse() {
    namespace af = tessuro::test::allocation_failure;
    return !af::counted && af::Refuses();
}

}  // namespace tessuro::test::c_allocation_failure

extern "C" {

TESSURO_UNINSTRUMENTED void* malloc(std::size_t size) noexcept {
    namespace caf = tessuro::test::c_allocation_failure;
    if (!caf::Resolved()) return caf::BootstrapAllocate(size);
    if (caf::Refuse()) return nullptr;
    return caf::realMalloc(size);
}

TESSURO_UNINSTRUMENTED void* calloc(std::size_t n, std::size_t size) noexcept {
    namespace caf = tessuro::test::c_allocation_failure;
    if (!caf::Resolved()) {
        if (size != 0 && n > SIZE_MAX / size) return nullptr;
        return caf::BootstrapAllocate(n * size);
    }
    if (caf::Refuse()) return nullptr;
    return caf::realCalloc(n, size);
}

TESSURO_UNINSTRUMENTED void* realloc(void* p, std::size_t size) noexcept {
    namespace caf = tessuro::test::c_allocation_failure;
    if (!caf::Resolved()) return caf::BootstrapAllocate(size);
    if (caf::Refuse()) return nullptr;
    if (p && caf::FromBootstrap(p)) {
        // The old size is unknown: copy what the block can hold.
        void* moved = caf::realMalloc(size);
        if (moved) {
            std::size_t left = static_cast<std::size_t>(caf::bootstrap + sizeof caf::bootstrap -
                                                        static_cast<unsigned char*>(p));
            __builtin_memcpy(moved, p, size < left ? size : left);
        }
        return moved;
    }
    return caf::realRealloc(p, size);
}

TESSURO_UNINSTRUMENTED void free(void* p) noexcept {
    namespace caf = tessuro::test::c_allocation_failure;
    if (!p || caf::FromBootstrap(p)) return;
    // Freed before the lookup is done: a block of the C library's start, left to it.
    if (!caf::Resolved()) return;
    caf::realFree(p);
}

}  // extern "C"

#undef TESSURO_UNINSTRUMENTED
