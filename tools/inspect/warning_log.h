// The warnings of a trace, with repeats joined: warnings of one kind between two of the board's
// commands become one warning that counts them and names their first and last lines.
#ifndef DDSPULSE_INSPECT_WARNING_LOG_H
#define DDSPULSE_INSPECT_WARNING_LOG_H

#include <set>
#include <string>
#include <vector>

#include "board_contents.h"

namespace ddspulse::inspect {

// Warnings that a trace can repeat many times over.
enum class Repeated {
    StrayData,        // DATA with no load open; detail: the line the last load ended on
    OutsidePorts,     // writes to ports that are not the board's
    FailedWrite,      // detail: the result
    NotAByte,         // detail: the port
    UnusedOffset,     // detail: the port
    OutsideSequence,  // detail: the port
    ExtraBankWord,    // detail: the memory; number: the word
    UnwrittenOpcode,  // detail: the opcode; number: the instruction
    ShortCount,       // number: the instruction
};

struct Repeat {
    Repeated kind;
    long long detail;
    int line;
    int port;
    long long number;
};

class WarningLog {
  public:
    explicit WarningLog(int port_base) : base_(port_base) {}

    void add(int line, std::string message) { add(line, line, std::move(message)); }
    void add(int first_line, int last_line, std::string message);

    // One more of a warning that repeats. `single` gives its message for a run of one, and is
    // called only for the first of a run.
    template <typename Single>
    void repeat(const Repeat& r, Single single) {
        if (Run* run = open_run(r)) {
            run->last_line = r.line;
            run->last_number = r.number;
            ++run->count;
            run->ports.insert(r.port);
            return;
        }
        runs_.push_back({r, r.line, r.number, 1, {r.port}, single()});
    }

    // A board command: the warnings after it start runs of their own.
    void end_runs();

    // Every warning, in the order of their first lines.
    std::vector<Warning> finish();

  private:
    struct Run {
        Repeat first;
        int last_line;
        long long last_number;
        long long count;
        std::set<int> ports;
        std::string single;
    };

    Run* open_run(const Repeat& r);
    std::string run_message(const Run& run) const;

    int base_;
    std::vector<Run> runs_;
    std::vector<Warning> warnings_;
};

}  // namespace ddspulse::inspect

#endif
