/*
 * Runs jobs one at a time, in the order given, on a single thread. run() blocks its caller until
 * the job ends and rethrows what it threw, through the task's future. A job must not call run()
 * itself: it would wait forever.
 */
#include "board_thread.h"

#include <exception>
#include <future>

namespace ddspulse::tango {

BoardThread::BoardThread() : thread_([this] { serve(); }) {}

BoardThread::~BoardThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    given_.notify_one();
    thread_.join();
}

void BoardThread::run(std::function<void()> job) {
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(job));
    std::future<void> done = task->get_future();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back([task] { (*task)(); });
    }
    given_.notify_one();
    done.get();
}

void BoardThread::serve() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            given_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            // Jobs still queued at the end are run first; the loop stops only when none are left.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace ddspulse::tango
