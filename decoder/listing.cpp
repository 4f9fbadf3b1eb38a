/*
 * Writes the text report in a fixed order: heading, register banks, instructions, board commands,
 * warnings. Column widths must be known before a table's heading is printed, so the rows are gone
 * through twice, first to measure and then to print. The instruction table shortens the first pass
 * by gathering column maxima into a single widest row. The optional clock in the settings picks
 * the units; headings, cells and totals each test it for themselves, so a change to one has to be
 * made in the others.
 */
#include "listing.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "kept_registers.h"
#include "number_format.h"
#include "output_buffer.h"
#include "program_timing.h"
#include "register_map.h"
#include "text_table.h"

namespace ddspulse::inspect {
namespace {

using Align = TextTable::Align;

std::string word_count(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " word" : " words");
}

// Prints a table whose rows are made by `row(k, cells)`, measured first and then printed.
template <typename MakeRow>
void print_table(OutputBuffer& out, TextTable& table, std::size_t rows, MakeRow row) {
    // `row` is called twice for each k and must give the same cells both times, or printed text
    // could outgrow its measured column. One RowCells is cleared and used again for all rows of a
    // pass.
    RowCells widths(true);
    for (std::size_t k = 0; k < rows; ++k) table.measure(row(k, widths.clear()));
    table.print_heading(out);
    RowCells cells(false);
    for (std::size_t k = 0; k < rows; ++k) table.print_row(out, row(k, cells.clear()));
}

// The count line is printed for an empty bank too, so a load that was opened but brought no words
// still shows as "0 words"; only the table is left out.
void register_bank(OutputBuffer& out, const char* title, const std::vector<RegisterEntry>& entries,
                   const std::string& value_heading,
                   const std::function<std::string(std::uint32_t)>& value) {
    out << '\n' << title << ": " << word_count(entries.size()) << '\n';
    if (entries.empty()) return;
    TextTable table({{"reg", Align::Right}, {"word", Align::Left}, {value_heading, Align::Left}});
    print_table(out, table, entries.size(), [&](std::size_t k, RowCells& cells) -> RowCells& {
        const RegisterEntry& e = entries[k];
        return cells.add(e.number).add(hex(e.word, 8)).add(value(e.word));
    });
}

const char* on_off(bool on) {
    return on ? "on" : "off";
}

// Without a clock the text is the bare count, and the caller adds the unit; with one, " ns" is
// already part of it.
std::string time_text(std::uint64_t cycles, const ReportSettings& settings) {
    if (!settings.clock_mhz) return std::to_string(cycles);
    return decimal(duration_ns(cycles, *settings.clock_mhz)) + " ns";
}

// Makes the same choice of unit as time_text, but as a table cell. Without a clock the cell has no
// unit, as the column is then headed "cycles".
RowCells& add_time(RowCells& cells, std::uint64_t cycles, const ReportSettings& settings) {
    if (!settings.clock_mhz) return cells.add(static_cast<long long>(cycles));
    return cells.add_decimal(duration_ns(cycles, *settings.clock_mhz), " ns");
}

// The leading space parts the mark from the number: register 3 becomes "3 kept".
constexpr std::string_view kKept = " kept";

// A register the trace did not load is marked: the board used what it held before.
RowCells& add_register(RowCells& cells, int reg, bool kept) {
    if (!kept) return cells.add(reg);
    return cells.add(std::to_string(reg).append(kKept));
}

// The order of the cells is shared with the headings in instructions() and with the column indexes
// in measure_instructions(), so a column added or moved here has to change in both. Measured and
// printed rows both come from here, which keeps their formatting the same.
RowCells& instruction_row(RowCells& cells, const TimedInstruction& i, const KeptRegisters& kept,
                          const ReportSettings& settings) {
    const InstructionFields& f = i.fields;
    add_register(cells.add(i.number), f.frequency_register, kept.frequency);
    add_register(cells, f.phase_a_register, kept.phase_a);
    add_register(cells, f.phase_b_register, kept.phase_b)
        .add(on_off(f.channel_a))
        .add(on_off(f.channel_b))
        .add_hex(static_cast<std::uint64_t>(f.flags), 3)
        .add(f.opcode)
        .add(f.operand_stored)
        .add(f.operand_given)
        .add(static_cast<long long>(i.word.length));
    // The time has to stay the last cell: measure_instructions() takes column kColumns - 1 for it.
    return add_time(cells, f.cycles, settings);
}

// The widest row of the instruction table, cell by cell: whole numbers are as wide as the
// largest of their column, so that only the durations are written out to be measured. Returns
// which register columns mark a register the trace did not load.
KeptRegisters measure_instructions(TextTable& table, const BoardContents& contents,
                                   const ReportSettings& settings) {
    // Has to equal the number of cells that instruction_row() adds.
    constexpr std::size_t kColumns = 12;
    long long largest[kColumns] = {};
    KeptRegisters marked;
    RowCells widths(true);
    ProgramTiming timing(contents);
    for (TimedInstruction i{}; timing.next(i);) {
        const InstructionFields& f = i.fields;
        KeptRegisters kept = kept_registers(contents, f);
        // One kept register marks its whole column for measuring. The largest number and the mark
        // may come from different rows, so the column can be wider than needed but not too narrow:
        // registers 12 and "3 kept" are measured as "12 kept".
        marked.frequency = marked.frequency || kept.frequency;
        marked.phase_a = marked.phase_a || kept.phase_a;
        marked.phase_b = marked.phase_b || kept.phase_b;
        // The channels go in negated because "off" is wider than "on": a maximum of 1 means that
        // at least one row is off. The flags and the time are left 0 here; flags are measured as 0
        // with three digits, and the time is handled below.
        const long long values[kColumns] = {i.number,
                                            f.frequency_register,
                                            f.phase_a_register,
                                            f.phase_b_register,
                                            !f.channel_a,
                                            !f.channel_b,
                                            0,
                                            f.opcode,
                                            f.operand_stored,
                                            f.operand_given,
                                            static_cast<long long>(i.word.length),
                                            0};
        for (std::size_t k = 0; k < kColumns; ++k) largest[k] = std::max(largest[k], values[k]);
        // The longest duration need not have the longest text, as "2.5 ns" is wider than "10 ns",
        // so with a clock each duration is formatted and measured.
        if (settings.clock_mhz) {
            // The cells were just cleared, so the duration is cell 0 here, though it belongs to
            // the last column.
            table.widen(kColumns - 1, add_time(widths.clear(), f.cycles, settings).width(0));
        }
        // This maximum sets the column's width only without a clock, when the cell is a whole
        // number.
        largest[kColumns - 1] = std::max(largest[kColumns - 1], static_cast<long long>(f.cycles));
    }
    // A made-up row that need not occur in the program: each cell holds the largest value of its
    // own column.
    TimedInstruction widest{};
    widest.number = static_cast<int>(largest[0]);
    // The values follow the member order of InstructionFields. Comparing the channel maxima with 0
    // undoes the negation, so a channel that is off in one row or more is measured as "off".
    widest.fields = {static_cast<int>(largest[1]),
                     static_cast<int>(largest[2]),
                     static_cast<int>(largest[3]),
                     largest[4] == 0,
                     largest[5] == 0,
                     0,
                     static_cast<int>(largest[7]),
                     largest[8],
                     largest[9],
                     0};
    widest.word.length = static_cast<std::uint32_t>(largest[10]);
    widest.fields.cycles = static_cast<std::uint64_t>(largest[kColumns - 1]);
    RowCells row(true);
    instruction_row(row, widest, marked, settings);
    // With a clock k stops at 10, because column 11 was widened from the real durations above;
    // without one k runs to 11 and the cycles are measured here.
    for (std::size_t k = 0; k + (settings.clock_mhz ? 1 : 0) < kColumns; ++k) {
        table.widen(k, row.width(k));
    }
    return marked;
}

// Visits the program twice, each time with its own ProgramTiming, since one only moves forward:
// first to measure, then to print and add up the total.
void instructions(OutputBuffer& out, const BoardContents& contents,
                  const ReportSettings& settings) {
    std::size_t count = contents.instructions.size();
    out << "\nInstructions: " << count << '\n';
    if (count == 0) return;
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
    // Has to come before print_heading, which needs the final widths. The marks are held until the
    // note under the table.
    KeptRegisters marked = measure_instructions(table, contents, settings);
    table.print_heading(out);
    RowCells cells(false);
    ProgramTiming timing(contents);
    for (TimedInstruction i{}; timing.next(i);) {
        KeptRegisters kept = kept_registers(contents, i.fields);
        table.print_row(out, instruction_row(cells.clear(), i, kept, settings));
    }
    // This is the whole program's total only because the loop above ran until next() returned
    // false.
    std::uint64_t total = timing.elapsed_cycles();
    // For 1500 ns the line reads "total 1500 ns (1.5 us) in program order"; without a clock, 1500
    // cycles read "total 1500 cycles in program order".
    out << "  total " << time_text(total, settings);
    if (!settings.clock_mhz) out << " cycles";
    if (settings.clock_mhz) {
        out << " (" << readable_duration(duration_ns(total, *settings.clock_mhz)) << ")";
    }
    out << " in program order\n";
    // The note explains the " kept" mark, so it is printed only when a register column carries
    // one.
    if (marked.any()) {
        out << "  kept: a register this trace did not load; the board used what it held before\n";
    }
}

std::string lines_text(int line, int last_line) {
    if (line == 0) return "trace";
    if (line == last_line) return "line " + std::to_string(line);
    return "lines " + std::to_string(line) + "-" + std::to_string(last_line);
}

// The switch has no default, so a compiler can warn when a new CommandKind lacks a case. The empty
// text after it serves a value outside the enumeration.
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
            return "reset (see the warnings)";
        case CommandKind::StatusRead:
            return "status read at " + port_hex(c.port) + ": " + std::to_string(c.value);
    }
    return "";
}

