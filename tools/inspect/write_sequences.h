// Recognises the library's write sequences that begin with a write of 0 to RESET: the
// four-write opening of a load, the six-write run sequence, and the halt (the reset alone).
#ifndef DDSPULSE_INSPECT_WRITE_SEQUENCES_H
#define DDSPULSE_INSPECT_WRITE_SEQUENCES_H

#include <cstddef>
#include <string>
#include <vector>

#include "board_words.h"
#include "trace_call.h"

namespace ddspulse::inspect {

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
};

class WriteSequences {
  public:
    WriteSequences(const std::vector<TraceCall>& calls, int port_base)
        : calls_(calls), base_(port_base) {}

    // calls[i] is a successful write of 0 to RESET.
    SequenceMatch match_at(std::size_t i) const;

    // A write of the library's sequences; kAnyByte for the opening's variable bytes.
    using Step = layout::RegisterWrite;
    static constexpr int kAnyByte = -1;

  private:
    std::size_t applied_prefix(std::size_t i, const std::vector<Step>& steps) const;
    bool fails_at(std::size_t i, const Step& step) const;
    SequenceMatch opening(std::size_t i) const;

    const std::vector<TraceCall>& calls_;
    int base_;
};

}  // namespace ddspulse::inspect

#endif
