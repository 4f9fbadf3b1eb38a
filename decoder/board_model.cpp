/*
 * Replays a trace's driver calls against a model of the board and gathers the words its memories
 * end up with, the commands it received and warnings about what does not fit. The run loop lets a
 * handler consume one or more calls, then passes those same calls to the driver state. A reset
 * write may open a load; data bytes then fill that load's words until a 0 written to LOAD_END,
 * another reset or the end of the trace closes it. The handlers share one warning log, which is
 * emptied into the result last.
 */
#include "board_model.h"

#include <array>
#include <optional>

#include "driver_state.h"
#include "joined_text.h"
#include "register_map.h"
#include "warning_log.h"
#include "write_sequences.h"

namespace ddspulse::inspect {
namespace {

// The load in progress. Bytes gather in partial until word_size of them are there; the array has
// room for an instruction word, and register words use its front. words_written is also the number
// of the word being filled, counted from 0 at each opening.
struct OpenLoad {
    Memory memory;
    int word_size;  // bytes
    int line;
    std::array<std::uint8_t, kInstructionWordBytes> partial;  // bytes of the word being filled
    int partial_bytes;
    int partial_line;
    int words_written;
    int words_before;  // words the memory held when the load opened
};

// Holds the state of one decoding. The members are initialized in the order of their declaration,
// which matters: sequences_ is built from calls_ and driver_ from log_, so each must come after
// what it uses.
class BoardModel {
  public:
    BoardModel(CallSource& calls, int port_base)
        : calls_(calls),
          sequences_(calls_, port_base),
          base_(port_base),
          log_(port_base),
          driver_(log_) {
        out_.port_base = port_base;
    }

    // Good for one call, since the contents are moved out at the end.
    BoardContents run() {
        while (const TraceCall* call = calls_.peek(0)) {
            // The count returned must be at least 1, or the loop would stay on the same call. The
            // calls are not advanced past until driver_ has followed them, because they are still
            // read through peek.
            std::size_t taken = step(*call);
            for (std::size_t k = 0; k < taken; ++k) {
                const TraceCall& done = k == 0 ? *call : *calls_.peek(k);
                driver_.follow(done);
                last_line_ = done.line;
            }
            calls_.advance(taken);
        }
        finish();
        return std::move(out_);
    }

  private:
    // Returns how many calls the handler consumed: 1, except for a reset, which may take a whole
    // sequence.
    std::size_t step(const TraceCall& call) {
        switch (call.kind) {
            case CallKind::DriverOpen:
                return command(CommandKind::DriverOpened, call);
            case CallKind::DriverClose:
                return command(CommandKind::DriverClosed, call);
            case CallKind::PortRead:
                return status_read(call);
            case CallKind::PortWrite:
                return port_write(call);
        }
        return 1;
    }

    // Opening or closing the driver ends the runs of repeated warnings, but leaves an open load
    // open: only a reset, LOAD_END or the end of the trace closes one.
    std::size_t command(CommandKind kind, const TraceCall& call) {
        log_.end_runs();
        out_.commands.push_back({kind, Memory::Instructions, 0, call.line, call.line, call.result});
        return 1;
    }

    // A status read changes nothing on the board: the runs of warnings go on past it.
    std::size_t status_read(const TraceCall& call) {
        if (call.port != base_) {
            repeat(Repeated::OtherStatusPort, 0, call, [&] {
                return "status read of port " + port_hex(call.port) +
                       ", which is not the board's status register " + port_hex(base_);
            });
        }
        // Checked apart from the port, so one read can raise both warnings. A negative result
        // counts as a refusal, and one above 255 as a value no driver returns. The read is listed
        // as a command in either case.
        if (!is_byte(call.result)) {
            bool refused = call.result < 0;
            log_.repeat(
                {Repeated::StatusNotAByte, refused ? 0 : 1, call.line, call.port, 0, call.result,
                 0},
                [&] {
                    return "status read at " + port_hex(call.port) + " returned " +
                           std::to_string(call.result) + ", which is not a byte (0 to 255): " +
                           (refused ? "the driver refused the read" : "no driver returns it");
                });
        }
        out_.commands.push_back({CommandKind::StatusRead, Memory::Instructions,
                                 static_cast<std::uint16_t>(call.port), call.line, call.line,
                                 call.result});
        return 1;
    }

