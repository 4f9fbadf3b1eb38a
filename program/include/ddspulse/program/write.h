// Writing a program file: the schema that read_program reads, in TOML or JSON.
#ifndef DDSPULSE_PROGRAM_WRITE_H
#define DDSPULSE_PROGRAM_WRITE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ddspulse/board_facts.h"
#include "ddspulse/program/model.h"
#include "ddspulse/program/read.h"
#include "word_layout.h"

namespace ddspulse::program {

// Every real number is written so that it reads back as the same double.
std::string write_program(const Program& program, Format format);

// The next instruction of a program being written, or null after the last. What it points to
// need only last until the next call.
using NextInstruction = std::function<const Instruction*()>;

// The same text, written to `out` as it is made: `program` gives everything but the
// instructions (its own are not read; the names the others hold are its names), and `next`
// gives them one at a time, so that a program of any length is never held whole.
void write_program(std::ostream& out, const Program& program, Format format,
                   const NextInstruction& next);

// The words a board holds, as a trace shows them.
struct BoardWords {
    int port_base = DDSPULSE_DEFAULT_PORT_BASE;
    double clock_mhz = 0.0;
    std::optional<std::vector<std::uint32_t>> frequency;  // nullopt: the memory was not loaded
    std::optional<std::vector<std::uint32_t>> phase_a;
    std::optional<std::vector<std::uint32_t>> phase_b;
    std::optional<std::vector<layout::InstructionWords>> instructions;
};

// The program that loads exactly these words at this clock: registers, channels, flags and
// opcodes as numbers, and for each word the value it realises, moved by the least amount that
// makes the library write that very word again.
Program program_from_words(const BoardWords& words);

// One instruction of that program, from its words: what program_from_words makes of each of
// words.instructions, for a caller that hands them to write_program one at a time.
Instruction instruction_from_words(const layout::InstructionWords& word, const BoardWords& words);

}  // namespace ddspulse::program

#endif
