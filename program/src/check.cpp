// The whole check: every value of the file against the board library's own argument rules and
// against what would silently load something else than the file says.
#include "ddspulse/program/check.h"
#include "file_keys.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "ddspulse/board.h"
#include "ddspulse/number_rules.h"
#include "ddspulse/program/stop.h"
#include "value_text.h"
#include "word_layout.h"

namespace ddspulse::program {
namespace {

namespace layout = ddspulse::layout;

constexpr double kTurnDegrees = 360.0;
constexpr double kHzPerMhz = 1e6;

// A result cut short carries only the signal number: whatever problems or partial plan had been
// gathered are left behind, so a caller must look at stopped before it reads the rest.
Checked stopped_by(int signal_number) {
    Checked stopped;
    stopped.stopped = signal_number;
    return stopped;
}

// The hint, with its separator, for a clock or frequency in MHz that looks like Hz; else "".
std::string likely_hz(double mhz) {
    // Empty when there is nothing to hint at, so callers can put it in front of a message without
    // testing first.
    return vocabulary::looks_like_hz(mhz) ? std::string(numbers::kLikelyHzInFile) + ": "
                                          : std::string();
}

std::string indexed(const char* list, std::size_t index) {
    return std::string(list) + "[" + std::to_string(index) + "]";
}

// Shows a value back in the spelling the file used, so that a message can be matched with the
// text: a name in quotes, a hexadecimal number in hex, anything else in decimal.
std::string given_in(const Program& program, const NumberOrName& value) {
    if (value.is_name) return quoted_short(program.name(value.name));
    // A negative number falls through to decimal even if it was written in hex: the cast to
    // unsigned would turn -1 into 2^64 - 1.
    if (value.hex && value.number >= 0) {
        return hex_text(static_cast<unsigned long long>(value.number), 1);
    }
    return std::to_string(value.number);
}

// An instruction or one of its fields, spelled out only when a message needs it:
// "instructions[2].flags[1]".
struct Place {
    // The largest size_t, which no list position reaches, stands for "no item", so item 0 stays
    // usable.
    static constexpr std::size_t kNone = ~std::size_t{0};
    std::size_t instruction;
    const char* key = nullptr;
    std::size_t item = kNone;

    // Starts from the instruction again and drops any item, while item_at keeps the key. Only the
    // key's pointer is held, so it must outlive the place; the callers pass constants and
    // literals.
    Place of(const char* field) const { return {instruction, field, kNone}; }
    Place item_at(std::size_t k) const { return {instruction, key, k}; }
    std::string text() const {
        std::string out = indexed(keys::kInstructions, instruction);
        if (key) out += std::string(".") + key;
        if (item != kNone) out = indexed(out.c_str(), item);
        return out;
    }
};

// Counts the bits a flags value can hold: the smallest n for which 2^n is above the highest flags
// value. A highest value of 15, for instance, gives 4, as 1, 2, 4 and 8 fit and 16 does not. The
// highest bit number is therefore one less than the result.
int flag_bits() {
    int bits = 0;
    while ((1LL << bits) <= layout::kMaxFlags) ++bits;
    return bits;
}

// The names a file defines for registers, flag bits, opcodes or instructions: each looked up
// in constant time, the first definition of a name winning, and told a few at a time.
class NameTable {
  public:
    // False, and nothing added, when the name is already defined.
    bool add(std::string_view name, long long number) {
        // emplace leaves an existing entry untouched, which is what makes the first definition
        // win.
        if (!numbers_.emplace(name, number).second) return false;
        // Only the first few names are kept for messages. Together with the full count from the
        // map, that is enough for told to say how many more there are.
        if (first_.size() < kNamesShown) first_.emplace_back(name);
        return true;
    }
    // Null when the name is unknown. The pointer leads into the map and stays good when more names
    // are added, since a rehash of an unordered_map does not move its elements.
    const long long* find(std::string_view name) const {
        auto found = numbers_.find(name);
        return found == numbers_.end() ? nullptr : &found->second;
    }
    bool empty() const { return numbers_.empty(); }
    // "the names are \"a\", \"b\" and 3 more".
    std::string told(const char* plural) const {
        return std::string("the ") + plural + " are " + first_names(first_, numbers_.size());
    }

  private:
    // The keys are views, not copies: the program's strings must neither change nor go away while
    // the table is in use.
    std::unordered_map<std::string_view, long long> numbers_;  // into the program's own strings
    std::vector<std::string> first_;
};

// Maps each name to its register's position in the bank, which is the number an instruction
// selects. Unnamed registers are left out, and a repeated name keeps its first position;
// check_register_names is what reports the repeat.
NameTable register_names(const RegisterBank& bank) {
    NameTable names;
    for (std::size_t k = 0; k < bank.registers.size(); ++k) {
        const std::string& name = bank.registers[k].name;
        if (!name.empty()) names.add(name, static_cast<long long>(k));
    }
    return names;
}

// The result of add is not looked at, so a name listed twice keeps its first number here without a
// message.
NameTable name_table(const std::vector<Name>& names) {
    NameTable table;
    for (const Name& n : names) table.add(n.name, n.number.value);
    return table;
}

// One pass over one program. The constructor builds the name tables, then run goes through the
// parts of the file, adding to problems_ and plan_ side by side. Most checks carry on after an
// error so that one run reports as much as it can; the plan is handed out only if no error was
// recorded. run moves both members out, so a Checker serves for a single run, and the program it
// refers to must outlive it.
class Checker {
  public:
    explicit Checker(const Program& program)
        : program_(program),
          flag_names_(name_table(program.flag_names)),
          opcode_names_(name_table(program.opcode_names)),
          register_names_{register_names(program.frequency), register_names(program.phase_a),
                          register_names(program.phase_b)} {}

