// Round trips over generated programs: a program loads the same writes from TOML and from
// JSON; ddspulse-inspect writes back a program that loads the same writes again; and what the
// dry run says each word realises is what ddspulse-inspect reads from the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

#include "ddspulse/program/read.h"
#include "ddspulse/program/write.h"
#include "load_test_support.h"
#include "word_layout.h"

namespace load_test {
namespace {

using namespace ddspulse::program;
namespace layout = ddspulse::layout;

// The two fields must denote the same number: `mhz` goes into the generated program, while `text`
// is what ddspulse-inspect decodes that program's trace with. If they differed, the durations read
// back would not match the planned ones.
struct Clock {
    const char* text;  // as given to ddspulse-inspect
    double mhz;
};
// The test picks an entry by seed modulo 9, so seed 1 runs at 63.7 MHz and seed 9 at 100 MHz. With
// seeds 1 to 60, each clock is used at least six times.
const Clock kClocks[] = {{"100", 100.0},       {"63.7", 63.7}, {"127", 127.0},
                         {"1000", 1000.0},     {"0.5", 0.5},   {"300", 300.0},
                         {"33.3333", 33.3333}, {"12.5", 12.5}, {"99.99", 99.99}};

// Draws a program whose parts fit together: selects suit the banks, names exist and lengths fit
// the clock. All randomness comes from one engine, so the order of the draws is part of what a
// seed means: adding, removing or moving a draw changes everything drawn after it. The standard
// leaves the distributions' algorithms open, so a seed may give another program under another
// standard library.
class Generator {
  public:
    explicit Generator(unsigned seed) : random_(seed) {}

    // The banks are drawn before the instructions because `select` looks at which registers they
    // load and what those are called.
    Program program(const Clock& clock) {
        Program p;
        // A multiple of 8 from 0 to 0xfff8: the largest draw is 8191, and 8 * 8191 = 65528, which
        // leaves offsets 0 to 7 from the base within 16 bits.
        p.port_base = NumberOrName::of_number(8 * whole(0, 0xfff8 / 8), true);
        p.clock_mhz = Located<double>{clock.mhz, 0};
        // `bank` takes the high bound first, unlike `whole` and `real`. Frequencies stay below
        // half the clock, so a 100 MHz program draws from 0 up to 50 MHz.
        p.frequency = bank(clock.mhz / 2.0, 0.0, "f");
        p.phase_a = bank(359.99, -359.99, "a");
        p.phase_b = bank(359.99, -359.99, "b");
        // `flags` refers to bits 3 and 9 by these names, so the names and bits here must match the
        // ones there.
        p.flag_names = {{"trigger", {3, 0}}, {"camera", {9, 0}}};
        // One program in ten leaves the instructions out. That differs from giving a list with
        // nothing in it, which a count of 0 produces below.
        p.instructions_given = whole(0, 9) > 0;
        if (!p.instructions_given) return p;
        int count = static_cast<int>(whole(0, 24));
        // The index passed on becomes the label "i" plus k, which later instructions may name in
        // their operand.
        for (int k = 0; k < count; ++k) p.instructions.push_back(instruction(p, k, clock.mhz));
        return p;
    }

  private:
    // Both ends are included, so `whole(0, 3) == 0` holds one time in four. The distribution
    // requires low <= high, and callers have to see to that.
    long long whole(long long low, long long high) {
        return std::uniform_int_distribution<long long>(low, high)(random_);
    }
    double real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }

    // Given four times in five, with 0 to 16 registers, some of them named.
    RegisterBank bank(double high, double low, const std::string& prefix) {
        RegisterBank b;
        // A bank that is left out and a bank given with no registers are different cases to the
        // loader, and both can come up here.
        b.given = whole(0, 4) > 0;
        if (!b.given) return b;
        int count = static_cast<int>(whole(0, layout::kRegistersPerBank));
        for (int k = 0; k < count; ++k) {
            // One register in three gets a name. The index keeps names distinct within a bank and
            // the prefix keeps them distinct between banks, as in "f2" and "a2".
            std::string name = whole(0, 2) == 0 ? prefix + std::to_string(k) : "";
            // Register 0 holds exactly zero, a value a random real would hardly hit, so each bank
            // with registers covers it.
            b.registers.push_back({k == 0 ? 0.0 : real(low, high), name, 0});
        }
        return b;
    }

