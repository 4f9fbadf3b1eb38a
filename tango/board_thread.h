// The one thread that makes every driver call: the port-I/O driver serves only the thread that
// opened it, and the server's requests come on whichever thread the network gives them.
#ifndef DDSPULSE_TANGO_BOARD_THREAD_H
#define DDSPULSE_TANGO_BOARD_THREAD_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ddspulse::tango {

class BoardThread {
  public:
    BoardThread();
    // Runs the jobs already given, then ends the thread.
    ~BoardThread();
    BoardThread(const BoardThread&) = delete;
    BoardThread& operator=(const BoardThread&) = delete;

    // Runs `job` on the board's thread after every job given before it, and waits for it to end.
    // The job runs to its end even when the caller no longer waits for it.
    void run(std::function<void()> job);

  private:
    void serve();

    std::mutex mutex_;
    std::condition_variable given_;
    std::deque<std::function<void()>> jobs_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace ddspulse::tango

#endif
