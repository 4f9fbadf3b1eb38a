/*
 * Turns a command line into a dry run or a load of the board, and into the exit status that
 * reports it. run_load parses the options, reads the program whole and checks it; the resulting
 * plan is what both branches work from. With --check, dry_run writes the listing, JSON or
 * waveform. Otherwise load settles what could refuse the load, opens the driver, sends the plan,
 * reads the status, closes the driver and then puts the receipt in place. Output streams are
 * tested after writing, because lost output changes the exit status.
 */
#include "load_cli.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "command_line.h"
#include "ddspulse/board.h"
#include "ddspulse/number_rules.h"
#include "ddspulse/program/check.h"
#include "ddspulse/program/load.h"
#include "ddspulse/program/receipt.h"
#include "ddspulse/program/report.h"
#include "ddspulse/program/stop.h"
#include "ddspulse/utf8_paths.h"
#include "file_access.h"
#include "kxiodrv.h"
#include "loaded_driver.h"
#include "program_waveform.h"
#include "receipt_file.h"
#include "result_meaning.h"
#include "standard_streams.h"

namespace ddspulse::load {
namespace {

using program::Json;

constexpr const char* kProgram = "ddspulse-load";
constexpr const char* kPortBaseVariable = "KXIODRV_PORT_BASE";
constexpr const char* kTraceVariable = "KXIODRV_TRACE";

// The signals that stop a load, the board halted, instead of ending the tool mid-load.
#ifdef SIGHUP
const std::vector<int> kStoppingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
#else
// Where SIGHUP is not defined, program::kHangupSignal takes its place; signal_name words it as the
// closing of the console.
const std::vector<int> kStoppingSignals = {SIGINT, SIGTERM, program::kHangupSignal};
#endif

// The command line as parsed. An empty optional means the option was not given; an empty file name
// never gets this far, as the option's own check refuses it.
struct Options {
    std::string program;
    bool check = false;
    std::string format = "listing";
    std::optional<std::string> vcd;
    std::optional<std::string> vcd_bits;
    bool run = false;
    std::optional<std::string> receipt;
    // Kept as text so that run_load can parse it by the library's number rules and word the
    // refusal itself.
    std::string retries = "0";
    unsigned closed_streams = 0;  // tools::kStandardInputClosed, ...
};

constexpr const char* kDescription =
    "Checks a whole program file for the board (TOML or JSON) and loads it: the port base and "
    "clock, the frequency registers, both phase banks and the instruction memory, each as one "
    "load. Every problem of the file is reported, each with its line, before anything is "
    "written; then the driver is not even opened. After a load that succeeded, prints the "
    "board's status as \"status: N\"; exits with the driver's close result.";

constexpr const char* kExamples =
    "Examples:\n"
    "  ddspulse-load examples/demo.toml\n"
    "  ddspulse-load --check examples/demo.toml\n"
    "  ddspulse-load --check --format json examples/demo.json\n"
    "  ddspulse-load --check --vcd demo.vcd examples/demo.toml\n"
    "  ddspulse-load --run --receipt load.json --retries 1 experiment.toml\n"
    "  ddspulse-load - < experiment.json\n"
    "\n"
    "Exit status: after a load, the driver's close result (0 when it closed); 1 when the "
    "driver did not open or a write failed (the board is then halted), or the status line or "
    "receipt could not be written; 2 for a bad option, a file that cannot be read, a receipt "
    "that may not be written where it is named, or a program that fails the check (nothing "
    "written, standard output closed included); 128 + the signal after SIGINT, SIGTERM, SIGHUP "
    "or SIGQUIT (the load stopped, the board halted).";

// The lookup is given the address of InitMorvix, the function load opens the driver with, so no
// library name or path has to be known here.
std::optional<tools::LoadedDriver> loaded_driver() {
    return tools::find_loaded_driver(reinterpret_cast<const void*>(&InitMorvix));
}

// A user who meant the board learns, before anything is written, that the simulator answers.
// Whether the driver is one of ours, whose results the vocabulary gives meanings, is returned.
bool warn_of_simulator(std::ostream& err) {
    // A driver that cannot be identified gives no warning and counts as not ours.
    std::optional<tools::LoadedDriver> driver = loaded_driver();
    if (driver && driver->simulator) err << kProgram << ": " << tools::driver_line(driver) << '\n';
    return driver && driver->ours;
}

void add_options(CLI::App& app, Options& o) {
    app.add_option("program", o.program,
                   "The program file, .toml or .json (else JSON when it starts with {); - reads "
                   "standard input")
        ->required()
        ->type_name("PROGRAM");
    // The option is kept so that --format, --vcd and --vcd-bits can name it in needs(): each of
    // them is refused without --check.
    auto* check = app.add_flag("--check", o.check,
                               "Check and show what the board would hold, its words and the "
                               "values they realise; the driver is not opened");
    app.add_option("--format", o.format,
                   "With --check: listing (default) or json, e.g. --format json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"listing", "json"}))
        ->needs(check);
    app.add_option("--vcd", o.vcd,
                   "With --check: also write the waveform of the instruction memory, in program "
                   "order, to this VCD file for GTKWave, e.g. --vcd demo.vcd; "
                   "--vcd - writes it to standard output and the dry run to standard error")
        ->type_name("FILE")
        ->check([](const std::string& name) {
            // CLI11 takes an empty string from a check as acceptance and any other text as the
            // error to show.
            return name.empty() ? std::string("the waveform needs a file name") : std::string();
        })
        ->needs(check);
    // Excluding --vcd leaves at most one waveform option set, which dry_run relies on when it
    // picks the name and the vector style.
    app.add_option("--vcd-bits", o.vcd_bits,
                   "With --check: the same waveform with the registers and the instruction number "
                   "each as its bits, wires of their own, for PulseView and sigrok-cli on "
                   "libsigrok 0.5, which read no vectors, e.g. --vcd-bits demo.vcd")
        ->type_name("FILE")
        ->check([](const std::string& name) {
            return name.empty() ? std::string("the waveform needs a file name") : std::string();
        })
        ->needs(check)
        ->excludes("--vcd");
    app.add_flag("--run", o.run, "Run the board after the load (its run sequence)");
    app.add_option("--receipt", o.receipt,
                   "Write a JSON record of the load to FILE: the program's path and SHA-256, "
                   "every register and instruction with its words, and every step's result")
        ->type_name("FILE")
        ->check([](const std::string& name) {
            return name.empty() ? std::string("the receipt needs a file name") : std::string();
        });
    app.add_option("--retries", o.retries,
                   "Send a memory whose write failed again from its start, up to N times "
                   "(0 to 100, default 0)")
        ->type_name("N")
        ->capture_default_str();
    app.set_version_flag("--version", [] {
        // The library packs its version in one decimal number, two digits each for minor and
        // patch: 10203 gives 10203 / 10000 = 1, 102 % 100 = 2 and 10203 % 100 = 3, printed as
        // 1.2.3.
        int v = board_library_version();
        return std::string(kProgram) + " " + std::to_string(DDSPULSE_VERSION_MAJOR) + "." +
               std::to_string(DDSPULSE_VERSION_MINOR) + "." +
               std::to_string(DDSPULSE_VERSION_PATCH) + ", board library " +
               std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." +
               std::to_string(v % 100) + "\n" + tools::driver_line(loaded_driver());
    });
}

// Returns the refusal status so that a caller can report and leave in one statement; callers that
// return bool or nothing drop it.
int refuse(std::ostream& err, const std::string& message) {
    err << kProgram << ": " << message << '\n';
    return kExitRefused;
}

// Whether what was written to standard output reached it; the reason in `why` if not.
bool output_written(std::ostream& out, unsigned closed_streams, std::string& why) {
    // Flushed before the test: buffered text may meet its error, such as a full disk, only when it
    // is flushed, and would pass as written until then.
    out.flush();
    if (closed_streams & tools::kStandardOutputClosed) {
        why = "it is closed";
        return false;
    }
    if (out) return true;
    why = std::strerror(errno);
    return false;
}

// The program as read, with what later steps need to know of it. After read_then_check the bytes
// are gone, while the name still serves messages and the identity still serves to keep the
// waveform off the program file.
struct Source {
    std::string name;  // for messages and the receipt
    bool from_standard_input = false;
    std::string bytes;  // let go of once the program is read (read_then_check)
    program::Format format;
    std::optional<load::FileIdentity> identity;  // of the file read, standard input's included
    // Filled by read_then_check just for a load with --receipt; otherwise left as constructed.
    program::ProgramDigest digest;               // of the bytes, when a receipt is asked for
};

// Why a program that takes more memory than this process may have, to read or to check, is
// refused as one that cannot be read.
constexpr const char* kTooLarge = "it is too large for this computer's memory";

// Runs `work`; false, its partial results left to be dropped, when it ran out of memory.
template <class Work>
bool within_memory(Work&& work) {
    // std::string throws length_error for a size beyond its limit and bad_alloc when the memory is
    // not there; both mean too large here. Any other exception passes through to the caller.
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

bool read_whole(int fd, std::string& bytes, std::string& why) {
    bool read = false;
    // Two kinds of failure meet here: read_all returning false has set its own reason, while
    // running out of memory leaves the function by exception and gets kTooLarge below.
    if (within_memory([&] { read = read_all(fd, bytes, why); })) return read;
    // Swapping with an empty string gives the memory back; clear() could keep the capacity of a
    // very large partial read.
    std::string().swap(bytes);
    why = kTooLarge;
    return false;
}

bool read_program_file(const std::string& path, Source& source, std::ostream& err) {
    std::string why;
    int fd = open_for_reading(path, why);
    if (fd < 0) {
        refuse(err, "cannot open the program \"" + path + "\": " + why);
        return false;
    }
    // Taken from the open descriptor and not from the name, so it belongs to the file actually
    // read even if the name is given to another file meanwhile.
    source.identity = identity_of_descriptor(fd);
    // On POSIX a folder can be opened for reading and fails only when read, so it is recognised
    // here and gets a plain reason.
    bool folder = is_folder(fd);
    bool read = !folder && read_whole(fd, source.bytes, why);
    if (folder) why = "it is a folder";
    std::string ignored;
    // A failed close cannot change bytes already read, so its result is dropped. Its reason goes
    // to a separate string to leave `why` as the read left it.
    close_file(fd, ignored);
    if (!read) refuse(err, "cannot read the program \"" + path + "\": " + why);
    return read;
}

// Reads by one of two routes: std::cin is read through descriptor 0, which tells an error from the
// end of input; any other stream the caller passes is read through the stream itself.
bool read_standard_input(std::istream& in, unsigned closed_streams, Source& source,
                         std::ostream& err) {
    if (closed_streams & tools::kStandardInputClosed) {
        refuse(err, "cannot read the program from standard input: it is closed");
        return false;
    }
    source.identity = identity_of_descriptor(0);
    if (&in == &std::cin) {
        // Read as a file is: a failed read (a folder, an I/O error) is refused, never taken for
        // the end of a shorter program.
        std::string why;
        if (read_whole(0, source.bytes, why)) return true;
        refuse(err, "cannot read the program from standard input: " + why);
        return false;
    }
    // Standard input redirected from a file goes into room for its size; a pipe's bytes grow it.
    if (std::optional<std::size_t> size = regular_file_size(0)) source.bytes.reserve(*size);
    try {
        char chunk[65536];
        // The last, short chunk makes read() fail though it delivered bytes, so gcount decides
        // whether to go on. Of 70000 bytes, 65536 come with success and 4464 with a failed stream;
        // the next round delivers 0 and ends the loop.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            source.bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        }
    } catch (const std::ios_base::failure&) {
        in.setstate(std::ios::badbit);
    }
    if (in.bad()) {
        refuse(err,
               std::string("cannot read the program from standard input: ") + std::strerror(errno));
        return false;
    }
    return true;
}

// Reads the program and settles its format. The ending of the name decides first, with case
// counted: demo.json is JSON, while demo.JSON is judged by its contents, as is standard input,
// whose name \"-\" has neither ending.
std::optional<Source> read_source(const std::string& path, std::istream& in,
                                  unsigned closed_streams, std::ostream& err) {
    Source source;
    bool from_stdin = path == "-";
    bool read = from_stdin ? read_standard_input(in, closed_streams, source, err)
                           : read_program_file(path, source, err);
    if (!read) return std::nullopt;
    source.name = from_stdin ? "standard input" : path;
    source.from_standard_input = from_stdin;
    auto ends_with = [&path](const char* tail) {
        std::size_t n = std::strlen(tail);
        // The length is tested first because path.size() - n is unsigned: for the path \"a\" and
        // \".json\", 1 - 5 would wrap to a huge position and compare would throw.
        return path.size() >= n && path.compare(path.size() - n, n, tail) == 0;
    };
    source.format = ends_with(".json")   ? program::Format::json
                    : ends_with(".toml") ? program::Format::toml
                                         : program::detect_format(source.bytes);
    return source;
}

// The program's bytes are let go of before the check, their memory returned: nothing after the
// read needs them but the receipt's digest, taken first when `digest_needed`.
std::optional<program::Checked> read_then_check(Source& source, bool digest_needed,
                                                std::ostream& err) {
    // Filled by the last step of the work, so it holds a value whenever `fits` is true. Problems
    // in the program do not empty it; they are inside Checked, which then may have no plan.
    std::optional<program::Checked> checked;
    bool fits = within_memory([&] {
        program::ReadResult read = program::read_program(source.bytes, source.format);
        if (digest_needed) source.digest.sha256 = program::sha256_hex(source.bytes);
        std::string().swap(source.bytes);
        checked = program::check_read(std::move(read));
    });
    if (fits) return checked;
    // Memory may have run out before the swap above was reached. Giving the bytes back first
    // leaves room to build the message.
    std::string().swap(source.bytes);
    std::string from =
        source.from_standard_input ? std::string("from standard input") : "\"" + source.name + "\"";
    refuse(err, "cannot read the program " + from + ": " + kTooLarge);
    return std::nullopt;
}

// The first problems, and how many more there are: the JSON dry run lists them all.
void print_problems(std::ostream& err, const program::Problems& problems, const std::string& name) {
    program::write_problems(err, problems, name,
                            "ddspulse-load --check --format json lists them all");
}

// The dry run itself, to `out`.
void write_dry_run(const Options& o, const Source& source, const program::Checked& checked,
                   std::ostream& out, std::ostream& err) {
    // The JSON is written with or without a plan. The listing needs a plan, so for a program
    // without one `out` gets nothing and the problems go to `err`.
    if (o.format == "json") {
        out << program::json_text(program::dry_run_json(checked, source.name, o.run), 2) << '\n';
    } else {
        print_problems(err, checked.problems, source.name);
        if (checked.plan) program::write_plan_listing(out, *checked.plan, source.name, o.run);
    }
}

// Writes the waveform of a program that passed its check to the --vcd file; false, said, when
// it cannot be, or would overwrite the program itself under any of its names or links.
bool vcd_file_written(const std::string& path, inspect::VcdVectors vectors, const Source& source,
                      const program::Plan& plan, std::ostream& err) {
    std::error_code error;
    // identity_of_name does not follow a link, so links are resolved first; a hard link needs no
    // resolving, having the same identity. When the name does not exist yet, canonical sets
    // `error` and the comparison is skipped, there being no file to match.
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (source.identity && !error && identity_of_name(target.string()) == source.identity) {
        refuse(err, "--vcd \"" + path +
                        "\" is the program file itself: writing the waveform there would destroy "
                        "the program; give another file name");
        return false;
    }
    // Opening already empties an existing file, so the comparison with the program has to come
    // before this line.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        refuse(err, "cannot create the VCD file \"" + path + "\": " + std::strerror(errno));
        return false;
    }
    // Streams need not set errno when they fail. Cleared here, it adds a reason to the message
    // only if something set it during the writing.
    errno = 0;
    inspect::write_program_vcd(file, plan, source.name, vectors);
    // Closing writes out the last buffered bytes, so the stream is tested after it and not before.
    file.close();
    if (!file) {
        refuse(err, "cannot write the VCD file \"" + path + "\"" +
                        (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
        return false;
    }
    return true;
}

// Writes the dry run and, when asked for, the waveform. Returns 0 only if the program has a plan
// and the output tested here was written; a program with problems still gets its dry run before
// the refusal status.
int dry_run(const Options& o, const Source& source, const program::Checked& checked,
            std::ostream& out, std::ostream& err) {
    std::string why;
    // With neither option given this is an empty optional, which compares unequal to \"-\" and
    // skips both waveform branches.
    const std::optional<std::string>& vcd = o.vcd ? o.vcd : o.vcd_bits;
    inspect::VcdVectors vectors = o.vcd ? inspect::VcdVectors::Whole : inspect::VcdVectors::Bits;
    if (vcd == "-") {
        // The dry run goes to standard error: one that is closed would lose it.
        if (o.closed_streams & tools::kStandardErrorClosed) return kExitRefused;
        // Without a plan there is no waveform: standard output stays empty and the dry run on
        // standard error tells the problems.
        if (checked.plan) inspect::write_program_vcd(out, *checked.plan, source.name, vectors);
        if (!output_written(out, o.closed_streams, why)) {
            return refuse(err, "cannot write the waveform to standard output: " + why);
        }
        errno = 0;
        write_dry_run(o, source, checked, err, err);
        err.flush();
        // Nothing is printed about this failure, since the stream that would carry the message is
        // the one that failed.
        if (!err) return kExitRefused;
        return checked.plan ? 0 : kExitRefused;
    }
    // The waveform file comes first: if it cannot be written, the run ends with that message and
    // prints no dry run.
    if (vcd && checked.plan && !vcd_file_written(*vcd, vectors, source, *checked.plan, err)) {
        return kExitRefused;
    }
    write_dry_run(o, source, checked, out, err);
    if (!output_written(out, o.closed_streams, why)) {
        return refuse(err, "cannot write the dry run to standard output: " + why);
    }
    return checked.plan ? 0 : kExitRefused;
}

// A call of the load: "instructions[2]", "the opening of phase_bank_a", "the run sequence".
std::string call_name(const std::string& memory, std::optional<int> entry,
                      const std::string& operation) {
    // The entry is read for a word alone, so a word must come with one; openings, the end of the
    // load and the run sequence may leave it empty. An operation that matches none of the three
    // names is called the run sequence.
    if (operation == "word") return memory + "[" + std::to_string(*entry) + "]";
    if (operation == "opening") return "the opening of " + memory;
    if (operation == "end_load") return "the end of the load";
    return "the run sequence";
}

std::string signal_name(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
#ifdef SIGHUP
    if (signal == SIGHUP) return "SIGHUP";
    if (signal == SIGQUIT) return "SIGQUIT";
#else
    if (signal == program::kHangupSignal) return "the closing of the console";
#endif
    return "signal " + std::to_string(signal);
}

// What the board was left as: the halt is the last step of a load that did not succeed.
std::string halt_text(const program::LoadOutcome& outcome, bool driver_is_ours) {
    // Needs an outcome with at least one step, the halt being the last: callers use this only for
    // a load that failed or was interrupted.
    int halt = outcome.steps.back().result;
    return std::string("the board ") +
           (halt == 0 ? "was halted"
                      : "could not be halted (result " +
                            tools::result_meaning(halt, driver_is_ours) + ")") +
           " and does not hold the program";
}

std::string interruption_text(const program::LoadOutcome& outcome, bool driver_is_ours) {
    // The outcome must hold an interruption. after_write is the write the load had reached, and
    // the call named is the one that was not begun.
    const program::LoadInterruption& stop = *outcome.interrupted;
    return "interrupted by " + signal_name(stop.signal) + " before " +
           call_name(stop.memory, stop.entry, stop.operation) + ", after write " +
           std::to_string(stop.after_write) + ": " + halt_text(outcome, driver_is_ours);
}

// What the board was left as is said after an interruption's text instead, when one followed.
std::string failure_text(const program::LoadOutcome& outcome, int attempts, bool driver_is_ours) {
    const program::LoadFailure& f = *outcome.failure;
    std::ostringstream text;
    text << "the load failed at " << call_name(f.memory, f.entry, f.operation) << ", write "
         << f.write;
    // A call can cover several writes and fail as a whole: write 7 with last_write 10 reads
    // \"write 7 to 10 (the failed one among them)\". When the two are equal, just the one number
    // is given.
    if (f.last_write > f.write) text << " to " << f.last_write << " (the failed one among them)";
    text << ": "
         << (f.detail.empty()
                 ? "the driver returned " + tools::result_meaning(f.result, driver_is_ours)
                 : f.detail);
    if (attempts == 2) text << "; it failed again when sent once more";
    // The first sending is not a repeat: 4 attempts read \"each of the 3 times it was sent
    // again\".
    if (attempts > 2)
        text << "; it failed again each of the " << attempts - 1 << " times it was sent again";
    // interruption_text follows on its own line and ends with the halt, which would otherwise be
    // told twice.
    if (outcome.interrupted) return text.str();
    int halt = outcome.steps.back().result;
    text << "; the board "
         << (halt == 0 ? "was halted"
                       : "could not be halted either (result " +
                             tools::result_meaning(halt, driver_is_ours) + ")")
         << " and does not hold the program";
    return text.str();
}

// How many times the failed call's memory was sent: an interruption may end the retries early.
int attempts_made(const program::LoadOutcome& outcome, int retries) {
    // Without an interruption a failure means the retries were used up: 2 retries make 3 attempts.
    // With one, the last step is the halt and the step before it carries the number of the attempt
    // under way. Fewer than two steps leave no such step to look at, so the full count is used.
    if (!outcome.interrupted || outcome.steps.size() < 2) return retries + 1;
    return outcome.steps[outcome.steps.size() - 2].attempt;
}

// The program's full path, for a receipt read far from where the load was made.
std::string absolute_path(const std::string& path) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(paths::file_path(path), error);
    // If the system cannot give the full path, the receipt gets the path as typed.
    return error ? path : full.lexically_normal().u8string();
}

// Both drivers serve the eight ports from KXIODRV_PORT_BASE (0x340 when unset): the tool sets
// it to the program's port base, and refuses to load when it is set to another.
bool driver_port_base_agrees(int port_base, std::ostream& err) {
    // Has to run before InitMorvix, so that the variable is in place when the driver opens. It
    // changes this process's environment only when the variable was unset.
    const char* set = std::getenv(kPortBaseVariable);
    char text[16];
    // Port base 832 becomes \"0x340\", the form used both for the variable and for the message.
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(port_base));
    if (!set) {
#ifdef _WIN32
        return _putenv_s(kPortBaseVariable, text) == 0;
#else
        return setenv(kPortBaseVariable, text, 1) == 0;
#endif
    }
    unsigned base = 0;
    // Numbers are compared and not texts, so different spellings of one port base agree.
    if (!numbers::parse_port_base(set, &base) || static_cast<int>(base) == port_base) {
        return true;  // a setting the driver refuses is the driver's to report
    }
    refuse(err, std::string(kPortBaseVariable) + "=" + set +
                    " puts the driver at another port "
                    "base than the program's board at " +
                    text + ": nothing was written");
    return false;
}

// Returns false when the line did not reach standard output; load then exits with kExitFailed even
// though the board holds the program.
bool show_status(int status, unsigned closed_streams, std::ostream& out, std::ostream& err) {
    out << "status: " << status << '\n';
    std::string why;
    if (output_written(out, closed_streams, why)) return true;
    err << kProgram << ": cannot write the status line to standard output: " << why << '\n';
    return false;
}

// Puts the receipt in place; on failure says why, and what the board was left as.
bool receipt_placed(ReceiptFile& file, const std::string& path, const Json& receipt,
                    const program::Checked& checked, std::ostream& err) {
    std::string why;
    std::string text = program::indented_receipt_text(receipt, checked);
    text += '\n';
    // A receipt that fails here does not change the board, so the message takes the board's state
    // from the receipt's own \"ok\".
    if (file.commit(text, why)) return true;
    err << kProgram << ": cannot write the receipt \"" << path << "\": " << why << " ("
        << (receipt.at("ok") == true ? "the board holds the program" : "see above for the board")
        << ")\n";
    return false;
}

// Needs a plan in `checked`. Whatever can refuse the load comes first and returns early while the
// board is untouched. Once InitMorvix has been called there is no early return before the receipt,
// so a failed opening or a failed load is recorded as well.
int load(const Options& o, int retries, const Source& source, const program::Checked& checked,
         std::ostream& out, std::ostream& err) {
    print_problems(err, checked.problems, source.name);
    std::string rounded = program::rounded_length_summary(*checked.plan);
    if (!rounded.empty()) err << source.name << ": note: " << rounded << '\n';
    if (o.closed_streams & tools::kStandardOutputClosed) {
        return refuse(err,
                      "standard output is closed, where the board's status goes; nothing was "
                      "written and the driver was not opened");
    }
    if (!driver_port_base_agrees(checked.plan->port_base, err)) return kExitRefused;
    // Held until the receipt is in place: a stopping signal stops the load between words, and
    // the receipt is still written whole, its temporary file never left behind.
    program::StopOnSignals catcher(kStoppingSignals);
    std::unique_ptr<ReceiptFile> receipt_file;
    if (o.receipt) {
        std::string why;
        std::string trace = paths::environment_variable(kTraceVariable).value_or("");
        // Either refusal leaves receipt_file null and its reason in `why`, so the single test
        // below covers both. The trace file's name is compared first, before anything is prepared
        // for the receipt.
        if (auto refused = receipt_trace_refusal(*o.receipt, trace)) {
            why = *refused;
        } else {
            receipt_file = ReceiptFile::prepare(*o.receipt, source.identity, why);
        }
        if (!receipt_file) {
            return refuse(err, why + "; nothing was written and the driver was not opened");
        }
    }
    program::LoadOptions options{o.run, retries};
    bool driver_is_ours = warn_of_simulator(err);
    int opened = InitMorvix();
    std::optional<program::LoadOutcome> outcome;
    // Empty means the call was never made, which the receipt must keep apart from a call that
    // returned 0.
    std::optional<int> status, closed;
    // Stands for a driver that did not open; the branch for an open driver replaces it.
    int exit_status = kExitFailed;
    if (opened != 0) {
        err << kProgram << ": the driver did not open (result "
            << tools::result_meaning(opened, driver_is_ours) << "): nothing was loaded\n";
    } else {
        outcome = program::load_plan(*checked.plan, options);
        // A load can both fail and be interrupted, for example by a signal during the retries.
        // Both texts are then printed, the failure first.
        if (outcome->failure) {
            err << kProgram << ": " << source.name << ": "
                << failure_text(*outcome, attempts_made(*outcome, retries), driver_is_ours) << '\n';
        }
        if (outcome->interrupted) {
            err << kProgram << ": " << source.name << ": "
                << interruption_text(*outcome, driver_is_ours) << '\n';
        }
        // Read after a failed load too, because the receipt records it, and before CloseMorvix,
        // while the driver is still open.
        status = board_read_status();
        // A failed load has said so on standard error: a status line would read as success to
        // whatever takes standard output.
        bool status_shown = !outcome->ok || show_status(*status, o.closed_streams, out, err);
        // Closed whatever the load or the status line did. Its result becomes the exit status only
        // when both of those succeeded, so a failed load never exits with the 0 of a good close.
        closed = CloseMorvix();
        exit_status = outcome->ok && status_shown ? *closed : kExitFailed;
    }
    if (receipt_file) {
        // The outcome is passed as null when the driver did not open, and the receipt then records
        // the opening's result without a load.
        Json receipt = program::receipt_json(checked, outcome ? &*outcome : nullptr, options,
                                             source.name, source.digest, false);
        program::add_driver_steps(receipt, opened, status, closed);
        // Standard input has no path, so the key is left out for it.
        if (o.program != "-") receipt["source_path"] = absolute_path(o.program);
        // A missing receipt turns even a successful load into exit status 1, since the caller
        // asked for both.
        if (!receipt_placed(*receipt_file, *o.receipt, receipt, checked, err))
            exit_status = kExitFailed;
    }
    // A caught signal outranks the other exit statuses: SIGINT, number 2, gives 130. The extra
    // message is for a signal that came too late to stop the load; an interruption has already
    // been told, and with no outcome there was no load to speak of.
    if (int signal = catcher.caught()) {
        if (outcome && !outcome->interrupted) {
            err << kProgram << ": " << signal_name(signal) << " came after the load"
                << (outcome->ok ? ": the board holds the program" : "") << '\n';
        }
        return 128 + signal;
    }
    return exit_status;
}

}  // namespace

// Runs the tool from its arguments to its exit status. The streams are passed in, with
// closed_streams telling which standard ones were closed at the start, as a stream object alone
// may not show it.
int run_load(int argc, const char* const* argv, std::istream& in, std::ostream& out,
             std::ostream& err, unsigned closed_streams) {
    CLI::App app(kDescription, kProgram);
    app.footer(kExamples);
    Options o;
    o.closed_streams = closed_streams;
    add_options(app, o);
    // A value here means parsing ended the run, for help or the version with 0 or for a bad
    // option. Text printed with status 0 still has to reach standard output, or the run is
    // refused.
    if (auto status = tools::parse_command_line(app, argc, argv, out, err, kExitRefused)) {
        std::string why;
        if (*status == 0 && !output_written(out, closed_streams, why)) {
            return refuse(err, "cannot write to standard output: " + why);
        }
        return *status;
    }
    long long retries = 0;
    // The upper limit, program::kMostRetries, also keeps the value small enough for the cast to
    // int below.
    if (!numbers::parse_whole_number(o.retries.c_str(), 0, program::kMostRetries, &retries)) {
        return refuse(err, "--retries \"" + o.retries + "\": expected " + numbers::kCountRule +
                               ", from 0 to " + std::to_string(program::kMostRetries));
    }
    std::optional<Source> source = read_source(o.program, in, closed_streams, err);
    if (!source) return kExitRefused;
    // The digest costs a pass over the whole program, so it is taken just for a load with
    // --receipt. --check writes no receipt even when one is named.
    std::optional<program::Checked> read = read_then_check(*source, o.receipt && !o.check, err);
    if (!read) return kExitRefused;
    program::Checked& checked = *read;
    // Comes before the test for a plan because dry_run reports a program without one itself, in
    // the format asked for.
    if (o.check) return dry_run(o, *source, checked, out, err);
    if (!checked.plan) {
        print_problems(err, checked.problems, source->name);
        // Counts the errors in full, though print_problems may show just the first of them: 1
        // reads \"1 problem\", 3 reads \"3 problems\".
        std::size_t n = checked.problems.errors.size();
        return refuse(err, source->name + ": " + std::to_string(n) +
                               (n == 1 ? " problem" : " problems") +
                               "; nothing was written and the driver was not opened");
    }
    return load(o, static_cast<int>(retries), *source, checked, out, err);
}

}  // namespace ddspulse::load
