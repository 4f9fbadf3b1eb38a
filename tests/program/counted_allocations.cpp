// Replaces operator new and delete for the whole test program.
#include "counted_allocations.h"

#include <cstdlib>
#include <new>

namespace {
// Null while no count is on; otherwise operator new adds to the caller's struct, which must
// outlive the count.
Allocations* counted = nullptr;
}  // namespace

void count_allocations(Allocations* allocations) {
    counted = allocations;
}

void* operator new(std::size_t size) {
    if (counted) {
        ++counted->count;
        if (size > counted->largest) counted->largest = size;
    }
    // malloc(0) may return null, which would read as out of memory here, so a request for 0 bytes
    // takes 1.
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    // Every form of new gets its block from malloc, so free needs no size.
    std::free(block);
}
