/*
 * Builds the whole report as one JSON value in memory and then writes it out as indented text. The
 * ordered JSON type keeps keys in the order they are inserted, so the order of the initializers
 * below is the order in the output. Registers, instructions, commands and warnings become arrays
 * of objects, and the instruction times come from a single program_timing() result. Values that
 * need the board clock are null without one, while their keys stay in place, so a reader finds the
 * same keys either way.
 */
#include "json_report.h"

#include <nlohmann/json.hpp>

#include "number_format.h"
#include "program_timing.h"

namespace ddspulse::inspect {
namespace {

using Json = nlohmann::ordered_json;

// The names equal the top-level keys under which json_report() puts each memory's entries, so a
// script can use an item of "memories_loaded" to look up its array. Change both together. With no
// default case, a compiler that checks switches over enumerations can point out a new memory that
// has no name here.
const char* memory_key(Memory memory) {
    switch (memory) {
        case Memory::Instructions:
            return "instructions";
        case Memory::Frequency:
            return "frequency_registers";
        case Memory::PhaseA:
            return "phase_bank_a";
        case Memory::PhaseB:
            return "phase_bank_b";
    }
    return "";
}

// A time in ns, or null without a clock.
Json ns_or_null(std::uint64_t cycles, const ReportSettings& settings) {
    // A null pointer becomes JSON null, which keeps "no clock given" apart from a time of 0.
    if (!settings.clock_mhz) return nullptr;
    return duration_ns(cycles, *settings.clock_mhz);
}

// The fraction of the clock is given in every case, so the entries stay useful when "mhz" is null.
Json frequency_registers(const std::vector<RegisterEntry>& entries,
                         const ReportSettings& settings) {
    // Starting from an explicit array makes an empty bank print as [] and not as null, which a
    // default-made value would give.
    Json list = Json::array();
    for (const RegisterEntry& e : entries) {
        Json mhz = nullptr;
        if (settings.clock_mhz) mhz = frequency_mhz(e.word, *settings.clock_mhz);
        // Every element is a pair that begins with a string, which is how the library decides to
        // make an object of the list; one element of another shape would turn the entry into an
        // array.
        list.push_back({{"register", e.number},
                        {"line", e.line},
                        {"word", e.word},
                        {"word_hex", hex(e.word, 8)},
                        {"fraction_of_clock", fraction_of_clock(e.word)},
                        {"mhz", mhz}});
    }
    return list;
}

// Unlike the frequency registers this needs no settings: a phase follows from the word alone.
Json phase_bank(const std::vector<RegisterEntry>& entries) {
    Json list = Json::array();
    for (const RegisterEntry& e : entries) {
        list.push_back({{"register", e.number},
                        {"line", e.line},
                        {"word", e.word},
                        {"word_hex", hex(e.word, 8)},
                        {"degrees", phase_degrees(e.word)}});
    }
    return list;
}

// Puts the raw words beside the fields decoded from them, so a reader can check one against the
// other. "length_count" is the length as stored in the word and "cycles" the decoded length; they
// are separate values and should not be swapped.
Json instructions(const ProgramTiming& program, const ReportSettings& settings) {
    Json list = Json::array();
    for (const TimedInstruction& i : program.instructions) {
        const InstructionFields& f = i.fields;
        list.push_back({{"number", i.number},
                        {"line", i.line},
                        {"control_word_hex", hex(i.word.control, 6)},
                        {"opcode_word_hex", hex(i.word.opcode, 6)},
                        {"frequency_register", f.frequency_register},
                        {"phase_a_register", f.phase_a_register},
                        {"phase_b_register", f.phase_b_register},
                        {"channel_a", f.channel_a},
                        {"channel_b", f.channel_b},
                        {"flags", f.flags},
                        {"flags_hex", hex(static_cast<std::uint64_t>(f.flags), 3)},
                        {"opcode", f.opcode},
                        {"operand_stored", f.operand_stored},
                        {"operand_given", f.operand_given},
                        {"length_count", i.word.length},
                        {"cycles", f.cycles},
                        {"start_cycles", i.start_cycles},
                        {"start_ns", ns_or_null(i.start_cycles, settings)},
                        {"duration_ns", ns_or_null(f.cycles, settings)}});
    }
    return list;
}

// Scripts match on these strings, so renaming one breaks them even though the listing words its
// commands independently.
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

// Starts with the keys shared by all commands and appends those that only some kinds have.
Json command(const Command& c) {
    Json entry = {{"line", c.line}, {"last_line", c.last_line}, {"command", command_key(c.kind)}};
    switch (c.kind) {
        case CommandKind::DriverOpened:
        case CommandKind::DriverClosed:
            entry["result"] = c.value;
            break;
        case CommandKind::LoadOpened:
            entry["memory"] = memory_key(c.memory);
            break;
        case CommandKind::StatusRead:
            entry["port"] = c.port;
            entry["value"] = c.value;
            break;
        // Load ends, runs, halts and resets carry nothing more, so their entries hold just the
        // lines and the command.
        default:
            break;
    }
    return entry;
}

Json json_report(const BoardContents& contents, const ReportSettings& settings) {
    ProgramTiming program = program_timing(contents);
    Json loads = Json::array();
    // Lists a memory when its load was opened, whether or not words followed. The arrays below are
    // present in any case, so this list is what tells an opened but empty memory from one never
    // loaded.
    for (Memory m : kMemories) {
        if (load_opened(contents, m)) loads.push_back(memory_key(m));
    }
    Json commands = Json::array();
    for (const Command& c : contents.commands) commands.push_back(command(c));
    Json warnings = Json::array();
    for (const Warning& w : contents.warnings) {
        warnings.push_back({{"line", w.line}, {"last_line", w.last_line}, {"message", w.message}});
    }
    // Null until a clock is known, in step with the "mhz" and ns values, which are null in the
    // same case.
    Json clock = nullptr;
    if (settings.clock_mhz) clock = *settings.clock_mhz;
    return {{"trace", settings.trace_name},
            {"port_base", contents.port_base},
            {"clock_mhz", clock},
            {"memories_loaded", loads},
            {"frequency_registers", frequency_registers(contents.frequency, settings)},
            {"phase_bank_a", phase_bank(contents.phase_a)},
            {"phase_bank_b", phase_bank(contents.phase_b)},
            {"instructions", instructions(program, settings)},
            {"total_cycles", program.total_cycles},
            {"total_ns", ns_or_null(program.total_cycles, settings)},
            {"commands", commands},
            {"warnings", warnings}};
}

}  // namespace

// The text is complete before any of it goes to `out`, and a final newline ends it. The caller
// checks the stream for write errors.
void write_json_report(std::ostream& out, const BoardContents& contents,
                       const ReportSettings& settings) {
    out << json_report(contents, settings).dump(2) << '\n';
}

}  // namespace ddspulse::inspect
