#include "large_table_allocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quarn {

namespace {
constexpr size_t LARGE_BLOCK = size_t(1) << 20;
constexpr size_t HUGE_PAGE = size_t(2) << 20;
}  // namespace

#if defined(__linux__) && defined(MADV_HUGEPAGE)

// A large block is mapped on its own, so freeing it returns its memory at
// once (a large table grows by replacing its block: blocks left inside the
// heap would keep the peak memory up). The mapping is trimmed to start on a
// 2 MB boundary. Exhausted memory goes to the new-handler, as for every
// allocation.
void* allocateLargeTable(size_t bytes) {
    if (bytes < LARGE_BLOCK) return ::operator new(bytes);
    const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    for (;;) {
        void* mapped = mmap(nullptr, rounded + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            const uintptr_t start = uintptr_t(mapped);
            const uintptr_t aligned = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
            if (aligned > start) munmap(mapped, aligned - start);
            const uintptr_t end = start + rounded + HUGE_PAGE;
            if (end > aligned + rounded) munmap(reinterpret_cast<void*>(aligned + rounded), end - aligned - rounded);
            madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);  // advice only
            return reinterpret_cast<void*>(aligned);
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler) std::abort();
        handler();
    }
}

void freeLargeTable(void* block, size_t bytes) {
    if (bytes < LARGE_BLOCK) {
        ::operator delete(block);
        return;
    }
    munmap(block, (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE);
}

void* allocateZeroedLargeTable(size_t bytes) {
    void* block = allocateLargeTable(bytes);
    if (bytes < LARGE_BLOCK) std::memset(block, 0, bytes);
    return block;
}

// Both blocks start on a 2 MB boundary, so the pages move whole, huge pages
// included; the new block's remaining pages stay untouched until written.
void* growLargeTable(void* block, size_t bytes, size_t newBytes) {
    const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    if (bytes >= LARGE_BLOCK && newBytes <= rounded) return block;
    void* bigger = allocateLargeTable(newBytes);
    if (bytes >= LARGE_BLOCK && newBytes >= LARGE_BLOCK &&
        mremap(block, rounded, rounded, MREMAP_MAYMOVE | MREMAP_FIXED, bigger) != MAP_FAILED)
        return bigger;
    if (bytes > 0) std::memcpy(bigger, block, bytes);
    freeLargeTable(block, bytes);
    return bigger;
}

#else

void* allocateLargeTable(size_t bytes) { return ::operator new(bytes); }
void freeLargeTable(void* block, size_t) { ::operator delete(block); }

void* allocateZeroedLargeTable(size_t bytes) {
    void* block = ::operator new(bytes);
    std::memset(block, 0, bytes);
    return block;
}

void* growLargeTable(void* block, size_t bytes, size_t newBytes) {
    void* bigger = ::operator new(newBytes);
    if (bytes > 0) std::memcpy(bigger, block, bytes);
    ::operator delete(block);
    return bigger;
}

#endif

}  // namespace quarn
