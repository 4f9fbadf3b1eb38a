// Loading a checked program through the board library's public functions: each memory as one
// load (its opening, its words), the end of the load after the last, and the run sequence when
// asked for. The first failed write stops the load, and so does a stop request (stop.h); the
// board is then left halted.
#ifndef DDSPULSE_PROGRAM_LOAD_H
#define DDSPULSE_PROGRAM_LOAD_H

#include <optional>
#include <string>
#include <vector>

#include "ddspulse/program/plan.h"
#include "ddspulse/program/problem.h"

namespace ddspulse::program {

constexpr int kMostRetries = 100;

// The board a caller has open: a program for another is refused before anything is written.
struct BoardSettings {
    int port_base = 0;
    double clock_mhz = 0.0;
};

struct LoadOptions {
    bool run = false;
    int retries = 0;  // times a failed memory (or run sequence) is sent again from its start
    bool stop_on_signals = false;  // SIGINT and SIGTERM stop the load (a StopOnSignals held)
    std::optional<BoardSettings> board = std::nullopt;  // the program must be for it, if given
};

// The problems of a plan for another board than `board`: its port base, its clock, or both,
// each naming the program's and the board's.
std::vector<Problem> other_board_problems(const Plan& plan, const BoardSettings& board);

// One call sequence and its result: a memory's load (its opening and words), the end of the
// load, the run sequence, the halt after a failure.
struct LoadStep {
    std::string step;    // "load", "end_load", "run", "halt"
    std::string memory;  // the file's key of the memory loaded; empty for the other steps
    int attempt = 1;
    int result = 0;             // 0, or the driver's failure
    long long first_write = 0;  // 1-based number, among this load's writes, of its first write
    long long writes = 0;       // writes it makes when it succeeds
    // After a failed call, which stops somewhere within its word, the numbers that follow
    // count that call's writes in full: first_write is then up to this many too high.
    long long first_write_uncertainty = 0;
    bool interrupted = false;  // a stop request ended it before its last write
};

struct LoadFailure {
    std::string memory;        // "frequency_registers", ..., "instructions", or "run"
    std::optional<int> entry;  // the register or instruction whose words failed
    std::string operation;     // "opening", "word", "end_load", "run"
    long long write = 0;       // the first write of the failed call
    long long last_write = 0;  // its last: the library stops at the failing one, in between
    int result = 0;            // the driver's result
    std::string detail;        // what else went wrong, if anything
};

// Where a stop request ended the load: before the call named, which was not made.
struct LoadInterruption {
    int signal = 0;             // the request's signal number
    long long after_write = 0;  // the writes made before it at most (the halt not counted)
    long long after_write_uncertainty = 0;  // how many fewer, after a call that failed
    std::string memory;                     // as LoadFailure's
    std::optional<int> entry;               // the register or instruction whose word was not sent
    std::string operation;  // "opening", "word", "end_load", "run"; "check" when the reading
                            // or the check of the program was stopped, before any write
};

struct LoadOutcome {
    bool ok = false;  // every write of every memory (and of the run) succeeded
    // Writes made at most: those of the calls that succeeded, and every write of each failed
    // call (the library stops a call at its failing write, which it does not name).
    long long writes = 0;
    long long writes_uncertainty = 0;  // how many fewer may have been made: writes of failed
                                       // calls after their first
    std::vector<LoadStep> steps;
    std::optional<LoadFailure> failure;
    std::optional<LoadInterruption> interrupted;
};

// Sets the port base and clock, then loads. The driver must be open. A stop request made before
// or during the load stops it; the load clears the request when it returns.
LoadOutcome load_plan(const Plan& plan, const LoadOptions& options);

}  // namespace ddspulse::program

#endif
