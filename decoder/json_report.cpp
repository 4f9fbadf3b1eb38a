/*
 * Writes what the board holds after a trace as one JSON object, in a single pass and without
 * building the document in memory first. A report object joins an output buffer, the JSON writer
 * on top of it and references to the contents and settings; its methods write their keys in place,
 * so the order of calls is the order in the document. The instructions come before the totals
 * because walking them is what adds up the cycles. Without a clock, the values that depend on it
 * are null and their keys stay.
 */
#include "json_report.h"

#include "board_vocabulary.h"
#include "json_writer.h"
#include "kept_registers.h"
#include "number_format.h"
#include "output_buffer.h"
#include "program_timing.h"

namespace ddspulse::inspect {
namespace {

namespace v = vocabulary;

// The fixed name of a command for scripts. With no default case, a compiler that checks switches
// can point out a kind that was added without a name; the empty string is only for a value outside
// the cases.
const char* command_key(CommandKind kind) {
    switch (kind) {
        case CommandKind::DriverOpened:
            return "driver_opened";
        case CommandKind::DriverClosed:
            return "driver_closed";
        case CommandKind::LoadOpened:
            return "load_opened";
        case CommandKind::LoadEnded:
            return "load_ended";
        case CommandKind::Run:
            return "run";
        case CommandKind::Halt:
            return "halt";
        case CommandKind::Reset:
            return "reset";
        case CommandKind::StatusRead:
            return "status_read";
    }
    return "";
}

class JsonReport {
  public:
    JsonReport(std::ostream& stream, const BoardContents& contents, const ReportSettings& settings)
        : buffer_(stream), json_(buffer_), contents_(contents), settings_(settings) {}

    void write() {
        json_.begin_object();
        json_.key("trace").value(settings_.trace_name);
        json_.key("port_base").value(contents_.port_base);
        // A key has to be followed by one value, so each branch writes one.
        json_.key("clock_mhz");
        if (settings_.clock_mhz) {
            json_.value(*settings_.clock_mhz);
        } else {
            json_.null();
        }
        json_.key("memories_loaded").begin_array();
        for (Memory m : kMemories) {
            // Only memories whose load the trace opened are named here, while the three register
            // lists below are always written, as empty arrays when a bank has no entries.
            if (load_opened(contents_, m)) json_.value(memory_key(m));
        }
        json_.end_array();
        json_.key(memory_key(Memory::Frequency));
        registers(contents_.frequency, true);
        json_.key(memory_key(Memory::PhaseA));
        registers(contents_.phase_a, false);
        json_.key(memory_key(Memory::PhaseB));
        registers(contents_.phase_b, false);
        // This call must stay ahead of both totals: it writes the instructions and returns the
        // cycles, which are known only once the last of them has been walked.
        std::uint64_t total = instructions();
        json_.key("total_cycles").value(total);
        json_.key("total_ns");
        ns_or_null(total);
        commands();
        warnings();
        json_.end_object();
    }

  private:
    // A time in ns, or null without a clock.
    void ns_or_null(std::uint64_t cycles) {
        if (settings_.clock_mhz) {
            json_.value(duration_ns(cycles, *settings_.clock_mhz));
        } else {
            json_.null();
        }
    }

    // One bank as an array of objects. Each entry has its word as a number and in hex; a frequency
    // entry adds the fraction of the clock and a value that is null without a clock, and a phase
    // entry adds degrees, which need none.
    void registers(const std::vector<RegisterEntry>& entries, bool frequency) {
        json_.begin_array();
        for (const RegisterEntry& e : entries) {
            json_.begin_object();
            json_.key("register").value(e.number);
            json_.key("line").value(e.line);
            json_.key("word").value(e.word);
            json_.key("word_hex").value(hex(e.word, 8));
            if (frequency) {
                json_.key("fraction_of_clock").value(fraction_of_clock(e.word));
                json_.key(vocabulary::memory(TARGET_FREQUENCY).value_key);
                if (settings_.clock_mhz) {
                    json_.value(frequency_mhz(e.word, *settings_.clock_mhz));
                } else {
                    json_.null();
                }
            } else {
                // Both phase banks come through here, so phase B entries take the same key as
                // those of phase A.
                json_.key(vocabulary::memory(TARGET_PHASE_A).value_key)
                    .value(phase_degrees(e.word));
            }
            json_.end_object();
        }
        json_.end_array();
    }

