#include "ddspulse/program/plan.h"

#include "word_layout.h"

namespace ddspulse::program {

long long Plan::writes(bool run) const {
    namespace layout = ddspulse::layout;
    const long long opening = layout::begin_load_writes(TARGET_INSTRUCTIONS).size();
    long long writes = 0;
    for (const PlannedBank& bank : banks) {
        writes +=
            opening + layout::kRegisterWordBytes * static_cast<long long>(bank.registers.size());
    }
    if (instructions_given) {
        writes +=
            opening + layout::kInstructionWordBytes * static_cast<long long>(instructions.size());
    }
    if (writes > 0) writes += layout::kEndLoadWrites.size();
    return writes + (run ? static_cast<long long>(layout::kRunWrites.size()) : 0);
}

}  // namespace ddspulse::program
