// A whole program for the board, as its file gives it: the board's port base and clock, the
// three register banks, the instructions, and the names the file gives to registers, flag bits,
// opcodes and instructions. Nothing here is checked; check_program says what may be loaded.
#ifndef DDSPULSE_PROGRAM_MODEL_H
#define DDSPULSE_PROGRAM_MODEL_H

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ddspulse/board_facts.h"

namespace ddspulse::program {

constexpr const char* kFormatName = "ddspulse-program";
constexpr long long kFormatVersion = 1;

template <class T>
struct Located {
    T value{};
    int line = 0;  // where the file gives it; 0 when it was not read from a file
};

// The place of a name in Program::names.
using NameId = std::size_t;

// A number, or a name that stands for one (a register's, a flag bit's, an opcode's or an
// instruction's label). An instruction holds thousands of these: the name's text is held apart,
// in its program's names.
struct NumberOrName {
    long long number = 0;
    NameId name = 0;  // when is_name
    int line = 0;
    bool is_name = false;
    bool hex = false;  // the number was written in hex
    // A register select written { kept = N }: register N, which the file does not load, as the
    // board holds it from before.
    bool kept = false;

    static NumberOrName of_number(long long number, bool hex = false, int line = 0) {
        NumberOrName value;
        value.number = number;
        value.hex = hex;
        value.line = line;
        return value;
    }
    static NumberOrName of_name(NameId name, int line = 0) {
        NumberOrName value;
        value.is_name = true;
        value.name = name;
        value.line = line;
        return value;
    }
};

struct RegisterValue {
    double value = 0.0;  // MHz for a frequency register, degrees for a phase register
    std::string name;    // empty when the register has none
    int line = 0;
};

struct RegisterBank {
    bool given = false;  // a bank the file gives is loaded, even an empty one
    std::vector<RegisterValue> registers;
};

struct Flags {
    bool as_list = false;
    NumberOrName number;             // all ten bits as one number
    std::vector<NumberOrName> bits;  // or the bits that are set, by number or name
};

struct Instruction {
    int line = 0;
    std::optional<Located<NameId>> label;
    std::optional<NumberOrName> frequency_register;
    std::optional<NumberOrName> phase_a_register;
    std::optional<NumberOrName> phase_b_register;
    std::optional<Located<bool>> channel_a;  // true: enabled
    std::optional<Located<bool>> channel_b;
    Flags flags;  // none set unless given
    std::optional<NumberOrName> opcode;
    NumberOrName operand;  // 0 unless given; a name is another instruction's label
    std::optional<Located<double>> length_ns;
};

struct Name {
    std::string name;
    Located<long long> number;
};

struct Tolerances {
    std::optional<Located<double>> frequency_hz;
    std::optional<Located<double>> phase_degrees;
    std::optional<Located<double>> length_ns;
};

struct Program {
    // A number, or text in the port-base rule.
    NumberOrName port_base = NumberOrName::of_number(DDSPULSE_DEFAULT_PORT_BASE, true);
    std::optional<Located<double>> clock_mhz;
    int board_line = 0;
    Tolerances tolerances;
    std::vector<Name> flag_names;    // bit name -> bit number 0 to 9
    std::vector<Name> opcode_names;  // opcode name -> opcode 0 to 8
    RegisterBank frequency;
    RegisterBank phase_a;
    RegisterBank phase_b;
    bool instructions_given = false;
    std::deque<Instruction> instructions;  // grows without moving what it holds: files are long
    // The text of every name a NumberOrName or a label holds, by its NameId.
    std::vector<std::string> names;

    NameId add_name(std::string text) {
        names.push_back(std::move(text));
        return names.size() - 1;
    }
    // "" for an id this program does not hold.
    const std::string& name(NameId id) const {
        static const std::string none;
        return id < names.size() ? names[id] : none;
    }
};

}  // namespace ddspulse::program

#endif
