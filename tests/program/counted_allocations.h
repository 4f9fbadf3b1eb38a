// The blocks the test program asks of operator new while a count is on: how many, and the
// largest. The program's operator new and delete are replaced for it.
#ifndef DDSPULSE_TESTS_COUNTED_ALLOCATIONS_H
#define DDSPULSE_TESTS_COUNTED_ALLOCATIONS_H

#include <cstddef>

struct Allocations {
    std::size_t count = 0;
    std::size_t largest = 0;
};

// Counts into `allocations` (one thread's, nullptr for none) from now on.
void count_allocations(Allocations* allocations);

#endif