// The count is printed for an empty list too, so that a reader sees there were no commands.
void commands(OutputBuffer& out, const std::deque<Command>& list) {
    out << "\nBoard commands: " << list.size() << '\n';
    if (list.empty()) return;
    TextTable table({{"trace", Align::Left}, {"command", Align::Left}});
    print_table(out, table, list.size(), [&](std::size_t k, RowCells& cells) -> RowCells& {
        const Command& c = list[k];
        return cells.add(lines_text(c.line, c.last_line)).add(command_text(c));
    });
}

// The heading counts the whole list even when it is cut: of 120 warnings, 50 are printed and the
// last line tells of 70 more.
void warnings(OutputBuffer& out, const std::deque<Warning>& list) {
    out << "\nWarnings: " << (list.empty() ? "none" : std::to_string(list.size())) << '\n';
    std::size_t shown = std::min(list.size(), kListedWarnings);
    for (std::size_t k = 0; k < shown; ++k) {
        const Warning& w = list[k];
        out << "  " << lines_text(w.line, w.last_line) << ": " << w.message << '\n';
    }
    if (shown < list.size()) {
        out << "  ... and " << (list.size() - shown)
            << " more, not shown here: --format json lists every warning\n";
    }
}

}  // namespace

void write_listing(std::ostream& stream, const BoardContents& contents,
                   const ReportSettings& settings) {
    // Text may wait in this buffer until its destructor flushes it on return, so writing to
    // `stream` directly in this function would put text out of order.
    OutputBuffer out(stream);
    out << "Trace " << settings.trace_name << ": board at " << port_hex(contents.port_base)
        << ", clock "
        << (settings.clock_mhz ? decimal(*settings.clock_mhz) + " MHz"
                               : "not given (--clock-mhz shows MHz and ns)")
        << '\n';
    // The test is whether a load was opened, not whether words arrived: a memory without a load
    // gets no section, while an empty load gets one that says so.
    auto loaded = [&](Memory m) { return load_opened(contents, m); };
    if (loaded(Memory::Frequency)) {
        // The heading and the function below test the same clock setting, so that the heading
        // names what the cells hold.
        std::string heading = settings.clock_mhz ? "frequency" : "fraction of the clock";
        register_bank(out, "Frequency registers", contents.frequency, heading,
                      [&](std::uint32_t w) {
                          if (!settings.clock_mhz) return decimal(fraction_of_clock(w));
                          return decimal(frequency_mhz(w, *settings.clock_mhz)) + " MHz";
                      });
    }
    // Degrees do not depend on the clock, so one function serves both phase banks with or without
    // it.
    auto phase = [](std::uint32_t w) { return decimal(phase_degrees(w)) + " degrees"; };
    if (loaded(Memory::PhaseA)) {
        register_bank(out, "Phase bank A", contents.phase_a, "phase", phase);
    }
    if (loaded(Memory::PhaseB)) {
        register_bank(out, "Phase bank B", contents.phase_b, "phase", phase);
    }
    if (loaded(Memory::Instructions)) instructions(out, contents, settings);
    // Printed when none of kMemories had a load opened, so that a report without memory sections
    // says why. Commands and warnings follow in either case.
    if (std::none_of(std::begin(kMemories), std::end(kMemories), loaded)) {
        out << "\nNo load was opened: the board holds nothing from this trace.\n";
    }
    commands(out, contents.commands);
    warnings(out, contents.warnings);
}

}  // namespace ddspulse::inspect
