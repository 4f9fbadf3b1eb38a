// Replaces operator new and delete for the whole benchmark program.
#include "counted_heap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Off while a run is timed, so that the timings do not include the counting.
std::atomic<bool> counting{false};
std::atomic<long long> heap_now{0};
std::atomic<long long> heap_peak{0};

void* counted(void* p) {
    if (!p) throw std::bad_alloc();
    if (!counting.load(std::memory_order_relaxed)) return p;
    long long now = heap_now += static_cast<long long>(malloc_usable_size(p));
    long long peak = heap_peak.load();
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void uncounted(void* p) {
    if (!p) return;
    if (counting.load(std::memory_order_relaxed)) {
        heap_now -= static_cast<long long>(malloc_usable_size(p));
    }
    std::free(p);
}

}  // namespace

namespace counted_heap {

void start() {
    heap_now = 0;
    heap_peak = 0;
    counting = true;
}

long long stop() {
    counting = false;
    return heap_peak.load();
}

}  // namespace counted_heap

void* operator new(std::size_t n) {
    return counted(std::malloc(n ? n : 1));
}
void* operator new[](std::size_t n) {
    return counted(std::malloc(n ? n : 1));
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}