    // The order matters. check_board comes first because frequencies and lengths need its clock.
    // The banks are appended as frequency, phase A, phase B, which drop_banks_not_given relies on.
    // check_labels goes through the whole file before check_instructions, so that an operand can
    // name an instruction further down.
    Checked run() {
        check_board();
        check_names(program_.flag_names, "flag_names", flag_bits() - 1, "bit numbers");
        check_names(program_.opcode_names, "opcode_names", layout::kMaxOpcode, "opcodes");
        plan_.flag_names = names_by_number(program_.flag_names, flag_bits());
        plan_.opcode_names = names_by_number(program_.opcode_names, layout::kMaxOpcode + 1);
        check_tolerances();
        check_register_names(program_.frequency, keys::kFrequencyRegisters);
        check_register_names(program_.phase_a, keys::kPhaseBankA);
        check_register_names(program_.phase_b, keys::kPhaseBankB);
        // Without a usable clock no frequency word can be worked out, so one clock error does not
        // bring a further error for every register. The frequency bank is then missing from the
        // plan, which does no harm because the clock's error already withholds the plan.
        if (clock_ok_) {
            plan_.banks.push_back(check_frequencies());
        }
        check_phases(program_.phase_a, TARGET_PHASE_A, keys::kPhaseBankA);
        check_phases(program_.phase_b, TARGET_PHASE_B, keys::kPhaseBankB);
        check_labels();
        if (!stopped_) check_instructions();
        // A stop discards the problems found so far: a partial list could be taken for the result
        // of a whole check.
        if (stopped_) return stopped_by(stopped_);
        Checked checked;
        checked.problems = std::move(problems_);
        // Warnings alone do not withhold the plan.
        if (checked.problems.errors.empty()) {
            drop_banks_not_given();
            checked.plan = std::move(plan_);
        }
        return checked;
    }

  private:
    std::string given(const NumberOrName& value) const { return given_in(program_, value); }
    const std::string& name(const NumberOrName& value) const { return program_.name(value.name); }

    void error(int line, std::string where, std::string what, std::string why) {
        problems_.errors.push_back({line, std::move(where), std::move(what), std::move(why)});
    }
    void warning(int line, std::string where, std::string what, std::string why) {
        problems_.warnings.push_back({line, std::move(where), std::move(what), std::move(why)});
    }

    void check_board() {
        const NumberOrName& base = program_.port_base;
        unsigned parsed = 0;
        // A port base given as text goes through the library's own parser; one given as a number
        // is only compared with the limits. Both forms share the error below.
        bool ok = base.is_name
                      ? numbers::parse_port_base(name(base).c_str(), &parsed)
                      : base.number >= 0 &&
                            base.number <= static_cast<long long>(numbers::kHighestPortBase);
        if (!ok) {
            error(base.line, "board.port_base", given(base),
                  std::string("the board's eight ports must lie below 0x10000: expected ") +
                      numbers::kPortBaseRule);
        }
        // Reached after an error too. The value may then be meaningless, but the recorded error
        // keeps the plan from being handed out.
        plan_.port_base = static_cast<int>(base.is_name ? parsed : base.number);
        if (!program_.clock_mhz) {
            // An absent clock has no line of its own, so the message points at the line of the
            // board's section.
            error(program_.board_line, "board.clock_mhz", "missing",
                  std::string("expected the board's clock, ") + numbers::kClockRule);
            // Leaving here, or after the refusal below, keeps clock_ok_ false: frequencies and
            // lengths go unchecked, while phases, names, labels and the other instruction fields
            // are still judged.
            return;
        }
        double mhz = program_.clock_mhz->value;
        int line = program_.clock_mhz->line;
        std::string rule = std::string("the clock must be ") + numbers::kClockRule;
        if (!vocabulary::is_board_clock(mhz)) {
            error(line, "board.clock_mhz", shortest(mhz), likely_hz(mhz) + rule);
            return;
        }
        // A clock can pass the rule and still look like a value in Hz. That is only suspicious, so
        // it is a warning and the check goes on with the clock as given.
        if (vocabulary::looks_like_hz(mhz)) {
            warning(line, "board.clock_mhz", shortest(mhz) + " MHz",
                    likely_hz(mhz) + "a board's clock above " +
                        shortest(vocabulary::kLikelyHzAboveMhz) + " MHz is rare");
        }
        // Set only here, once the clock has passed. Code that divides by or multiplies with
        // plan_.clock_ghz must be reached only when this is true.
        clock_ok_ = true;
        plan_.clock_mhz = mhz;
        plan_.clock_ghz = layout::clock_ghz_from_mhz(mhz);
    }

