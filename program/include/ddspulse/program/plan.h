// A checked program: every value resolved to what the board library is called with, the words
// the board will hold, and what they realise.
#ifndef DDSPULSE_PROGRAM_PLAN_H
#define DDSPULSE_PROGRAM_PLAN_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ddspulse/board_facts.h"
#include "ddspulse/program/model.h"

namespace ddspulse::program {

struct PlannedRegister {
    int number = 0;
    std::string name;
    double requested = 0.0;  // MHz or degrees, as the file gives it
    std::uint32_t word = 0;
    double realised = 0.0;  // what the word stands for, in the same unit
};

// The arguments of board_load_instruction_numbered.
struct InstructionCall {
    int freq_reg = 0;
    int phase_a_reg = 0;
    int enable_a = 0;
    int phase_b_reg = 0;
    int enable_b = 0;
    int flags = 0;
    int opcode = 0;
    int data = 0;
    double length_ns = 0.0;
};

struct PlannedInstruction {
    int number = 0;
    std::string label;
    InstructionCall call;
    std::uint32_t control_word = 0;
    std::uint32_t opcode_word = 0;
    std::uint32_t length_word = 0;  // the stored count
    std::uint32_t stored_operand = 0;
    double count = 0.0;        // length_ns × clock − 3, before truncation
    double duration_ns = 0.0;  // what the stored count realises
    double start_ns = 0.0;     // in program order
    // Selects of registers the file does not load: the board keeps what they held before.
    bool frequency_kept = false;
    bool phase_a_kept = false;
    bool phase_b_kept = false;
    bool operand_is_label = false;  // the file gives the operand as another instruction's label
    bool length_rounded = false;    // the clock cannot give length_ns: duration_ns differs
};

struct PlannedBank {
    int target = 0;        // the board library's TARGET_ code
    const char* key = "";  // the file's key: "frequency_registers", "phase_bank_a", ...
    std::vector<PlannedRegister> registers;
};

// A flag bit that is set, with the name the file gives it; empty for none.
struct NamedBit {
    int bit = 0;
    const std::string* name = nullptr;
};

struct Plan {
    int port_base = DDSPULSE_DEFAULT_PORT_BASE;
    double clock_mhz = 0.0;
    double clock_ghz = 0.0;          // as the board library holds it
    std::vector<PlannedBank> banks;  // the banks the file gives, in load order
    bool instructions_given = false;
    std::vector<PlannedInstruction> instructions;
    double total_ns = 0.0;
    // The names the file gives flag bits and opcodes, by number; empty where it gives none.
    std::vector<std::string> flag_names;
    std::vector<std::string> opcode_names;
    bool operands_by_label = false;   // some instruction's operand is another one's label
    std::size_t rounded_lengths = 0;  // instructions whose length the clock rounds

    // The name the file gives register `number` of the bank loaded to `target`, the name of a
    // flag bit or an opcode, and the label an operand given by label stands for; empty where the
    // file gives none.
    const std::string& register_name(int target, int number) const;
    const std::string& flag_name(int bit) const;
    const std::string& opcode_name(int opcode) const;
    const std::string& operand_label(const PlannedInstruction& instruction) const;
    // The bits set in `flags`, lowest first.
    std::vector<NamedBit> set_flag_bits(int flags) const;
    // Whether the file names any register of that bank, any flag bit, any opcode.
    bool names_registers(int target) const;
    bool names_flags() const;
    bool names_opcodes() const;

    // Bus writes of the load: each memory's opening and words, the end of the load, and the
    // run sequence when asked for.
    long long writes(bool run) const;
};

// Each number's name among `names`, for the numbers 0 to `count` - 1: of several names for one
// number the one that sorts first, so that both file formats show the same.
std::vector<std::string> names_by_number(const std::vector<Name>& names, int count);

}  // namespace ddspulse::program

#endif
