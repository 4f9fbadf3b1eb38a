// Fuzz target: arbitrary text read as a program file, in the format the first byte picks. The
// reader and the check must come back with problems or a plan, never worse; every problem must
// carry a place and a reason; and a program that passes must pass again after the writer has
// written it in either format, with the very same words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ddspulse/program/check.h"
#include "ddspulse/program/write.h"
#include "word_checks.h"

namespace {

using namespace ddspulse::program;
using word_checks::require;

void require_same_words(const Plan& a, const Plan& b) {
    require(a.port_base == b.port_base && a.clock_mhz == b.clock_mhz, "board differs");
    require(a.banks.size() == b.banks.size(), "banks differ");
    for (std::size_t k = 0; k < a.banks.size(); ++k) {
        require(a.banks[k].registers.size() == b.banks[k].registers.size(), "bank size differs");
        for (std::size_t r = 0; r < a.banks[k].registers.size(); ++r) {
            require(a.banks[k].registers[r].word == b.banks[k].registers[r].word, "word differs");
        }
    }
    require(a.instructions.size() == b.instructions.size(), "instruction count differs");
    for (std::size_t k = 0; k < a.instructions.size(); ++k) {
        const PlannedInstruction& x = a.instructions[k];
        const PlannedInstruction& y = b.instructions[k];
        require(x.control_word == y.control_word && x.opcode_word == y.opcode_word &&
                    x.length_word == y.length_word,
                "instruction words differ");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Format format = data[0] & 1 ? Format::json : Format::toml;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    ReadResult read = read_program(text, format);
    Checked checked = check_program(read.program);
    for (const Problem& p : read.problems.errors) {
        require(!p.where.empty() && !p.why.empty(), "a reader problem without place or reason");
    }
    for (const Problem& p : checked.problems.errors) {
        require(!p.where.empty() && !p.why.empty(), "a check problem without place or reason");
    }
    if (!read.problems.errors.empty() || !checked.plan) return 0;
    for (Format again : {Format::toml, Format::json}) {
        std::string written = write_program(read.program, again);
        Checked reread = read_and_check(written, again);
        require(reread.plan.has_value(), "a written program fails its check");
        require_same_words(*checked.plan, *reread.plan);
    }
    return 0;
}
