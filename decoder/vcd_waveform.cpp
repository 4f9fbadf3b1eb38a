/*
 * Writes a program's instructions as a Value Change Dump. write_vcd turns away an unusable clock,
 * then builds a VcdWriter, whose constructor picks the timescale and lists the variables; write()
 * prints that list as the header and walks the timed instructions, printing at each start the
 * variables that changed. Header and value lines go through the same list, so a variable keeps one
 * code in both. Each instruction is first reduced to a Values, which the variables index by source
 * and bit, and cycle counts become times through the timescale.
 */
#include "vcd_waveform.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "board_vocabulary.h"
#include "number_format.h"
#include "output_buffer.h"
#include "program_timing.h"

namespace ddspulse::inspect {
namespace {

namespace v = vocabulary;

constexpr int kFinestExponent = -15;                // 1 fs
constexpr int kCoarsestExponent = 2;                // 100 s
constexpr double kExactTimes = 9007199254740992.0;  // 2^53: every whole double below it

// The clock period in units of 10^exponent s.
double units_per_cycle(double clock_mhz, int exponent) {
    // 1 / clock_mhz is the period in microseconds, hence the -6: 100 MHz in units of 1 ns gives
    // 10^3 / 100 = 10.
    return std::pow(10.0, -6 - exponent) / clock_mhz;
}

// Whole but for the rounding of the division that made it.
bool whole(double value) {
    // The tolerance is relative: 3 MHz in fs gives 333333333.33, which is 0.33 from a whole number
    // where about 0.00033 is allowed, so it is refused. A quotient that rounds to 0 does not count
    // as whole.
    double nearest = std::nearbyint(value);
    return nearest >= 1 && std::fabs(value - nearest) <= 1e-12 * value;
}

// A register field's key without "_register": "frequency", "phase_a".
std::string register_stem(const v::InstructionField& field) {
    std::string key = field.key;
    constexpr std::string_view kTail = "_register";
    // The strict comparison leaves a key that is only the tail as it is, rather than cutting it to
    // nothing.
    if (key.size() > kTail.size() &&
        key.compare(key.size() - kTail.size(), kTail.size(), kTail) == 0) {
        key.resize(key.size() - kTail.size());
    }
    return key;
}

// VCD's identifier codes: printable ASCII from '!' to '~', in as many characters as needed.
std::string identifier(std::size_t index) {
    constexpr std::size_t kFirst = '!';
    constexpr std::size_t kCodes = '~' - '!' + 1;
    std::string code;
    // Base 94 with the lowest digit first: 0 gives "!", 93 gives "~" and 94 gives "!" followed by
    // a double quote. A longer code never ends in "!", so no two indexes share one; the do loop
    // gives index 0 its single character.
    do {
        code += static_cast<char>(kFirst + index % kCodes);
        index /= kCodes;
    } while (index > 0);
    return code;
}

// What one instruction puts on the board's outputs: the whole numbers by Quantity, and the
// words of the selected registers, none where the register was not loaded.
enum Quantity : std::size_t {
    kChannelA,
    kChannelB,
    kFlags,
    kFrequencyRegister,
    kPhaseARegister,
    kPhaseBRegister,
    kInstruction,
    kQuantities
};
// These count from 0 again, so kFrequency and kChannelA are the same number: a source has a
// meaning only together with its variable's Kind.
enum RealQuantity : std::size_t { kFrequency, kPhaseA, kPhaseB, kRealQuantities };

struct Values {
    std::uint64_t whole[kQuantities];
    std::optional<std::uint32_t> word[kRealQuantities];
};

enum class Kind { Bit, Vector, Real };

struct Variable {
    Kind kind;
    int width;
    std::string name;
    std::size_t source;  // a Quantity, or a RealQuantity for a real
    int bit;             // of the source, for a Bit
    std::string code;
};

std::optional<std::uint32_t> held_word(const std::vector<RegisterEntry>& bank, int reg) {
    // A negative number becomes a huge index and fails the same range check as one past the bank's
    // end, so both give no word.
    auto index = static_cast<std::size_t>(reg);
    if (index >= bank.size()) return std::nullopt;
    return bank[index].word;
}

// The bits of the numbers 0 to count - 1; one for an empty memory too.
int bits_for(std::size_t count) {
    if (count <= 1) return 1;
    // Counts up until nothing of the last number remains above the bits: for 5 entries that is 4,
    // 4 >> 2 is 1 and 4 >> 3 is 0, so 3 bits. The test against 64 comes first because shifting a
    // 64-bit value by 64 is undefined.
    int bits = 1;
    auto last = static_cast<std::uint64_t>(count - 1);  // shifted by up to 63 on any system
    while (bits < 64 && last >> bits != 0) ++bits;
    return bits;
}

class VcdWriter {
  public:
    // The clock is dereferenced without a test, so the caller must have checked it. Members are
    // initialised in the order of their declarations, which has to keep clock_mhz_ and total_
    // ahead of timescale_. Contents and settings are held by reference and must outlive the
    // writer.
    VcdWriter(std::ostream& out, const BoardContents& contents, const ReportSettings& settings,
              VcdVectors vectors)
        : out_(out),
          contents_(contents),
          settings_(settings),
          clock_mhz_(*settings.clock_mhz),
          total_(total_cycles(contents)),
          timescale_(vcd_timescale(clock_mhz_, total_)),
          vectors_(vectors) {
        declare();
    }

