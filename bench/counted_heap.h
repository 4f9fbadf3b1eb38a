// The heap in use, counted at every allocation of the process while counting is on, so that a
// benchmark can give the peak of one run of its own apart from the runs it times.
#ifndef DDSPULSE_BENCH_COUNTED_HEAP_H
#define DDSPULSE_BENCH_COUNTED_HEAP_H

namespace counted_heap {

// Counts from now, the peak starting from nothing.
void start();
// Stops counting; the peak of the heap allocated since start() and not yet freed.
long long stop();

}  // namespace counted_heap

#endif
