// The simulator's settings, read from the environment.
#ifndef KXIODRV_SIMULATOR_CONFIG_H
#define KXIODRV_SIMULATOR_CONFIG_H

#include <cstdint>

namespace kxiodrv_sim {

struct SimulatorConfig {
    const char* trace_path;  // nullptr: no trace
    std::uint64_t fail_at;   // 1-based kx_outp call that fails; 0: none fails
    int fail_value;          // the failing call's result, never 0
    bool fail_sticky;        // every call after the failing one fails too
    int status;              // what kx_inp returns
    int open_result;         // what InitMorvix returns
    int close_result;        // what CloseMorvix returns
    bool valid;              // false: a setting was rejected and reported
};

// Reads the KXIODRV_* variables. Each rejected value is reported on one line of standard error.
SimulatorConfig read_config_from_environment();

}  // namespace kxiodrv_sim

#endif
