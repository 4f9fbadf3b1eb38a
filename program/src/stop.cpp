/*
 * Holds the process-wide stop request, where 0 means none, and ties signal catching to the
 * lifetime of a StopOnSignals.
 */
#include "ddspulse/program/stop.h"

#include <atomic>

#include "stop_signals.h"

namespace ddspulse::program {
namespace {

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler must be able to stop");

std::atomic<int> requested{0};

}  // namespace

void request_stop(int signal_number) noexcept {
    int none = 0;
    // Swaps only from 0, so the first signal is kept: SIGTERM after SIGINT changes nothing until
    // clear_stop.
    requested.compare_exchange_strong(none, signal_number);
}

int stop_requested() noexcept {
    return requested.load();
}

void clear_stop() noexcept {
    requested.store(0);
}

StopOnSignals::StopOnSignals() : StopOnSignals(std::vector<int>{SIGINT, SIGTERM}) {}

StopOnSignals::StopOnSignals(const std::vector<int>& signals)
    : installed_(signals::install(signals)) {}

StopOnSignals::~StopOnSignals() {
    // An object whose install was refused must not remove another's catcher.
    if (installed_) signals::uninstall();
}

int StopOnSignals::caught() const noexcept {
    return signals::caught();
}

}  // namespace ddspulse::program
