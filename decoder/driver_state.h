// Whether the driver was open for each call, as the board's own driver sees it: it refuses
// every call before a successful InitMorvix, after CloseMorvix and after a failed InitMorvix.
// A trace that shows such calls succeeding was written with a lenient driver.
#ifndef DDSPULSE_INSPECT_DRIVER_STATE_H
#define DDSPULSE_INSPECT_DRIVER_STATE_H

#include <cstddef>

#include "trace_call.h"
#include "warning_log.h"

namespace ddspulse::inspect {

class DriverState {
  public:
    explicit DriverState(WarningLog& log) : log_(log) {}

    void follow(const TraceCall& call) {
        if (state_ == State::Open && call.kind != CallKind::DriverClose) return;
        follow_change(call);
    }
    // The end of the trace.
    void finish() { end_stretch(); }

  private:
    enum class State { NeverOpened, Open, Closed, OpenFailed };

    void follow_change(const TraceCall& call);
    void end_stretch();

    WarningLog& log_;
    State state_ = State::NeverOpened;
    int since_line_ = 0;  // the close or the failed open
    int since_result_ = 0;
    // Calls that succeeded with no driver open, since the state last changed.
    int first_line_ = 0;
    int last_line_ = 0;
    long long count_ = 0;
    std::size_t place_ = 0;  // of the stretch's warning, reserved at its first call
};

}  // namespace ddspulse::inspect

#endif
