/*
 * Answers questions about a plan: the names of its registers, flags, opcodes and labels, and how
 * many writes loading it takes. The name lookups return a reference, to the shared empty kNoName
 * when there is no name, so callers test for an empty string. The other references point into the
 * plan and last no longer than its vectors stay unchanged. names_by_number() builds a vector
 * indexed by number, the form that numbered() looks up.
 */
#include "ddspulse/program/plan.h"

#include <algorithm>

#include "word_layout.h"

namespace ddspulse::program {
namespace {

const std::string kNoName;

const std::string& numbered(const std::vector<std::string>& names, int number) {
    return number >= 0 && static_cast<std::size_t>(number) < names.size()
               ? names[static_cast<std::size_t>(number)]
               : kNoName;
}

bool any_named(const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(), [](const auto& n) { return !n.empty(); });
}

const PlannedBank* bank_of(const std::vector<PlannedBank>& banks, int target) {
    auto found = std::find_if(banks.begin(), banks.end(),
                              [target](const PlannedBank& b) { return b.target == target; });
    return found == banks.end() ? nullptr : &*found;
}

}  // namespace

const std::string& Plan::register_name(int target, int number) const {
    const PlannedBank* bank = bank_of(banks, target);
    if (!bank || number < 0 || static_cast<std::size_t>(number) >= bank->registers.size()) {
        return kNoName;
    }
    const PlannedRegister& r = bank->registers[static_cast<std::size_t>(number)];
    // The position is trusted only if the register there carries the same number; otherwise it
    // counts as unnamed.
    return r.number == number ? r.name : kNoName;
}

const std::string& Plan::flag_name(int bit) const {
    return numbered(flag_names, bit);
}

const std::string& Plan::opcode_name(int opcode) const {
    return numbered(opcode_names, opcode);
}

const std::string& Plan::operand_label(const PlannedInstruction& instruction) const {
    // For a label operand, data is the index of the labelled instruction in the plan.
    int target = instruction.call.data;
    if (!instruction.operand_is_label || target < 0 ||
        static_cast<std::size_t>(target) >= instructions.size()) {
        return kNoName;
    }
    const PlannedInstruction& labelled = instructions[static_cast<std::size_t>(target)];
    return labelled.number == target ? labelled.label : kNoName;
}

std::vector<NamedBit> Plan::set_flag_bits(int flags) const {
    std::vector<NamedBit> bits;
    // Unsigned, so that a negative value shifts in zeros. The bit < 32 test comes first because a
    // shift by 32 is undefined. Flags of 5 give bits 0 and 2, and a value of 0 gives none.
    const auto set = static_cast<unsigned>(flags);
    for (int bit = 0; bit < 32 && (set >> bit) != 0; ++bit) {
        if (((set >> bit) & 1U) != 0) bits.push_back({bit, &flag_name(bit)});
    }
    return bits;
}

bool Plan::names_registers(int target) const {
    const PlannedBank* bank = bank_of(banks, target);
    return bank && std::any_of(bank->registers.begin(), bank->registers.end(),
                               [](const PlannedRegister& r) { return !r.name.empty(); });
}

bool Plan::names_flags() const {
    return any_named(flag_names);
}

bool Plan::names_opcodes() const {
    return any_named(opcode_names);
}

std::vector<std::string> names_by_number(const std::vector<Name>& names, int count) {
    std::vector<std::string> out(static_cast<std::size_t>(std::max(count, 0)));
    for (const Name& n : names) {
        if (n.name.empty() || n.number.value < 0 || n.number.value >= count) continue;
        std::string& slot = out[static_cast<std::size_t>(n.number.value)];
        // When several names share a number, the alphabetically first wins whatever their order:
        // "b" then "a" for 3 leaves "a" in slot 3.
        if (slot.empty() || n.name < slot) slot = n.name;
    }
    return out;
}

long long Plan::writes(bool run) const {
    namespace layout = ddspulse::layout;
    // Measured once for the instruction target and used for the banks too, so the opening must
    // have the same length for each target.
    const long long opening = layout::begin_load_writes(TARGET_INSTRUCTIONS).size();
    long long writes = 0;
    for (const PlannedBank& bank : banks) {
        writes +=
            opening + layout::kRegisterWordBytes * static_cast<long long>(bank.registers.size());
    }
    // An instruction list that is given but empty still costs its opening.
    if (instructions_given) {
        writes +=
            opening + layout::kInstructionWordBytes * static_cast<long long>(instructions.size());
    }
    // One end for the whole load, and none when nothing is loaded.
    if (writes > 0) writes += layout::kEndLoadWrites.size();
    return writes + (run ? static_cast<long long>(layout::kRunWrites.size()) : 0);
}

}  // namespace ddspulse::program
