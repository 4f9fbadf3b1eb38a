// One driver call as the board simulator records it in a trace.
#ifndef DDSPULSE_INSPECT_TRACE_CALL_H
#define DDSPULSE_INSPECT_TRACE_CALL_H

namespace ddspulse::inspect {

enum class CallKind { DriverOpen, DriverClose, PortWrite, PortRead };

struct TraceCall {
    CallKind kind;
    int line;    // 1-based line number in the trace
    int port;    // 0 to 0xFFFF; port calls only
    int value;   // the int passed to kx_outp; writes only
    int result;  // what the driver returned
};

}  // namespace ddspulse::inspect

#endif
