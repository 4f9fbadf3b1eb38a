/*
 * Turns the board's contents back into words and hands them to the program writer. Registers are
 * copied whole, while instructions are passed through a callback that makes one at a time.
 */
#include "program_file.h"

#include "ddspulse/program/write.h"

namespace ddspulse::inspect {
namespace {

// No value means that no load was opened, and an empty list that a load brought no words; the two
// must stay apart for the file to repeat the trace's loads.
std::optional<std::vector<std::uint32_t>> register_words(const BoardContents& contents,
                                                         Memory memory,
                                                         const std::vector<RegisterEntry>& bank) {
    if (!load_opened(contents, memory)) return std::nullopt;
    std::vector<std::uint32_t> words;
    for (const RegisterEntry& entry : bank) words.push_back(entry.word);
    return words;
}

}  // namespace

void write_program_file(std::ostream& out, const BoardContents& contents,
                        const ReportSettings& settings) {
    program::BoardWords words;
    words.port_base = contents.port_base;
    words.clock_mhz = settings.clock_mhz.value_or(0.0);
    words.frequency = register_words(contents, Memory::Frequency, contents.frequency);
    words.phase_a = register_words(contents, Memory::PhaseA, contents.phase_a);
    words.phase_b = register_words(contents, Memory::PhaseB, contents.phase_b);
    // The instructions are made into the program's one at a time as the file is written: a
    // trace may hold millions.
    bool instructions_loaded = load_opened(contents, Memory::Instructions);
    // Marks the instruction memory as loaded, though the list stays empty: its entries come
    // through the callback.
    if (instructions_loaded) words.instructions.emplace();
    auto entry = contents.instructions.begin();
    // Without a load both iterators are equal, so the first call already returns null.
    auto end = instructions_loaded ? contents.instructions.end() : entry;
    program::Instruction current;
    program::write_program(out, program::program_from_words(words), program::Format::toml,
                           [&]() -> const program::Instruction* {
                               // Null ends the instructions.
                               if (entry == end) return nullptr;
                               // `current` is overwritten by each call, so the pointer returned is
                               // good only until the next one.
                               current = program::instruction_from_words(entry++->word, words);
                               return &current;
                           });
}

}  // namespace ddspulse::inspect