    // One of the registers the file loads, by number or name, or one time in four (always for
    // a bank left out) any register it does not load, as { kept = N }: a bank left out also
    // takes a bare number.
    NumberOrName select(const RegisterBank& bank, Program& p) {
        // A bank left out counts as loading nothing, as does a bank given empty, so both go on to
        // the kept branch below.
        long long loaded = bank.given ? static_cast<long long>(bank.registers.size()) : 0;
        // A full bank has no register left to keep, so it must take this branch: below, the draw
        // would run from 16 to 15, an invalid range. With 5 registers loaded, three selects in
        // four pick from 0 to 4 and the rest from 5 to 15.
        if (loaded == layout::kRegistersPerBank || (loaded > 0 && whole(0, 3) > 0)) {
            long long k = whole(0, loaded - 1);
            // A named register is still selected by number half the time, so both ways of writing
            // it are exercised.
            if (!bank.registers[k].name.empty() && whole(0, 1)) {
                return NumberOrName::of_name(p.add_name(bank.registers[k].name));
            }
            return NumberOrName::of_number(k);
        }
        auto kept = NumberOrName::of_number(whole(loaded, layout::kRegistersPerBank - 1));
        // In a given bank the kept form is required, since the loader refuses a bare number there.
        // Only for a bank left out are both forms accepted, so only then is one picked at random.
        kept.kept = bank.given || whole(0, 1) == 1;
        return kept;
    }

    // Yields one of two forms, a single number for the whole set or a list of bits; the list comes
    // up one time in three.
    Flags flags(Program& p) {
        Flags f;
        f.as_list = whole(0, 2) == 0;
        if (!f.as_list) {
            f.number = NumberOrName::of_number(whole(0, layout::kMaxFlags));
            return f;
        }
        // Each bit is taken one time in four, in rising order and without repeats, and the list
        // may end up empty.
        for (int bit = 0; bit < 10; ++bit) {
            if (whole(0, 3) != 0) continue;
            // The two bits that `program` named are written by name, the other eight by number.
            bool named = bit == 3 || bit == 9;
            f.bits.push_back(
                named ? NumberOrName::of_name(p.add_name(bit == 3 ? "trigger" : "camera"))
                      : NumberOrName::of_number(bit));
        }
        return f;
    }

    NumberOrName operand(int opcode, int index, Program& p) {
        // Opcode 6 may name an instruction as its operand. The choice is limited to earlier ones,
        // so index 3 picks from i0, i1 and i2; the first instruction has none before it, and the
        // check on index also keeps the draw's range valid.
        if (opcode == 6 && index > 0 && whole(0, 1)) {
            return NumberOrName::of_name(p.add_name("i" + std::to_string(whole(0, index - 1))));
        }
        // The limits come from converting the smallest and largest stored operand into the form a
        // program gives for this opcode, so the range follows the opcode.
        long long low = layout::given_operand(opcode, 0);
        long long high = layout::given_operand(opcode, layout::kMaxStoredOperand);
        // The two ends are each picked a third of the time, because a uniform draw over a wide
        // range would seldom reach them.
        long long edges[] = {low, high, whole(low, high)};
        return NumberOrName::of_number(edges[whole(0, 2)]);
    }

    // A length whose count lies in range at this clock, from the shortest to the longest.
    double length_ns(double clock_mhz) {
        double clock_ghz = layout::clock_ghz_from_mhz(clock_mhz);
        for (;;) {
            // One length in four is a short one. The rest are uniform in the logarithm, so counts
            // near 10 come up about as often as counts near a billion; a plain uniform draw would
            // give almost nothing but huge counts.
            double count = whole(0, 3) == 0 ? real(layout::kMinCount, 1e3)
                                            : std::exp(real(std::log(2.0), std::log(4.2e9)));
            // A length lasts three cycles more than its count: at 0.1 cycles per ns, a count of 97
            // gives 100 / 0.1 = 1000 ns. The count drawn is a real number, so most lengths are not
            // a whole number of cycles and rounding is exercised too.
            double ns = (count + 3.0) / clock_ghz;
            // The range check runs on the count the library itself derives from the length, so a
            // draw that falls outside after rounding is dropped and another is made.
            if (layout::count_in_range(layout::length_count(ns, clock_ghz))) return ns;
        }
    }

