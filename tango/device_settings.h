// What a device is told about its board: its properties, with the values used when none is set.
#ifndef DDSPULSE_TANGO_DEVICE_SETTINGS_H
#define DDSPULSE_TANGO_DEVICE_SETTINGS_H

#include <string>

#include "ddspulse/board_facts.h"

namespace ddspulse::tango {

// The driver a device accepts: any, or only the simulator, or only a driver that is not it.
enum class DriverWanted { any, simulator, board };

struct DeviceSettings {
    int port_base = DDSPULSE_DEFAULT_PORT_BASE;
    // The clock of the example programs' board; a board with another clock sets the property.
    double clock_mhz = 100.0;
    int retries = 0;           // a load's retries when the client gives none
    std::string journal_path;  // empty: no journal is kept
    DriverWanted driver = DriverWanted::any;
};

}  // namespace ddspulse::tango

#endif
