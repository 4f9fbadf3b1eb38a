#include <signal.h>

#include <atomic>

#include "ddspulse/program/stop.h"
#include "stop_signals.h"

namespace ddspulse::program::signals {
namespace {

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM};
constexpr int kCount = sizeof kCaughtSignals / sizeof kCaughtSignals[0];

std::atomic<bool> installed{false};
std::atomic<int> caught_signal{0};
struct sigaction previous[kCount];

void restore_previous() noexcept {
    for (int i = 0; i < kCount; ++i) sigaction(kCaughtSignals[i], &previous[i], nullptr);
}

extern "C" void on_signal(int signal_number) {
    int none = 0;
    caught_signal.compare_exchange_strong(none, signal_number);
    request_stop(signal_number);
    restore_previous();
}

}  // namespace

bool install() noexcept {
    bool expected = false;
    if (!installed.compare_exchange_strong(expected, true)) return false;
    caught_signal.store(0);
    struct sigaction catcher {};
    catcher.sa_handler = on_signal;
    sigemptyset(&catcher.sa_mask);
    for (int s : kCaughtSignals) sigaddset(&catcher.sa_mask, s);
    // SA_RESETHAND as well: should restoring fail, the second signal still ends the process.
    catcher.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < kCount; ++i) {
        sigaction(kCaughtSignals[i], nullptr, &previous[i]);
        // A signal the process ignores stays ignored: it was never meant to stop anything.
        bool ignored =
            (previous[i].sa_flags & SA_SIGINFO) == 0 && previous[i].sa_handler == SIG_IGN;
        if (!ignored) sigaction(kCaughtSignals[i], &catcher, nullptr);
    }
    return true;
}

void uninstall() noexcept {
    restore_previous();
    installed.store(false);
}

int caught() noexcept {
    return caught_signal.load();
}

}  // namespace ddspulse::program::signals
