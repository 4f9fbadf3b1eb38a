/*
 * Turns trace text or the recording driver's writes into calls, decodes them into board contents,
 * and runs the command line on string streams. Text goes through parse() and then decode_trace();
 * recorded writes skip the text and enter as calls. Nothing here starts another process.
 */
#include "inspect_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <variant>

#include "board_model.h"
#include "inspect_cli.h"
#include "trace_reader.h"

namespace inspect_test {

std::vector<TraceCall> parse(const std::string& trace) {
    std::istringstream in(trace);
    auto result = read_trace(in);
    if (auto* error = std::get_if<TraceError>(&result)) {
        // Not fatal: the test is marked failed but goes on with an empty trace.
        ADD_FAILURE() << "line " << error->line << ": " << error->message;
        return {};
    }
    return std::get<std::vector<TraceCall>>(result);
}

BoardContents decode(const std::string& trace, int port_base) {
    return decode_trace(parse(trace), port_base);
}

std::vector<TraceCall> recorded_calls() {
    std::vector<TraceCall> calls = {{CallKind::DriverOpen, 1, 0, 0, 0}};
    int line = 1;
    for (const recording_driver::PortWrite& w : recording_driver::writes()) {
        calls.push_back({CallKind::PortWrite, ++line, w.port, w.value, 0});
    }
    return calls;
}

BoardContents decode_recorded() {
    return decode_trace(recorded_calls(), 0x340);
}

std::vector<CommandKind> command_kinds(const BoardContents& contents) {
    std::vector<CommandKind> kinds;
    for (const Command& c : contents.commands) kinds.push_back(c.kind);
    return kinds;
}

CliRun run_cli(const std::vector<std::string>& args, const std::string& input) {
    std::vector<const char*> argv = {"ddspulse-inspect"};
    // Points into args, which must not change before run_inspect returns.
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    int status = run_inspect(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return {status, out.str(), err.str()};
}

std::string write_line(int port, int value, int result) {
    // The longest text, with eight hex digits twice and an eleven-character result, is under 50
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, "kx_outp 0x%04x 0x%02x -> %d", static_cast<unsigned>(port),
                  static_cast<unsigned>(value), result);
    return text;
}

}  // namespace inspect_test