    void check_names(const std::vector<Name>& names, const char* table, long long highest,
                     const char* what) {
        // The two tests are independent, so an entry with an empty name and a number out of range
        // gets two errors. The empty name is placed at the table, as there is no key to point to.
        for (const Name& n : names) {
            std::string where = std::string(table) + "." + n.name;
            if (n.name.empty()) error(n.number.line, table, "\"\"", "a name may not be empty");
            if (n.number.value < 0 || n.number.value > highest) {
                error(n.number.line, where, std::to_string(n.number.value),
                      std::string("the ") + what + " are 0 to " + std::to_string(highest));
            }
        }
    }

    void check_tolerance(const std::optional<Located<double>>& tolerance, const char* key) {
        // An absent tolerance means that no limit was asked for, which is not an error.
        if (!tolerance) return;
        if (!std::isfinite(tolerance->value) || tolerance->value < 0.0) {
            error(tolerance->line, std::string("tolerances.") + key, shortest(tolerance->value),
                  "a tolerance must be a finite number, 0 or more");
        }
    }

    void check_tolerances() {
        check_tolerance(program_.tolerances.frequency_hz, "frequency_hz");
        check_tolerance(program_.tolerances.phase_degrees, "phase_degrees");
        check_tolerance(program_.tolerances.length_ns, "length_ns");
    }

    // Guards each comparison with a tolerance. A negative or non-finite one was reported by
    // check_tolerance, and comparing with it would only add misleading errors. A tolerance of 0
    // counts, and demands an exact match.
    bool tolerance_ok(const std::optional<Located<double>>& tolerance) const {
        return tolerance && std::isfinite(tolerance->value) && tolerance->value >= 0.0;
    }

    void check_register_names(const RegisterBank& bank, const char* key) {
        // An overfull bank gets one error, placed at its first surplus register, rather than one
        // for each. That element exists because the size is greater than the index.
        if (static_cast<int>(bank.registers.size()) > layout::kRegistersPerBank) {
            error(bank.registers[layout::kRegistersPerBank].line,
                  indexed(key, layout::kRegistersPerBank),
                  std::to_string(bank.registers.size()) + " registers",
                  "a bank has " + std::to_string(layout::kRegistersPerBank) + " registers, 0 to " +
                      std::to_string(layout::kRegistersPerBank - 1));
        }
        std::unordered_set<std::string_view> seen;
        for (std::size_t k = 0; k < bank.registers.size(); ++k) {
            const RegisterValue& r = bank.registers[k];
            // Names are optional, so any number of unnamed registers may stand in a bank without
            // clashing.
            if (r.name.empty()) continue;
            if (!seen.insert(r.name).second) {
                error(r.line, indexed(key, k) + ".name", quoted_short(r.name),
                      "another register of this bank has the same name: names must differ");
            }
        }
    }

    // Turns each frequency into its word and back again, and judges the frequency the word
    // realises as well as the one requested. Needs plan_.clock_mhz and plan_.clock_ghz, so run
    // calls it only with a clock that passed.
    PlannedBank check_frequencies() {
        PlannedBank planned{TARGET_FREQUENCY, keys::kFrequencyRegisters, {}};
        const RegisterBank& bank = program_.frequency;
        double clock = plan_.clock_mhz;
        for (std::size_t k = 0; k < bank.registers.size(); ++k) {
            const RegisterValue& r = bank.registers[k];
            std::string where = indexed(keys::kFrequencyRegisters, k);
            std::string allowed =
                "a frequency must be from 0 to below the " + shortest(clock) + " MHz clock";
            // Tested before the word is computed: a NaN or infinity has no word, and comparisons
            // with NaN are false, so a NaN would slip through the range test below.
            if (!std::isfinite(r.value)) {
                error(r.line, where, shortest(r.value), "not a finite number: " + allowed);
                continue;
            }
            std::uint32_t word = layout::frequency_word(r.value, plan_.clock_ghz);
            double realised = layout::frequency_mhz_from_word(word, plan_.clock_ghz);
            // One word step is clock / 2^32: a word further off than that has wrapped.
            bool wraps = std::fabs(realised - r.value) > std::ldexp(clock, -31);
            // The range alone would let through a value just below the clock whose word has
            // wrapped; comparing with the realised frequency catches that. The margin is two word
            // steps: at a 1000 MHz clock, 1000 / 2^31 MHz, or about 0.47 Hz.
            if (r.value < 0.0 || r.value >= clock || wraps) {
                error(r.line, where, shortest(r.value) + " MHz",
                      likely_hz(r.value) + "its word would wrap: " + allowed);
                continue;
            }
            if (vocabulary::looks_like_hz(r.value)) {
                warning(r.line, where, shortest(r.value) + " MHz",
                        likely_hz(r.value) + "a frequency above " +
                            shortest(vocabulary::kLikelyHzAboveMhz) + " MHz is rare");
            }
            // Above half the clock the output appears at the clock minus the frequency: 600 MHz at
            // a 1000 MHz clock comes out at 400 MHz. The message uses the realised frequency, not
            // the requested one. Exactly half the clock gives no warning.
            if (r.value > clock / 2.0) {
                warning(r.line, where, shortest(r.value) + " MHz",
                        "above half the " + shortest(clock) + " MHz clock, so it aliases to " +
                            shortest(clock - realised) + " MHz");
            }
            check_frequency_tolerance(r, where, realised);
            // The position in the file is stored as the register's number, so a refused register
            // before this one does not shift it.
            planned.registers.push_back({static_cast<int>(k), r.name, r.value, word, realised});
        }
        return planned;
    }

