/*
 * Replays a list of driver calls against a model of the board's memories, and gathers the words
 * they would hold, the commands seen and the warnings. Each step handles the call at an index and
 * returns how many calls it used, so a sequence that starts with a reset is taken whole. An open
 * load lives in load_ while data bytes fill its words, until a reset, a LOAD_END write of 0 or the
 * end of the trace closes it. Stray writes collect in run_, which is flushed before anything else
 * is reported, so that warnings keep the trace's order.
 */
#include "board_model.h"

#include <algorithm>
#include <optional>

#include "register_map.h"
#include "write_sequences.h"

namespace ddspulse::inspect {
namespace {

// A run of consecutive writes that share one warning: data with no load open, or ports that
// are not the board's.
struct WriteRun {
    enum Kind { StrayData, OutsidePorts } kind;
    int first_line;
    int last_line;
    int count;
    int lowest_port;
    int highest_port;
};

// The load in progress. It starts at word 0, so words_written is also the number of the word being
// filled.
struct OpenLoad {
    Memory memory;
    int line;
    std::vector<int> partial;  // bytes of the word being filled
    // Line of the word's first byte, which the stored entry and its warnings cite.
    int partial_line;
    int words_written;
    int words_before;  // words the memory held when the load opened
};

class BoardModel {
  public:
    BoardModel(const std::vector<TraceCall>& calls, int port_base)
        : calls_(calls), sequences_(calls, port_base), base_(port_base) {
        out_.port_base = port_base;
    }

    // Good for one call only, since the result is moved out.
    BoardContents run() {
        std::size_t i = 0;
        while (i < calls_.size()) i += step(i);
        finish();
        return std::move(out_);
    }

  private:
    // Returns the number of calls used, which must be at least 1 or run would never end.
    std::size_t step(std::size_t i) {
        const TraceCall& call = calls_[i];
        switch (call.kind) {
            case CallKind::DriverOpen:
                return command(CommandKind::DriverOpened, call);
            case CallKind::DriverClose:
                return command(CommandKind::DriverClosed, call);
            case CallKind::PortRead:
                return status_read(call);
            case CallKind::PortWrite:
                return port_write(i);
        }
        return 1;
    }

    // Driver calls have no memory or port, so those fields get fillers. A load that is open stays
    // open.
    std::size_t command(CommandKind kind, const TraceCall& call) {
        flush_run();
        out_.commands.push_back({kind, call.line, call.line, Memory::Instructions, 0, call.result});
        return 1;
    }

    std::size_t status_read(const TraceCall& call) {
        flush_run();
        if (call.port != base_) {
            warn(call.line, "status read of port " + port_hex(call.port) +
                                ", which is not the board's status register " + port_hex(base_));
        }
        out_.commands.push_back({CommandKind::StatusRead, call.line, call.line,
                                 Memory::Instructions, call.port, call.result});
        return 1;
    }

    // The two run cases come before the flush, since flushing first would split a run into a
    // warning for each write.
    std::size_t port_write(std::size_t i) {
        const TraceCall& call = calls_[i];
        int offset = port_offset(call.port, base_);
        if (offset >= kBoardPorts && call.result == 0) {
            extend_run(WriteRun::OutsidePorts, call);
            return 1;
        }
        // A value that is not a byte is left out of the run, so that it gets its own warning
        // below.
        if (offset == REG_DATA && call.result == 0 && is_byte(call.value) && !load_) {
            extend_run(WriteRun::StrayData, call);
            return 1;
        }
        flush_run();
        // Failure is tested before the value and the register, so a failed reset neither closes a
        // load nor starts a sequence.
        if (call.result != 0) return failed_write(call, offset);
        if (!is_byte(call.value)) {
            warn(call.line, "value " + value_hex(call.value) + " written to " + label(call) +
                                " is not a byte (0 to 255): not applied");
            return 1;
        }
        switch (offset) {
            case REG_DATA:
                data_byte(call);
                return 1;
            case REG_RESET:
                return reset(i);
            case REG_LOAD_END:
                // Another value leaves the load open and gets the general warning below the
                // switch.
                if (call.value == 0) {
                    close_load(call.line);
                    record(CommandKind::LoadEnded, call.line, call.line);
                    return 1;
                }
                break;
            case kUnusedOffset:
                warn(call.line, "write to port " + port_hex(call.port) +
                                    ", offset 5, which the board does not use: not applied");
                return 1;
            default:
                break;
        }
        warn(call.line, "write of " + value_hex(call.value) + " to " + label(call) +
                            " is not part of a load opening, the run sequence or a halt: "
                            "not followed");
        return 1;
    }

