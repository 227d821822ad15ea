// LARGE_TABLE_ALLOCATOR: the allocator of the large flat tables that grow
// with the input (flat atom sets, the integers table). A block of 1 MB or
// more is aligned to 2 MB and offered to the kernel for transparent huge
// pages, so filling a table of many megabytes takes a page fault per 2 MB
// instead of one per 4 KB page; smaller blocks come from operator new. The
// contents are the same either way; only the cost of first touching the
// memory differs.
#pragma once

#include <cstddef>
#include <new>

namespace quarn {

void* allocateLargeTable(size_t bytes);
void freeLargeTable(void* block, size_t bytes);
// A block of `bytes` whose contents are all zero bytes. A large one is
// fresh memory, which the kernel hands out zeroed: it is not written here.
void* allocateZeroedLargeTable(size_t bytes);
// The block of `bytes` enlarged to `newBytes` (larger), its first `bytes`
// kept; the old block is gone. Large blocks keep their pages: they are
// moved into the new block's mapping, not copied.
void* growLargeTable(void* block, size_t bytes, size_t newBytes);

template <typename T>
struct LARGE_TABLE_ALLOCATOR {
    using value_type = T;
    LARGE_TABLE_ALLOCATOR() = default;
    template <typename U>
    LARGE_TABLE_ALLOCATOR(const LARGE_TABLE_ALLOCATOR<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(allocateLargeTable(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { freeLargeTable(p, n * sizeof(T)); }
    friend bool operator==(const LARGE_TABLE_ALLOCATOR&, const LARGE_TABLE_ALLOCATOR&) { return true; }
};

}  // namespace quarn
