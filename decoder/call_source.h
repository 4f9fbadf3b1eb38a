// Driver calls one at a time, and the few calls ahead that the board's write sequences need.
#ifndef DDSPULSE_INSPECT_CALL_SOURCE_H
#define DDSPULSE_INSPECT_CALL_SOURCE_H

#include <algorithm>
#include <cstddef>
#include <vector>

#include "trace_call.h"

namespace ddspulse::inspect {

class CallSource {
  public:
    virtual ~CallSource() = default;
    // The next call; false at the end.
    virtual bool next(TraceCall& call) = 0;
    // Up to `most` next calls: how many, 0 at the end.
    virtual std::size_t next_calls(TraceCall* into, std::size_t most) {
        std::size_t n = 0;
        while (n < most && next(into[n])) ++n;
        return n;
    }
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

// The current call and at least kAhead - 1 calls after it, taken from the source in batches.
class CallWindow {
  public:
    static constexpr std::size_t kAhead = 8;

    explicit CallWindow(CallSource& source) : source_(source) {}

    // The call `k` places on from the current one (k < kAhead), or null past the end.
    const TraceCall* peek(std::size_t k) {
        if (begin_ + k >= end_) refill();
        return begin_ + k < end_ ? &calls_[begin_ + k] : nullptr;
    }

    // Moves on by n calls, all of which have been peeked at.
    void advance(std::size_t n) { begin_ += n; }

  private:
    static constexpr std::size_t kBatch = 512;

    void refill() {
        if (ended_) return;
        std::copy(calls_ + begin_, calls_ + end_, calls_);
        end_ -= begin_;
        begin_ = 0;
        while (end_ < kAhead && !ended_) {
            std::size_t n = source_.next_calls(calls_ + end_, kBatch - end_);
            end_ += n;
            ended_ = n == 0;
        }
    }

    CallSource& source_;
    TraceCall calls_[kBatch] = {};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

}  // namespace ddspulse::inspect

#endif