    std::size_t failed_write(const TraceCall& call, int offset) {
        std::string message = "write of " + value_hex(call.value) + " to " + label(call) +
                              " failed with result " + std::to_string(call.result) +
                              ": not applied";
        // The failed byte is not added to the word. With 2 of 4 bytes held, the next good byte
        // counts as the third, even if the caller meant it as the fourth.
        if (offset == REG_DATA && load_ && !load_->partial.empty()) {
            message += "; the board holds " + std::to_string(load_->partial.size()) + " of the " +
                       std::to_string(word_bytes(load_->memory)) + " bytes of word " +
                       std::to_string(load_->words_written) + " of " + memory_name(load_->memory) +
                       ", and the bytes that follow complete it out of step with the words sent";
        }
        warn(call.line, message);
        return 1;
    }

    // Matches the calls that begin with this reset and returns the length of the match, so that
    // step skips them all.
    std::size_t reset(std::size_t i) {
        SequenceMatch match = sequences_.match_at(i);
        const TraceCall& first = calls_[i];
        // A match of 3 calls at index 10 ends at index 12.
        int last_line = calls_[i + match.calls - 1].line;
        // The old load must be closed before open_load replaces load_, or its warnings would be
        // lost.
        close_load(first.line);
        switch (match.kind) {
            case SequenceKind::LoadOpening:
                open_load(match.memory, first.line, last_line);
                break;
            case SequenceKind::Run:
                record(CommandKind::Run, first.line, last_line);
                break;
            case SequenceKind::Halt:
                record(CommandKind::Halt, first.line, last_line);
                break;
            // The calls matched are still used up, and the reset itself is recorded as a command.
            case SequenceKind::BadOpening:
            case SequenceKind::CutShort:
                warn_lines(first.line, last_line,
                           match.problem + "; the board was reset and no load is open");
                record(CommandKind::Reset, first.line, last_line);
                break;
        }
        return match.calls;
    }

    void record(CommandKind kind, int line, int last_line) {
        out_.commands.push_back({kind, line, last_line, Memory::Instructions, 0, 0});
    }

    // Takes the memory's size now, because storing words can enlarge it before close_load makes
    // its comparison.
    void open_load(Memory memory, int line, int last_line) {
        out_.commands.push_back({CommandKind::LoadOpened, line, last_line, memory, 0, 0});
        load_ = OpenLoad{memory, line, {}, 0, 0, words_held(memory)};
    }

    // Needs an open load: port_write turns DATA writes without one into stray runs. A register
    // word is stored on its fourth byte.
    void data_byte(const TraceCall& call) {
        if (load_->partial.empty()) load_->partial_line = call.line;
        load_->partial.push_back(call.value);
        if (static_cast<int>(load_->partial.size()) < word_bytes(load_->memory)) return;
        // store_word reads both the bytes and the word count, so they change only afterwards.
        store_word();
        load_->partial.clear();
        ++load_->words_written;
    }

    void store_word() {
        const int* bytes = load_->partial.data();
        int number = load_->words_written;
        int line = load_->partial_line;
        if (load_->memory == Memory::Instructions) {
            InstructionWord word = layout::instruction_words_from_bytes(bytes);
            check_instruction(number, word, line);
            store(out_.instructions, InstructionEntry{number, word, line});
            return;
        }
        // Words past 15 are dropped but still counted, so later warnings number them as sent.
        if (number >= kRegisterBankSize) {
            warn(line, "word " + std::to_string(number) + " for " + memory_name(load_->memory) +
                           ", which hold 16 words (0 to 15): not applied");
            return;
        }
        std::uint32_t word = layout::word_from_bytes(bytes, kRegisterWordBytes);
        store(bank(load_->memory), RegisterEntry{number, word, line});
    }

    // Only warns: the word is stored as it came.
    void check_instruction(int number, const InstructionWord& word, int line) {
        InstructionFields f = instruction_fields(word);
        std::string which = "instruction " + std::to_string(number);
        if (f.opcode > layout::kMaxOpcode) {
            warn(line, which + " has opcode " + std::to_string(f.opcode) +
                           ", which the library never writes (it writes 0 to 8)");
        }
        if (word.length < layout::kMinCount) {
            warn(line, which + " has length count " + std::to_string(word.length) +
                           ", below the library's least count of 2");
        }
    }

    // Words arrive in order from 0, so a number is at most the memory's size and push_back puts it
    // at its own index. Three words loaded over five replace 0 to 2 and leave 3 and 4.
    template <typename Entry>
    static void store(std::vector<Entry>& memory, const Entry& entry) {
        auto index = static_cast<std::size_t>(entry.number);
        if (index < memory.size()) {
            memory[index] = entry;
        } else {
            memory.push_back(entry);
        }
    }

