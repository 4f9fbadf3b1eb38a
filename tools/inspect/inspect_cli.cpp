/*
 * Turns the arguments of one run into a decoded trace, the reports asked for and an exit status.
 * Options are first collected as plain text, then checked into a Checked, and the checks that need
 * no trace come before any of it is read. The trace, from a file or standard input, is decoded
 * whole into a BoardContents, and only then do the diagram and the report get written. Failures
 * found here become one message on the error stream and status 2. The outputs are compared with
 * the trace before the first write, because opening the diagram file empties it.
 */
#include "inspect_cli.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "command_line.h"
#include "ddspulse/number_rules.h"
#include "ddspulse/utf8_paths.h"
#include "decode_options.h"
#include "loaded_driver.h"
#include "report_forms.h"
#include "standard_streams.h"
#include "svg_diagram.h"
#include "trace_decoding.h"

namespace ddspulse::inspect {
namespace {

// Serves both as the name the parser shows and as the prefix of the messages written to the error
// stream, so the two stay the same.
constexpr const char* kProgram = "ddspulse-inspect";

// Option values exactly as typed, numbers included, so that the checks can quote and refuse them
// in their own words. Fields with an initial value here are the ones that have a default; the
// others stay empty when the option is left out.
struct Options {
    std::string trace;
    std::string clock_mhz;
    std::string port_base = kDefaultPortBaseText;
    std::string format = "listing";
    std::string svg;
    std::string from;
    std::string to;
    std::string axis = "auto";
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
    "  ddspulse-inspect --clock-mhz 100 --format vcd trace.txt > board.vcd\n"
    "  ddspulse-inspect --clock-mhz 100 --svg program.svg --from 2000 --to 2499 --axis linear "
    "trace.txt\n"
    "  ddspulse-inspect --port-base 0x300 - < trace.txt\n"
    "  KXIODRV_TRACE=trace.txt ddspulse-demo && ddspulse-inspect --clock-mhz 100 trace.txt\n"
    "\n"
    "The trace is read whole before any output is made, and no output may be the trace itself.\n"
    "Exit status: 0 decoded, 1 decoded with warnings, 2 error (bad option, missing file, an "
    "output that is the trace, or a line not in the trace format).";

// The parser keeps references to the fields of `o` and fills them while parsing, so `o` must
// outlive the parse. Every value is bound as a string, which means the parser itself rejects no
// number, format or axis; that is left to check_options().
void add_options(CLI::App& app, Options& o) {
    app.add_option("trace", o.trace,
                   "Trace file to read, one driver call a line; - reads standard input")
        ->required()
        ->type_name("TRACE");
    app.add_option("--clock-mhz", o.clock_mhz,
                   std::string("Board clock in MHz, as given to board_set_clock_mhz, ") +
                       numbers::kClockRule +
                       ", e.g. --clock-mhz 100. Without it frequencies are shown as "
                       "fractions of the clock and lengths in clock cycles")
        ->type_name("MHZ");
    app.add_option("--port-base", o.port_base,
                   std::string("The board's first port, in decimal without a leading zero or in "
                               "hex after 0x, from 0 to 0xfff8, e.g. --port-base 0x300 (default ") +
                       kDefaultPortBaseText + "). Writes to other ports are reported")
        ->type_name("BASE");
    app.add_option("--format", o.format,
                   "listing: a report to read (default); json: the same as one JSON document; "
                   "program: a program file for ddspulse-load that loads the same words again "
                   "(needs --clock-mhz); vcd: a waveform for GTKWave, the instruction memory in "
                   "program order; vcd-bits: the same with every vector as its bits, for "
                   "PulseView and sigrok-cli on libsigrok 0.5 (both need --clock-mhz), e.g. "
                   "--format json")
        ->type_name("FORMAT");
    app.add_option("--svg", o.svg,
                   "Also write a timing diagram of the instruction memory to this SVG file, "
                   "with any --format, e.g. --svg program.svg. --svg - writes the diagram to "
                   "standard output and the listing to standard error (with the listing only)")
        ->type_name("FILE");
    app.add_option("--from", o.from,
                   "The first instruction the diagram draws (default 0), e.g. --from 2000")
        ->type_name("N");
    app.add_option("--to", o.to,
                   "The last instruction the diagram draws, e.g. --to 2499. Without it the "
                   "diagram draws at most " +
                       std::to_string(kDefaultDrawnInstructions) + " instructions")
        ->type_name("N");
    app.add_option("--axis", o.axis,
                   "The diagram's time axis: auto (default: linear where the lengths allow), "
                   "linear (to scale even when short instructions become slivers) or "
                   "per-instruction (every instruction the same width), e.g. --axis linear")
        ->type_name("AXIS");
    app.set_version_flag(
        "--version",
        std::string(kProgram) + " " + DDSPULSE_PROJECT_VERSION + "\n" + tools::kNoDriverLine,
        "The version of ddspulse this program belongs to");
}

// The options after checking: what decoding and the diagram need, plus the function that writes
// the chosen format. The writer stays null until check_options() has accepted the format, and
// report() calls it without testing it again.
struct Checked : DecodeOptions {
    ReportWriter writer = nullptr;
};

struct OptionError {
    std::string message;
};

// Tells an option that was left out from one given an empty value: `--from ""` arrives as an empty
// text to be judged, not as no value. The name must be one that add_options() registered, since
// the parser throws for a name it doesn't know.
std::optional<std::string> given(const CLI::App& app, const char* option,
                                 const std::string& value) {
    if (app.count(option) == 0) return std::nullopt;
    return value;
}

// The port base and axis go through as they are because they have defaults; for the clock and the
// range, being absent has a meaning of its own.
OptionTexts option_texts(const CLI::App& app, const Options& o) {
    return {given(app, "--clock-mhz", o.clock_mhz), o.port_base, given(app, "--from", o.from),
            given(app, "--to", o.to), o.axis};
}

// Fills `c` step by step and stops at the first refusal, so after an error `c` may be only partly
// filled and must not be used.
std::optional<OptionError> check_options(const CLI::App& app, const Options& o, Checked& c) {
    OptionTexts texts = option_texts(app, o);
    if (auto e = check_board_options(texts, c)) return OptionError{*e};
    c.writer = report_writer(o.format);
    if (c.writer == nullptr) {
        return OptionError{"--format \"" + o.format + "\" is not a report format: give " +
                           report_names()};
    }
    // Has to follow check_board_options(), the step that receives `c` before the clock is looked
    // at here. A null refusal means the format does without a clock; with `--format vcd` and no
    // `--clock-mhz` the run ends here.
    if (const char* refusal = needs_clock(o.format); refusal && !c.report.clock_mhz) {
        return OptionError{refusal};
    }
    // Compares the format's value, not whether the option was given, so `--svg - --format listing`
    // is accepted while `--svg - --format json` is refused. report() relies on this when it sends
    // the listing to the error stream.
    if (o.svg == "-" && o.format != "listing") {
        return OptionError{"--svg - writes the diagram to standard output, where the " + o.format +
                           " report would go too: give --svg a file name, or leave out --format"};
    }
    if (auto e = check_diagram_options(texts, c)) return OptionError{*e};
    return std::nullopt;
}

// Returns the error status so that a caller can report and leave in one statement.
int report_error(std::ostream& err, const std::string& message) {
    err << kProgram << ": " << message << '\n';
    return kExitError;
}

// Refuses outputs that are the trace itself, however they are named.
std::optional<OptionError> check_outputs(const Options& o, const std::optional<FileId>& trace,
                                         const StandardFiles& files) {
    // With no identity for the trace there is no file to compare the outputs with.
    if (!trace) return std::nullopt;
    // A diagram sent to "-" goes to standard output, which the second check covers. This one must
    // run before write_svg_file(), whose truncating open would already have emptied the trace.
    if (!o.svg.empty() && o.svg != "-") {
        std::optional<FileId> svg = file_identity(o.svg);
        if (svg && svg->same_file(*trace)) {
            return OptionError{"--svg \"" + o.svg +
                               "\" is the trace file itself: writing the diagram there would "
                               "destroy the trace; give another file name"};
        }
    }
    if (files.output && files.output->same_file(*trace)) {
        return OptionError{
            "standard output is the trace file itself: writing the report there "
            "would destroy the trace; send it to another file"};
    }
    return std::nullopt;
}

// A program file carries no warnings of its own: they go to standard error, since what they
// name may keep the file from loading, or from loading the trace's words again.
void warn_about_program_file(const BoardContents& contents, const ReportSettings& settings,
                             std::ostream& err) {
    for (const std::string& line : program_file_warnings(contents, settings)) {
        err << kProgram << ": " << line << '\n';
    }
}

// Why the last write or close failed, as the system said, for a message.
std::string write_failure() {
    // A stream can fail without the system setting errno; the message then ends without a reason
    // instead of giving a misleading one.
    return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string();
}

// Whether everything written to `out` reached its file; errno is cleared before the writes
// begin, so that write_failure() gives the first failure's reason.
bool flushed(std::ostream& out) {
    // Small outputs may still sit in the buffer, so a full disk may show only at the flush. An
    // earlier failure stays set in the stream, which is why one test after all the writes is
    // enough.
    out.flush();
    return static_cast<bool>(out);
}

// kExitDecoded from here means only that the file was written; whether the trace had warnings is
// for report() to say.
int write_svg_file(const std::string& path, const BoardContents& contents, const Checked& c,
                   std::ostream& err) {
    // Binary mode keeps line ends as the diagram writer produced them on every platform.
    std::ofstream svg(paths::file_path(path), std::ios::binary | std::ios::trunc);
    if (!svg) {
        return report_error(err,
                            "cannot create the SVG file \"" + path + "\": " + std::strerror(errno));
    }
    // Opening may leave a value in errno even when it succeeds; without the reset, a later write
    // failure could be given that stale reason.
    errno = 0;
    write_svg_diagram(svg, contents, c.report, c.diagram);
    // Closed by hand because the last buffered bytes are written here: the destructor would also
    // close the file, but its failure would go unnoticed.
    svg.close();
    if (!svg) {
        return report_error(err, "cannot write the SVG file \"" + path + "\"" + write_failure());
    }
    return kExitDecoded;
}

// Writes the outputs in a fixed order: the diagram first, then the report. If the diagram fails,
// the report is not written at all, and the error status replaces the one taken from the warnings.
int report(const Options& o, const Checked& c, BoardContents& contents, std::ostream& out,
           std::ostream& err) {
    int status = contents.warnings.empty() ? kExitDecoded : kExitWarnings;
    if (o.svg == "-") {
        errno = 0;
        write_svg_diagram(out, contents, c.report, c.diagram);
        if (!flushed(out)) {
            return report_error(err,
                                "cannot write the diagram to standard output" + write_failure());
        }
        // The diagram occupies standard output, so the listing takes the error stream.
        c.writer(err, contents, c.report);
        // Where the listing itself was lost, no message can be read either: the status says it.
        return flushed(err) ? status : kExitError;
    }
    if (!o.svg.empty()) {
        int svg_status = write_svg_file(o.svg, contents, c, err);
        if (svg_status != kExitDecoded) return svg_status;
    }
    errno = 0;
    c.writer(out, contents, c.report);
    if (!flushed(out)) {
        return report_error(err, "cannot write the report to standard output" + write_failure());
    }
    // These lines come after the report has been flushed and leave the status as it was: a trace
    // without warnings still ends with 0.
    if (o.format == "program") warn_about_program_file(contents, c.report, err);
    return status;
}

// A stream the process was started without is not written to in its place: what it would
// carry is lost, so the run stops before it reads anything.
std::optional<OptionError> check_standard_streams(const Options& o, unsigned closed) {
    // Each closed stream matters only if this run would use it: a trace read from a named file
    // works with standard input closed. Standard output is tested earlier, in run_inspect(),
    // whatever the options.
    if ((closed & tools::kStandardErrorClosed) != 0 && o.svg == "-") {
        return OptionError{
            "standard error is closed, so the listing that --svg - sends there would be lost"};
    }
    if ((closed & tools::kStandardInputClosed) != 0 && o.trace == "-") {
        return OptionError{
            "cannot read the trace from standard input: standard input is closed; give the "
            "trace's file name, or - with the trace on standard input"};
    }
    return std::nullopt;
}

// Shared by all sources of the trace. Decoding finishes before report() is called, so a refused
// trace gives an error message and no partial report or diagram file.
int inspect(const Options& o, const Checked& c, ByteSource& bytes, std::ostream& out,
            std::ostream& err) {
    BoardContents contents;
    if (auto refused = decode_trace_bytes(bytes, c.port_base, c.report.trace_name, contents)) {
        return report_error(err, *refused);
    }
    return report(o, c, contents, out, err);
}

}  // namespace

int run_inspect(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                std::ostream& err, const StandardFiles& files) {
    // Comes before the parse because the parser is handed `out` too, and what it prints there
    // would be lost as well.
    if ((files.closed & tools::kStandardOutputClosed) != 0) {
        return report_error(err,
                            "standard output is closed, so what this program writes there would "
                            "be lost: send it to a file, or to /dev/null to discard it");
    }
    CLI::App app(kDescription, kProgram);
    app.footer(kExamples);
    Options o;
    add_options(app, o);
    // A status here means the command line has already settled the run; without one, `o` is filled
    // and the run goes on.
    if (auto status = tools::parse_command_line(app, argc, argv, out, err, kExitError)) {
        return *status;
    }
    Checked c;
    if (auto e = check_options(app, o, c)) return report_error(err, e->message);
    if (auto e = check_standard_streams(o, files.closed)) return report_error(err, e->message);
    // Only a notice: the run continues and its exit status does not change.
    if (auto warning = clock_warning(option_texts(app, o), c))
        err << kProgram << ": " << *warning << '\n';

    bool from_stdin = o.trace == "-";
    c.report.trace_name = from_stdin ? "standard input" : o.trace;
    if (from_stdin) {
        // The trace's identity is the file behind standard input, so `- < trace.txt` with `--svg
        // trace.txt` is caught just as a named trace is.
        if (auto e = check_outputs(o, files.input, files)) return report_error(err, e->message);
        if (files.input_bytes != nullptr) return inspect(o, c, *files.input_bytes, out, err);
        StreamBytes bytes(in);
        return inspect(o, c, bytes, out, err);
    }
    FileBytes file;
    // Opened before check_outputs() because the identity is asked of the opened file. Nothing has
    // been written yet, so a refusal leaves the trace as it was.
    if (auto reason = file.open(o.trace)) {
        return report_error(err, "cannot open the trace file \"" + o.trace + "\": " + *reason);
    }
    if (auto e = check_outputs(o, file.identity(), files)) return report_error(err, e->message);
    return inspect(o, c, file, out, err);
}

}  // namespace ddspulse::inspect
