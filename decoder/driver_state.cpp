#include "driver_state.h"

#include <string>

namespace ddspulse::inspect {

void DriverState::follow_change(const TraceCall& call) {
    if (call.kind == CallKind::DriverOpen) {
        if (state_ == State::Open) return;
        // Has to come before the state changes, because the warning is worded from the old state
        // and line.
        end_stretch();
        state_ = call.result == 0 ? State::Open : State::OpenFailed;
        since_line_ = call.line;
        since_result_ = call.result;
        return;
    }
    if (state_ == State::Open) {
        // A failed close leaves the driver open.
        if (call.kind == CallKind::DriverClose && call.result == 0) {
            state_ = State::Closed;
            since_line_ = call.line;
        }
        return;
    }
    if (call.result != 0) return;  // refused, as the board's driver does
    if (count_ == 0) {
        first_line_ = call.line;
        place_ = log_.reserve(call.line);
    }
    last_line_ = call.line;
    ++count_;
}

void DriverState::end_stretch() {
    if (count_ == 0) return;
    std::string when;
    switch (state_) {
        case State::NeverOpened:
            when = "before the driver was opened (no InitMorvix)";
            break;
        case State::Closed:
            when = "after the driver was closed at line " + std::to_string(since_line_);
            break;
        case State::OpenFailed:
            when = "after InitMorvix failed at line " + std::to_string(since_line_) + " (result " +
                   std::to_string(since_result_) + ")";
            break;
        case State::Open:
            break;
    }
    log_.give(place_, first_line_, last_line_,
              std::to_string(count_) + (count_ == 1 ? " call" : " calls") + " " + when +
                  " succeeded in this trace; the board's driver refuses " +
                  (count_ == 1 ? "it" : "them") + " with -1");
    count_ = 0;
}

}  // namespace ddspulse::inspect
