// The program file's schema, read from the tree of either format.
#include <algorithm>
#include <string>

#include "ddspulse/program/read.h"
#include "document.h"
#include "file_keys.h"
#include "node_reader.h"
#include "value_text.h"

namespace ddspulse::program {
namespace {

// Indexes count from 0, as the callers pass them: the third item of "x" is "x[2]".
std::string indexed(const char* list, std::size_t index) {
    return std::string(list) + "[" + std::to_string(index) + "]";
}

// False when the file is not a program of this version: nothing else in it is then read.
bool read_format(TableReader& top, Problems& problems) {
    // Tested apart from text() below, so that a file without the key gets one message naming both
    // keys it needs, not a bare "missing".
    if (!top.value("format")) {
        problems.errors.push_back({0, "format", "missing",
                                   std::string("expected format = \"") + kFormatName +
                                       "\" and version = " + std::to_string(kFormatVersion) +
                                       " at the top of a board program"});
        return false;
    }
    auto format = top.text("format", true);
    // Returns before the version is looked at: the version of another kind of file says nothing
    // here.
    if (format && format->value != kFormatName) {
        problems.errors.push_back(
            {format->line, "format", quoted_short(format->value),
             std::string("this is not a board program: expected \"") + kFormatName + "\""});
        return false;
    }
    auto version = top.whole("version", true);
    if (version && version->value > kFormatVersion) {
        problems.errors.push_back({version->line, "version", std::to_string(version->value),
                                   "this file is newer than this reader, which reads version " +
                                       std::to_string(kFormatVersion) + ": use a newer ddspulse"});
        return false;
    }
    if (version && version->value < kFormatVersion) {
        problems.errors.push_back(
            {version->line, "version", std::to_string(version->value),
             "versions start at 1; this reader reads version " + std::to_string(kFormatVersion)});
        return false;
    }
    // Also false when either key is of the wrong kind or the version is missing; the reader has
    // reported that already.
    return format && version;
}

void read_board(const Node* node, Program& program, Problems& problems) {
    // Null means the table is absent or not a table, which the top-level reader has dealt with;
    // the program then keeps its defaults.
    if (!node) return;
    TableReader board(*node, "board", problems);
    // Assigned only when read, so an absent port_base leaves the program's initial value in place.
    // An absent clock_mhz, by contrast, leaves an empty optional and no message.
    if (auto base = board.number_or_name("port_base", false, program)) program.port_base = *base;
    program.board_line = node->line;
    program.clock_mhz = board.real("clock_mhz", false);
    board.finish();
}

// Each tolerance may be left out and is then empty; only a wrong kind or an unknown key is
// reported.
void read_tolerances(const Node* node, Program& program, Problems& problems) {
    if (!node) return;
    TableReader tolerances(*node, "tolerances", problems);
    program.tolerances.frequency_hz = tolerances.real("frequency_hz", false);
    program.tolerances.phase_degrees = tolerances.real("phase_degrees", false);
    program.tolerances.length_ns = tolerances.real("length_ns", false);
    tolerances.finish();
}

void read_names(const Node* node, const char* where, std::vector<Name>& names, Problems& problems) {
    if (!node) return;
    // The keys are names the file chooses, so they are walked directly: TableReader.finish() would
    // report them as unknown. An entry of the wrong kind is reported and skipped, and the rest are
    // still read. Neither the range of a number nor a repeated one is looked at here.
    for (const Member& m : node->members) {
        std::string place = std::string(where) + "." +
                            (m.key.size() <= kNameBytesShown ? m.key : quoted_short(m.key));
        if (m.value.kind != Node::Kind::whole) {
            problems.errors.push_back({m.value.line, place, describe(m.value),
                                       "expected the whole number that the name stands for"});
            continue;
        }
        names.push_back({m.key, {m.value.whole, m.value.line}});
    }
}

// Each register is a number, or a table with the number under `unit` and an optional name.
void read_bank(const Node* node, const char* where, const char* unit, RegisterBank& bank,
               Problems& problems) {
    if (!node) return;
    // Set even for an empty list, which tells a bank given without registers from a bank not given
    // at all.
    bank.given = true;
    for (std::size_t k = 0; k < node->items.size(); ++k) {
        const Node& item = node->items[k];
        std::string place = indexed(where, k);
        // Starts with the item's own line; the table form replaces it with the line of the value,
        // so that later messages point at the number.
        RegisterValue entry{0.0, "", item.line};
        if (item.kind == Node::Kind::whole || item.kind == Node::Kind::real) {
            entry.value =
                item.kind == Node::Kind::whole ? static_cast<double>(item.whole) : item.real;
        } else if (item.kind == Node::Kind::table) {
            TableReader reg(item, place, problems);
            auto value = reg.real(unit, true);
            auto name = reg.text("name", false);
            reg.finish();
            // finish() has already run, so unknown keys are reported even when the value is
            // missing. A refused item adds no entry, so positions in the bank match the file's
            // only if no item was refused.
            if (!value) continue;
            entry.value = value->value;
            entry.line = value->line;
            if (name) entry.name = name->value;
        } else {
            problems.errors.push_back({item.line, place, describe(item),
                                       std::string("expected a number, or a table with ") + unit +
                                           " and an optional name"});
            continue;
        }
        bank.registers.push_back(entry);
    }
}

void read_flags(TableReader& reader, Flags& flags, Program& program) {
    const Node* node = reader.value(keys::kFlags);
    if (!node) return;
    // The number holds all the flags at once, while a list names them bit by bit: 5 sets the same
    // bits as [0, 2]. The range in the message below is not tested here.
    if (node->kind == Node::Kind::whole) {
        flags.number = NumberOrName::of_number(node->whole, node->hex, node->line);
        return;
    }
    if (node->kind != Node::Kind::list) {
        reader.wrong(*node, reader.place(keys::kFlags),
                     "a number from 0 to 1023, or a list of bit numbers and names");
        return;
    }
    // Set before the items are read, so that an empty list still differs from flags left out.
    flags.as_list = true;
    for (std::size_t k = 0; k < node->items.size(); ++k) {
        // A bad item is reported with its index and left out; the others are kept.
        auto bit = as_number_or_name(node->items[k], program);
        if (bit) {
            flags.bits.push_back(*bit);
        } else {
            reader.wrong(node->items[k], indexed(reader.place(keys::kFlags).c_str(), k),
                         "a bit number or a name from flag_names");
        }
    }
}

// A register's number or name, or { kept = N }: register N, which the file does not load. One
// message for any other table, at the select itself, so that the check does not call it missing.
std::optional<NumberOrName> read_register_select(TableReader& reader, const char* key,
                                                 Program& program) {
    // Absence is not reported here. Asking through the reader also marks the key as used, which
    // keeps finish() from calling it unknown.
    const Node* node = reader.value(key);
    if (!node) return std::nullopt;
    if (node->kind == Node::Kind::table) {
        // The table must hold `kept` and nothing else: { kept = 3 } passes, { kept = 3, name = "x"
        // } does not. The members are read directly because a second TableReader would add
        // messages of its own.
        const Node* number = node->members.size() == 1 && node->members[0].key == "kept"
                                 ? &node->members[0].value
                                 : nullptr;
        if (number && number->kind == Node::Kind::whole) {
            auto select = NumberOrName::of_number(number->whole, number->hex, number->line);
            select.kept = true;
            return select;
        }
        reader.wrong(*node, reader.place(key),
                     "{ kept = N } alone, N a whole number: register N, which the file does not "
                     "load");
        return std::nullopt;
    }
    auto value = as_number_or_name(*node, program);
    if (!value) {
        reader.wrong(*node, reader.place(key),
                     "a whole number or a name, or { kept = N } for a register the file does not "
                     "load");
    }
    return value;
}

// Returns an instruction in every case, even for an item that is not a table, which gets only its
// line. The caller appends one per item, so positions in the program match the indexes in the file
// and in messages.
Instruction read_instruction(const Node& node, std::size_t index, Program& program,
                             Problems& problems) {
    std::string where = indexed(keys::kInstructions, index);
    Instruction ins;
    ins.line = node.line;
    if (node.kind != Node::Kind::table) {
        problems.errors.push_back(
            {node.line, where, describe(node), "expected a table of the instruction's fields"});
        return ins;
    }
    // Missing fields are the check's to report, with the rest of what is wrong.
    TableReader r(node, where, problems);
    if (auto label = r.text("label", false)) {
        // The text goes into the program's name table and the instruction keeps only its id, with
        // the line it stood on.
        ins.label = Located<NameId>{program.add_name(std::move(label->value)), label->line};
    }
    ins.frequency_register = read_register_select(r, keys::kFrequencyRegister, program);
    ins.phase_a_register = read_register_select(r, keys::kPhaseARegister, program);
    ins.phase_b_register = read_register_select(r, keys::kPhaseBRegister, program);
    ins.channel_a = r.boolean(keys::kChannelA, false);
    ins.channel_b = r.boolean(keys::kChannelB, false);
    read_flags(r, ins.flags, program);
    ins.opcode = r.number_or_name(keys::kOpcode, false, program);
    // Unlike the opcode, which may be set to empty, the operand is assigned only when read and
    // otherwise keeps its initial value.
    if (auto operand = r.number_or_name(keys::kOperand, false, program)) ins.operand = *operand;
    ins.length_ns = r.real(keys::kLengthNs, false);
    // Must follow the last read above: a field not yet asked for would be reported as unknown.
    r.finish();
    return ins;
}

// The list's items were taken as they were read; only the list itself is left.
void read_instructions(const Node* node, Program& program) {
    if (!node) return;
    // An empty list passes no item to the stream, so this flag alone shows that the list was
    // given.
    program.instructions_given = true;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view without_byte_order_mark(std::string_view text) {
    // A text shorter than the mark is handled too: substr() stops at its end and the comparison
    // fails.
    return text.substr(0, kByteOrderMark.size()) == kByteOrderMark
               ? text.substr(kByteOrderMark.size())
               : text;
}

// Both parsers take a NUL byte for the end of the text, which would cut the program short.
std::optional<Problem> nul_byte(std::string_view text) {
    std::size_t at = text.find('\0');
    if (at == std::string_view::npos) return std::nullopt;
    auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    return Problem{static_cast<int>(line) + 1, "the file", "a NUL byte",
                   "a program file is text, which holds no NUL byte: is it a program file, "
                   "saved as UTF-8?"};
}

// Both parsers get the same stream, so instructions are read by the same code in either format.
Document read_document(std::string_view text, Format format, const ItemStream& stream) {
    return format == Format::json ? read_json_document(text, &stream)
                                  : read_toml_document(text, &stream);
}

}  // namespace

// The match is exact and case-sensitive: "JSON" gives nullopt.
std::optional<Format> format_named(std::string_view name) {
    if (name == "toml") return Format::toml;
    if (name == "json") return Format::json;
    return std::nullopt;
}

Format detect_format(std::string_view text) {
    text = without_byte_order_mark(text);
    std::size_t first = text.find_first_not_of(" \t\r\n");
    // A program's root is a table, which JSON opens with a brace, while no TOML document can begin
    // with one. A leading bracket does not decide for JSON, as it opens a TOML table header. Blank
    // text counts as TOML.
    return first != std::string_view::npos && text[first] == '{' ? Format::json : Format::toml;
}

// Works in stages, each returning early with what it found: NUL byte, parse, root kind, format and
// version, then the keys. is_program is set only once the format and version have passed. On an
// early return after parsing began, the program may already hold streamed instructions, so its
// contents alone do not show success.
ReadResult read_program(std::string_view text, Format format) {
    ReadResult result;
    if (auto nul = nul_byte(text)) {
        result.problems.errors.push_back(*nul);
        return result;
    }
    text = without_byte_order_mark(text);
    // The instructions are read as the parser meets them; their problems count only once the
    // file has turned out to be a program of this version.
    Problems instruction_problems;
    // The callback captures by reference and runs during read_document(), so result and
    // instruction_problems must be declared before it and stay in place until that returns.
    ItemStream stream{keys::kInstructions, [&](const Node& item, std::size_t index) {
                          // Index 0 starts a list afresh, dropping what an earlier one left.
                          // Clearing the names is possible because at this point only instructions
                          // have added some; the board's names come after parsing. Clearing later
                          // would leave ids in the program without their names.
                          if (index == 0) {
                              result.program.instructions.clear();
                              result.program.names.clear();
                              instruction_problems.errors.clear();
                          }
                          result.program.instructions.push_back(
                              read_instruction(item, index, result.program, instruction_problems));
                      }};
    Document document = read_document(text, format, stream);
    if (document.stopped) {
        result.stopped = document.stopped;
        return result;
    }
    result.problems.errors = std::move(document.problems);
    // Parse errors are returned alone: keys missing from a damaged tree would only add misleading
    // messages.
    if (!result.problems.errors.empty()) return result;
    if (document.root.kind != Node::Kind::table) {
        result.problems.errors.push_back({document.root.line, "the file", describe(document.root),
                                          "expected a table of the program's keys"});
        return result;
    }
    Problems& problems = result.problems;
    Program& program = result.program;
    // Shared by all the reads below, since its record of the keys asked for is what finish()
    // needs.
    TableReader top(document.root, "", problems);
    if (!read_format(top, problems)) return result;
    result.is_program = true;
    const std::string board_expected = "a table with clock_mhz and, if not " +
                                       hex_text(DDSPULSE_DEFAULT_PORT_BASE, 3) + ", port_base";
    read_board(top.table("board", true, board_expected.c_str()), program, problems);
    read_tolerances(top.table("tolerances"), program, problems);
    read_names(top.table("flag_names"), "flag_names", program.flag_names, problems);
    read_names(top.table("opcode_names"), "opcode_names", program.opcode_names, problems);
    read_bank(top.list(keys::kFrequencyRegisters), keys::kFrequencyRegisters, keys::kFrequencyValue,
              program.frequency, problems);
    read_bank(top.list(keys::kPhaseBankA), keys::kPhaseBankA, keys::kPhaseValue, program.phase_a,
              problems);
    read_bank(top.list(keys::kPhaseBankB), keys::kPhaseBankB, keys::kPhaseValue, program.phase_b,
              problems);
    // Asked for although the items are already read: this marks the key as known and reports a
    // value that is not a list.
    read_instructions(top.list(keys::kInstructions), program);
    // Appended after the problems of the tables and banks, wherever the instructions stood in the
    // file; sort_by_line() can restore the file's order.
    problems.errors.insert(problems.errors.end(), instruction_problems.errors.begin(),
                           instruction_problems.errors.end());
    // Last, when each top-level key has been asked for; earlier, it would report the remaining
    // ones as unknown.
    top.finish();
    return result;
}

}  // namespace ddspulse::program
