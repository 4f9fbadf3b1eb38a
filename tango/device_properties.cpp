/*
 * Turns property texts into typed DeviceSettings, starting from the defaults and overwriting what
 * is named. Each value goes through a parser of its own that throws Refused with the property, the
 * text given and the rule it broke. The texts may come from the map that command_line_properties
 * keeps for the whole process.
 */
#include "device_properties.h"

#include "board_device.h"
#include "ddspulse/number_rules.h"
#include "ddspulse/program/load.h"

namespace ddspulse::tango {
namespace {

int port_base_of(const std::string& text) {
    unsigned base = 0;
    if (!numbers::parse_port_base(text.c_str(), &base)) {
        throw Refused{"the property PortBase \"" + text + "\": expected " + numbers::kPortBaseRule};
    }
    return static_cast<int>(base);
}

int retries_of(const std::string& text) {
    long long retries = 0;
    if (!numbers::parse_whole_number(text.c_str(), 0, program::kMostRetries, &retries)) {
        throw Refused{"the property Retries \"" + text + "\": expected " + numbers::kCountRule +
                      ", from 0 to " + std::to_string(program::kMostRetries)};
    }
    return static_cast<int>(retries);
}

double clock_of(const std::string& text) {
    double clock = 0;
    // Two tests in order: the text must be a number, and that number a clock the board can have.
    if (!numbers::parse_real_number(text.c_str(), &clock) || !vocabulary::is_board_clock(clock)) {
        throw Refused{"the property ClockMHz \"" + text + "\": expected the board's clock, " +
                      numbers::kClockRule + ", written as " + numbers::kPositiveRealRule};
    }
    return clock;
}

DriverWanted driver_of(const std::string& text) {
    if (text == "any") return DriverWanted::any;
    if (text == "simulator") return DriverWanted::simulator;
    if (text == "board") return DriverWanted::board;
    throw Refused{"the property Driver \"" + text + "\": expected any, simulator or board"};
}

}  // namespace

// Each name here needs its branch in settings_of, which refuses a name it does not know.
const char* const kPropertyNames[5] = {"PortBase", "ClockMHz", "Retries", "Driver", "JournalFile"};

DeviceSettings settings_of(const PropertyTexts& texts) {
    DeviceSettings settings;
    // The map goes in name order, so with both ClockMHz and Retries wrong, the refusal names
    // ClockMHz. The first refusal ends the work and no partial settings are returned.
    for (const auto& [name, text] : texts) {
        if (name == "PortBase") {
            settings.port_base = port_base_of(text);
        } else if (name == "ClockMHz") {
            settings.clock_mhz = clock_of(text);
        } else if (name == "Retries") {
            settings.retries = retries_of(text);
        } else if (name == "Driver") {
            settings.driver = driver_of(text);
        } else if (name == "JournalFile") {
            settings.journal_path = text;
        } else {
            throw Refused{"no property is named " + name +
                          ": PortBase, ClockMHz, Retries, Driver and JournalFile are"};
        }
    }
    return settings;
}

// One map, made on the first call and returned by reference: main fills it before the devices are
// created.
PropertyTexts& command_line_properties() {
    static PropertyTexts texts;
    return texts;
}

}  // namespace ddspulse::tango
