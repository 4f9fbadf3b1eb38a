/*
 * Writes the report meant for reading: a heading line, a section for each memory whose load was
 * opened, then the board's commands and the warnings. Sections with a table print a title with a
 * count first and leave the table out when there is nothing to list. The clock setting decides the
 * units throughout: MHz and ns with it, fractions of the clock and cycles without. Nothing here
 * tests the stream for failure; that is left to the caller.
 */
#include "listing.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "number_format.h"
#include "program_timing.h"
#include "register_map.h"
#include "text_table.h"

namespace ddspulse::inspect {
namespace {

using Align = TextTable::Align;

// Gives "1 word", but "0 words" and "2 words".
std::string word_count(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " word" : " words");
}

// Shared by the frequency registers and both phase banks, which differ only in how a word is put
// into text; `value` supplies that and `value_heading` names its column. The callback is used only
// during this call, so it may refer to the caller's locals.
void register_bank(std::ostream& out, const char* title, const std::vector<RegisterEntry>& entries,
                   const std::string& value_heading,
                   const std::function<std::string(std::uint32_t)>& value) {
    out << '\n' << title << ": " << word_count(entries.size()) << '\n';
    if (entries.empty()) return;
    TextTable table({{"reg", Align::Right}, {"word", Align::Left}, {value_heading, Align::Left}});
    for (const RegisterEntry& e : entries) {
        table.add_row({std::to_string(e.number), hex(e.word, 8), value(e.word)});
    }
    table.print(out);
}

std::string on_off(bool on) {
    return on ? "on" : "off";
}

// Without a clock this returns the bare number, so the caller has to name the unit: the table does
// it in its heading and the total line by adding "cycles". At 100 MHz a cycle is 10 ns, so 500
// cycles are shown as 5000 ns, but without a clock as 500.
std::string time_text(std::uint64_t cycles, const ReportSettings& settings) {
    if (!settings.clock_mhz) return std::to_string(cycles);
    return decimal(duration_ns(cycles, *settings.clock_mhz)) + " ns";
}

// The last column changes its heading with the clock, to match what time_text() returns for it.
void instructions(std::ostream& out, const ProgramTiming& program, const ReportSettings& settings) {
    out << "\nInstructions: " << program.instructions.size() << '\n';
    if (program.instructions.empty()) return;
    TextTable table({{"no", Align::Right},
                     {"freq", Align::Right},
                     {"phase A", Align::Right},
                     {"phase B", Align::Right},
                     {"chan A", Align::Left},
                     {"chan B", Align::Left},
                     {"flags", Align::Left},
                     {"opcode", Align::Right},
                     {"operand stored", Align::Right},
                     {"operand given", Align::Right},
                     {"count", Align::Right},
                     {settings.clock_mhz ? "duration" : "cycles", Align::Right}});
    for (const TimedInstruction& i : program.instructions) {
        const InstructionFields& f = i.fields;
        // The cells are matched to the headings by position only, so a column added or moved above
        // needs the same change here. "count" shows the stored length word, and the last cell the
        // decoded length.
        table.add_row({std::to_string(i.number), std::to_string(f.frequency_register),
                       std::to_string(f.phase_a_register), std::to_string(f.phase_b_register),
                       on_off(f.channel_a), on_off(f.channel_b),
                       hex(static_cast<std::uint64_t>(f.flags), 3), std::to_string(f.opcode),
                       std::to_string(f.operand_stored), std::to_string(f.operand_given),
                       std::to_string(i.word.length), time_text(f.cycles, settings)});
    }
    table.print(out);
    // The total ends in one of two forms: the number followed by "cycles", or the ns value
    // followed by a more readable duration in brackets.
    out << "  total " << time_text(program.total_cycles, settings);
    if (!settings.clock_mhz) out << " cycles";
    if (settings.clock_mhz) {
        out << " (" << readable_duration(duration_ns(program.total_cycles, *settings.clock_mhz))
            << ")";
    }
    out << " in program order\n";
}

std::string lines_text(int line, int last_line) {
    if (line == last_line) return "line " + std::to_string(line);
    return "lines " + std::to_string(line) + "-" + std::to_string(last_line);
}

// The wording for people, kept apart from the JSON report's keys, so it can change without
// affecting scripts. Only some kinds use the value, port or memory of a command.
std::string command_text(const Command& c) {
    switch (c.kind) {
        case CommandKind::DriverOpened:
            return "driver opened, result " + std::to_string(c.value);
        case CommandKind::DriverClosed:
            return "driver closed, result " + std::to_string(c.value);
        case CommandKind::LoadOpened:
            return std::string("load of ") + memory_name(c.memory) + " opened";
        case CommandKind::LoadEnded:
            return "load ended";
        case CommandKind::Run:
            return "run";
        case CommandKind::Halt:
            return "halt";
        case CommandKind::Reset:
            // Sends the reader to the warnings section, which write_listing() prints right after
            // the commands.
            return "reset (see the warnings)";
        case CommandKind::StatusRead:
            return "status read at " + port_hex(c.port) + ": " + std::to_string(c.value);
    }
    return "";
}

void commands(std::ostream& out, const std::vector<Command>& list) {
    out << "\nBoard commands: " << list.size() << '\n';
    if (list.empty()) return;
    TextTable table({{"trace", Align::Left}, {"command", Align::Left}});
    for (const Command& c : list) table.add_row({lines_text(c.line, c.last_line), command_text(c)});
    table.print(out);
}

// Prints its title even for an empty list, so a reader sees "none" and need not wonder whether
// warnings were left out.
void warnings(std::ostream& out, const std::vector<Warning>& list) {
    out << "\nWarnings: " << (list.empty() ? "none" : std::to_string(list.size())) << '\n';
    for (const Warning& w : list) {
        out << "  " << lines_text(w.line, w.last_line) << ": " << w.message << '\n';
    }
}

}  // namespace