    void check_frequency_tolerance(const RegisterValue& r, const std::string& where,
                                   double realised) {
        const auto& tolerance = program_.tolerances.frequency_hz;
        if (!tolerance_ok(tolerance)) return;
        // The values are in MHz and the tolerance is in Hz: a miss of 0.0000001 MHz is 0.1 Hz,
        // which a tolerance of 0.05 Hz refuses and one of 0.1 Hz or so is about to allow.
        double miss_hz = std::fabs(realised - r.value) * kHzPerMhz;
        if (miss_hz > tolerance->value) {
            error(r.line, where, shortest(r.value) + " MHz",
                  "its word realises " + shortest(realised) + " MHz, " + shortest(miss_hz) +
                      " Hz off, more than the tolerance of " + shortest(tolerance->value) + " Hz");
        }
    }

    // Phases do not depend on the clock, so both phase banks are checked even when the clock was
    // refused.
    void check_phases(const RegisterBank& bank, int target, const char* key) {
        PlannedBank planned{target, key, {}};
        for (std::size_t k = 0; k < bank.registers.size(); ++k) {
            const RegisterValue& r = bank.registers[k];
            std::string where = indexed(key, k);
            // Both ends are excluded, so less than one full turn either way is accepted: -359.9
            // and 359.9 pass, -360 and 360 do not.
            if (!std::isfinite(r.value) || r.value <= -kTurnDegrees || r.value >= kTurnDegrees) {
                error(r.line, where, shortest(r.value),
                      "a phase must be a finite number of degrees above -360 and below 360");
                continue;
            }
            std::uint32_t word = layout::phase_word(r.value);
            double realised = layout::phase_degrees_from_word(word);
            check_phase_tolerance(r, where, realised);
            planned.registers.push_back({static_cast<int>(k), r.name, r.value, word, realised});
        }
        // Added even if registers were refused or the bank is empty, so that the banks keep their
        // fixed order in the plan.
        plan_.banks.push_back(std::move(planned));
    }

    void check_phase_tolerance(const RegisterValue& r, const std::string& where, double realised) {
        const auto& tolerance = program_.tolerances.phase_degrees;
        if (!tolerance_ok(tolerance)) return;
        // Phases are compared around the circle. If -90 is realised as 270, the difference of 360
        // leaves a remainder of 0, hence no miss. A difference of 359.9 leaves 359.9, and the next
        // line takes the shorter way round, 0.1.
        double miss = std::fabs(std::fmod(realised - r.value, kTurnDegrees));
        miss = std::min(miss, kTurnDegrees - miss);
        if (miss > tolerance->value) {
            error(r.line, where, shortest(r.value),
                  "its word realises " + shortest(realised) + " degrees, " + shortest(miss) +
                      " degrees off, more than the tolerance of " + shortest(tolerance->value) +
                      " degrees");
        }
    }

    // Fills labels_, which operand looks up later, so it has to finish before the instructions are
    // checked. Instructions without a label are passed over.
    void check_labels() {
        for (std::size_t k = 0; k < program_.instructions.size(); ++k) {
            if ((stopped_ = poll_stop_()) != 0) return;
            const auto& label = program_.instructions[k].label;
            if (!label) continue;
            std::string where = indexed(keys::kInstructions, k) + ".label";
            const std::string& text = program_.name(label->value);
            if (text.empty()) {
                error(label->line, where, "\"\"", "a label may not be empty");
            } else if (!labels_.add(text, static_cast<long long>(k))) {
                // add has refused the label, so find gives the instruction that had it first. If
                // instructions 1 and 4 share a label, the error is placed at 4 and names 1, and
                // operands that use the label go on meaning 1.
                error(label->line, where, quoted_short(text),
                      "instruction " + std::to_string(*labels_.find(text)) +
                          " has the same label: labels must differ");
            }
        }
    }

    void missing(const Instruction& ins, const Place& place, const char* expected) {
        // Uses the instruction's line, as an absent field has none. The word "missing" is more
        // than text for the reader: drop_repeated_missing recognises these errors by it, so the
        // two must stay the same.
        error(ins.line, place.text(), "missing", std::string("expected ") + expected);
    }

