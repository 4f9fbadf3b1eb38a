// The operating system's side of StopOnSignals: one catcher per process.
#ifndef DDSPULSE_PROGRAM_STOP_SIGNALS_H
#define DDSPULSE_PROGRAM_STOP_SIGNALS_H

#include <vector>

namespace ddspulse::program::signals {

// False when a catcher is already installed (nothing changed then).
bool install(const std::vector<int>& signals) noexcept;
// Gives the signals back the handling they had before install().
void uninstall() noexcept;
// 0, or the signal caught since install().
int caught() noexcept;

}  // namespace ddspulse::program::signals

#endif
