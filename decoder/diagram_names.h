// The names a program gives, shown in its diagram beside the numbers: its instructions' labels,
// its registers', flag bits' and opcodes' names. A trace gives none.
#ifndef DDSPULSE_DECODER_DIAGRAM_NAMES_H
#define DDSPULSE_DECODER_DIAGRAM_NAMES_H

#include <cstddef>
#include <string>
#include <vector>

namespace ddspulse::inspect {

struct DiagramNames {
    // Each by its number; an empty name, or a number past the end, has none.
    std::vector<std::string> instructions;
    std::vector<std::string> frequency;
    std::vector<std::string> phase_a;
    std::vector<std::string> phase_b;
    std::vector<std::string> flags;
    std::vector<std::string> opcodes;
};

// The name of `number` in `names`, or empty.
inline const std::string& name_of(const std::vector<std::string>& names, long long number) {
    static const std::string none;
    if (number < 0 || static_cast<std::size_t>(number) >= names.size()) return none;
    return names[static_cast<std::size_t>(number)];
}

// "what N" or, with a name, "what N (name)".
inline std::string numbered(const std::string& what, long long number, const std::string& name) {
    std::string text = what + std::to_string(number);
    return name.empty() ? text : text + " (" + name + ")";
}

}  // namespace ddspulse::inspect

#endif