    // A register select: its number, or the name of one of the bank's registers, or { kept = N }
    // for a register the file does not load.
    std::optional<int> register_select(const std::optional<NumberOrName>& value,
                                       const RegisterBank& bank, const NameTable& names,
                                       const char* bank_key, const Instruction& ins,
                                       const Place& place) {
        if (!value) {
            missing(ins, place, "a register number or name");
            return std::nullopt;
        }
        if (value->is_name) {
            // The table gives the position in the bank, which is the register number itself.
            if (const long long* k = names.find(name(*value))) return static_cast<int>(*k);
            error(value->line, place.text(), given(*value),
                  names.empty() ? std::string(bank_key) + " names none of its registers"
                                : std::string("no register of ") + bank_key +
                                      " has this name: " + names.told("names"));
            return std::nullopt;
        }
        int loaded = loaded_registers(bank);
        // A bank the file does not give loads nothing, so any of the board's registers may be
        // selected by plain number. Once the bank is given, plain numbers reach only the registers
        // it loads. With 3 loaded, for example, 2 passes, 3 has to be written as kept, and { kept
        // = 1 } is refused because the file loads register 1 itself.
        int count = bank.given ? loaded : layout::kRegistersPerBank;
        // Spelled out only for a message: the check makes three selects an instruction.
        auto registers = [count, bank_key] {
            return count == 0 ? std::string(bank_key) + " has no registers"
                              : std::string("the registers of ") + bank_key + " are 0 to " +
                                    std::to_string(count - 1);
        };
        // The board's own limit comes first and holds for kept and plain numbers alike. Only the
        // wording differs, since a kept register is not bound by what the file loads.
        if (value->number < 0 || value->number >= layout::kRegistersPerBank) {
            error(value->line, place.text(), select_text(*value),
                  "no such register: " + (value->kept
                                              ? "a bank's registers are 0 to " +
                                                    std::to_string(layout::kRegistersPerBank - 1)
                                              : registers()));
            return std::nullopt;
        }
        if (value->kept && value->number < loaded) {
            error(value->line, place.text(), select_text(*value),
                  "this file loads register " + given(*value) + " of " + bank_key + ": write " +
                      given(*value) + " without kept");
            return std::nullopt;
        }
        // The number exists on the board but the file does not load it. Accepting it silently
        // would use whatever an earlier load left there, so the file has to say that this is
        // meant.
        if (!value->kept && value->number >= count) {
            error(value->line, place.text(), given(*value),
                  "no such register: " + registers() + "; for register " + given(*value) +
                      " as the board holds it from before, write { kept = " + given(*value) + " }");
            return std::nullopt;
        }
        return static_cast<int>(value->number);
    }

    // The registers a bank's load gives; one the file leaves out gives none.
    static int loaded_registers(const RegisterBank& bank) {
        return bank.given ? layout::registers_loaded(bank.registers.size()) : 0;
    }

    std::string select_text(const NumberOrName& value) const {
        return value.kept ? "{ kept = " + given(value) + " }" : given(value);
    }

    std::optional<int> enable(const std::optional<Located<bool>>& value, const Instruction& ins,
                              const Place& place) {
        if (!value) {
            missing(ins, place, "true (on) or false (off)");
            return std::nullopt;
        }
        return value->value ? 1 : 0;
    }

    std::optional<long long> named(const NumberOrName& value, const NameTable& names,
                                   const Place& place, const char* table, long long highest,
                                   const char* what) {
        if (value.is_name) {
            if (const long long* number = names.find(name(value))) return *number;
            // Two different mistakes get two messages: a file without the table at all, and a name
            // that the table lacks, for which some of the known names are told.
            error(value.line, place.text(), given(value),
                  names.empty()
                      ? std::string("the file has no ") + table
                      : std::string("not a name in ") + table + ": " + names.told("names"));
            return std::nullopt;
        }
        if (value.number < 0 || value.number > highest) {
            error(value.line, place.text(), given(value),
                  std::string("the ") + what + " are 0 to " + std::to_string(highest));
            return std::nullopt;
        }
        return value.number;
    }

    // Flags come either as one number, which is the whole mask, or as a list of bits that are
    // combined into it: bits 0 and 3 give 1 + 8 = 9. An empty list gives 0.
    std::optional<int> flags(const Flags& flags, const Place& place) {
        if (!flags.as_list) {
            auto value = named(flags.number, NameTable(), place, "flag_names", layout::kMaxFlags,
                               "flags as one number");
            return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
        }
        long long bits = 0;
        // A bad entry does not end the loop, so each one gets its own message; the mask is given
        // up only at the end.
        bool ok = true;
        for (std::size_t k = 0; k < flags.bits.size(); ++k) {
            Place bit_place = place.item_at(k);
            auto bit = named(flags.bits[k], flag_names_, bit_place, "flag_names", flag_bits() - 1,
                             "flag bits");
            if (!bit) {
                ok = false;
            } else if (bits & (1LL << *bit)) {
                // Entries are compared by the bit they resolve to, so a name and the number it
                // stands for count as the same bit listed twice.
                error(flags.bits[k].line, bit_place.text(), given(flags.bits[k]),
                      "bit " + std::to_string(*bit) + " is listed twice");
                ok = false;
            } else {
                bits |= 1LL << *bit;
            }
        }
        return ok ? std::optional<int>(static_cast<int>(bits)) : std::nullopt;
    }

