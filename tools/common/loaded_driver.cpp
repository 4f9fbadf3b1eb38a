/*
 * Words the outcome of the driver lookup for display, and a lookup that found nothing still yields
 * a full line.
 */
#include "loaded_driver.h"

namespace ddspulse::tools {

std::string driver_line(const std::optional<LoadedDriver>& driver) {
    if (!driver) return "driver: unknown (the system cannot say which library was loaded)";
    return "driver: " + driver->path +
           (driver->simulator ? " (the board simulator: no board is driven)"
                              : " (not the simulator)");
}

}  // namespace ddspulse::tools