    void write() {
        header();
        ProgramTiming timing(contents_);
        TimedInstruction i{};
        if (!timing.next(i)) {
            unknown_values();
            return;
        }
        out_ << "#0\n$dumpvars\n";
        Values now = values_of(i);
        // A null `before` prints every variable, as $dumpvars needs: these are the initial values
        // that later changes build on.
        change(nullptr, now);
        out_ << "$end\n";
        while (timing.next(i)) {
            Values next = values_of(i);
            // The time goes out before the changes, since a value change in a VCD belongs to the
            // last time written above it.
            time(i.start_cycles);
            change(&now, next);
            now = next;
        }
        // A closing time without changes gives the last instruction its length; otherwise the dump
        // would stop at that instruction's start.
        time(total_);
    }

  private:
    // The order of these calls is the order of the header and decides the codes: channel A comes
    // first and gets "!".
    void declare() {
        add(Kind::Bit, v::kEnableA.key, kChannelA);
        add(Kind::Bit, v::kEnableB.key, kChannelB);
        for (int bit = 0; bit < v::kFlags.bits.width; ++bit) {
            add(Kind::Bit, std::string(v::kFlags.key) + "_" + std::to_string(bit), kFlags, 1, bit);
        }
        add_vector(v::kFreqReg.key, kFrequencyRegister, v::kFreqReg.bits.width);
        add_vector(v::kPhaseAReg.key, kPhaseARegister, v::kPhaseAReg.bits.width);
        add_vector(v::kPhaseBReg.key, kPhaseBRegister, v::kPhaseBReg.bits.width);
        add_vector(v::memory(TARGET_INSTRUCTIONS).entry, kInstruction,
                   bits_for(contents_.instructions.size()));
        add_real(v::kFreqReg, TARGET_FREQUENCY, kFrequency);
        add_real(v::kPhaseAReg, TARGET_PHASE_A, kPhaseA);
        add_real(v::kPhaseBReg, TARGET_PHASE_B, kPhaseB);
    }

    void add(Kind kind, std::string name, std::size_t source, int width = 1, int bit = 0) {
        // The code is made from the size before the push, so it is the variable's position in the
        // list and differs from all others.
        variables_.push_back(
            {kind, width, std::move(name), source, bit, identifier(variables_.size())});
    }

    // A whole vector, or its bits as wires of their own, bit 0 first.
    void add_vector(const std::string& name, Quantity source, int width) {
        if (vectors_ == VcdVectors::Whole) {
            add(Kind::Vector, name, source, width);
            return;
        }
        for (int bit = 0; bit < width; ++bit) {
            add(Kind::Bit, name + "_" + std::to_string(bit), source, 1, bit);
        }
    }

    // "frequency_mhz", "phase_a_degrees": the register's field and its memory's unit.
    void add_real(const v::InstructionField& field, int target, RealQuantity source) {
        add(Kind::Real, register_stem(field) + "_" + v::memory(target).value_key, source, 64);
    }

