// Reads a trace a block at a time and hands out its driver calls one by one, holding no more
// than one block and one line: a trace of any length reads in the same memory.
#ifndef DDSPULSE_INSPECT_TRACE_READER_H
#define DDSPULSE_INSPECT_TRACE_READER_H

#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "byte_source.h"
#include "call_source.h"
#include "trace_parser.h"

namespace ddspulse::inspect {

// Space at the end of a trace that its writer reserved and never wrote: NUL bytes, left when
// the program was stopped before it closed the trace.
struct UnwrittenTail {
    long long bytes;
    int line;              // the line it begins on
    std::string cut_line;  // a line cut short just before it, quoted; empty when none
};

class TraceReader : public CallSource {
  public:
    explicit TraceReader(ByteSource& bytes) : bytes_(bytes), block_(new char[kBlockBytes]) {}

    // The next call; false at the end, at a line not in the format (error()) or when reading
    // failed (read_failure()).
    bool next(TraceCall& call) override;
    std::size_t next_calls(TraceCall* into, std::size_t most) override;

    const std::optional<TraceError>& error() const { return error_; }
    const std::optional<std::string>& read_failure() const { return read_failure_; }
    const std::optional<UnwrittenTail>& unwritten_tail() const { return tail_; }

  private:
    static constexpr std::size_t kBlockBytes = 1 << 18;
    static constexpr std::size_t kPlainWrite = kPlainWriteBytes;

    // Most lines are plain writes of one length: read in place, without looking for the line
    // end.
    bool next_plain(TraceCall& call) {
        if (end_ - begin_ > kPlainWrite && block_[begin_ + kPlainWrite] == '\n' &&
            line_number_ < kMostLines &&
            parse_plain_write({block_.get() + begin_, kPlainWrite}, line_number_ + 1, call)) {
            ++line_number_;
            begin_ += kPlainWrite + 1;
            return true;
        }
        return false;
    }
    static constexpr int kMostLines = 2147483647;

    struct Line {
        std::string_view text;   // the whole line, or its first kLongestLine bytes
        std::size_t full_bytes;  // without its line end
        bool ended;              // by a line end, not by the end of the trace
        std::size_t trailing_nuls;
    };

    bool next_line(Line& line);
    bool fill();
    void read_long_line(Line& line);
    static std::size_t trailing_nuls(std::string_view bytes, std::size_t before);

    ByteSource& bytes_;
    std::unique_ptr<char[]> block_;  // kBlockBytes, read into as they are needed
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
    std::string long_line_;
    int line_number_ = 0;
    std::optional<TraceError> error_;
    std::optional<std::string> read_failure_;
    std::optional<UnwrittenTail> tail_;
};

// A whole trace held in memory, for callers that want every call: the calls, or the first
// line not in the format.
std::variant<std::vector<TraceCall>, TraceError> read_trace(std::istream& in);

}  // namespace ddspulse::inspect

#endif
