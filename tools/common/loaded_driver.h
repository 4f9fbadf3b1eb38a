// Which driver library a tool's process has loaded, so that a user who meant the board can see
// whether the simulator answers instead.
#ifndef DDSPULSE_TOOLS_LOADED_DRIVER_H
#define DDSPULSE_TOOLS_LOADED_DRIVER_H

#include <optional>
#include <string>

namespace ddspulse::tools {

// The function only the simulator exports, looked up at run time so that no program imports it.
constexpr const char* kSimulatorIdentityFunction = "kxiodrv_simulator_identity";
// The port-I/O driver's own mark, the same way.
constexpr const char* kPortioIdentityFunction = "kxiodrv_portio_identity";

struct LoadedDriver {
    std::string path;  // the library's full path, as the system loaded it (UTF-8)
    bool simulator = false;
    // The simulator or the port-I/O driver, whose result codes the vocabulary gives.
    bool ours = false;
};

// The driver library holding `driver_function` (one of the driver's operations, e.g.
// &InitMorvix); nothing when the system cannot say.
std::optional<LoadedDriver> find_loaded_driver(const void* driver_function);

// "driver: PATH (the board simulator: no board is driven)", or "(not the simulator)".
std::string driver_line(const std::optional<LoadedDriver>& driver);

// The same line for a tool that links no driver.
constexpr const char* kNoDriverLine = "driver: none (this program opens no driver)";

}  // namespace ddspulse::tools

#endif
