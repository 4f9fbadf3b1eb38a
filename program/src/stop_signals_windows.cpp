#include <windows.h>

#include <atomic>
#include <csignal>

#include "ddspulse/program/stop.h"
#include "stop_signals.h"

namespace ddspulse::program::signals {
namespace {

std::atomic<bool> installed{false};
std::atomic<int> caught_signal{0};

#ifdef SIGBREAK
constexpr int kBreakSignal = SIGBREAK;
#else
constexpr int kBreakSignal = SIGINT;
#endif

// Runs on a thread of its own. After the first event it passes every event on, as if it were
// not there: the next handler (by default, ending the process) acts.
BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    int signal_number = event == CTRL_C_EVENT ? SIGINT : kBreakSignal;
    int none = 0;
    if (!caught_signal.compare_exchange_strong(none, signal_number)) return FALSE;
    request_stop(signal_number);
    return TRUE;
}

}  // namespace

bool install() noexcept {
    bool expected = false;
    if (!installed.compare_exchange_strong(expected, true)) return false;
    caught_signal.store(0);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    return true;
}

void uninstall() noexcept {
    SetConsoleCtrlHandler(on_console_event, FALSE);
    installed.store(false);
}

int caught() noexcept {
    return caught_signal.load();
}

}  // namespace ddspulse::program::signals
