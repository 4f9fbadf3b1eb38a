// A request, from a signal handler or any thread, that the load in progress stop: the loader
// looks for it before each word, memory, end of the load and run, and stops there with the
// board halted; the reading and the check of a program look for it too, before anything is
// written.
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

// Looks for a stop request at every few thousandth call, cheaply enough to be called for each
// value read and each instruction checked: the request's signal number then, else 0.
class StopPoll {
  public:
    int operator()() noexcept {
        if (++calls_ < kCallsBetweenLooks) return 0;
        calls_ = 0;
        return stop_requested();
    }

  private:
    static constexpr unsigned kCallsBetweenLooks = 2048;
    unsigned calls_ = 0;
};

// While it lives, SIGINT and SIGTERM (on Windows Ctrl-C and Ctrl-Break), or the signals named,
// request a stop instead of ending the process; one that the process ignores (SIG_IGN) stays
// ignored. On Windows kHangupSignal stands for the console window's closing, which is held off
// until the catcher ends. The first such signal also gives the signals back the handling they
// had before, so that a second one acts as if this catcher had never been there; that handling
// is restored on destruction in any case. One catcher at a time in a process: one made while
// another lives catches nothing itself.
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
