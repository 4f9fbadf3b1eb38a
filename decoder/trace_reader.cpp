/*
 * Splits a stream of bytes into lines and parses them into calls, through one block that is
 * refilled as it runs dry. A plain write is taken straight from the block; for the rest next()
 * asks next_line() for a line, which is a view into the block or into long_line_ and holds just
 * until the next read. A malformed line, a read failure or an unwritten tail is remembered in the
 * reader and ends the calls for good.
 */
#include "trace_reader.h"

#include <climits>
#include <cstring>

#include "line_quote.h"

namespace ddspulse::inspect {

std::size_t TraceReader::next_calls(TraceCall* into, std::size_t most) {
    // next_plain() does not look at these, and after a bad line it would go on with the plain
    // writes behind it.
    if (error_ || read_failure_ || tail_) return 0;
    std::size_t n = 0;
    while (n < most && (next_plain(into[n]) || next(into[n]))) ++n;
    return n;
}

bool TraceReader::next(TraceCall& call) {
    if (!error_ && !read_failure_ && next_plain(call)) return true;
    Line line{};
    while (!error_ && !read_failure_ && next_line(line)) {
        // Stops before the increment, which would overflow int.
        if (line_number_ == kMostLines) {
            error_ = TraceError{line_number_, "the trace has more than 2147483647 lines"};
            return false;
        }
        ++line_number_;
        if (!line.ended && line.trailing_nuls > 0) {
            // "kx_outp 0x03" with 500 NULs after it has 512 bytes, so cut is 12 and those 12 are
            // quoted.
            std::size_t cut = line.full_bytes - line.trailing_nuls;
            std::string quoted =
                cut == 0 ? ""
                         : quoted_line(line.text.substr(0, std::min(cut, line.text.size())), cut);
            tail_ = UnwrittenTail{static_cast<long long>(line.trailing_nuls), line_number_, quoted};
            return false;
        }
        // A trace that passed through a Windows editor keeps its meaning.
        if (line.full_bytes == line.text.size() && !line.text.empty() && line.text.back() == '\r') {
            // Both lengths shrink together, since the parser takes text shorter than full_bytes
            // for the start of a longer line.
            line.text.remove_suffix(1);
            --line.full_bytes;
        }
        auto parsed = parse_trace_line(line.text, line_number_, line.full_bytes);
        if (auto* bad = std::get_if<TraceError>(&parsed)) {
            error_ = std::move(*bad);
            return false;
        }
        call = std::get<TraceCall>(parsed);
        return true;
    }
    return false;
}

bool TraceReader::next_line(Line& line) {
    for (;;) {
        const char* start = block_.get() + begin_;
        std::size_t held = end_ - begin_;
        if (const void* found = std::memchr(start, '\n', held)) {
            std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
            line = {{start, length}, length, true, 0};
            begin_ += length + 1;
            return true;
        }
        if (at_end_) {
            if (held == 0) return false;
            line = {{start, held}, held, false, trailing_nuls({start, held}, 0)};
            begin_ = end_;
            return true;
        }
        // A line of exactly 4096 bytes whose line end is not yet read comes here too and still
        // counts as whole.
        if (held >= kLongestLine) {
            read_long_line(line);
            return !read_failure_;
        }
        if (!fill()) return false;
    }
}

// Moves what is held to the front of the block and reads after it.
bool TraceReader::fill() {
    // Fewer than kLongestLine bytes are held here, none within a long line, so the read has room
    // and 0 bytes mean the end of the trace.
    std::memmove(block_.get(), block_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    long n = bytes_.read(block_.get() + end_, kBlockBytes - end_);
    if (n < 0) {
        read_failure_ = bytes_.failure();
        return false;
    }
    if (n == 0) at_end_ = true;
    end_ += static_cast<std::size_t>(n);
    return true;
}

// A line longer than any driver call: its first bytes are kept for the message, the rest is
// counted, up to its line end or the end of the trace.
void TraceReader::read_long_line(Line& line) {
    // Copied because fill() overwrites the block; the loop then counts these bytes again, so
    // full_bytes starts at 0.
    long_line_.assign(block_.get() + begin_, kLongestLine);
    line = {long_line_, 0, false, 0};
    for (;;) {
        std::string_view held(block_.get() + begin_, end_ - begin_);
        std::size_t length = held.find('\n');
        bool ended = length != std::string_view::npos;
        held = held.substr(0, ended ? length : held.size());
        line.full_bytes += held.size();
        line.trailing_nuls = trailing_nuls(held, line.trailing_nuls);
        begin_ += held.size() + (ended ? 1 : 0);
        if (ended) {
            line.ended = true;
            return;
        }
        if (at_end_ || !fill() || (at_end_ && begin_ == end_)) return;
    }
}

// The NUL bytes that end `before` NULs followed by `bytes`.
std::size_t TraceReader::trailing_nuls(std::string_view bytes, std::size_t before) {
    std::size_t last = bytes.find_last_not_of('\0');
    // Any other byte restarts the count: after 10 NULs, three more make 13, but "ab" and two NULs
    // make 2.
    return last == std::string_view::npos ? before + bytes.size() : bytes.size() - last - 1;
}

std::variant<std::vector<TraceCall>, TraceError> read_trace(std::istream& in) {
    StreamBytes bytes(in);
    TraceReader reader(bytes);
    std::vector<TraceCall> calls;
    for (TraceCall call{}; reader.next(call);) calls.push_back(call);
    // At a malformed line the calls before it are dropped and the error is returned in their
    // place.
    if (reader.error()) return *reader.error();
    return calls;
}

}  // namespace ddspulse::inspect
