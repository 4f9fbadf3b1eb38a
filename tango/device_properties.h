// The device's properties: from the Tango database when the server has one, else from the
// server's --property options, else their defaults.
#ifndef DDSPULSE_TANGO_DEVICE_PROPERTIES_H
#define DDSPULSE_TANGO_DEVICE_PROPERTIES_H

#include <map>
#include <string>

#include "device_settings.h"

namespace ddspulse::tango {

using PropertyTexts = std::map<std::string, std::string>;

// The names the device reads.
extern const char* const kPropertyNames[5];

// The settings from the properties' texts; throws Refused naming a property that is unknown or
// whose value is not accepted.
DeviceSettings settings_of(const PropertyTexts& texts);

// The --property NAME=VALUE options the server was given, for a device without a database.
PropertyTexts& command_line_properties();

}  // namespace ddspulse::tango

#endif
