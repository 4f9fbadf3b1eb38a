// The registers an instruction selects that the trace did not load: the board uses what they
// held before the trace, which the trace does not show.
#ifndef DDSPULSE_INSPECT_KEPT_REGISTERS_H
#define DDSPULSE_INSPECT_KEPT_REGISTERS_H

#include <cstddef>
#include <vector>

#include "board_contents.h"
#include "word_layout.h"

namespace ddspulse::inspect {

struct KeptRegisters {
    bool frequency = false;
    bool phase_a = false;
    bool phase_b = false;

    bool any() const { return frequency || phase_a || phase_b; }
};

inline bool loaded_by_trace(const std::vector<RegisterEntry>& bank, int reg) {
    return layout::register_loaded(reg, bank.size());
}

inline KeptRegisters kept_registers(const BoardContents& contents, const InstructionFields& f) {
    return {!loaded_by_trace(contents.frequency, f.frequency_register),
            !loaded_by_trace(contents.phase_a, f.phase_a_register),
            !loaded_by_trace(contents.phase_b, f.phase_b_register)};
}

}  // namespace ddspulse::inspect

#endif
