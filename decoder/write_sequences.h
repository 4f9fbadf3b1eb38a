// Recognises the library's write sequences that begin with a write of 0 to RESET: the
// four-write opening of a load, the six-write run sequence, and the halt (the reset alone).
#ifndef DDSPULSE_INSPECT_WRITE_SEQUENCES_H
#define DDSPULSE_INSPECT_WRITE_SEQUENCES_H

#include <cstddef>
#include <string>
#include <vector>

#include "board_words.h"
#include "call_source.h"

namespace ddspulse::inspect {

// The openings the board takes, as the messages about the others name them: "word size 10 with
// target 0, 4 with targets 1 to 3, address 0".
const std::string& openings_that_fit();

enum class SequenceKind {
    LoadOpening,
    Run,
    Halt,
    BadOpening,  // the four writes of an opening whose values fit no memory
    CutShort,    // an opening or run that a failed write stopped
};

struct SequenceMatch {
    SequenceKind kind;
    std::size_t calls;    // trace calls taken up, the reset included
    Memory memory;        // LoadOpening only
    std::string problem;  // BadOpening and CutShort
    bool run_sequence;    // CutShort: the run sequence, not a load opening
    int failed_result;    // CutShort
};

class WriteSequences {
  public:
    WriteSequences(CallWindow& calls, int port_base) : calls_(calls), base_(port_base) {}

    // The window's current call is a successful write of 0 to RESET.
    SequenceMatch match() const;

    // A write of the library's sequences; kAnyByte for the opening's variable bytes.
    using Step = layout::RegisterWrite;
    static constexpr int kAnyByte = -1;

  private:
    std::size_t applied_prefix(const std::vector<Step>& steps) const;
    bool fails_at(std::size_t k, const Step& step) const;
    SequenceMatch opening() const;

    CallWindow& calls_;
    int base_;
};

}  // namespace ddspulse::inspect

#endif
