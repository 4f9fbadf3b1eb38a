// The C entry points: JSON text in, JSON text out, nothing thrown across.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "call_check.h"
#include "ddspulse/board.h"
#include "ddspulse/program.h"
#include "ddspulse/program/check.h"
#include "ddspulse/program/load.h"
#include "ddspulse/program/receipt.h"
#include "ddspulse/program/report.h"
#include "ddspulse/program/stop.h"
#include "document.h"
#include "node_reader.h"

namespace ddspulse::program {
namespace {

// A call's arguments that are not a program to check: reported in the report's own shape.
struct BadArgument {
    // The argument or option path, such as "options.retries"; refused() uses it as the report's
    // "where" and also as the start of its message.
    std::string where;
    std::string why;
    int line = 0;  // the line in the options' text, 0 for none
};

// "line" stays null: in a report it is always a line of the program.
Json refused(const BadArgument& bad) {
    std::string at = bad.line > 0 ? "line " + std::to_string(bad.line) + ": " : "";
    return {{"ok", false},
            {"problems", Json::array({{{"line", nullptr},
                                       {"where", bad.where},
                                       {"message", bad.where + ": " + at + bad.why}}})},
            {"warnings", Json::array()}};
}

// The copy comes from malloc because ddspulse_program_free gives it back with std::free. One byte
// more than the size carries the closing NUL. A failed malloc gives NULL, which the entry point
// returns as it is.
char* copied(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The view points into the caller's buffer, which must therefore last for the whole call. NULL is
// refused whatever the length, while a pointer with length 0 passes as an empty text.
std::string_view text_of(const char* text, std::size_t length) {
    if (!text) throw BadArgument{"text", "no program text was given (NULL)"};
    return {text, length};
}

// A format the caller names wins over the text's look; detection is only for NULL.
Format format_of(std::string_view text, const char* format) {
    if (!format) return detect_format(text);
    if (auto named = format_named(format)) return *named;
    throw BadArgument{"format",
                      std::string("\"") + format + "\": expected \"toml\", \"json\" or NULL"};
}

std::string source_of(const char* source_name) {
    return source_name ? source_name : "program";
}

// The board the caller has open, from {"port_base": N, "clock_mhz": X}, both given.
BoardSettings board_of(const Node& given) {
    BoardSettings board;
    // Kept apart from the values, since 0 is an accepted port base and so cannot show that the key
    // was missing.
    bool port_base = false, clock = false;
    for (const Member& item : given.members) {
        const Node& value = item.value;
        // The kind is tested before the number is read, and the range before the cast, so the cast
        // to int cannot overflow.
        if (item.key == "port_base" && value.kind == Node::Kind::whole && value.whole >= 0 &&
            value.whole <= std::numeric_limits<int>::max()) {
            board.port_base = static_cast<int>(value.whole);
            port_base = true;
        } else if (item.key == "clock_mhz" && value.kind == Node::Kind::whole) {
            // A clock written without a fraction, such as 50, is a whole number to the reader, so
            // it is accepted here and converted to 50.0.
            board.clock_mhz = static_cast<double>(value.whole);
            clock = true;
        } else if (item.key == "clock_mhz" && value.kind == Node::Kind::real &&
                   std::isfinite(value.real)) {
            board.clock_mhz = value.real;
            clock = true;
        } else {
            // Reached by unknown keys and by known ones whose value has the wrong kind or range: a
            // port base of -1 is refused as "options.board.port_base".
            throw BadArgument{"options.board." + item.key,
                              describe(value) + ": expected \"port_base\": a whole number " +
                                  "from 0, \"clock_mhz\": a number",
                              value.line};
        }
    }
    if (!port_base || !clock) {
        // When both keys are missing, only "port_base" is named; "clock_mhz" is named once the
        // port base is there.
        throw BadArgument{"options.board",
                          std::string("missing \"") + (port_base ? "clock_mhz" : "port_base") +
                              "\": the board is given by both its port base and its clock",
                          given.line};
    }
    return board;
}

// A load's options: the loader's, and what its receipt leaves out.
struct CallOptions {
    LoadOptions load;
    bool receipt_instructions = true;
    std::optional<int> tool_receipt;  // the caller's result of opening the driver
};

// As ddspulse-load prints and writes a report.
std::string tool_text(const Json& report) {
    return json_text(report, 2) + "\n";
}

// The receipt as ddspulse-load --receipt writes it, for a caller that keeps the driver open.
std::string tool_receipt_text(const Checked& checked, const LoadOutcome* outcome,
                              const CallOptions& call, const std::string& source_name,
                              std::string_view bytes) {
    std::optional<int> status;
    // The status is read only after load_plan has run. A check cut short has an outcome but no
    // plan, and a failed check has neither, so for both the board is not read.
    if (outcome && checked.plan) status = board_read_status();
    Json receipt = receipt_json(checked, outcome, call.load, source_name, bytes);
    // receipt_json takes the raw bytes only in the form that lists the instructions, so they are
    // blanked afterwards. The contains test keeps operator[] from adding the key to a receipt that
    // has none.
    if (!call.receipt_instructions && receipt.contains("instructions")) {
        receipt["instructions"] = nullptr;
    }
    // call.tool_receipt must hold a value here, which the load entry point tests before calling.
    // The closing is nullopt because the caller still has the driver open.
    add_driver_steps(receipt, *call.tool_receipt, status, std::nullopt);
    return tool_text(receipt);
}

// The options through the program file's own JSON reader: a key given twice, text after the
// object and nesting past kMostNesting are refused with their line, as in a program.
CallOptions options_of(const char* options_json) {
    CallOptions call;
    LoadOptions& options = call.load;
    if (!options_json) return call;
    Document given = read_json_document(options_json);
    if (!given.problems.empty()) {
        // Only the first problem is reported, as a BadArgument carries a single place and reason.
        const Problem& first = given.problems.front();
        throw BadArgument{"options", first.why, first.line};
    }
    if (given.root.kind != Node::Kind::table) {
        throw BadArgument{"options", describe(given.root) + ": expected a JSON object or NULL",
                          given.root.line};
    }
    for (const Member& item : given.root.members) {
        const Node& value = item.value;
        // Each branch tests the key and its value's kind together, so a known key with a bad value
        // falls through to the last branch just as an unknown key does. "retries": 101 ends there,
        // being above kMostRetries.
        if (item.key == "run" && value.kind == Node::Kind::boolean) {
            options.run = value.boolean;
        } else if (item.key == "retries" && value.kind == Node::Kind::whole && value.whole >= 0 &&
                   value.whole <= kMostRetries) {
            options.retries = static_cast<int>(value.whole);
        } else if (item.key == "stop_on_signals" && value.kind == Node::Kind::boolean) {
            options.stop_on_signals = value.boolean;
        } else if (item.key == "board" && value.kind == Node::Kind::table) {
            options.board = board_of(value);
        } else if (item.key == "receipt_instructions" && value.kind == Node::Kind::boolean) {
            call.receipt_instructions = value.boolean;
        } else if (item.key == "tool_receipt" && value.kind == Node::Kind::whole &&
                   value.whole >= std::numeric_limits<int>::min() &&
                   value.whole <= std::numeric_limits<int>::max()) {
            // Negative results are accepted too. That the key was given at all selects the tool's
            // receipt, so 0 selects it as well.
            call.tool_receipt = static_cast<int>(value.whole);
        } else {
            throw BadArgument{"options." + item.key,
                              describe(value) +
                                  ": expected \"run\": true or false, \"retries\": 0 to " +
                                  std::to_string(kMostRetries) +
                                  ", \"stop_on_signals\": true or false, \"board\": "
                                  "{\"port_base\": N, \"clock_mhz\": X}, "
                                  "\"receipt_instructions\": true or false, "
                                  "\"tool_receipt\": the driver's open result",
                              value.line};
        }
    }
    return call;
}

// A request made for a call ends with it, acted on or not: it never stops a later load.
struct StopClearedOnReturn {
    StopClearedOnReturn() = default;
    // Not copyable, because the end of a copy would clear a request while the call was still
    // running.
    StopClearedOnReturn(const StopClearedOnReturn&) = delete;
    StopClearedOnReturn& operator=(const StopClearedOnReturn&) = delete;
    ~StopClearedOnReturn() { clear_stop(); }
};

// A check or dry run cut short by a stop request.
BadArgument stopped_check(int signal_number) {
    return {"check", "stopped by a stop request (signal " + std::to_string(signal_number) +
                         ") before it ended: its problems are not known"};
}

// Checks, and refuses a program for another board than the one given.
Checked checked_for(std::string_view text, Format format, const LoadOptions& options) {
    Checked checked = read_and_check(text, format);
    // Without a plan the check has failed or was stopped, and there is no port base or clock to
    // compare; the result goes back as it came.
    if (!checked.plan || !options.board) return checked;
    std::vector<Problem> other = other_board_problems(*checked.plan, *options.board);
    if (other.empty()) return checked;
    // Dropping the plan is what prevents the load, since the load entry point calls load_plan only
    // when there is one. Warnings already found stay in the result.
    checked.plan.reset();
    checked.problems.errors.insert(checked.problems.errors.begin(), other.begin(), other.end());
    sort_by_line(checked.problems);
    return checked;
}

// The outcome of a load whose reading or check was stopped: nothing written, nothing to halt.
LoadOutcome stopped_before_writing(int signal_number) {
    LoadOutcome outcome;
    // The values follow LoadInterruption's field order: signal, writes made, uncertainty, memory,
    // entry, operation. The outcome's ok stays false and its steps stay empty.
    outcome.interrupted = LoadInterruption{signal_number, 0, 0, "", std::nullopt, "check"};
    return outcome;
}

// These two overloads let reported() take a callable that returns either a Json tree or finished
// text; the text passes through unchanged.
std::string text_of_report(const Json& report) {
    return json_text(report);
}
std::string text_of_report(const std::string& text) {
    return text;
}

// Runs `report` and returns its JSON; arguments that are not accepted give a report that says
// so. Nothing escapes: out of memory gives NULL.
template <class Report>
char* reported(Report report) {
    // Declared outside the try blocks, so that a request is cleared on each way out, the NULL
    // return included.
    StopClearedOnReturn cleared;
    try {
        // The inner try turns failures into a report. Building that report can itself throw, and
        // the outer try catches this, along with exceptions of types the inner one does not name.
        try {
            return copied(text_of_report(report()));
        } catch (const BadArgument& bad) {
            return copied(json_text(refused(bad)));
        } catch (const std::bad_alloc&) {
            // bad_alloc derives from std::exception, so this handler has to come before the next
            // one; otherwise running out of memory would lead to building yet another report.
            throw;
        } catch (const std::exception& e) {
            return copied(
                json_text(refused({"program library", std::string("failed: ") + e.what()})));
        }
    } catch (...) {
        return nullptr;
    }
}

Json call_problem_list(const std::vector<Problem>& list) {
    Json out = Json::array();
    for (const Problem& p : list) {
        std::string message = p.where.empty() ? "" : p.where + ": ";
        // "given" and "why" are also kept apart from the message, for a caller that words its own.
        // A target of 7 gives the message "target: 7: expected ...".
        out.push_back({{"line", nullptr},
                       {"where", p.where},
                       {"given", p.given},
                       {"why", p.why},
                       {"message", message + p.given + ": " + p.why}});
    }
    return out;
}

Json call_report(const Problems& problems) {
    // Warnings alone leave "ok" true.
    return {{"ok", problems.errors.empty()},
            {"problems", call_problem_list(problems.errors)},
            {"warnings", call_problem_list(problems.warnings)}};
}

// A register call's own arguments, refused in the shape of the call's other problems.
std::optional<Problem> register_call_refusal(int target, long long index) {
    if (target != TARGET_FREQUENCY && target != TARGET_PHASE_A && target != TARGET_PHASE_B) {
        return Problem{0, "target", std::to_string(target),
                       "expected TARGET_FREQUENCY, TARGET_PHASE_A or TARGET_PHASE_B"};
    }
    if (index < 0) {
        return Problem{0, "index", std::to_string(index),
                       "expected the register's place in its load, from 0"};
    }
    return std::nullopt;
}

}  // namespace
}  // namespace ddspulse::program

using namespace ddspulse::program;

extern "C" {

int ddspulse_program_abi_version(void) {
    return DDSPULSE_VERSION_NUMBER;
}

char* ddspulse_program_check_n(const char* text, std::size_t length, const char* format,
                               const char* source_name) {
    // Capturing by reference is sound because reported() runs the callable before it returns,
    // while the parameters still exist.
    return reported([&] {
        std::string_view given = text_of(text, length);
        Checked checked = read_and_check(given, format_of(given, format));
        // Tested before the problems are reported: the list of a stopped check is incomplete, and
        // an empty one would read as a program without errors.
        if (checked.stopped) return refused(stopped_check(checked.stopped));
        return problems_json(checked.problems, source_of(source_name));
    });
}

char* ddspulse_program_dry_run_n(const char* text, std::size_t length, const char* format,
                                 const char* source_name) {
    return reported([&] {
        std::string_view given = text_of(text, length);
        Checked checked = read_and_check(given, format_of(given, format));
        if (checked.stopped) return refused(stopped_check(checked.stopped));
        // The false leaves the run sequence out of the counted bus writes.
        return dry_run_json(checked, source_of(source_name), false);
    });
}

char* ddspulse_program_load_n(const char* text, std::size_t length, const char* format,
                              const char* source_name, const char* options_json) {
    return reported([&] {
        // The text, the format and the options are all settled first, so a bad argument is refused
        // before any checking or writing.
        std::string_view given = text_of(text, length);
        Format f = format_of(given, format);
        CallOptions call = options_of(options_json);
        const LoadOptions& options = call.load;
        Checked checked;
        std::optional<LoadOutcome> outcome;
        {
            // From the start of the reading: a signal during the check stops it too.
            std::optional<StopOnSignals> catcher;
            // Built in place, as a StopOnSignals cannot be copied. It lives to the end of this
            // block, so the signals have their former handling back before the receipt is made.
            if (options.stop_on_signals) catcher.emplace();
            checked = checked_for(given, f, options);
            if (checked.stopped) {
                // Giving the stopped check an outcome lets the receipt say where the request ended
                // it. A check that fails leaves the outcome empty.
                outcome = stopped_before_writing(checked.stopped);
            } else if (checked.plan) {
                outcome = load_plan(*checked.plan, options);
            }
        }
        const LoadOutcome* made = outcome ? &*outcome : nullptr;
        if (call.tool_receipt) {
            return tool_receipt_text(checked, made, call, source_of(source_name), given);
        }
        return receipt_text(checked, made, options, source_of(source_name), given,
                            call.receipt_instructions);
    });
}

char* ddspulse_program_check(const char* text, const char* format, const char* source_name) {
    // strlen must not be given NULL; length 0 goes on with the null pointer, and text_of refuses
    // it. The text ends at its first NUL here, whereas the _n form passes on every byte.
    return ddspulse_program_check_n(text, text ? std::strlen(text) : 0, format, source_name);
}

char* ddspulse_program_dry_run(const char* text, const char* format, const char* source_name) {
    return ddspulse_program_dry_run_n(text, text ? std::strlen(text) : 0, format, source_name);
}

char* ddspulse_program_load(const char* text, const char* format, const char* source_name,
                            const char* options_json) {
    return ddspulse_program_load_n(text, text ? std::strlen(text) : 0, format, source_name,
                                   options_json);
}

char* ddspulse_program_check_board_call(long long port_base, double clock_mhz) {
    // The port base comes as a long long, so a number too large for an int reaches the check
    // unchanged instead of being cut down.
    return reported([&] { return call_report(check_board_call(port_base, clock_mhz)); });
}

char* ddspulse_program_check_register_call(double clock_mhz, int target, long long index,
                                           double value) {
    return reported([&] {
        // The target and index are settled first; a refusal is then the report's only problem, and
        // the value is not checked.
        if (std::optional<Problem> refusal = register_call_refusal(target, index)) {
            return call_report(Problems{{*refusal}, {}});
        }
        return call_report(check_register_call(clock_mhz, target, index, value));
    });
}

char* ddspulse_program_check_instruction_call(double clock_mhz, long long freq_reg,
                                              long long phase_a_reg, long long enable_a,
                                              long long phase_b_reg, long long enable_b,
                                              long long flags, long long opcode, long long data,
                                              double length_ns) {
    return reported([&] {
        // Filled by position in the order of the parameters. Eight of the nine share one type, so
        // two exchanged by mistake would still compile.
        InstructionArguments arguments{freq_reg, phase_a_reg, enable_a, phase_b_reg, enable_b,
                                       flags,    opcode,      data,     length_ns};
        return call_report(check_instruction_call(clock_mhz, arguments));
    });
}

char* ddspulse_program_tool_text(const char* report_json) {
    return reported([&]() -> std::string {
        if (!report_json) throw BadArgument{"report", "no report was given (NULL)"};
        // A report of this library nests a few levels; deeper, the text would overflow the stack.
        auto nesting = [](int depth, Json::parse_event_t, Json&) {
            // Depth 64 passes and 65 is refused. Throwing from the callback ends the parse there,
            // before the deeper tree is built.
            if (depth > kMostNesting) {
                throw BadArgument{"report", "nested deeper than " + std::to_string(kMostNesting) +
                                                ": not a JSON object made by this library"};
            }
            // True keeps the parsed value; false would drop it from the result.
            return true;
        };
        // The last argument turns off parse exceptions, so malformed text comes back as a
        // discarded value, which the next test refuses.
        Json report = Json::parse(report_json, nesting, false);
        if (report.is_discarded() || !report.is_object()) {
            throw BadArgument{"report", "not a JSON object made by this library"};
        }
        return tool_text(report);
    });
}

void ddspulse_program_request_stop(int signal_number) {
    // Does not go through reported(), whose cleanup would clear the very request made here. It
    // only records the signal number, so it may be called from a handler or another thread while a
    // load runs.
    request_stop(signal_number);
}

void ddspulse_program_free(char* text) {
    // NULL is accepted and does nothing, so a caller may pass on any result of these functions
    // without testing it.
    std::free(text);
}

}  // extern "C"
