/*
 * Sends a plan's register banks and instructions to the board through the board library and
 * records each step, the writes it took and what failed. `load_plan` gives the work to one
 * `Loader`, which sends the memories in order, ends the load after the last, runs the program if
 * asked, and halts the board when a step finally fails or a stop was requested. The steps share
 * `outcome_`, whose running write count and uncertainty number every later step and failure.
 * `other_board_problems` compares a plan with the open board and only reports differences.
 */
#include "ddspulse/program/load.h"
#include "file_keys.h"

#include "ddspulse/board.h"
#include "ddspulse/program/stop.h"
#include "value_text.h"
#include "word_layout.h"

namespace ddspulse::program {
namespace {

namespace layout = ddspulse::layout;

// A call reports only a result, not how many writes it made, so these fixed sizes advance the
// running count. The opening's size is taken for the instruction memory and used for every memory.
constexpr long long kOpeningWrites = layout::begin_load_writes(TARGET_INSTRUCTIONS).size();
constexpr long long kEndWrites = layout::kEndLoadWrites.size();
constexpr long long kRunWrites = layout::kRunWrites.size();
constexpr long long kHaltWrites = layout::kHaltWrites.size();

// One memory as the loader sends it; the last also carries the end of the load.
struct Memory {
    const char* key;
    int target;
    const PlannedBank* bank;                              // a register bank, or
    const std::vector<PlannedInstruction>* instructions;  // the instruction memory
    bool ends_load;
};

// Serves a single load: `run` moves `outcome_` out at its end. The plan and options are held by
// reference and must outlive it.
class Loader {
  public:
    Loader(const Plan& plan, const LoadOptions& options) : plan_(plan), options_(options) {}

    // With no memories in the plan, nothing is sent and `ok` stays true, so a requested run still
    // goes ahead.
    LoadOutcome run() {
        board_set_port_base(plan_.port_base);
        board_set_clock_mhz(plan_.clock_mhz);
        std::vector<Memory> memories = memories_of_plan();
        bool ok = true;
        for (const Memory& memory : memories) {
            if (!(ok = with_retries([&](int attempt) { return send(memory, attempt); }))) break;
        }
        if (ok && options_.run) {
            ok = with_retries([&](int attempt) { return run_board(attempt); });
        }
        // This follows a stop as well as a failure.
        if (!ok) halt();
        outcome_.ok = ok;
        return std::move(outcome_);
    }

  private:
    std::vector<Memory> memories_of_plan() const {
        std::vector<Memory> memories;
        for (const PlannedBank& bank : plan_.banks) {
            memories.push_back({bank.key, bank.target, &bank, nullptr, false});
        }
        if (plan_.instructions_given) {
            memories.push_back(
                {keys::kInstructions, TARGET_INSTRUCTIONS, nullptr, &plan_.instructions, false});
        }
        // The flag goes to whichever memory is last, the instructions if given, otherwise the last
        // bank, so the load is ended once everything is sent.
        if (!memories.empty()) memories.back().ends_load = true;
        return memories;
    }

    // The failure reported is the first attempt's: its write numbers count from the writes
    // that succeeded before it, with nothing unknown in between. A stop ends the retries and
    // keeps that failure, if there was one before it.
    template <class Send>
    bool with_retries(Send send) {
        // With `retries` at 2, up to three attempts are made. An attempt starts its memory again
        // from the opening, not from the word that failed.
        std::optional<LoadFailure> first;
        for (int attempt = 1; attempt <= options_.retries + 1; ++attempt) {
            if (send(attempt)) {
                // A failure that a retry overcame is dropped here, though its step stays in the
                // list.
                outcome_.failure.reset();
                return true;
            }
            if (!first) first = outcome_.failure;
            if (outcome_.interrupted) break;
        }
        outcome_.failure = first;
        return false;
    }

    // True when a stop was requested: notes that the call named is not made.
    bool stopped_before(const Memory& memory, std::optional<int> entry, const char* operation) {
        // Asked before a call, never within one, so a stop leaves no call half made and adds no
        // uncertainty.
        int signal = stop_requested();
        if (signal == 0) return false;
        outcome_.interrupted = LoadInterruption{
            signal, outcome_.writes, outcome_.writes_uncertainty, memory.key, entry, operation};
        return true;
    }

    // One call of `writes` writes; on failure, notes what failed and returns false.
    bool call(int result, long long writes, const Memory& memory, std::optional<int> entry,
              const char* operation) {
        // The board call has already been made when this runs, as its result is an argument. Say
        // 100 writes are counted, with no uncertainty, and a call of 10 fails: the failure lies in
        // writes 101 to 110, the count becomes 110 and the uncertainty 9. If the next call of 10
        // fails too, its range is 102 to 120.
        long long first = outcome_.writes + 1;
        outcome_.writes += writes;
        if (result == 0) return true;
        // At least the call's first write reached the driver, at most all of them.
        outcome_.failure =
            LoadFailure{memory.key,      entry,  operation, first - outcome_.writes_uncertainty,
                        outcome_.writes, result, ""};
        outcome_.writes_uncertainty += writes - 1;
        return false;
    }

