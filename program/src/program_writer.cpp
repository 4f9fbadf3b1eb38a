// A program in either format; TOML by hand, for comments-free files that read like the examples.
#include <cmath>
#include <sstream>

#include "ddspulse/program/report.h"
#include "ddspulse/program/write.h"
#include "file_keys.h"
#include "value_text.h"

namespace ddspulse::program {
namespace {

// The instructions' text on its way to a stream, passed on in blocks: a program of any length
// reaches its file in few large writes, whatever stream that is.
class InBlocks {
  public:
    // Holds only a reference, so the stream must outlive this object. Nothing is passed on at
    // destruction: text still in the block then is lost, so a writer has to end with pass_on().
    explicit InBlocks(std::ostream& out) : out_(out) {}
    InBlocks(const InBlocks&) = delete;
    InBlocks& operator=(const InBlocks&) = delete;

    std::ostream& block() { return block_; }
    // Called between instructions, so a block is not cut inside one and may run past 65536 bytes
    // by part of the last instruction.
    void pass_on_when_full() {
        constexpr std::streamoff kBlockBytes = 1 << 16;
        if (block_.tellp() >= kBlockBytes) pass_on();
    }
    void pass_on() {
        out_ << block_.str();
        // Emptying the text also puts the write position back to 0, so that tellp() measures the
        // next block alone.
        block_.str("");
    }

