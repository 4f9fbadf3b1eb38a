// The lock and the thread identity on Windows.
#include <windows.h>

#include "simulator_platform.h"

namespace kxiodrv_sim {
namespace {

SRWLOCK simulator_lock = SRWLOCK_INIT;

}  // namespace

ThreadId current_thread() {
    return static_cast<ThreadId>(GetCurrentThreadId());
}

void lock_simulator() {
    AcquireSRWLockExclusive(&simulator_lock);
}
void unlock_simulator() {
    ReleaseSRWLockExclusive(&simulator_lock);
}

}  // namespace kxiodrv_sim