    // The order of the tests decides which warning a write gets: outside the board's ports, then
    // failed, then not a byte, then by register. A failed write of 0x100 is thus reported as
    // failed only, and one that succeeded adds no byte to an open load.
    std::size_t port_write(const TraceCall& call) {
        int offset = port_offset(call.port, base_);
        if (offset >= kBoardPorts && call.result == 0) {
            repeat(Repeated::OutsidePorts, 0, call, [] { return std::string(); });
            return 1;
        }
        if (call.result != 0) return failed_write(call, offset);
        if (!is_byte(call.value)) {
            repeat(Repeated::NotAByte, call.port, call, [&] {
                return "value " + value_hex(call.value) + " written to " + label(call) +
                       " is not a byte (0 to 255): not applied";
            });
            return 1;
        }
        switch (offset) {
            case REG_DATA:
                data_byte(call);
                return 1;
            case REG_RESET:
                return reset(call);
            case REG_LOAD_END:
                // Recorded even when no load is open, as close_load then does nothing. Any other
                // value falls through to the warning at the end.
                if (call.value == 0) {
                    close_load(call.line);
                    record(CommandKind::LoadEnded, call.line, call.line);
                    return 1;
                }
                break;
            case kUnusedOffset:
                repeat(Repeated::UnusedOffset, call.port, call, [&] {
                    return "write to port " + port_hex(call.port) + ", " + kUnusedOffsetName +
                           ", which the board does not use: not applied";
                });
                return 1;
            default:
                break;
        }
        repeat(Repeated::OutsideSequence, call.port, call, [&] {
            return "write of " + value_hex(call.value) + " to " + label(call) +
                   " is not part of a load opening, the run sequence or a halt: not followed";
        });
        return 1;
    }

    std::size_t failed_write(const TraceCall& call, int offset) {
        auto message = [&] {
            return joined({"write of ", ValueHexText(call.value), " to ",
                           RegisterLabel(call.port, base_), " failed with result ",
                           DecimalText(call.result), ": not applied"});
        };
        // The failed byte does not advance partial_bytes, so the next one that succeeds takes its
        // place: with 2 bytes held, it lands in partial[2] and the rest of the load shifts by a
        // byte. That deserves a warning of its own, with the word's number and the memory.
        if (offset == REG_DATA && load_ && load_->partial_bytes > 0) {
            const OpenLoad& load = *load_;
            log_.repeat(
                {Repeated::FailedMidWord, static_cast<long long>(load.memory), call.line, call.port,
                 load.words_written, call.result, 0},
                [&] {
                    return message() + "; the board holds " + std::to_string(load.partial_bytes) +
                           " of the " + std::to_string(load.word_size) + " bytes of word " +
                           std::to_string(load.words_written) + " of " + memory_name(load.memory) +
                           ", and the bytes that follow complete it out of step with "
                           "the words sent";
                });
            return 1;
        }
        log_.repeat({Repeated::FailedWrite, 0, call.line, call.port, 0, call.result, 0}, message);
        return 1;
    }

    // Handles a write to the reset register together with the calls that the matcher joins to it.
    // Returning match.calls makes the run loop skip them all, so they are not handled again one by
    // one.
    std::size_t reset(const TraceCall& first) {
        SequenceMatch match = sequences_.match();
        int first_line = first.line;
        int last_line = calls_.peek(match.calls - 1)->line;
        // A reset ends the open load whatever sequence follows. This must come before open_load,
        // or it would close the new load and the old one's warnings would be lost.
        close_load(first_line);
        switch (match.kind) {
            case SequenceKind::LoadOpening:
                open_load(match.memory, first_line, last_line);
                break;
            case SequenceKind::Run:
                record(CommandKind::Run, first_line, last_line);
                break;
            case SequenceKind::Halt:
                record(CommandKind::Halt, first_line, last_line);
                break;
            case SequenceKind::BadOpening:
            case SequenceKind::CutShort:
                bad_reset(match, first_line, last_line);
                break;
        }
        return match.calls;
    }