    Instruction instruction(Program& p, int index, double clock_mhz) {
        Instruction ins;
        // Each instruction is labelled by its position, which is what lets `operand` build a valid
        // reference from an index alone.
        ins.label = Located<NameId>{p.add_name("i" + std::to_string(index)), 0};
        ins.frequency_register = select(p.frequency, p);
        ins.phase_a_register = select(p.phase_a, p);
        ins.phase_b_register = select(p.phase_b, p);
        ins.channel_a = Located<bool>{whole(0, 1) == 1, 0};
        ins.channel_b = Located<bool>{whole(0, 1) == 1, 0};
        ins.flags = flags(p);
        // The opcode has to be drawn before the operand, whose range and form depend on it.
        int opcode = static_cast<int>(whole(0, layout::kMaxOpcode));
        ins.opcode = NumberOrName::of_number(opcode);
        ins.operand = operand(opcode, index, p);
        ins.length_ns = Located<double>{length_ns(clock_mhz), 0};
        return ins;
    }

    std::mt19937 random_;
};

class ProgramRoundTripTest : public LoadTest {
  protected:
    // Loads the program text and returns the trace's writes; the load must succeed.
    std::vector<std::string> loaded(const std::string& name, const std::string& text) {
        ToolRun run = load({program_file(name, text)});
        // EXPECT is used because gtest's ASSERT macros need a function returning void. The program
        // text is added to the message so that a failing generated program can be seen.
        EXPECT_EQ(run.status, 0) << run.err << text;
        return write_lines(run.trace);
    }
};

// Compares the dry run's board with the one read from the trace. An ASSERT in here ends this
// function, not the test that calls it.
void expect_same_values(const nlohmann::json& planned, const nlohmann::json& read) {
    for (const char* bank : {"frequency_registers", "phase_bank_a", "phase_bank_b"}) {
        // The bank name is turned into a std::string because comparing two `const char*` would
        // compare addresses.
        const char* unit = std::string(bank) == "frequency_registers" ? "mhz" : "degrees";
        // A bank the program leaves out is null in the plan, so there is nothing to hold the
        // trace's reading against.
        if (planned[bank].is_null()) continue;
        // Sizes must agree before the loop, since indexing a const JSON array past its end is
        // undefined.
        ASSERT_EQ(planned[bank].size(), read[bank].size()) << bank;
        for (std::size_t k = 0; k < planned[bank].size(); ++k) {
            EXPECT_EQ(planned[bank][k]["word"], read[bank][k]["word"]) << bank << k;
            // The values are compared exactly, without a tolerance: both tools must arrive at the
            // same number for the same word.
            EXPECT_EQ(planned[bank][k][unit], read[bank][k][unit]) << bank << k;
        }
    }
    // Without instructions the total is not compared either.
    if (planned["instructions"].is_null()) return;
    ASSERT_EQ(planned["instructions"].size(), read["instructions"].size());
    for (std::size_t k = 0; k < planned["instructions"].size(); ++k) {
        const nlohmann::json& p = planned["instructions"][k];
        const nlohmann::json& r = read["instructions"][k];
        for (const char* key :
             {"frequency_register", "phase_a_register", "phase_b_register", "kept_registers",
              "channel_a", "channel_b", "flags", "opcode", "operand_given", "operand_stored",
              "length_count", "control_word_hex", "opcode_word_hex", "duration_ns", "start_ns"}) {
            EXPECT_EQ(p[key], r[key]) << "instruction " << k << " " << key;
        }
    }
    EXPECT_EQ(planned["total_ns"], read["total_ns"]);
}

TEST_F(ProgramRoundTripTest, GeneratedProgramsLoadTheSameWritesThroughEveryRoute) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A new generator per seed makes each program independent of the earlier ones, so one seed
        // can be rerun alone.
        Generator generator(seed);
        const Clock& clock = kClocks[seed % std::size(kClocks)];
        Program program = generator.program(clock);
        std::string toml = write_program(program, Format::toml);
        std::vector<std::string> writes = loaded("generated.toml", toml);
        EXPECT_EQ(loaded("generated.json", write_program(program, Format::json)), writes);

