// The simulator's settings, read from the environment.
#ifndef KXIODRV_SIMULATOR_CONFIG_H
#define KXIODRV_SIMULATOR_CONFIG_H

#include <cstdint>

namespace kxiodrv_sim {

enum class ConfigVerdict {
    accepted,
    rejected,       // a setting was not accepted, and reported
    bad_port_base,  // KXIODRV_PORT_BASE was not accepted, and reported
    board_held,     // the trace, the simulated board, is another process's, and reported
};

struct SimulatorConfig {
    const char* trace_path;  // UTF-8; nullptr: no trace; valid until the settings are read again
    std::uint64_t fail_at;   // 1-based accepted kx_outp call that fails; 0: none fails
    int fail_value;          // the failing call's result, never 0
    bool fail_sticky;        // every call after the failing one fails too
    int status;              // what kx_inp returns
    int open_result;         // what InitMorvix returns
    int close_result;        // what CloseMorvix returns
    bool lenient;            // accept every call, as no real driver does
    unsigned port_base;      // the first of the board's eight ports
    ConfigVerdict verdict;
};

// Reads the KXIODRV_* variables. Each rejected value is reported on one line of standard error.
SimulatorConfig read_config_from_environment();

}  // namespace kxiodrv_sim

#endif