    bool send(const Memory& memory, int attempt) {
        LoadStep step{
            "load", memory.key, attempt, 0, outcome_.writes + 1, 0, outcome_.writes_uncertainty};
        // A stop here leaves no step, since nothing was sent; one that comes between words still
        // records the step, marked interrupted.
        if (stopped_before(memory, std::nullopt, "opening")) return false;
        bool ok = call(board_begin_load(memory.target), kOpeningWrites, memory, std::nullopt,
                       "opening") &&
                  (memory.bank ? send_registers(memory) : send_instructions(memory));
        // Both ends count: a first write of 101 and a total of 150 make 50 writes.
        step.writes = outcome_.writes - step.first_write + 1;
        step.interrupted = outcome_.interrupted.has_value();
        // A stop sets no failure of its own, so the result is read from `failure` only when a call
        // or the numbering check has set it.
        step.result = ok || step.interrupted ? 0 : outcome_.failure->result;
        outcome_.steps.push_back(step);
        // The end of the load is part of this attempt: if it fails, the retry sends the whole last
        // memory again.
        if (ok && memory.ends_load) ok = end_load(memory, attempt);
        return ok;
    }

    bool send_registers(const Memory& memory) {
        // Any bank whose target is not the frequency one goes out as phases.
        bool frequency = memory.target == TARGET_FREQUENCY;
        for (const PlannedRegister& r : memory.bank->registers) {
            if (stopped_before(memory, r.number, "word")) return false;
            int result =
                frequency ? board_load_frequency(r.requested) : board_load_phase(r.requested);
            if (!call(result, layout::kRegisterWordBytes, memory, r.number, "word")) return false;
        }
        return true;
    }

    bool send_instructions(const Memory& memory) {
        for (const PlannedInstruction& ins : *memory.instructions) {
            if (stopped_before(memory, ins.number, "word")) return false;
            const InstructionCall& c = ins.call;
            int number = -1;
            int result = board_load_instruction_numbered(c.freq_reg, c.phase_a_reg, c.enable_a,
                                                         c.phase_b_reg, c.enable_b, c.flags,
                                                         c.opcode, c.data, c.length_ns, &number);
            if (!call(result, layout::kInstructionWordBytes, memory, ins.number, "word")) {
                return false;
            }
            // Reached only when the call succeeded, hence the failure's result of 0, with the
            // reason in its text and no uncertainty added.
            if (number != ins.number) {
                // A label operand stands for the number the file gives: a load that numbers
                // otherwise would send the wrong operands.
                outcome_.failure =
                    LoadFailure{memory.key,
                                ins.number,
                                "word",
                                outcome_.writes,
                                outcome_.writes,
                                0,
                                "the board library numbered it " + std::to_string(number)};
                return false;
            }
        }
        return true;
    }

    bool end_load(const Memory& memory, int attempt) {
        if (stopped_before(memory, std::nullopt, "end_load")) return false;
        LoadStep step{"end_load",
                      "",
                      attempt,
                      0,
                      outcome_.writes + 1,
                      kEndWrites,
                      outcome_.writes_uncertainty};
        bool ok = call(board_end_load(), kEndWrites, memory, std::nullopt, "end_load");
        step.result = ok ? 0 : outcome_.failure->result;
        outcome_.steps.push_back(step);
        return ok;
    }

    bool run_board(int attempt) {
        // Stands in for a memory so that the shared helpers can name the run in a failure or
        // interruption; its target is never sent.
        Memory run{"run", -1, nullptr, nullptr, false};
        if (stopped_before(run, std::nullopt, "run")) return false;
        LoadStep step{
            "run", "", attempt, 0, outcome_.writes + 1, kRunWrites, outcome_.writes_uncertainty};
        bool ok = call(board_run(), kRunWrites, run, std::nullopt, "run");
        step.result = ok ? 0 : outcome_.failure->result;
        outcome_.steps.push_back(step);
        return ok;
    }

    // Made once, with no check for a stop, since it must also follow one. Its result goes only
    // into the step, leaving the reported failure as it was.
    void halt() {
        LoadStep step{
            "halt", "", 1, 0, outcome_.writes + 1, kHaltWrites, outcome_.writes_uncertainty};
        step.result = board_halt();
        outcome_.writes += kHaltWrites;  // its one write was made, whatever the driver said
        outcome_.steps.push_back(step);
    }

    const Plan& plan_;
    const LoadOptions& options_;
    LoadOutcome outcome_;
};

}  // namespace

// Both settings are checked, so two problems can come back; an empty list means they match
// exactly, as no tolerance is allowed on the clock.
std::vector<Problem> other_board_problems(const Plan& plan, const BoardSettings& board) {
    std::vector<Problem> problems;
    auto base = [](int port_base) { return hex_text(static_cast<std::uint64_t>(port_base), 0); };
    if (plan.port_base != board.port_base) {
        problems.push_back({0, "board.port_base", base(plan.port_base),
                            "the program is for the board at port base " + base(plan.port_base) +
                                ", not for the one open at " + base(board.port_base) +
                                ": nothing was written"});
    }
    if (plan.clock_mhz != board.clock_mhz) {
        problems.push_back({0, "board.clock_mhz", shortest(plan.clock_mhz),
                            "the program is for a clock of " + shortest(plan.clock_mhz) +
                                " MHz, not for the " + shortest(board.clock_mhz) +
                                " MHz of the board open: nothing was written"});
    }
    return problems;
}

LoadOutcome load_plan(const Plan& plan, const LoadOptions& options) {
    LoadOutcome outcome;
    {
        // The inner block destroys the catcher before `clear_stop` is called.
        std::optional<StopOnSignals> catcher;
        if (options.stop_on_signals) catcher.emplace();
        outcome = Loader(plan, options).run();
    }
    // Otherwise a request that ended this load could also end the next one at its first check.
    clear_stop();
    return outcome;
}

}  // namespace ddspulse::program
