#include "core/big_block.h"

#include <sys/mman.h>

#include <new>

namespace korvane {

void* map_big_block(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);  // advice only: without it the block keeps small pages
#endif
    return p;
}

void unmap_big_block(void* block, std::size_t bytes) { munmap(block, bytes); }

}  // namespace korvane