    // For register memories only: Instructions would end up in phase bank B, so callers deal with
    // it first.
    std::vector<RegisterEntry>& bank(Memory memory) {
        if (memory == Memory::Frequency) return out_.frequency;
        return memory == Memory::PhaseA ? out_.phase_a : out_.phase_b;
    }

    int words_held(Memory memory) {
        if (memory == Memory::Instructions) return static_cast<int>(out_.instructions.size());
        return static_cast<int>(bank(memory).size());
    }

    // Does nothing when no load is open, so callers need not check.
    void close_load(int line) {
        if (!load_) return;
        const OpenLoad& load = *load_;
        std::string name = memory_name(load.memory);
        if (!load.partial.empty()) {
            warn(line, "the end of the load cuts word " + std::to_string(load.words_written) +
                           " of " + name + " short after " + std::to_string(load.partial.size()) +
                           " of its " + std::to_string(word_bytes(load.memory)) +
                           " bytes (from line " + std::to_string(load.partial_line) +
                           "): not listed");
        }
        // With 10 words held and 4 written, words 4 to 9 are reported as kept.
        if (load.words_written < load.words_before) {
            std::string written = std::to_string(load.words_written);
            warn(line, "the load of " + name + " opened at line " + std::to_string(load.line) +
                           " wrote only " + written + " of the " +
                           std::to_string(load.words_before) + " words it held before; words " +
                           written + " to " + std::to_string(load.words_before - 1) +
                           " keep their values from an earlier load");
        }
        last_closed_line_ = line;
        // Comes last because `load` refers to the object it destroys.
        load_.reset();
    }

    // Adds a write to the current run, and a write of the other kind first ends that run.
    void extend_run(WriteRun::Kind kind, const TraceCall& call) {
        if (run_ && run_->kind != kind) flush_run();
        // The count starts at 0 because this write is added below.
        if (!run_) run_ = WriteRun{kind, call.line, call.line, 0, call.port, call.port};
        run_->last_line = call.line;
        ++run_->count;
        run_->lowest_port = std::min(run_->lowest_port, call.port);
        run_->highest_port = std::max(run_->highest_port, call.port);
    }

    void flush_run() {
        if (!run_) return;
        const WriteRun& r = *run_;
        std::string count = std::to_string(r.count) + (r.count == 1 ? " write" : " writes");
        if (r.kind == WriteRun::StrayData) {
            std::string when = last_closed_line_ == 0 ? "before any load is opened"
                                                      : "after the load ended at line " +
                                                            std::to_string(last_closed_line_);
            warn_lines(r.first_line, r.last_line,
                       count + " to DATA with no load open, " + when + ": not applied");
        } else {
            std::string message = count + " to ports " + port_hex(r.lowest_port) + " to " +
                                  port_hex(r.highest_port) + ", outside the board's ports " +
                                  port_hex(base_) + " to " + port_hex(base_ + kBoardPorts - 1) +
                                  ": not applied";
            // Ports this close together could all belong to one board, so the lowest is offered as
            // its base.
            if (r.highest_port - r.lowest_port < kBoardPorts) {
                message += "; a board at another base? try --port-base " + port_hex(r.lowest_port);
            }
            warn_lines(r.first_line, r.last_line, message);
        }
        run_.reset();
    }

    // Reports what is still pending when the calls run out. An open load implies at least one
    // call, so back() has an element.
    void finish() {
        flush_run();
        if (!load_) return;
        int last_line = calls_.back().line;
        warn(last_line, "the trace ends with the load of " +
                            std::string(memory_name(load_->memory)) + " opened at line " +
                            std::to_string(load_->line) + " never ended (no write to LOAD_END)");
        // Adds the warnings for a cut word or a short load, but no LoadEnded command is recorded.
        close_load(last_line);
    }

    static bool is_byte(int value) { return value >= 0 && value <= 0xFF; }
    std::string label(const TraceCall& call) const { return register_label(call.port, base_); }
    void warn(int line, std::string message) { warn_lines(line, line, std::move(message)); }
    void warn_lines(int first, int last, std::string message) {
        out_.warnings.push_back({first, last, std::move(message)});
    }

    // Held by reference, so the list must outlive the model.
    const std::vector<TraceCall>& calls_;
    WriteSequences sequences_;
    int base_;
    BoardContents out_;
    std::optional<OpenLoad> load_;
    std::optional<WriteRun> run_;
    // 0 means that no load has closed yet.
    int last_closed_line_ = 0;
};

}  // namespace

// Each trace gets a fresh model, so nothing carries over between calls.
BoardContents decode_trace(const std::vector<TraceCall>& calls, int port_base) {
    return BoardModel(calls, port_base).run();
}

}  // namespace ddspulse::inspect