  private:
    std::ostream& out_;
    std::ostringstream block_;
};

// Without an exponent unless that is long; TOML reads a number without a point or exponent
// as a whole number.
std::string toml_real(double value) {
    constexpr std::size_t kLongest = 24;
    std::string text = decimal(value);
    if (text.size() > kLongest) text = shortest(value);
    // "80" becomes "80.0", while a text with a point or an exponent already reads as a real. The
    // 'n' in the set keeps ".0" off inf and nan.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

// A name goes out as a quoted string and a number bare, so the two stay distinct in the file even
// where a name consists of digits.
std::string toml_number_or_name(const NumberOrName& value, const Program& program) {
    if (value.is_name) return quoted(program.name(value.name));
    // A negative number stays decimal even when marked hex: the cast to unsigned would turn -1
    // into 0xffffffffffffffff.
    if (value.hex && value.number >= 0) {
        return hex_text(static_cast<unsigned long long>(value.number), 1);
    }
    return std::to_string(value.number);
}

void toml_bank(std::ostream& out, const char* key, const char* unit, const RegisterBank& bank) {
    // A bank that was not given leaves no key, while one given without registers still writes an
    // empty list, so the two cases stay apart.
    if (!bank.given) return;
    out << key << " = [";
    for (std::size_t k = 0; k < bank.registers.size(); ++k) {
        const RegisterValue& r = bank.registers[k];
        out << (k ? ", " : "");
        // An unnamed register is written as a bare real, a named one as an inline table; one bank
        // may mix both forms.
        if (r.name.empty()) {
            out << toml_real(r.value);
        } else {
            out << "{ " << unit << " = " << toml_real(r.value) << ", name = " << quoted(r.name)
                << " }";
        }
    }
    out << "]\n";
}

void toml_names(std::ostream& out, const char* table, const std::vector<Name>& names) {
    // An empty list must leave no header behind. Once a header is written, the keys below it
    // belong to that table, so this is called only after the top-level keys.
    if (names.empty()) return;
    out << "\n[" << table << "]\n";
    for (const Name& n : names) out << quoted(n.name) << " = " << n.number.value << '\n';
}

void toml_tolerances(std::ostream& out, const Tolerances& t) {
    // Gathered first because the brace may be opened only when at least one tolerance is set. The
    // inline table opens no section, so a top-level key may still follow it.
    std::vector<std::string> items;
    if (t.frequency_hz) items.push_back("frequency_hz = " + toml_real(t.frequency_hz->value));
    if (t.phase_degrees) items.push_back("phase_degrees = " + toml_real(t.phase_degrees->value));
    if (t.length_ns) items.push_back("length_ns = " + toml_real(t.length_ns->value));
    if (items.empty()) return;
    out << "tolerances = { ";
    for (std::size_t k = 0; k < items.size(); ++k) out << (k ? ", " : "") << items[k];
    out << " }\n";
}

void toml_flags(std::ostream& out, const Flags& flags, const Program& p) {
    // Keeps the form the program holds, one number or a list of bits; an empty list is written as
    // [], not as 0.
    if (!flags.as_list) {
        out << keys::kFlags << " = " << toml_number_or_name(flags.number, p) << '\n';
        return;
    }
    out << keys::kFlags << " = [";
    for (std::size_t k = 0; k < flags.bits.size(); ++k) {
        out << (k ? ", " : "") << toml_number_or_name(flags.bits[k], p);
    }
    out << "]\n";
}

// Absent optional fields are left out, while flags and operand are written for every instruction.
// The header comes first because it starts a new element of the array, to which the keys after it
// belong.
void toml_instruction(std::ostream& out, const Instruction& ins, const Program& p) {
    out << "\n[[" << keys::kInstructions << "]]\n";
    if (ins.label) out << "label = " << quoted(p.name(ins.label->value)) << '\n';
    auto select = [&out, &p](const char* key, const std::optional<NumberOrName>& value) {
        if (!value) return;
        out << key << " = ";
        // Register 3 is written as 3 when selected plainly and as { kept = 3 } when kept, so the
        // mark survives in the file.
        if (value->kept) {
            out << "{ kept = " << toml_number_or_name(*value, p) << " }\n";
        } else {
            out << toml_number_or_name(*value, p) << '\n';
        }
    };
    auto number_or_name = [&out, &p](const char* key, const std::optional<NumberOrName>& value) {
        if (value) out << key << " = " << toml_number_or_name(*value, p) << '\n';
    };
    select(keys::kFrequencyRegister, ins.frequency_register);
    select(keys::kPhaseARegister, ins.phase_a_register);
    select(keys::kPhaseBRegister, ins.phase_b_register);
    // Absent and false are different: a channel that was not given gets no key, rather than false.
    if (ins.channel_a)
        out << keys::kChannelA << " = " << (ins.channel_a->value ? "true" : "false") << '\n';
    if (ins.channel_b)
        out << keys::kChannelB << " = " << (ins.channel_b->value ? "true" : "false") << '\n';
    toml_flags(out, ins.flags, p);
    number_or_name(keys::kOpcode, ins.opcode);
    out << keys::kOperand << " = " << toml_number_or_name(ins.operand, p) << '\n';
    if (ins.length_ns) out << keys::kLengthNs << " = " << toml_real(ins.length_ns->value) << '\n';
}

void write_toml(std::ostream& out, const Program& p, const NextInstruction& next) {
    // The first instruction is asked for before the head is written, which says when there is
    // none.
    const Instruction* ins = next();
    // The top-level keys have to come before [board], since TOML gives a key that follows a header
    // to that header's table.
    out << "format = " << quoted(kFormatName) << "\nversion = " << kFormatVersion << '\n';
    toml_bank(out, keys::kFrequencyRegisters, keys::kFrequencyValue, p.frequency);
    toml_bank(out, keys::kPhaseBankA, keys::kPhaseValue, p.phase_a);
    toml_bank(out, keys::kPhaseBankB, keys::kPhaseValue, p.phase_b);
    toml_tolerances(out, p.tolerances);
    // An instruction load opened with no instruction is still a load: a top-level key, as an
    // [[instructions]] table cannot say it.
    if (p.instructions_given && ins == nullptr) out << "instructions = []\n";
    out << "\n[board]\nport_base = " << toml_number_or_name(p.port_base, p) << '\n';
    // Belongs to [board], so it must be written before toml_names opens another table.
    if (p.clock_mhz) out << "clock_mhz = " << toml_real(p.clock_mhz->value) << '\n';
    toml_names(out, "flag_names", p.flag_names);
    toml_names(out, "opcode_names", p.opcode_names);
    InBlocks blocks(out);
    // Each instruction is written out in full before next() is called again, so its pointer need
    // stay valid only until then.
    for (; ins != nullptr; ins = next()) {
        toml_instruction(blocks.block(), *ins, p);
        blocks.pass_on_when_full();
    }
    blocks.pass_on();
}

// JSON has no hexadecimal numbers, so the hex mark plays no part here: 0x300 is written as 768.
Json json_number_or_name(const NumberOrName& value, const Program& program) {
    return value.is_name ? Json(program.name(value.name)) : Json(value.number);
}

// Gives an empty array for a bank without registers; whether the bank was given at all is for the
// caller to test.
Json json_bank(const RegisterBank& bank, const char* unit) {
    Json list = Json::array();
    for (const RegisterValue& r : bank.registers) {
        list.push_back(r.name.empty() ? Json(r.value) : Json{{unit, r.value}, {"name", r.name}});
    }
    return list;
}

Json json_names(const std::vector<Name>& names) {
    Json table = Json::object();
    // A name listed twice keeps the number listed last.
    for (const Name& n : names) table[n.name] = n.number.value;
    return table;
}

Json json_instruction(const Instruction& ins, const Program& p) {
    Json out = Json::object();
    if (ins.label) out["label"] = p.name(ins.label->value);
    auto select = [&out, &p](const char* key, const std::optional<NumberOrName>& value) {
        if (!value) return;
        Json number = json_number_or_name(*value, p);
        // Only the chosen branch is evaluated, so the number is moved from once.
        out[key] = value->kept ? Json{{"kept", std::move(number)}} : std::move(number);
    };
    select(keys::kFrequencyRegister, ins.frequency_register);
    select(keys::kPhaseARegister, ins.phase_a_register);
    select(keys::kPhaseBRegister, ins.phase_b_register);
    if (ins.channel_a) out[keys::kChannelA] = ins.channel_a->value;
    if (ins.channel_b) out[keys::kChannelB] = ins.channel_b->value;
    if (ins.flags.as_list) {
        Json bits = Json::array();
        for (const NumberOrName& bit : ins.flags.bits) bits.push_back(json_number_or_name(bit, p));
        out[keys::kFlags] = std::move(bits);
    } else {
        out[keys::kFlags] = json_number_or_name(ins.flags.number, p);
    }
    if (ins.opcode) out[keys::kOpcode] = json_number_or_name(*ins.opcode, p);
    out[keys::kOperand] = json_number_or_name(ins.operand, p);
    if (ins.length_ns) out[keys::kLengthNs] = ins.length_ns->value;
    return out;
}

// All but the instructions is gathered in one tree; the instructions are taken from next() and
// turned into text one at a time, so no tree of them all is held.
void write_json(std::ostream& text, const Program& p, const NextInstruction& next) {
    Json out = {{"format", kFormatName}, {"version", kFormatVersion}};
    Json board = {{"port_base", json_number_or_name(p.port_base, p)}};
    if (p.clock_mhz) board["clock_mhz"] = p.clock_mhz->value;
    out["board"] = std::move(board);
    const Tolerances& t = p.tolerances;
    if (t.frequency_hz || t.phase_degrees || t.length_ns) {
        Json tolerances = Json::object();
        if (t.frequency_hz) tolerances["frequency_hz"] = t.frequency_hz->value;
        if (t.phase_degrees) tolerances["phase_degrees"] = t.phase_degrees->value;
        if (t.length_ns) tolerances["length_ns"] = t.length_ns->value;
        out["tolerances"] = std::move(tolerances);
    }
    if (!p.flag_names.empty()) out["flag_names"] = json_names(p.flag_names);
    if (!p.opcode_names.empty()) out["opcode_names"] = json_names(p.opcode_names);
    if (p.frequency.given)
        out[keys::kFrequencyRegisters] = json_bank(p.frequency, keys::kFrequencyValue);
    if (p.phase_a.given) out[keys::kPhaseBankA] = json_bank(p.phase_a, keys::kPhaseValue);
    if (p.phase_b.given) out[keys::kPhaseBankB] = json_bank(p.phase_b, keys::kPhaseValue);
    // One key a line, and one instruction a line: short to read back, and each message's line
    // names one instruction.
    text << '{';
    // Starts as a bare line break and gains its comma after the first key, so that no comma leads
    // or trails. The instructions key, written by hand, carries on with it.
    const char* separator = "\n  ";
    for (const auto& item : out.items()) {
        text << separator << Json(item.key()).dump() << ": " << item.value().dump();
        separator = ",\n  ";
    }
    // Without an instruction load the key is absent and next() is not called; a load with no
    // instruction gives an empty list.
    if (p.instructions_given) {
        text << separator << "\"instructions\": [";
        InBlocks blocks(text);
        bool any = false;
        for (const Instruction* ins = next(); ins != nullptr; ins = next()) {
            blocks.block() << (any ? ",\n    " : "\n    ") << json_instruction(*ins, p).dump();
            blocks.pass_on_when_full();
            any = true;
        }
        // Must come before the closing bracket, which goes straight to the stream and would
        // otherwise land ahead of the last instructions.
        blocks.pass_on();
        text << (any ? "\n  ]" : "]");
    }
    text << "\n}\n";
}

}  // namespace

// The source returns null at its end and is not called again after that. Any format other than
// json is written as TOML.
void write_program(std::ostream& out, const Program& program, Format format,
                   const NextInstruction& next) {
    if (format == Format::json) {
        write_json(out, program, next);
    } else {
        write_toml(out, program, next);
    }
}

std::string write_program(const Program& program, Format format) {
    std::ostringstream out;
    auto at = program.instructions.begin();
    write_program(out, program, format, [&]() -> const Instruction* {
        // Hands out the address of the current instruction, then steps on. The pointers lead into
        // the program itself, so no instruction is copied.
        return at == program.instructions.end() ? nullptr : &*at++;
    });
    return out.str();
}

}  // namespace ddspulse::program