    std::optional<int> opcode(const Instruction& ins, const Place& place) {
        if (!ins.opcode) {
            missing(ins, place, "an opcode number or a name from opcode_names");
            return std::nullopt;
        }
        auto value =
            named(*ins.opcode, opcode_names_, place, "opcode_names", layout::kMaxOpcode, "opcodes");
        return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
    }

    // Takes the opcode already resolved, because the opcode decides which operands are allowed. A
    // label used as operand becomes the number of the instruction that carries it.
    std::optional<int> operand(const Instruction& ins, const Place& place, std::optional<int> op) {
        const NumberOrName& value = ins.operand;
        long long data = value.number;
        if (value.is_name) {
            const long long* label = labels_.find(name(value));
            if (!label) {
                error(value.line, place.text(), given(value),
                      labels_.empty() ? std::string("no instruction has a label")
                                      : "no instruction has this label: " + labels_.told("labels"));
                return std::nullopt;
            }
            data = *label;
        }
        // Comes after the label lookup, so an unknown label is reported even when the opcode is
        // bad. The range cannot be told without an opcode, whose own error is already recorded.
        if (!op) return std::nullopt;
        // The limits are those of the stored field, translated back to operands as a file gives
        // them. For an opcode that stored its operand less 2, a stored 0 would mean a given 2, and
        // the range would start there instead of at 0.
        long long low = layout::given_operand(*op, 0);
        long long high = layout::given_operand(*op, layout::kMaxStoredOperand);
        if (data < low || data > high) {
            // For a label the message adds the number it stands for, as it is that number which is
            // out of range and the file does not show it.
            std::string as_given =
                value.is_name ? given(value) + " (instruction " + std::to_string(data) + ")"
                              : given(value);
            error(value.line, place.text(), as_given,
                  "the operand of opcode " + std::to_string(*op) + " must be from " +
                      std::to_string(low) + " to " + std::to_string(high));
            return std::nullopt;
        }
        return static_cast<int>(data);
    }

    // Turns the limits of the count back into lengths: the count plus the cycles that come on top
    // of it, divided by the cycles per ns. A least count of 6 with 4 cycles on top would give (6 +
    // 4) / 0.5 = 20 ns at 0.5 GHz. Needs a clock that passed.
    std::string length_range() const {
        // Held as a double so that the sums with the limits are made in floating point.
        constexpr double kCyclesBeyondCount = layout::kCyclesBeyondCount;
        double low = (layout::kMinCount + kCyclesBeyondCount) / plan_.clock_ghz;
        double high = (layout::kMaxCount + kCyclesBeyondCount) / plan_.clock_ghz;
        return "at the " + shortest(plan_.clock_mhz) + " MHz clock a length must be from " +
               shortest(low) + " to " + shortest(high) + " ns";
    }

    std::optional<double> length(const Instruction& ins, const Place& place) {
        if (!ins.length_ns) {
            missing(ins, place, "the instruction's length in ns");
            return std::nullopt;
        }
        // The clock's error is already recorded and no count can be made without it. A length left
        // out was still reported above, since that needs no clock.
        if (!clock_ok_) return std::nullopt;
        const Located<double>& length = *ins.length_ns;
        if (!std::isfinite(length.value)) {
            error(length.line, place.text(), shortest(length.value),
                  "not a finite number: " + length_range());
            return std::nullopt;
        }
        double count = layout::length_count(length.value, plan_.clock_ghz);
        if (!layout::count_in_range(count)) {
            error(length.line, place.text(), shortest(length.value) + " ns",
                  "its count of " + shortest(count) + " cycles is out of range: " + length_range());
            return std::nullopt;
        }
        // Returns the length as requested, not as rounded to whole cycles. encode works out the
        // realised duration, and the two are compared afterwards.
        return length.value;
    }

    void check_length_tolerance(const Instruction& ins, const Place& place,
                                const PlannedInstruction& planned) {
        const auto& tolerance = program_.tolerances.length_ns;
        if (!tolerance_ok(tolerance)) return;
        // Reads the duration that encode fills in, so it has to run after encode. The
        // instruction's length is known to be there, since length has accepted it.
        double miss = std::fabs(planned.duration_ns - planned.call.length_ns);
        if (miss > tolerance->value) {
            error(ins.length_ns->line, place.text(), shortest(planned.call.length_ns) + " ns",
                  "its stored count realises " + shortest(planned.duration_ns) + " ns, " +
                      shortest(miss) + " ns off, more than the tolerance of " +
                      shortest(tolerance->value) + " ns");
        }
    }

