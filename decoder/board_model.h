// Follows a trace's port writes as the board receives them and collects what it holds.
#ifndef DDSPULSE_INSPECT_BOARD_MODEL_H
#define DDSPULSE_INSPECT_BOARD_MODEL_H

#include <vector>

#include "board_contents.h"
#include "call_source.h"
#include "trace_call.h"

namespace ddspulse::inspect {

// port_base: the board's first port, 0 to 0xFFFF. The calls are taken one at a time, with a
// few ahead: only what the board holds is kept.
BoardContents decode_trace(CallSource& calls, int port_base);
BoardContents decode_trace(const std::vector<TraceCall>& calls, int port_base);

}  // namespace ddspulse::inspect

#endif
