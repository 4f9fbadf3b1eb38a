// The board simulator: the driver's four operations, without hardware.
//
// Configured once, at the first call, from the KXIODRV_* environment variables.
// A rejected setting makes every call but kx_inp fail, so a misconfigured run never passes
// for a good one.
#include <cstdint>

#include "kxiodrv.h"
#include "simulator_config.h"
#include "trace_file.h"

namespace {

// What every call returns while the configuration is rejected.
constexpr int kRefused = -1;

struct Simulator {
    kxiodrv_sim::SimulatorConfig config;
    std::uint64_t writes_made;
    bool failed;  // the injected failure has happened
};

Simulator& simulator() {
    static Simulator sim = [] {
        Simulator s = {kxiodrv_sim::read_config_from_environment(), 0, false};
        if (s.config.trace_path != nullptr && !kxiodrv_sim::open_trace(s.config.trace_path)) {
            s.config.valid = false;
        }
        return s;
    }();
    return sim;
}

int write_result(Simulator& sim) {
    ++sim.writes_made;
    if (!sim.config.valid) return kRefused;
    bool fails = sim.writes_made == sim.config.fail_at || (sim.failed && sim.config.fail_sticky);
    if (!fails) return 0;
    sim.failed = true;
    return sim.config.fail_value;
}

// A value is recorded as the int it was passed, so one outside 0 to 255 shows.
void trace_write(PortAddress port, int value, int result) {
    const char* sign = value < 0 ? "-" : "";
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    kxiodrv_sim::trace_line("kx_outp 0x%04x %s0x%02llx -> %d", static_cast<unsigned>(port), sign,
                            magnitude, result);
}

}  // namespace

extern "C" {

int KXIODRV_CALL InitMorvix(void) {
    Simulator& sim = simulator();
    int result = sim.config.valid ? sim.config.open_result : kRefused;
    kxiodrv_sim::trace_line("InitMorvix -> %d", result);
    return result;
}

int KXIODRV_CALL CloseMorvix(void) {
    Simulator& sim = simulator();
    int result = sim.config.valid ? sim.config.close_result : kRefused;
    kxiodrv_sim::trace_line("CloseMorvix -> %d", result);
    return result;
}

int KXIODRV_CALL kx_outp(PortAddress port, int value) {
    Simulator& sim = simulator();
    int result = write_result(sim);
    trace_write(port, value, result);
    return result;
}

int KXIODRV_CALL kx_inp(PortAddress port) {
    Simulator& sim = simulator();
    int result = sim.config.status;
    kxiodrv_sim::trace_line("kx_inp 0x%04x -> %d", static_cast<unsigned>(port), result);
    return result;
}

}  // extern "C"