    // Resets that open nothing, one after another, are one warning however many there are.
    void bad_reset(const SequenceMatch& match, int first_line, int last_line) {
        bool cut = match.kind == SequenceKind::CutShort;
        Repeat r{cut ? Repeated::CutShortSequence : Repeated::BadOpening,
                 match.run_sequence ? 1 : 0,
                 first_line,
                 0,
                 0,
                 match.failed_result,
                 last_line};
        log_.repeat(r, [&] { return match.problem + "; the board was reset and no load is open"; });
        // Only the runs of these two kinds survive, so that the next bad reset can still join this
        // warning.
        log_.end_runs_other_than(Repeated::BadOpening, Repeated::CutShortSequence);
        // Pushed here rather than through record, which would end those runs too.
        out_.commands.push_back(
            {CommandKind::Reset, Memory::Instructions, 0, first_line, last_line, 0});
    }

    void record(CommandKind kind, int line, int last_line) {
        log_.end_runs();
        out_.commands.push_back({kind, Memory::Instructions, 0, line, last_line, 0});
    }

    void open_load(Memory memory, int line, int last_line) {
        record(CommandKind::LoadOpened, line, last_line);
        // record fills in Instructions as a placeholder, so the real memory is set afterwards.
        out_.commands.back().memory = memory;
        // The size is noted now, before any word is stored, so that close_load can tell whether
        // this load wrote fewer words than were there.
        load_ = OpenLoad{memory, word_bytes(memory), line, {}, 0, 0, 0, words_held(memory)};
    }

    void data_byte(const TraceCall& call) {
        if (!load_) {
            // Bytes outside a load carry the line where the last load closed, or 0 if none has.
            repeat(Repeated::StrayData, last_closed_line_, call, [] { return std::string(); });
            return;
        }
        // The word's line is that of its first byte, even when its bytes are spread over many
        // lines.
        if (load_->partial_bytes == 0) load_->partial_line = call.line;
        load_->partial[static_cast<std::size_t>(load_->partial_bytes++)] =
            static_cast<std::uint8_t>(call.value);
        if (load_->partial_bytes < load_->word_size) return;
        // Stored before words_written goes up, because store_word takes that count as the word's
        // number.
        store_word();
        load_->partial_bytes = 0;
        ++load_->words_written;
    }

    void store_word() {
        const std::uint8_t* bytes = load_->partial.data();
        int number = load_->words_written;
        int line = load_->partial_line;
        if (load_->memory == Memory::Instructions) {
            InstructionWord word = layout::instruction_words_from_bytes(bytes);
            check_instruction(number, word, line);
            store(out_.instructions, number, InstructionEntry{word, line});
            return;
        }
        // Words beyond the bank are dropped but still counted by data_byte: with 16 registers, the
        // 17th word is number 16 and the first to be refused.
        if (number >= kRegisterBankSize) {
            Repeat r{Repeated::ExtraBankWord,
                     static_cast<long long>(load_->memory),
                     line,
                     0,
                     number,
                     0,
                     0};
            log_.repeat(r, [&] {
                return "word " + std::to_string(number) + " for " + memory_name(load_->memory) +
                       ", " + bank_size_rule() + ": not applied";
            });
            return;
        }
        std::uint32_t word = layout::word_from_bytes(bytes, kRegisterWordBytes);
        store(bank(load_->memory), number, RegisterEntry{number, word, line});
    }

    // Only warns: the word is stored as it came. One instruction can raise both warnings, for
    // example with opcode 9 and a length count of 1.
    void check_instruction(int number, const InstructionWord& word, int line) {
        InstructionFields f = instruction_fields(word);
        auto which = [number] { return "instruction " + std::to_string(number); };
        if (f.opcode > layout::kMaxOpcode) {
            log_.repeat({Repeated::UnwrittenOpcode, f.opcode, line, 0, number, 0, 0}, [&] {
                return which() + " has opcode " + std::to_string(f.opcode) +
                       ", which the library never writes (" + written_opcodes_rule() + ")";
            });
        }
        if (word.length < layout::kMinCount) {
            log_.repeat({Repeated::ShortCount, 0, line, 0, number, 0, 0}, [&] {
                return which() + " has length count " + std::to_string(word.length) + ", below " +
                       least_count_rule();
            });
        }
    }

