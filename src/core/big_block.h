#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace korvane {

// Room for arrays of a million entries and more. Fresh memory costs a page fault per 4 KiB
// page touched, and the tens of megabytes that a million solves fill took more time in those
// faults than in the reads, sorts and walks that fill them. A block this large is mapped on its
// own and asks the kernel for 2 MiB pages where it hands them out (transparent huge pages);
// smaller ones come from the heap as usual.
inline constexpr std::size_t BIG_BLOCK_BYTES = std::size_t{1} << 21;
void* map_big_block(std::size_t bytes);
void unmap_big_block(void* block, std::size_t bytes);

template <typename T>
struct BigBlockAllocator {
    using value_type = T;
    BigBlockAllocator() = default;
    template <typename U>
    BigBlockAllocator(const BigBlockAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n * sizeof(T) < BIG_BLOCK_BYTES) return std::allocator<T>().allocate(n);
        return static_cast<T*>(map_big_block(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < BIG_BLOCK_BYTES)
            std::allocator<T>().deallocate(p, n);
        else
            unmap_big_block(p, n * sizeof(T));
    }
    friend bool operator==(const BigBlockAllocator&, const BigBlockAllocator&) { return true; }
};

template <typename T>
using BigVector = std::vector<T, BigBlockAllocator<T>>;

}  // namespace korvane