    void check_instructions() {
        plan_.instructions_given = program_.instructions_given;
        // Times are summed in whole cycles and converted once, as the board counts them.
        std::uint64_t start_cycles = 0;
        plan_.instructions.reserve(program_.instructions.size());
        for (std::size_t k = 0; k < program_.instructions.size(); ++k) {
            if ((stopped_ = poll_stop_()) != 0) return;
            auto planned = check_instruction(program_.instructions[k], k);
            // A refused instruction adds no time, so the start times after it are too early. They
            // are not seen, because its error withholds the plan.
            if (!planned) continue;
            // The sum so far is this instruction's start; its own cycles are added only
            // afterwards. Two instructions of 50 cycles at 0.5 GHz start at 0 and 100 ns, and the
            // total is 200 ns. Each instruction counts once, in file order, whatever its opcode
            // does.
            planned->start_ns = layout::duration_ns_from_cycles(start_cycles, plan_.clock_ghz);
            start_cycles += layout::cycles_from_length_word(planned->length_word);
            if (planned->length_rounded) ++plan_.rounded_lengths;
            plan_.instructions.push_back(std::move(*planned));
        }
        plan_.total_ns = layout::duration_ns_from_cycles(start_cycles, plan_.clock_ghz);
    }

    // Checks every field before giving up, so that one pass reports all the faults of an
    // instruction. Only when all have passed is the call put together, offered to the library's
    // rules, encoded and compared with the length tolerance, in that order, since each step uses
    // what the one before has settled.
    std::optional<PlannedInstruction> check_instruction(const Instruction& ins, std::size_t k) {
        Place at{k};
        auto freq =
            register_select(ins.frequency_register, program_.frequency, register_names_[0],
                            keys::kFrequencyRegisters, ins, at.of(keys::kFrequencyRegister));
        auto phase_a = register_select(ins.phase_a_register, program_.phase_a, register_names_[1],
                                       keys::kPhaseBankA, ins, at.of(keys::kPhaseARegister));
        auto phase_b = register_select(ins.phase_b_register, program_.phase_b, register_names_[2],
                                       keys::kPhaseBankB, ins, at.of(keys::kPhaseBRegister));
        auto enable_a = enable(ins.channel_a, ins, at.of(keys::kChannelA));
        auto enable_b = enable(ins.channel_b, ins, at.of(keys::kChannelB));
        auto bits = flags(ins.flags, at.of(keys::kFlags));
        auto op = opcode(ins, at.of(keys::kOpcode));
        auto data = operand(ins, at.of(keys::kOperand), op);
        auto length_ns = length(ins, at.of(keys::kLengthNs));
        if (!freq || !phase_a || !phase_b || !enable_a || !enable_b || !bits || !op || !data ||
            !length_ns) {
            return std::nullopt;
        }
        PlannedInstruction planned;
        planned.number = static_cast<int>(k);
        if (ins.label) planned.label = program_.name(ins.label->value);
        // Filled by position, in the order of the library's arguments. Nearly all of these are
        // plain ints, so two swapped by mistake would still compile and load the wrong thing.
        planned.call = {*freq, *phase_a, *enable_a, *phase_b,  *enable_b,
                        *bits, *op,      *data,     *length_ns};
        // A register at or beyond the number loaded holds what the board had before. For a bank
        // the file leaves out, the number loaded is 0, so each select counts as kept, whether or
        // not it was written that way.
        planned.frequency_kept = *freq >= loaded_registers(program_.frequency);
        planned.phase_a_kept = *phase_a >= loaded_registers(program_.phase_a);
        planned.phase_b_kept = *phase_b >= loaded_registers(program_.phase_b);
        planned.operand_is_label = ins.operand.is_name;
        // Stays true once one instruction has used a label as its operand.
        plan_.operands_by_label = plan_.operands_by_label || ins.operand.is_name;
        if (!library_accepts(planned.call, at, ins.line)) return std::nullopt;
        encode(planned);
        check_length_tolerance(ins, at.of("length_ns"), planned);
        return planned;
    }

    // The library's own checks, as it makes them: none can fail after the checks above, and
    // the load must not find out otherwise.
    bool library_accepts(const InstructionCall& c, const Place& where, int line) {
        // A refusal becomes an error for the instruction as a whole, with the fault's number,
        // because the fault is not traced back to a field here.
        layout::ArgumentFault fault = layout::first_argument_fault(
            c.freq_reg, c.phase_a_reg, c.enable_a, c.phase_b_reg, c.enable_b, c.flags, c.opcode,
            c.data, c.length_ns, plan_.clock_ghz);
        if (fault == layout::ArgumentFault::none) return true;
        error(line, where.text(), "the instruction",
              "the board library refuses its arguments (fault " +
                  std::to_string(static_cast<int>(fault)) + ")");
        return false;
    }

