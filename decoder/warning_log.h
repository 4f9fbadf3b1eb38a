// The warnings of a trace, with repeats joined: warnings of one kind between two of the board's
// commands become one warning that counts them and names their first and last lines.
#ifndef DDSPULSE_INSPECT_WARNING_LOG_H
#define DDSPULSE_INSPECT_WARNING_LOG_H

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "board_contents.h"

namespace ddspulse::inspect {

// Warnings that a trace can repeat many times over.
enum class Repeated {
    StrayData,         // DATA with no load open; detail: the line the last load ended on
    OutsidePorts,      // writes to ports that are not the board's
    FailedWrite,       // value: the result
    FailedMidWord,     // a failed DATA write inside a word; detail: the memory; number: the word
    NotAByte,          // detail: the port
    UnusedOffset,      // detail: the port
    OutsideSequence,   // detail: the port
    ExtraBankWord,     // detail: the memory; number: the word
    UnwrittenOpcode,   // detail: the opcode; number: the instruction
    ShortCount,        // number: the instruction
    OtherStatusPort,   // a status read of a port that is not the status register
    StatusNotAByte,    // detail: 0 refused (below 0), 1 above 255; value: the status
    BadOpening,        // an opening that fits no memory
    CutShortSequence,  // detail: 0 a load opening, 1 the run sequence; value: the result
};

// Repeats of one kind and detail join into one run; their numbers and values may differ.
struct Repeat {
    Repeated kind;
    long long detail;
    int line;
    int port;
    long long number;
    long long value;  // the result or status, where the kind says so
    int last_line;    // of a repeat that takes several lines; 0 for one line
};

class WarningLog {
  public:
    explicit WarningLog(int port_base);

    void add(int line, std::string_view message) { add(line, line, message); }
    void add(int first_line, int last_line, std::string_view message);

    // One more of a warning that repeats. `single` gives its message for a run of one, and is
    // called only for the first of a run.
    template <typename Single>
    void repeat(const Repeat& r, Single single) {
        RunKey key{r.kind, r.detail};
        if (Run* run = open_run(key)) {
            join(*run, r);
            return;
        }
        runs_.push_back(
            {r, last_line(r), r.number, 1, {}, r.value, r.value, single(), reserve(r.line)});
        if (runs_.size() > kScannedRuns) index_runs();
    }

    // A place for a warning that begins at `line` and is given later, with give(): the warnings
    // stay in the order of their first lines as they are made.
    std::size_t reserve(int line);
    void give(std::size_t place, int first_line, int last_line, std::string_view message);

    // A board command: the warnings after it start runs of their own.
    void end_runs();
    // A command that continues the runs of these two kinds and ends the others.
    void end_runs_other_than(Repeated kept, Repeated also_kept);

    // Every warning, in the order of their first lines, with the text of their messages.
    void finish(std::deque<Warning>& warnings, TextStore& text);

  private:
    struct Run {
        Repeat first;
        int last_line;
        long long last_number;
        long long count;
        std::vector<int> later_ports;  // after the first, each left out when it repeats the last
        long long least_value;
        long long most_value;
        std::string single;
        std::size_t place;  // reserved in warnings_
    };
    struct RunKey {
        Repeated kind;
        long long detail;
        bool operator==(const RunKey& other) const {
            return kind == other.kind && detail == other.detail;
        }
    };
    struct RunKeyHash {
        std::size_t operator()(const RunKey& key) const {
            return std::hash<long long>()(key.detail) * 31 + static_cast<std::size_t>(key.kind);
        }
    };

    // Few runs are open at once, mostly one: those are found by looking at each, more through
    // open_.
    static constexpr std::size_t kScannedRuns = 8;
    Run* open_run(const RunKey& key) {
        if (runs_.size() <= kScannedRuns) {
            for (Run& run : runs_) {
                if (run.first.kind == key.kind && run.first.detail == key.detail) return &run;
            }
            return nullptr;
        }
        auto at = open_.find(key);
        return at == open_.end() ? nullptr : &runs_[at->second];
    }
    void index_runs();  // adds the runs of runs_ that open_ does not hold yet

    static int last_line(const Repeat& r) { return r.last_line == 0 ? r.line : r.last_line; }
    static void join(Run& run, const Repeat& r);
    void end_run(Run& run);
    // Of every kind but OutsidePorts; takes a run of one's message from it.
    std::string run_message(Run& run, const std::vector<int>& ports);
    const std::vector<int>& distinct_ports(const Run& run);  // ascending, in ports_
    std::string_view outside_ports_message(const Run& run, const std::vector<int>& ports);

    int base_;
    std::string board_ports_;  // "0x0340-0x0347"
    std::vector<int> ports_;
    std::vector<Run> runs_;
    // Where each run is in runs_, once there are more than kScannedRuns.
    std::unordered_map<RunKey, std::size_t, RunKeyHash> open_;
    std::deque<Warning> warnings_;  // grows without copying what it holds
    TextStore text_;
};

}  // namespace ddspulse::inspect

#endif