        ToolRun trace = load({"--check", "--format", "json", program_file("p.toml", toml)});
        ASSERT_EQ(trace.status, 0) << trace.err;
        nlohmann::json planned = nlohmann::json::parse(trace.out)["board"];
        // The base is taken from the dry run's report and written in hex for the command line, so
        // 65528 becomes "0xfff8". Four digits and the terminator fit the buffer.
        std::string port_base = "0x" + [&] {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%x", planned["port_base"].get<unsigned>());
            return std::string(hex);
        }();
        // `loaded` returns just the write lines, but ddspulse-inspect is given the whole trace, so
        // the program is loaded again here to have it.
        ToolRun first = load({program_file("again.toml", toml)});
        std::vector<std::string> options = {"--clock-mhz", clock.text, "--port-base", port_base};
        // The lambda works on a copy, so the shared options stay free of a format and serve the
        // second inspection below.
        ToolRun back = inspect(first.trace, [&] {
            auto o = options;
            o.insert(o.end(), {"--format", "program"});
            return o;
        }());
        ASSERT_EQ(back.status, 0) << back.err;
        // Silence on standard error matters: it is where ddspulse-inspect warns of a program that
        // may not load again.
        EXPECT_EQ(back.err, "");
        ToolRun again = load({program_file("from_trace.toml", back.out)});
        EXPECT_EQ(again.status, 0) << again.err << back.out;
        // Here the entire traces are compared, not just their writes.
        EXPECT_EQ(again.trace, first.trace) << back.out;

        ToolRun read = inspect(first.trace, [&] {
            auto o = options;
            o.insert(o.end(), {"--format", "json"});
            return o;
        }());
        expect_same_values(planned, nlohmann::json::parse(read.out));
    }
}

// Names may hold any character JSON can carry; the writer escapes what TOML allows only
// escaped (control characters, DEL among them), so both forms read back to the same program.
TEST_F(ProgramRoundTripTest, NamesWithControlCharactersAreWrittenSoTheyReadBack) {
    // In the raw string the backslashes reach the JSON parser as they stand, and the parser turns
    // them into the DEL, 0x01, quote and backslash characters.
    const std::string json = R"({"format": "ddspulse-program", "version": 1,
        "board": {"clock_mhz": 100.0},
        "frequency_registers": [{"mhz": 6.25, "name": "a\u007fb\u0001c\"d\\e"}]})";
    ReadResult read = read_program(json, Format::json);
    ASSERT_TRUE(read.problems.errors.empty());
    std::vector<std::string> writes = loaded("names.json", json);
    for (Format format : {Format::toml, Format::json}) {
        std::string written = write_program(read.program, format);
        EXPECT_EQ(loaded(format == Format::toml ? "names.toml" : "again.json", written), writes)
            << written;
    }
}

// A word the library never writes cannot come back through a program file: the tool says so
// where the file cannot, and the file is refused before anything is written.
TEST_F(LoadTest, AProgramFromATraceSaysWhatWillNotLoadAgain) {
    std::string trace = read_file(DDSPULSE_GOLDEN_TRACE);
    trace.replace(trace.find("kx_outp 0x0346 0x08 -> 0"), 24, "kx_outp 0x0346 0x09 -> 0");
    ToolRun back = inspect(trace, {"--clock-mhz", "100", "--format", "program"});
    EXPECT_EQ(back.status, 1);
    EXPECT_NE(back.err.find(":52: warning: instruction 1 has opcode 9"), std::string::npos)
        << back.err;
    EXPECT_NE(back.err.find("the program file may not load"), std::string::npos) << back.err;
    // Despite status 1, the tool still wrote a program, and that output is what gets refused here.
    ToolRun again = load({program_file("opcode9.toml", back.out)});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("opcode"), std::string::npos) << again.err;
    EXPECT_EQ(again.trace, "");
}

// A hand-written select of a register the file does not load: the explicit { kept = N } loads,
// in both formats; the bare number, a typo as often as not, is refused with the form to write.
// The file loads two frequency registers, an empty phase bank A, and leaves phase bank B out.
struct SelectCase {
    const char* key;
    const char* toml;
    // The two texts of a row may differ where the formats do: JSON has no hex numbers, so 0xf is
    // paired with 15.
    const char* json;
    int selected;         // when accepted: the register the instruction selects
    bool kept;            // and whether the dry run reports it as one the file does not load
    // Null marks a row as accepted; otherwise `selected` and `kept` are not looked at.
    const char* refused;  // or the whole message after "FILE:LINE: instructions[0].KEY: "
};

