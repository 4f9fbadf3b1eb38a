// Fuzz target: arbitrary text drawn as a program's diagram, and written as its waveform, through
// the decoder's C interface.
// The first byte picks the diagram's options (range, axis); the rest is the program file. The
// call must refuse exactly the programs the check finds errors in, with a message for each, and
// give every other one a whole SVG document and a whole VCD; it must never crash or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ddspulse/decoder.h"
#include "ddspulse/program/check.h"
#include "word_checks.h"

namespace {

using word_checks::require;

int append(void* context, const char* bytes, std::size_t length) {
    static_cast<std::string*>(context)->append(bytes, length);
    return 0;
}

int count(void* context, const char*, std::size_t) {
    ++*static_cast<std::size_t*>(context);
    return 0;
}

std::vector<const char*> options_of(std::uint8_t choice) {
    static const char* const kAxes[] = {"auto", "linear", "per-instruction", "auto"};
    static const char* const kNumbers[] = {"0", "1", "3", "1000"};
    std::vector<const char*> options = {"axis", kAxes[choice & 3]};
    if (choice & 4) options.insert(options.end(), {"from", kNumbers[(choice >> 4) & 3]});
    if (choice & 8) options.insert(options.end(), {"to", kNumbers[(choice >> 6) & 3]});
    options.push_back(nullptr);
    return options;
}

bool ends_with(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<const char*> options = options_of(data[0]);
    std::string svg;
    std::size_t messages = 0;
    int status = ddspulse_decoder_program_svg(text.data(), text.size(), nullptr, "fuzz.toml",
                                              options.data(), append, &svg, count, &messages);
    ddspulse::program::Checked checked =
        ddspulse::program::read_and_check(text, ddspulse::program::detect_format(text));
    std::size_t problems = checked.problems.errors.size() + checked.problems.warnings.size();
    bool to_before_from = (data[0] & 12) == 12 && ((data[0] >> 6) & 3) < ((data[0] >> 4) & 3);
    if (to_before_from) {
        require(status == DDSPULSE_DECODER_REFUSED && messages == 1 && svg.empty(),
                "a range that ends before it begins is not refused alone");
        return 0;
    }
    require(messages == problems, "a message for each problem, and no other");
    if (!checked.plan) {
        require(status == DDSPULSE_DECODER_REFUSED && svg.empty(), "a program with errors drawn");
        return 0;
    }
    require(status == (checked.problems.warnings.empty() ? DDSPULSE_DECODER_DECODED
                                                         : DDSPULSE_DECODER_WARNINGS),
            "a checked program's status is not its warnings'");
    require(svg.rfind("<?xml", 0) == 0 && ends_with(svg, "</svg>\n"), "not a whole SVG document");
    // Its waveform too, in the form the first bit picks.
    const char* form[] = {"form", (data[0] & 1) != 0 ? "vcd-bits" : "vcd", nullptr};
    std::string vcd;
    int vcd_status = ddspulse_decoder_program_vcd(text.data(), text.size(), nullptr, "fuzz.toml",
                                                  form, append, &vcd, nullptr, nullptr);
    require(vcd_status == status, "a waveform's status is not the diagram's");
    require(vcd.rfind("$comment\n", 0) == 0 &&
                vcd.find("$enddefinitions $end\n#0\n$dumpvars\n") != std::string::npos &&
                ends_with(vcd, "\n"),
            "not a whole waveform");
    return 0;
}
