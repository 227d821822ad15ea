#include "large_table_allocator.h"


#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quarn {

namespace {
constexpr size_t LARGE_BLOCK = size_t(1) << 20;
constexpr size_t HUGE_PAGE = size_t(2) << 20;
}  // namespace

void* allocateLargeTable(size_t bytes) {
    if (bytes < LARGE_BLOCK) return ::operator new(bytes);
    const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    // Exhausted memory goes to the new-handler, as for every allocation.
    void* block = ::operator new(rounded, std::align_val_t(HUGE_PAGE));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(block, rounded, MADV_HUGEPAGE);  // advice only: failure changes nothing
#endif
    return block;
}

void freeLargeTable(void* block, size_t bytes) {
    if (bytes < LARGE_BLOCK)
        ::operator delete(block);
    else
        ::operator delete(block, std::align_val_t(HUGE_PAGE));
}

}  // namespace quarn
