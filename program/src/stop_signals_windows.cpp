#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>

#include "ddspulse/program/stop.h"
#include "stop_signals.h"

namespace ddspulse::program::signals {
namespace {

std::atomic<bool> installed{false};
std::atomic<int> caught_signal{0};
std::atomic<bool> take_close{false};
// Set while no catcher is installed: the closing of the console waits on it.
HANDLE catcher_ended = nullptr;

#ifdef SIGBREAK
constexpr int kBreakSignal = SIGBREAK;
#else
constexpr int kBreakSignal = SIGINT;
#endif

// The system ends the process once the handler of a closing console returns (or after about
// five seconds): it waits for the catcher to end, by then the board is halted.
constexpr DWORD kLongestCloseWaitMs = 4500;

// Runs on a thread of its own. After the first event it passes every event on, as if it were
// not there: the next handler (by default, ending the process) acts.
BOOL WINAPI on_console_event(DWORD event) {
    bool close = event == CTRL_CLOSE_EVENT && take_close.load();
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !close) return FALSE;
    int signal_number = close ? kHangupSignal : event == CTRL_C_EVENT ? SIGINT : kBreakSignal;
    int none = 0;
    if (!caught_signal.compare_exchange_strong(none, signal_number)) return FALSE;
    request_stop(signal_number);
    if (close && catcher_ended) WaitForSingleObject(catcher_ended, kLongestCloseWaitMs);
    return TRUE;
}

}  // namespace

bool install(const std::vector<int>& signals) noexcept {
    bool expected = false;
    if (!installed.compare_exchange_strong(expected, true)) return false;
    caught_signal.store(0);
    take_close.store(std::find(signals.begin(), signals.end(), kHangupSignal) != signals.end());
    if (!catcher_ended) catcher_ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (catcher_ended) ResetEvent(catcher_ended);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    return true;
}

void uninstall() noexcept {
    SetConsoleCtrlHandler(on_console_event, FALSE);
    if (catcher_ended) SetEvent(catcher_ended);
    installed.store(false);
}

int caught() noexcept {
    return caught_signal.load();
}

}  // namespace ddspulse::program::signals
