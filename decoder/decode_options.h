// The decoder's options as a person gives them, as text: checked here once, with the messages
// that ddspulse-inspect and the C interface both give.
#ifndef DDSPULSE_DECODER_DECODE_OPTIONS_H
#define DDSPULSE_DECODER_DECODE_OPTIONS_H

#include <optional>
#include <string>

#include "ddspulse/board_facts.h"
#include "report_settings.h"

namespace ddspulse::inspect {

constexpr const char* kDefaultPortBaseText = DDSPULSE_DEFAULT_PORT_BASE_TEXT;

// Each option as given; nullopt where it was not given.
struct OptionTexts {
    std::optional<std::string> clock_mhz;
    std::optional<std::string> port_base;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> axis;
};

struct DecodeOptions {
    ReportSettings report;
    DiagramSettings diagram;
    int port_base = 0;
};

// The port base and the clock; the message of the first that is refused.
std::optional<std::string> check_board_options(const OptionTexts& given, DecodeOptions& into);
// A clock that the rule accepts but that looks like a number of Hz: the warning to give, or
// nothing.
std::optional<std::string> clock_warning(const OptionTexts& given, const DecodeOptions& checked);
// The diagram's range and axis.
std::optional<std::string> check_diagram_options(const OptionTexts& given, DecodeOptions& into);

}  // namespace ddspulse::inspect

#endif
