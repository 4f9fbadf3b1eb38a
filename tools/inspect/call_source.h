// Driver calls one at a time, and the few calls ahead that the board's write sequences need.
#ifndef DDSPULSE_INSPECT_CALL_SOURCE_H
#define DDSPULSE_INSPECT_CALL_SOURCE_H

#include <cstddef>
#include <vector>

#include "trace_call.h"

namespace ddspulse::inspect {

class CallSource {
  public:
    virtual ~CallSource() = default;
    // The next call; false at the end.
    virtual bool next(TraceCall& call) = 0;
};

// The calls of a list, for callers that hold a whole trace.
class ListedCalls : public CallSource {
  public:
    explicit ListedCalls(const std::vector<TraceCall>& calls) : calls_(calls) {}
    bool next(TraceCall& call) override {
        if (at_ == calls_.size()) return false;
        call = calls_[at_++];
        return true;
    }

  private:
    const std::vector<TraceCall>& calls_;
    std::size_t at_ = 0;
};

// The current call and up to kAhead - 1 calls after it.
class CallWindow {
  public:
    static constexpr std::size_t kAhead = 8;

    explicit CallWindow(CallSource& source) : source_(source) {}

    // The call `k` places on from the current one (k < kAhead), or null past the end.
    const TraceCall* peek(std::size_t k) {
        while (count_ <= k && !ended_) {
            if (source_.next(ring_[(first_ + count_) % kAhead])) {
                ++count_;
            } else {
                ended_ = true;
            }
        }
        return k < count_ ? &ring_[(first_ + k) % kAhead] : nullptr;
    }

    // Moves on by n calls, all of which have been peeked at.
    void advance(std::size_t n) {
        first_ = (first_ + n) % kAhead;
        count_ -= n;
    }

  private:
    CallSource& source_;
    TraceCall ring_[kAhead] = {};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    bool ended_ = false;
};

}  // namespace ddspulse::inspect

#endif
