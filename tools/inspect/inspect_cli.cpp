#include "inspect_cli.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <variant>

#include "board_model.h"
#include "json_report.h"
#ifdef DDSPULSE_INSPECT_WRITES_PROGRAMS
#include "program_file.h"
#endif
#include "listing.h"
#include "svg_diagram.h"
#include "trace_parser.h"

namespace ddspulse::inspect {
namespace {

constexpr const char* kProgram = "ddspulse-inspect";

// Far wider than any board's clock, and narrow enough that every time and frequency the
// reports show stays finite.
constexpr double kLeastClockMhz = 0.001;
constexpr double kMostClockMhz = 1e6;

struct Options {
    std::string trace;
    std::optional<double> clock_mhz;
    std::string port_base = "0x340";
    std::string format = "listing";
    std::string svg;
};

constexpr const char* kDescription =
    "Reads a trace of driver calls written by the board simulator (KXIODRV_TRACE) and shows "
    "what the board holds after it: frequency registers, both phase banks and the pulse "
    "program, in MHz, degrees and ns, with the board's commands in order and a warning, with "
    "its trace line, for every write that does not fit the library's write sequences.";

constexpr const char* kExamples =
    "Examples:\n"
    "  ddspulse-inspect --clock-mhz 100 trace.txt\n"
    "  ddspulse-inspect --clock-mhz 100 --format json trace.txt > board.json\n"
    "  ddspulse-inspect --clock-mhz 100 --svg program.svg trace.txt\n"
    "  ddspulse-inspect --port-base 0x300 - < trace.txt\n"
    "  KXIODRV_TRACE=trace.txt build/default/demo/demo && ddspulse-inspect --clock-mhz 100 "
    "trace.txt\n"
    "\n"
    "Exit status: 0 decoded, 1 decoded with warnings, 2 error (bad option, missing file, or a "
    "line not in the trace format).";

// "program" where the program library is part of the build.
const std::vector<std::string> kFormats = {"listing", "json",
#ifdef DDSPULSE_INSPECT_WRITES_PROGRAMS
                                           "program"
#endif
};

void add_options(CLI::App& app, Options& o) {
    app.add_option("trace", o.trace,
                   "Trace file to read, one driver call a line; - reads standard input")
        ->required()
        ->type_name("TRACE");
    app.add_option("--clock-mhz", o.clock_mhz,
                   "Board clock in MHz, as given to board_set_clock_mhz, from 0.001 to 1000000, "
                   "e.g. --clock-mhz 100. "
                   "Without it frequencies are shown as fractions of the clock and lengths in "
                   "clock cycles")
        ->type_name("MHZ")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                double mhz = 0;
                if (CLI::detail::lexical_cast(text, mhz) && mhz >= kLeastClockMhz &&
                    mhz <= kMostClockMhz) {
                    return "";
                }
                return "the clock in MHz must be a number from 0.001 to 1000000, e.g. 100";
            },
            "", "clock"));
    app.add_option("--port-base", o.port_base,
                   "The board's first port, in hex with 0x or in decimal, e.g. --port-base "
                   "0x300 (default 0x340). Writes to other ports are reported")
        ->type_name("BASE")
        ->capture_default_str();
    app.add_option("--format", o.format,
                   "listing: a report to read (default); json: the same as one JSON document; "
                   "program: a program file for ddspulse-load that loads the same words again "
                   "(needs --clock-mhz), e.g. --format json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(kFormats))
        ->capture_default_str();
    app.add_option("--svg", o.svg,
                   "Also write a timing diagram of the instruction memory to this SVG file, "
                   "e.g. --svg program.svg")
        ->type_name("FILE");
}

// 0x and hex digits, or decimal digits; 0 to 0xFFFF. Nothing else: no sign, space or second 0x.
std::optional<int> parse_port_base(const std::string& text) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    unsigned value = 0;
    auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (first == last || error != std::errc() || end != last || value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

using TraceOrError = std::variant<std::vector<TraceCall>, TraceError>;

int report_error(std::ostream& err, const std::string& message) {
    err << kProgram << ": " << message << '\n';
    return kExitError;
}

int decode_and_report(const Options& o, int port_base, const std::vector<TraceCall>& calls,
                      const std::string& trace_name, std::ostream& out, std::ostream& err) {
    std::ofstream svg;
    if (!o.svg.empty()) {
        svg.open(o.svg, std::ios::binary);
        if (!svg) {
            return report_error(
                err, "cannot create the SVG file \"" + o.svg + "\": " + std::strerror(errno));
        }
    }
    BoardContents contents = decode_trace(calls, port_base);
    ReportSettings settings{trace_name, o.clock_mhz};
    if (o.format == "json") {
        write_json_report(out, contents, settings);
#ifdef DDSPULSE_INSPECT_WRITES_PROGRAMS
    } else if (o.format == "program") {
        write_program_file(out, contents, settings);
#endif
    } else {
        write_listing(out, contents, settings);
    }
    if (svg.is_open()) {
        write_svg_diagram(svg, contents, settings);
        svg.close();
        if (!svg) return report_error(err, "cannot write the SVG file \"" + o.svg + "\"");
    }
    return contents.warnings.empty() ? kExitDecoded : kExitWarnings;
}

}  // namespace

int run_inspect(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                std::ostream& err) {
    CLI::App app(kDescription, kProgram);
    app.footer(kExamples);
    Options o;
    add_options(app, o);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e, out, err);
        return status == 0 ? kExitDecoded : kExitError;
    }
    std::optional<int> port_base = parse_port_base(o.port_base);
    if (!port_base) {
        return report_error(err, "--port-base \"" + o.port_base +
                                     "\" is not a port: give 0 to 0xffff, e.g. 0x340 or 832");
    }
    if (o.format == "program" && !o.clock_mhz) {
        return report_error(err,
                            "--format program needs --clock-mhz: a program gives its "
                            "frequencies in MHz and its lengths in ns");
    }

    bool from_stdin = o.trace == "-";
    std::string trace_name = from_stdin ? "standard input" : o.trace;
    std::ifstream file;
    if (!from_stdin) {
        file.open(o.trace, std::ios::binary);
        if (!file) {
            return report_error(
                err, "cannot open the trace file \"" + o.trace + "\": " + std::strerror(errno));
        }
    }
    std::istream& source = from_stdin ? in : file;
    TraceOrError trace = read_trace(source);
    if (source.bad()) {
        return report_error(
            err, "cannot read the trace from " + trace_name + ": " + std::strerror(errno));
    }
    if (auto* error = std::get_if<TraceError>(&trace)) {
        return report_error(err,
                            trace_name + ":" + std::to_string(error->line) + ": " + error->message);
    }
    return decode_and_report(o, *port_base, std::get<std::vector<TraceCall>>(trace), trace_name,
                             out, err);
}

}  // namespace ddspulse::inspect