    // Names the registers an instruction selects that the trace did not load, by the same keys as
    // their numbers in the instruction. The array is written even when it is empty.
    void kept(const KeptRegisters& kept) {
        json_.key("kept_registers").begin_array();
        if (kept.frequency) json_.value(v::kFreqReg.key);
        if (kept.phase_a) json_.value(v::kPhaseAReg.key);
        if (kept.phase_b) json_.value(v::kPhaseBReg.key);
        json_.end_array();
    }

    // Writes one object for each instruction the timing walk yields and returns the cycles elapsed
    // at its end. The start times come from the walk too, so they and the total agree.
    std::uint64_t instructions() {
        json_.key(memory_key(Memory::Instructions)).begin_array();
        ProgramTiming timing(contents_);
        // `next` fills `i` and returns false when there are no more, so the elapsed cycles are
        // read only after the walk is complete.
        for (TimedInstruction i{}; timing.next(i);) {
            const InstructionFields& f = i.fields;
            json_.begin_object();
            json_.key("number").value(i.number);
            json_.key("line").value(i.line);
            json_.key("control_word_hex").value(hex(i.word.control, 6));
            json_.key("opcode_word_hex").value(hex(i.word.opcode, 6));
            json_.key(v::kFreqReg.key).value(f.frequency_register);
            json_.key(v::kPhaseAReg.key).value(f.phase_a_register);
            json_.key(v::kPhaseBReg.key).value(f.phase_b_register);
            kept(kept_registers(contents_, f));
            json_.key(v::kEnableA.key).value(f.channel_a);
            json_.key(v::kEnableB.key).value(f.channel_b);
            json_.key(v::kFlags.key).value(f.flags);
            json_.key("flags_hex").value(hex(static_cast<std::uint64_t>(f.flags), 3));
            json_.key(v::kOpcode.key).value(f.opcode);
            json_.key("operand_stored").value(f.operand_stored);
            json_.key("operand_given").value(f.operand_given);
            json_.key("length_count").value(i.word.length);
            json_.key("cycles").value(f.cycles);
            json_.key("start_cycles").value(i.start_cycles);
            json_.key("start_ns");
            ns_or_null(i.start_cycles);
            json_.key("duration_ns");
            ns_or_null(f.cycles);
            json_.end_object();
        }
        json_.end_array();
        return timing.elapsed_cycles();
    }

    void commands() {
        json_.key("commands").begin_array();
        for (const Command& c : contents_.commands) {
            json_.begin_object();
            json_.key("line").value(c.line);
            json_.key("last_line").value(c.last_line);
            json_.key("command").value(command_key(c.kind));
            // Only these kinds carry more than their lines and name. A new kind with a value of
            // its own needs a case here, since the default adds no key.
            switch (c.kind) {
                case CommandKind::DriverOpened:
                case CommandKind::DriverClosed:
                    json_.key("result").value(c.value);
                    break;
                case CommandKind::LoadOpened:
                    json_.key("memory").value(memory_key(c.memory));
                    break;
                case CommandKind::StatusRead:
                    json_.key("port").value(c.port);
                    json_.key("value").value(c.value);
                    break;
                default:
                    break;
            }
            json_.end_object();
        }
        json_.end_array();
    }

    // A warning about the trace as a whole has no line: null.
    void line_or_null(int line) {
        if (line == 0) {
            json_.null();
        } else {
            json_.value(line);
        }
    }

    // Both line keys are written for every warning, so a script finds the same members whether or
    // not the warning belongs to a line.
    void warnings() {
        json_.key("warnings").begin_array();
        for (const Warning& w : contents_.warnings) {
            json_.begin_object();
            json_.key("line");
            line_or_null(w.line);
            json_.key("last_line");
            line_or_null(w.last_line);
            json_.key("message").value(w.message);
            json_.end_object();
        }
        json_.end_array();
    }

    // The buffer is declared before the writer that refers to it, so it is made first and
    // destroyed last; swapping the two would break that.
    OutputBuffer buffer_;
    JsonWriter json_;
    const BoardContents& contents_;
    const ReportSettings& settings_;
};

}  // namespace

void write_json_report(std::ostream& out, const BoardContents& contents,
                       const ReportSettings& settings) {
    // The report is a temporary: it is destroyed at the end of this statement, so its references
    // to the contents and settings do not outlive the call.
    JsonReport(out, contents, settings).write();
}

}  // namespace ddspulse::inspect