    void header() {
        std::size_t n = contents_.instructions.size();
        std::string unit = vcd_timescale_text(timescale_.exponent);
        out_ << "$comment\n  The instruction memory of " << comment_text(settings_.trace_name)
             << ": " << n << (n == 1 ? " instruction" : " instructions")
             << ",\n  in program order as the listing, the dry run and the timing diagram lay "
                "it out:\n  word 0 on, branches not followed, each instruction starting where "
                "the one before it ends.\n  Clock "
             << decimal(clock_mhz_) << " MHz: one clock cycle (" << decimal(1000.0 / clock_mhz_)
             << " ns) is " << decimal(timescale_.units_per_cycle)
             << (timescale_.units_per_cycle == 1 ? " time unit" : " time units") << " of " << unit
             << (timescale_.exact ? "" : "; times are rounded to the nearest time unit")
             << ".\n$end\n$timescale " << unit << " $end\n$scope module board $end\n";
        for (const Variable& var : variables_) {
            out_ << "$var " << (var.kind == Kind::Real ? "real" : "wire") << ' ' << var.width << ' '
                 << var.code << ' ' << var.name;
            // The range names the highest bit first, the order in which binary() prints digits: a
            // width of 10 gives [9:0].
            if (var.kind == Kind::Vector) out_ << " [" << var.width - 1 << ":0]";
            out_ << " $end\n";
        }
        out_ << "$upscope $end\n$enddefinitions $end\n";
    }

    // A name of any bytes kept on its comment's line and from ending the comment early.
    static std::string comment_text(const std::string& name) {
        std::string text;
        for (char c : name) {
            // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
            // otherwise be negative and count as control characters.
            bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
            text += control ? '?' : c;
        }
        // Each pass breaks one "$end" by overwriting its dollar sign, so the loop runs out of
        // matches: "a$end" becomes "a?end".
        for (std::size_t at; (at = text.find("$end")) != std::string::npos;) text[at] = '?';
        return text;
    }

    Values values_of(const TimedInstruction& i) const {
        const InstructionFields& f = i.fields;
        auto whole = [](int value) { return static_cast<std::uint64_t>(value); };
        // The entries must stand in the order of Quantity, then of RealQuantity, because they are
        // read back by those indexes. The casts are there because braces reject an implicit
        // narrowing from int to an unsigned type.
        return {{f.channel_a, f.channel_b, whole(f.flags), whole(f.frequency_register),
                 whole(f.phase_a_register), whole(f.phase_b_register),
                 static_cast<std::uint64_t>(i.number)},
                {held_word(contents_.frequency, f.frequency_register),
                 held_word(contents_.phase_a, f.phase_a_register),
                 held_word(contents_.phase_b, f.phase_b_register)}};
    }

    static bool bit_of(const Values& values, const Variable& var) {
        // The shift binds tighter than the &: flags of 5 give 1, 0 and 1 for bits 0, 1 and 2.
        return (values.whole[var.source] >> var.bit & 1) != 0;
    }

    static bool differs(const Values& a, const Values& b, const Variable& var) {
        switch (var.kind) {
            case Kind::Bit:
                return bit_of(a, var) != bit_of(b, var);
            case Kind::Vector:
                return a.whole[var.source] != b.whole[var.source];
            default:
                // Words are compared, not register numbers, so selecting another register with the
                // same word writes no change; two registers without a word are equal too.
                return a.word[var.source] != b.word[var.source];
        }
    }

    // Every variable where `before` is null, else those that differ from it.
    void change(const Values* before, const Values& now) {
        for (const Variable& var : variables_) {
            if (before != nullptr && !differs(*before, now, var)) continue;
            switch (var.kind) {
                case Kind::Bit:
                    // A bit's value stands directly before its code, as in "1!"; binary() and
                    // real() end with the space that vectors and reals need there.
                    out_ << (bit_of(now, var) ? '1' : '0');
                    break;
                case Kind::Vector:
                    binary(now.whole[var.source]);
                    break;
                default:
                    real(var.source, now.word[var.source]);
            }
            out_ << var.code << '\n';
        }
    }

    void binary(std::uint64_t value) {
        char digits[64];
        int n = 0;
        // Digits are gathered lowest first and printed backwards: 6 is stored as 0, 1, 1 and
        // printed as b110. Leading zeros are left out, as VCD readers extend a short value on the
        // left. The do loop gives 0 its one digit.
        do {
            digits[n++] = static_cast<char>('0' + (value & 1));
            value >>= 1;
        } while (value != 0);
        out_ << 'b';
        while (n > 0) out_ << digits[--n];
        out_ << ' ';
    }

