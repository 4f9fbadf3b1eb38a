#include <signal.h>

#include <atomic>
#include <cerrno>

#include "ddspulse/program/stop.h"
#include "stop_signals.h"

namespace ddspulse::program::signals {
namespace {

constexpr int kMostSignals = 8;

std::atomic<bool> installed{false};
std::atomic<int> caught_signal{0};
// Written only while no catcher is installed.
int catching[kMostSignals];
int catching_count = 0;
struct sigaction previous[kMostSignals];

void restore_previous() noexcept {
    for (int i = 0; i < catching_count; ++i) sigaction(catching[i], &previous[i], nullptr);
}

extern "C" void on_signal(int signal_number) {
    int interrupted_errno = errno;  // sigaction may set it under the code the signal cut into
    int none = 0;
    caught_signal.compare_exchange_strong(none, signal_number);
    request_stop(signal_number);
    restore_previous();
    errno = interrupted_errno;
}

}  // namespace

bool install(const std::vector<int>& signals) noexcept {
    bool expected = false;
    if (!installed.compare_exchange_strong(expected, true)) return false;
    caught_signal.store(0);
    catching_count = 0;
    for (int s : signals) {
        if (catching_count < kMostSignals) catching[catching_count++] = s;
    }
    struct sigaction catcher {};
    catcher.sa_handler = on_signal;
    sigemptyset(&catcher.sa_mask);
    for (int i = 0; i < catching_count; ++i) sigaddset(&catcher.sa_mask, catching[i]);
    // SA_RESETHAND as well: should restoring fail, the second signal still ends the process.
    catcher.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < catching_count; ++i) {
        sigaction(catching[i], nullptr, &previous[i]);
        // A signal the process ignores stays ignored: it was never meant to stop anything.
        bool ignored =
            (previous[i].sa_flags & SA_SIGINFO) == 0 && previous[i].sa_handler == SIG_IGN;
        if (!ignored) sigaction(catching[i], &catcher, nullptr);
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
