// Writing a program file: the schema that read_program reads, in TOML or JSON.
#ifndef DDSPULSE_PROGRAM_WRITE_H
#define DDSPULSE_PROGRAM_WRITE_H

#include <cstdint>
#include <optional>

#include <string>
#include <vector>
#include "ddspulse/board_facts.h"

#include "ddspulse/program/model.h"
#include "ddspulse/program/read.h"
#include "word_layout.h"

namespace ddspulse::program {

// Every real number is written so that it reads back as the same double.
std::string write_program(const Program& program, Format format);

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

}  // namespace ddspulse::program

#endif
