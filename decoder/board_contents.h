// What a trace left on the board: the four memories, the board's commands, and warnings.
#ifndef DDSPULSE_INSPECT_BOARD_CONTENTS_H
#define DDSPULSE_INSPECT_BOARD_CONTENTS_H

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "board_words.h"
#include "ddspulse/board_facts.h"
#include "text_store.h"

namespace ddspulse::inspect {

struct RegisterEntry {
    int number;
    std::uint32_t word;
    int line;  // trace line of the word's first byte
};

// The instruction memory keeps only the words and their lines: the instruction's number is its
// place in the memory.
struct InstructionEntry {
    InstructionWord word;
    int line;
};

enum class CommandKind : std::uint8_t {
    DriverOpened,
    DriverClosed,
    LoadOpened,
    LoadEnded,
    Run,
    Halt,
    Reset,
    StatusRead
};

// Sixteen bytes: a trace may hold a command every line.
struct Command {
    CommandKind kind;
    Memory memory;       // LoadOpened only
    std::uint16_t port;  // StatusRead only
    int line;
    int last_line;  // the last write of a sequence; equal to line for a single call
    int value;      // the driver's result; the value read for StatusRead
};

struct Warning {
    int line;                  // 0 for a warning about the trace as a whole
    int last_line;             // a run of writes that share the warning ends here
    std::string_view message;  // held by the BoardContents' warning_text
};

struct BoardContents {
    int port_base = DDSPULSE_DEFAULT_PORT_BASE;
    std::vector<RegisterEntry> frequency;
    std::vector<RegisterEntry> phase_a;
    std::vector<RegisterEntry> phase_b;
    std::deque<InstructionEntry> instructions;  // grows without copying what it holds
    std::deque<Command> commands;  // as instructions: a trace may hold a command a line
    std::deque<Warning> warnings;
    TextStore warning_text;
};

inline void add_warning(BoardContents& contents, int line, int last_line,
                        std::string_view message) {
    contents.warnings.push_back({line, last_line, contents.warning_text.keep(message)});
}

// Whether the trace opened a load of the memory, with or without writing it any words.
inline bool load_opened(const BoardContents& contents, Memory memory) {
    return std::any_of(contents.commands.begin(), contents.commands.end(),
                       [memory](const Command& c) {
                           return c.kind == CommandKind::LoadOpened && c.memory == memory;
                       });
}

}  // namespace ddspulse::inspect

#endif