// The banks decide each outcome. A bare 9 is accepted for phase bank B, which is left out, but a
// bare 3 is refused for phase bank A, which is given though empty. A bare 15 gets the advice to
// write kept, while 16 does not, as no bank has that register.
const SelectCase kSelects[] = {
    {"frequency_register", "{ kept = 2 }", R"({"kept": 2})", 2, true, nullptr},
    {"frequency_register", "{ kept = 15 }", R"({"kept": 15})", 15, true, nullptr},
    {"frequency_register", "{ kept = 0xf }", R"({"kept": 15})", 15, true, nullptr},
    {"frequency_register", "1", "1", 1, false, nullptr},
    {"frequency_register", R"("carrier")", R"("carrier")", 0, false, nullptr},
    {"phase_a_register", "{ kept = 0 }", R"({"kept": 0})", 0, true, nullptr},
    {"phase_b_register", "{ kept = 9 }", R"({"kept": 9})", 9, true, nullptr},
    {"phase_b_register", "9", "9", 9, true, nullptr},
    {"frequency_register", "2", "2", 0, false,
     "2: no such register: the registers of frequency_registers are 0 to 1; for register 2 as "
     "the board holds it from before, write { kept = 2 }"},
    {"frequency_register", "15", "15", 0, false,
     "15: no such register: the registers of frequency_registers are 0 to 1; for register 15 as "
     "the board holds it from before, write { kept = 15 }"},
    {"phase_a_register", "3", "3", 0, false,
     "3: no such register: phase_bank_a has no registers; for register 3 as the board holds it "
     "from before, write { kept = 3 }"},
    {"frequency_register", "16", "16", 0, false,
     "16: no such register: the registers of frequency_registers are 0 to 1"},
    {"phase_b_register", "-1", "-1", 0, false,
     "-1: no such register: the registers of phase_bank_b are 0 to 15"},
    {"frequency_register", "{ kept = 1 }", R"({"kept": 1})", 0, false,
     "{ kept = 1 }: this file loads register 1 of frequency_registers: write 1 without kept"},
    {"frequency_register", "{ kept = 16 }", R"({"kept": 16})", 0, false,
     "{ kept = 16 }: no such register: a bank's registers are 0 to 15"},
    {"phase_b_register", "{ kept = -1 }", R"({"kept": -1})", 0, false,
     "{ kept = -1 }: no such register: a bank's registers are 0 to 15"},
    {"frequency_register", "{ kept = 2.0 }", R"({"kept": 2.5})", 0, false,
     "a table: expected { kept = N } alone, N a whole number: register N, which the file does "
     "not load"},
    {"frequency_register", R"({ kept = "carrier" })", R"({"kept": "carrier"})", 0, false,
     "a table: expected { kept = N } alone, N a whole number: register N, which the file does "
     "not load"},
    {"frequency_register", "{ keep = 2 }", R"({"keep": 2})", 0, false,
     "a table: expected { kept = N } alone, N a whole number: register N, which the file does "
     "not load"},
    {"frequency_register", R"({ kept = 2, name = "x" })", R"({"kept": 2, "name": "x"})", 0, false,
     "a table: expected { kept = N } alone, N a whole number: register N, which the file does "
     "not load"},
    {"frequency_register", "{}", "{}", 0, false,
     "a table: expected { kept = N } alone, N a whole number: register N, which the file does "
     "not load"},
    {"frequency_register", "[2]", "[2]", 0, false,
     "a list: expected a whole number or a name, or { kept = N } for a register the file does not "
     "load"},
};

// `select_program` writes the keys in this order, one to a line, and `select_line` counts on it.
constexpr const char* kSelectKeys[] = {"frequency_register", "phase_a_register",
                                       "phase_b_register"};
constexpr int kSelectLine = 9;  // of the first key, in both formats

// The program with the case's select in place of the key's default: register 0, which
// phase_bank_a only has as { kept = 0 }.
std::string select_program(const SelectCase& c, Format format) {
    bool toml = format == Format::toml;
    // In the TOML text the banks come before [board], since keys after a table header belong to
    // that table.
    std::string text =
        toml ? "format = \"ddspulse-program\"\nversion = 1\n"
               "frequency_registers = [{ mhz = 6.25, name = \"carrier\" }, 12.5]\n"
               "phase_bank_a = []\n[board]\nclock_mhz = 100.0\n\n[[instructions]]\n"
             : "{\"format\": \"ddspulse-program\",\n\"version\": 1,\n"
               "\"frequency_registers\": [{\"mhz\": 6.25, \"name\": \"carrier\"}, 12.5],\n"
               "\"phase_bank_a\": [],\n\"board\": {\"clock_mhz\": 100.0},\n\n"
               "\"instructions\": [\n{\n";
    for (const char* key : kSelectKeys) {
        // A bare 0 works for the other two keys: the file loads frequency register 0, and phase
        // bank B is left out.
        std::string value = std::string(key) == "phase_a_register"
                                ? (toml ? "{ kept = 0 }" : R"({"kept": 0})")
                                : "0";
        if (std::string(key) == c.key) value = toml ? c.toml : c.json;
        text += toml ? std::string(key) + " = " + value + "\n"
                     : "\"" + std::string(key) + "\": " + value + ",\n";
    }
    return text + (toml ? "channel_a = true\nchannel_b = true\nopcode = 0\nlength_ns = 1000.0\n"
                        : "\"channel_a\": true, \"channel_b\": true, \"opcode\": 0, "
                          "\"length_ns\": 1000.0\n}\n]}\n");
}