    // A load writes its memory from word 0 on: each word replaces the one it held, or follows
    // the last.
    template <typename Store, typename Entry>
    static void store(Store& memory, int number, const Entry& entry) {
        // Numbers start at 0 and rise by one within a load, so index is never beyond the size and
        // push_back puts the word at its own number.
        auto index = static_cast<std::size_t>(number);
        if (index < memory.size()) {
            memory[index] = entry;
        } else {
            memory.push_back(entry);
        }
    }

    std::vector<RegisterEntry>& bank(Memory memory) {
        if (memory == Memory::Frequency) return out_.frequency;
        return memory == Memory::PhaseA ? out_.phase_a : out_.phase_b;
    }

    int words_held(Memory memory) {
        if (memory == Memory::Instructions) return static_cast<int>(out_.instructions.size());
        return static_cast<int>(bank(memory).size());
    }

    // Reports what the load left undone, then forgets it. Does nothing when no load is open.
    void close_load(int line) {
        if (!load_) return;
        const OpenLoad& load = *load_;
        std::string name = memory_name(load.memory);
        if (load.partial_bytes > 0) {
            log_.add(line, "the end of the load cuts word " + std::to_string(load.words_written) +
                               " of " + name + " short after " +
                               std::to_string(load.partial_bytes) + " of its " +
                               std::to_string(word_bytes(load.memory)) + " bytes (from line " +
                               std::to_string(load.partial_line) + "): not listed");
        }
        // If the memory held 5 words and this load wrote 3, words 0 to 2 are new and the warning
        // names words 3 to 4 as kept. Words of an earlier load are never removed.
        if (load.words_written < load.words_before) {
            std::string written = std::to_string(load.words_written);
            log_.add(line, "the load of " + name + " opened at line " + std::to_string(load.line) +
                               " wrote only " + written + " of the " +
                               std::to_string(load.words_before) + " words it held before; words " +
                               written + " to " + std::to_string(load.words_before - 1) +
                               " keep their values from an earlier load");
        }
        last_closed_line_ = line;
        // Must stay last: load refers to what this destroys.
        load_.reset();
    }

    // Ends the open runs and lets the driver state finish first, then adds the warnings about the
    // trace's end. log_.finish comes last, so that all of these reach the result.
    void finish() {
        log_.end_runs();
        driver_.finish();
        // last_line_ is still 0 only when no call set it.
        if (last_line_ == 0) {
            log_.add(0, "the trace holds no driver call: there is nothing to decode");
        }
        if (load_) {
            // Written before close_load, which clears load_ and may add warnings about a cut word
            // or words kept.
            log_.add(last_line_, "the trace ends with the load of " +
                                     std::string(memory_name(load_->memory)) + " opened at line " +
                                     std::to_string(load_->line) +
                                     " never ended (no write to LOAD_END)");
            close_load(last_line_);
        }
        log_.finish(out_.warnings, out_.warning_text);
    }

    // Shorthand for warnings told apart by kind, detail and port; number, result and last line
    // stay 0.
    template <typename Single>
    void repeat(Repeated kind, long long detail, const TraceCall& call, Single single) {
        log_.repeat({kind, detail, call.line, call.port, 0, 0, 0}, single);
    }

    static bool is_byte(int value) { return value >= 0 && value <= 0xFF; }
    std::string label(const TraceCall& call) const { return register_label(call.port, base_); }

    CallWindow calls_;
    WriteSequences sequences_;
    int base_;
    WarningLog log_;
    DriverState driver_;
    BoardContents out_;
    std::optional<OpenLoad> load_;
    int last_closed_line_ = 0;
    int last_line_ = 0;
};

}  // namespace

BoardContents decode_trace(CallSource& calls, int port_base) {
    return BoardModel(calls, port_base).run();
}

BoardContents decode_trace(const std::vector<TraceCall>& calls, int port_base) {
    ListedCalls listed(calls);
    return decode_trace(listed, port_base);
}

}  // namespace ddspulse::inspect
