// The lock, the thread identity and the fork hook on Linux and other POSIX systems.
#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include "simulator_platform.h"

namespace kxiodrv_sim {
namespace {

pthread_mutex_t simulator_mutex = PTHREAD_MUTEX_INITIALIZER;

// The kernel's thread id, asked once per thread: gettid is a system call. Initial-exec, so that
// each call reads it at a fixed offset from the thread pointer instead of asking the dynamic
// linker where it is; four bytes fit the room the C library keeps for a library opened late.
__attribute__((tls_model("initial-exec"))) thread_local pid_t this_thread = 0;

// A fork while another thread is inside a call would give the child a half-changed state and
// a lock that nobody releases: the fork waits for the call to end.
void before_fork() {
    pthread_mutex_lock(&simulator_mutex);
}
void after_fork_in_parent() {
    pthread_mutex_unlock(&simulator_mutex);
}
void after_fork_in_child() {
    pthread_mutex_t fresh = PTHREAD_MUTEX_INITIALIZER;
    simulator_mutex = fresh;
    this_thread = 0;  // the child's thread has an id of its own
    forget_inherited_state();
}

__attribute__((constructor)) void register_fork_handlers() {
    pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
}

}  // namespace

ThreadId current_thread() {
    if (this_thread == 0) this_thread = gettid();
    return static_cast<ThreadId>(this_thread);
}

void lock_simulator() {
    pthread_mutex_lock(&simulator_mutex);
}
void unlock_simulator() {
    pthread_mutex_unlock(&simulator_mutex);
}

}  // namespace kxiodrv_sim
