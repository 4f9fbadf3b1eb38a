/*
 * Turns option texts into checked values, each check returning a message when it refuses and
 * nothing when it accepts. Values are stored in the DecodeOptions as they pass, so after a refusal
 * it may be partly filled. The board check has to run before clock_warning, which reads the clock
 * that it stored.
 */
#include "decode_options.h"

#include <climits>
#include <cstddef>
#include <utility>

#include "ddspulse/number_rules.h"

namespace ddspulse::inspect {
namespace {

constexpr const char* kLikelyHzInOption = "in Hz? --clock-mhz is in MHz: ";

std::optional<std::string> check_clock(const std::string& text, DecodeOptions& into) {
    double mhz = 0;
    bool number = numbers::parse_real_number(text.c_str(), &mhz);
    if (!number || !vocabulary::is_board_clock(mhz)) {
        // Only text that parsed as a number can get the Hz hint; otherwise mhz says nothing about
        // what was typed.
        std::string hint = number && vocabulary::looks_like_hz(mhz) ? kLikelyHzInOption : "";
        return "--clock-mhz \"" + text + "\" is not a clock: " + hint + "the clock must be " +
               numbers::kClockRule + ", e.g. 100, written as " + numbers::kPositiveRealRule;
    }
    into.report.clock_mhz = mhz;
    return std::nullopt;
}

std::optional<std::string> check_instruction_number(const char* name, const std::string& text,
                                                    std::optional<std::size_t>& out) {
    long long n = 0;
    // The range from 0 to INT_MAX means the cast to std::size_t below cannot change the value.
    if (!numbers::parse_whole_number(text.c_str(), 0, INT_MAX, &n)) {
        return std::string(name) + " \"" + text +
               "\" is not an instruction number: give 0 or more in decimal, " +
               "without a leading zero, e.g. " + name + " 100";
    }
    out = static_cast<std::size_t>(n);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> check_board_options(const OptionTexts& given, DecodeOptions& into) {
    // The default goes through the same parser as a given text, so it needs no path of its own.
    std::string base_text = given.port_base.value_or(kDefaultPortBaseText);
    unsigned base = 0;
    if (!numbers::parse_port_base(base_text.c_str(), &base)) {
        return "--port-base \"" + base_text + "\" is not a port base: give " +
               numbers::kPortBaseRule + ", e.g. 0x340";
    }
    into.port_base = static_cast<int>(base);
    if (given.clock_mhz) return check_clock(*given.clock_mhz, into);
    return std::nullopt;
}

std::optional<std::string> clock_warning(const OptionTexts& given, const DecodeOptions& checked) {
    const std::optional<double>& mhz = checked.report.clock_mhz;
    // Needs both the text, which the message quotes, and the number stored by the check.
    if (!given.clock_mhz || !mhz || !vocabulary::looks_like_hz(*mhz)) return std::nullopt;
    return "warning: --clock-mhz " + *given.clock_mhz + ": " + kLikelyHzInOption +
           "a board's clock above " DDSPULSE_FACT_TEXT(DDSPULSE_LIKELY_HZ_ABOVE_MHZ) " MHz is rare";
}

std::optional<std::string> check_diagram_options(const OptionTexts& given, DecodeOptions& into) {
    DiagramSettings& diagram = into.diagram;
    if (given.from) {
        std::optional<std::size_t> from;
        if (auto e = check_instruction_number("--from", *given.from, from)) return e;
        diagram.from = *from;
    }
    if (given.to) {
        if (auto e = check_instruction_number("--to", *given.to, diagram.to)) return e;
        // The start has to be stored before this comparison. Equal numbers pass: --from 5 --to 5
        // is accepted, --from 5 --to 4 is refused.
        if (*diagram.to < diagram.from) {
            return "--to " + *given.to + " is before --from " + given.from.value_or("") +
                   ": the diagram draws instructions from --from to --to";
        }
    }
    static const std::pair<const char*, DiagramAxis> kAxes[] = {
        {"auto", DiagramAxis::Auto},
        {"linear", DiagramAxis::Linear},
        {"per-instruction", DiagramAxis::PerInstruction}};
    std::string axis = given.axis.value_or("auto");
    // The whole name has to match, in lower case: "Linear" falls through to the refusal.
    for (const auto& [name, value] : kAxes) {
        if (axis == name) {
            diagram.axis = value;
            return std::nullopt;
        }
    }
    return "--axis \"" + axis +
           "\" is not a time axis: give auto, linear or "
           "per-instruction";
}

}  // namespace ddspulse::inspect