void write_listing(std::ostream& out, const BoardContents& contents,
                   const ReportSettings& settings) {
    out << "Trace " << settings.trace_name << ": board at " << port_hex(contents.port_base)
        << ", clock "
        << (settings.clock_mhz ? decimal(*settings.clock_mhz) + " MHz"
                               : "not given (--clock-mhz shows MHz and ns)")
        << '\n';
    // A section depends on the load having been opened, not on its having words: an opened bank
    // without words shows "0 words", and one never opened doesn't appear.
    auto loaded = [&](Memory m) { return load_opened(contents, m); };
    if (loaded(Memory::Frequency)) {
        std::string heading = settings.clock_mhz ? "frequency" : "fraction of the clock";
        // The heading and this function test the same setting, so the column title always fits the
        // values below it.
        register_bank(out, "Frequency registers", contents.frequency, heading,
                      [&](std::uint32_t w) {
                          if (!settings.clock_mhz) return decimal(fraction_of_clock(w));
                          return decimal(frequency_mhz(w, *settings.clock_mhz)) + " MHz";
                      });
    }
    // Used for both banks; degrees need no clock, so there is just one form.
    auto phase = [](std::uint32_t w) { return decimal(phase_degrees(w)) + " degrees"; };
    if (loaded(Memory::PhaseA)) {
        register_bank(out, "Phase bank A", contents.phase_a, "phase", phase);
    }
    if (loaded(Memory::PhaseB)) {
        register_bank(out, "Phase bank B", contents.phase_b, "phase", phase);
    }
    if (loaded(Memory::Instructions)) {
        // The timing is worked out only when there is an instruction section to show it in.
        instructions(out, program_timing(contents), settings);
    }
    // Uses the same test as the sections above, so this sentence appears exactly when none of them
    // did.
    if (std::none_of(std::begin(kMemories), std::end(kMemories), loaded)) {
        out << "\nNo load was opened: the board holds nothing from this trace.\n";
    }
    // Printed whether or not a load was opened, since a trace without one can still hold commands
    // and warnings.
    commands(out, contents.commands);
    warnings(out, contents.warnings);
}

}  // namespace ddspulse::inspect