    // Fills in everything derived from the call. The duration is computed from the finished length
    // word, not from the request, so the plan shows what the word will really give.
    void encode(PlannedInstruction& planned) const {
        const InstructionCall& c = planned.call;
        planned.count = layout::length_count(c.length_ns, plan_.clock_ghz);
        planned.stored_operand =
            static_cast<std::uint32_t>(layout::stored_operand(c.opcode, c.data));
        layout::InstructionFields fields{c.freq_reg,
                                         c.phase_a_reg,
                                         c.enable_a,
                                         c.phase_b_reg,
                                         c.enable_b,
                                         c.flags,
                                         c.opcode,
                                         planned.stored_operand,
                                         layout::word_from_real(planned.count)};
        layout::InstructionWords words = layout::encode_instruction(fields);
        planned.control_word = words.control;
        planned.opcode_word = words.opcode;
        planned.length_word = words.length;
        planned.duration_ns = layout::duration_ns_from_length_word(words.length, plan_.clock_ghz);
        planned.length_rounded = rounds(c.length_ns, planned.duration_ns);
    }

    // Far above the error of computing the duration back from the count (a few parts in 10^16),
    // and below a ten-thousandth of a cycle even at the longest count (4.3 * 10^9 cycles).
    static bool rounds(double requested_ns, double realised_ns) {
        constexpr double kSameLength = 1e-14;
        // The margin is relative to the request: for 20 ns it is 2 * 10^-13 ns. A plain comparison
        // for equality would report lengths as rounded merely because of floating-point error.
        return std::fabs(realised_ns - requested_ns) > kSameLength * requested_ns;
    }

    void drop_banks_not_given() {
        const RegisterBank* given_banks[] = {&program_.frequency, &program_.phase_a,
                                             &program_.phase_b};
        std::vector<PlannedBank> kept;
        // Pairs banks with the program's by position alone, so the array above must match the
        // order in which run added them. All three are there, since this runs only when no error
        // was recorded, the clock's included. A bank that is given but empty is kept.
        for (std::size_t k = 0; k < plan_.banks.size(); ++k) {
            if (given_banks[k]->given) kept.push_back(std::move(plan_.banks[k]));
        }
        plan_.banks = std::move(kept);
    }

    const Program& program_;
    Problems problems_;
    Plan plan_;
    bool clock_ok_ = false;
    NameTable flag_names_;
    NameTable opcode_names_;
    NameTable register_names_[3];  // frequency_registers, phase_bank_a, phase_bank_b
    NameTable labels_;
    StopPoll poll_stop_;
    int stopped_ = 0;  // the signal of a stop request that ended the check
};

// The reader leaves a value of the wrong kind out, and the check then finds it, or the fields
// inside it, missing: one message for it is enough.
void drop_repeated_missing(const Problems& read, Problems& checked) {
    // Holds views into the reader's errors, which must stay unchanged until the filtering is done.
    std::unordered_set<std::string_view> read_places;
    for (const Problem& r : read.errors) read_places.insert(r.where);
    // The place itself, or one that holds it: "instructions[2]" holds "instructions[2].opcode".
    auto reported = [&read_places](const Problem& p) {
        // Only complaints about absence can repeat what the reader said; any other error is new
        // and stays, even at the same place.
        if (p.given != "missing") return false;
        std::string_view where = p.where;
        // Shortens the place at its last dot each time: "instructions[2].opcode" is tried whole,
        // then as "instructions[2]", and then no dot is left. The test for 0 keeps end - 1 from
        // wrapping round to the largest size_t, which would start the search again from the end.
        for (std::size_t end = where.size(); end != std::string_view::npos;
             end = end == 0 ? std::string_view::npos : where.rfind('.', end - 1)) {
            if (read_places.count(where.substr(0, end))) return true;
        }
        return false;
    };
    checked.errors.erase(std::remove_if(checked.errors.begin(), checked.errors.end(), reported),
                         checked.errors.end());
}

}  // namespace

Checked check_program(const Program& program) {
    return Checker(program).run();
}

// Joins what the reader found with what the check finds. A stop in either step ends it with the
// signal alone. Text that did not give a program is not checked at all, since each value would
// only be reported as missing; it returns the reader's problems and no plan.
Checked check_read(ReadResult&& read) {
    if (read.stopped) return stopped_by(read.stopped);
    if (!read.is_program) {
        sort_by_line(read.problems);
        return {std::move(read.problems), std::nullopt};
    }
    Checked checked = check_program(read.program);
    if (checked.stopped) return checked;
    // Has to come before the reader's problems are moved away below, as it compares against them.
    drop_repeated_missing(read.problems, checked.problems);
    Problems all = std::move(read.problems);
    all.errors.insert(all.errors.end(), checked.problems.errors.begin(),
                      checked.problems.errors.end());
    all.warnings.insert(all.warnings.end(), checked.problems.warnings.begin(),
                        checked.problems.warnings.end());
    sort_by_line(all);
    // The check judges only what the reader could take in and may have found that fault-free. An
    // error from the reader means that something in the file is not in the plan, so the plan goes.
    if (!all.errors.empty()) checked.plan.reset();
    checked.problems = std::move(all);
    return checked;
}

Checked read_and_check(std::string_view text, Format format) {
    return check_read(read_program(text, format));
}

}  // namespace ddspulse::program