// Gives the line an error must point to: 9 for frequency_register, 10 for phase_a_register and 11
// for phase_b_register.
int select_line(const SelectCase& c) {
    int line = kSelectLine;
    for (const char* key : kSelectKeys) {
        if (std::string(key) == c.key) break;
        ++line;
    }
    return line;
}

TEST_F(LoadTest, ARegisterTheFileDoesNotLoadIsSelectedOnlyAsKept) {
    for (const SelectCase& c : kSelects) {
        for (Format format : {Format::toml, Format::json}) {
            bool toml = format == Format::toml;
            SCOPED_TRACE(std::string(c.key) + " = " + (toml ? c.toml : c.json));
            std::string path =
                program_file(toml ? "select.toml" : "select.json", select_program(c, format));
            if (c.refused) {
                // This is a real load, not a dry run, so that the empty trace shows the refusal
                // came before the driver was used.
                ToolRun run = load({path});
                EXPECT_EQ(run.status, 2);
                // The closing newline is part of the match, so a message that went on with
                // unexpected advice, as for register 16, would fail.
                std::string message = path + ":" + std::to_string(select_line(c)) +
                                      ": instructions[0]." + c.key + ": " + c.refused + "\n";
                EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
                EXPECT_EQ(run.trace, "") << "the driver was opened";
                continue;
            }
            ToolRun run = load({"--check", "--format", "json", path});
            ASSERT_EQ(run.status, 0) << run.err;
            nlohmann::json ins = nlohmann::json::parse(run.out)["board"]["instructions"][0];
            EXPECT_EQ(ins[c.key], c.selected);
            const nlohmann::json& kept = ins["kept_registers"];
            EXPECT_EQ(std::count(kept.begin(), kept.end(), c.key), c.kept ? 1 : 0) << kept;
            // Phase bank A is empty, so its register is reported as kept in each accepted row,
            // whichever key the row is about.
            EXPECT_EQ(std::count(kept.begin(), kept.end(), "phase_a_register"), 1) << kept;
            EXPECT_EQ(load({path}).status, 0);
        }
    }
}

// The dry run's table marks each register the file does not load, and says once what that
// means; a file that loads every register it selects shows neither.
TEST_F(LoadTest, TheDryRunMarksTheRegistersTheFileDoesNotLoad) {
    // Phase bank B is left out, so its bare 3 and 0 count as kept too. Between them, the two
    // instructions show a loaded and a kept register in both the frequency and phase A columns.
    const std::string kept = R"(format = "ddspulse-program"
version = 1
frequency_registers = [6.25]
phase_bank_a = [0.0]
[board]
clock_mhz = 100.0
[[instructions]]
frequency_register = 0
phase_a_register = { kept = 12 }
phase_b_register = 3
channel_a = true
channel_b = true
opcode = 0
length_ns = 1000.0
[[instructions]]
frequency_register = { kept = 1 }
phase_a_register = 0
phase_b_register = 0
channel_a = true
channel_b = true
opcode = 0
length_ns = 1000.0
)";
    ToolRun run = load({"--check", program_file("kept.toml", kept)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  no  label    freq  phase A  phase B  chan A"), std::string::npos)
        << run.out;
    // The match starts at the newline and includes the padding, so it also fixes the column
    // widths; the label column is blank because the instructions have none.
    EXPECT_NE(run.out.find("\n   0              0  12 kept   3 kept  on "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n   1         1 kept        0   0 kept  on "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n  kept: a register this program does not load; the board uses "
                           "what it held\n"),
              std::string::npos)
        << run.out;

    ToolRun all_loaded = load({"--check", DDSPULSE_EXAMPLES_DIR "/demo.toml"});
    ASSERT_EQ(all_loaded.status, 0) << all_loaded.err;
    // The word must not occur anywhere in the output, which rules out the marks and the
    // explanation together.
    EXPECT_EQ(all_loaded.out.find("kept"), std::string::npos) << all_loaded.out;
}

}  // namespace
}  // namespace load_test
