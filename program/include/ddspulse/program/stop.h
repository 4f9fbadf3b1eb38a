// A request, from a signal handler or any thread, that the load in progress stop: the loader
// looks for it before each word, memory, end of the load and run, and stops there with the
// board halted.
#ifndef DDSPULSE_PROGRAM_STOP_H
#define DDSPULSE_PROGRAM_STOP_H

#include <csignal>
#include <vector>

namespace ddspulse::program {

#ifdef SIGHUP
constexpr int kHangupSignal = SIGHUP;
#else
constexpr int kHangupSignal = 1;  // Windows: the console window was closed
#endif

// Async-signal-safe. The first request wins until cleared; 0 asks nothing.
void request_stop(int signal_number) noexcept;
// 0, or the signal number of the request.
int stop_requested() noexcept;
void clear_stop() noexcept;

// While it lives, SIGINT and SIGTERM (on Windows Ctrl-C and Ctrl-Break), or the signals named,
// request a stop instead of ending the process; on Windows kHangupSignal stands for the console
// window's closing, which is held off until the catcher ends. The first such signal also gives
// the signals back the handling they had before, so that a second one acts as if this catcher had
// never been there; that handling is restored on destruction in any case. One catcher at a time in
// a process: one made while another lives catches nothing itself.
class StopOnSignals {
  public:
    StopOnSignals();
    explicit StopOnSignals(const std::vector<int>& signals);
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // 0, or the signal this catcher caught (or, while another catcher lives, that one).
    int caught() const noexcept;

  private:
    bool installed_ = false;
};

}  // namespace ddspulse::program

#endif