    void real(std::size_t which, const std::optional<std::uint32_t>& word) {
        out_ << 'r';
        if (!word) {
            out_ << "nan";
        } else if (which == kFrequency) {
            out_ << decimal(frequency_mhz(*word, clock_mhz_));
        } else {
            out_ << decimal(phase_degrees(*word));
        }
        out_ << ' ';
    }

    // An empty instruction memory: every variable unknown at time 0.
    void unknown_values() {
        out_ << "#0\n$dumpvars\n";
        for (const Variable& var : variables_) {
            out_ << (var.kind == Kind::Real     ? "rnan "
                     : var.kind == Kind::Vector ? "bx "
                                                : "x")
                 << var.code << '\n';
        }
        out_ << "$end\n";
    }

    void time(std::uint64_t cycles) {
        if (timescale_.exact) {
            // vcd_timescale reports an exact scale only if the total stays below 2^53 units, so
            // this product cannot overflow for times up to the total.
            out_ << '#' << cycles * static_cast<std::uint64_t>(timescale_.units_per_cycle) << '\n';
            return;
        }
        // A clock far below any board's leaves times past every timescale: they stop at 2^53.
        double units = std::min(
            std::nearbyint(static_cast<double>(cycles) * timescale_.units_per_cycle), kExactTimes);
        // Each time is rounded from its own cycle count, so errors do not add up: at 75 MHz in fs,
        // cycles 1, 2 and 3 fall at 13333333, 26666667 and 40000000.
        out_ << '#' << static_cast<std::uint64_t>(units) << '\n';
    }

    OutputBuffer out_;
    const BoardContents& contents_;
    const ReportSettings& settings_;
    double clock_mhz_;
    std::uint64_t total_;
    VcdTimescale timescale_;
    VcdVectors vectors_;
    std::vector<Variable> variables_;
};

}  // namespace

VcdTimescale vcd_timescale(double clock_mhz, std::uint64_t total_cycles) {
    // No cycles count as one, so the limit is still tested against a whole period.
    double most = static_cast<double>(total_cycles > 0 ? total_cycles : 1);
    // Going from coarse to fine, the first match gives the smallest numbers: 100 MHz fails at 100
    // ns with 0.1 units per cycle and succeeds at 10 ns with 1.
    for (int e = kCoarsestExponent; e >= kFinestExponent; --e) {
        double per_cycle = units_per_cycle(clock_mhz, e);
        if (whole(per_cycle) && most * per_cycle < kExactTimes) {
            return {e, std::nearbyint(per_cycle), true};
        }
    }
    // With no exact scale the search turns round to lose the least precision: 75 MHz gets 1 fs, at
    // 13333333.33 units per cycle, for up to about 675 million cycles.
    for (int e = kFinestExponent; e < kCoarsestExponent; ++e) {
        if (most * units_per_cycle(clock_mhz, e) < kExactTimes) {
            return {e, units_per_cycle(clock_mhz, e), false};
        }
    }
    // Taken without testing the limit; time() caps whatever goes past it.
    return {kCoarsestExponent, units_per_cycle(clock_mhz, kCoarsestExponent), false};
}

std::string vcd_timescale_text(int exponent) {
    static constexpr const char* kUnits[] = {"fs", "ps", "ns", "us", "ms", "s"};
    // Three steps make one unit: -8 is 7 steps above -15, so 7 % 3 picks "10 " and 7 / 3 picks
    // "ns". An exponent outside -15 to 2 would index past the tables.
    int steps = exponent - kFinestExponent;
    static constexpr const char* kMultiples[] = {"1 ", "10 ", "100 "};
    return std::string(kMultiples[steps % 3]) + kUnits[steps / 3];
}

void write_vcd(std::ostream& out, const BoardContents& contents, const ReportSettings& settings,
               VcdVectors vectors) {
    // Testing for "not above 0" also catches a NaN, for which every ordered comparison is false.
    if (!settings.clock_mhz || !(*settings.clock_mhz > 0) || !std::isfinite(*settings.clock_mhz)) {
        return;
    }
    VcdWriter(out, contents, settings, vectors).write();
}

void write_vcd_with_vectors(std::ostream& out, const BoardContents& contents,
                            const ReportSettings& settings) {
    write_vcd(out, contents, settings, VcdVectors::Whole);
}

void write_vcd_in_bits(std::ostream& out, const BoardContents& contents,
                       const ReportSettings& settings) {
    write_vcd(out, contents, settings, VcdVectors::Bits);
}

}  // namespace ddspulse::inspect
