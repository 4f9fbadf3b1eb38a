// What the simulator needs from the operating system besides files: one lock, the calling
// thread's identity, and a hook for the child of a fork.
#ifndef KXIODRV_SIMULATOR_PLATFORM_H
#define KXIODRV_SIMULATOR_PLATFORM_H

namespace kxiodrv_sim {

// Never 0, and unlike a thread handle, not given to a new thread while the old one is alive.
using ThreadId = unsigned long;
ThreadId current_thread();

// The one lock around every call: state and trace lines change under it only.
void lock_simulator();
void unlock_simulator();

// Defined by the simulator; run in the child of a fork, with the lock free, before the child
// makes any call. (Never on Windows, which has no fork.)
void forget_inherited_state();

class SimulatorLock {
  public:
    SimulatorLock() { lock_simulator(); }
    ~SimulatorLock() { unlock_simulator(); }
    SimulatorLock(const SimulatorLock&) = delete;
    SimulatorLock& operator=(const SimulatorLock&) = delete;
};

}  // namespace kxiodrv_sim

#endif
