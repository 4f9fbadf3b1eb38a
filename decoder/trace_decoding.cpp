/*
 * Runs a trace through the reader and the decoder and puts the outcome into words. The decoder
 * pulls the calls, and while it does so the reader meets a read failure, a malformed line or an
 * unwritten tail; these can therefore be asked for only after decode_trace returns. The first two
 * refuse the trace with a message, the tail just adds a warning.
 */
#include "trace_decoding.h"

#include "board_model.h"
#include "trace_reader.h"

namespace ddspulse::inspect {
namespace {

std::string unwritten_tail_message(const UnwrittenTail& tail) {
    std::string message = "the trace ends in " + std::to_string(tail.bytes) +
                          (tail.bytes == 1 ? " byte" : " bytes") +
                          " of unwritten space: the program that wrote it stopped without "
                          "closing the trace";
    if (!tail.cut_line.empty()) {
        message +=
            "; the line before that space, " + tail.cut_line + ", was cut short and is not applied";
    }
    return message;
}

}  // namespace

std::optional<std::string> decode_trace_bytes(ByteSource& bytes, int port_base,
                                              const std::string& trace_name,
                                              BoardContents& contents) {
    TraceReader reader(bytes);
    // Assigned before the checks below, so a refused trace replaces the old contents too.
    contents = decode_trace(reader, port_base);
    if (reader.read_failure()) {
        return "cannot read the trace from " + trace_name + ": " + *reader.read_failure();
    }
    if (const auto& error = reader.error()) {
        return trace_name + ":" + std::to_string(error->line) + ": " + error->message;
    }
    if (const auto& tail = reader.unwritten_tail()) {
        add_warning(contents, tail->line, tail->line, unwritten_tail_message(*tail));
    }
    return std::nullopt;
}

std::vector<std::string> program_file_warnings(const BoardContents& contents,
                                               const ReportSettings& settings) {
    std::vector<std::string> lines;
    if (contents.warnings.empty()) return lines;
    for (const auto& w : contents.warnings) {
        std::string line = settings.trace_name;
        if (w.line != 0) line += ":" + std::to_string(w.line);
        lines.push_back(line + ": warning: " + std::string(w.message));
    }
    // Added once, after the warnings it refers to.
    lines.emplace_back(
        "the program file may not load, or may not load these words again, where the warnings "
        "above say so");
    return lines;
}

}  // namespace ddspulse::inspect
