// The board simulator: the driver's four operations, without hardware.
//
// Strict by default, it refuses what the port-I/O driver refuses, with the same results: a
// call while not open, from another thread than the opener, for a port outside the board's
// eight, or a value that is not a byte. Code tested here then behaves the same on the board.
// KXIODRV_LENIENT=1 accepts every call instead.
//
// The settings are read at the process's first call and again at each InitMorvix that opens
// the simulator, so that one process can run one experiment after another. A rejected setting,
// or a trace that cannot be written, makes every call fail, so that a misconfigured run never
// passes for a good one.
//
// With a trace, the trace is the board: one process at a time writes it, and another's
// InitMorvix is refused. Without one, each process has a simulated board of its own.
#include <cstdint>
#include <cstdlib>

#include "ddspulse/driver_advice.h"
#include "ddspulse/number_rules.h"
#include "ddspulse/result_codes.h"
#include "kxiodrv.h"
#include "simulator_config.h"
#include "simulator_platform.h"
#include "trace_line.h"
#include "trace_session.h"

namespace kxiodrv_sim {
namespace {

struct Simulator {
    SimulatorConfig config;
    bool configured;         // the settings have been read
    bool open;               // between an InitMorvix that opened and its CloseMorvix
    ThreadId owner;          // the thread that opened
    std::uint64_t accepted;  // kx_outp calls accepted since the open
    bool failed;             // the injected failure has happened
    bool told_not_open;      // a call while closed was explained; again after the next open
    bool told_outside;       // a port outside the board was explained, in this open
};

constexpr const char* kName = "KXIODRV simulator";

Simulator sim = {};

bool usable() {
    return sim.config.verdict == ConfigVerdict::accepted && !trace_broken();
}

void read_settings(TraceStart (*start_trace)(const char* path)) {
    sim.configured = true;
    sim.config = read_config_from_environment();
    TraceStart start = start_trace(sim.config.trace_path);
    if (start == TraceStart::held) sim.config.verdict = ConfigVerdict::board_held;
    if (start == TraceStart::refused) sim.config.verdict = ConfigVerdict::rejected;
}

// The settings for calls made before the process's first InitMorvix.
void configure_once() {
    if (!sim.configured) read_settings(trace_start_before_open);
}

// Fresh settings, trace and call count for an InitMorvix that opens.
void start_session(ThreadId caller) {
    read_settings(trace_start_session);
    if (!usable()) return;
    sim.open = true;
    sim.owner = caller;
    sim.accepted = 0;
    sim.failed = false;
    sim.told_not_open = false;
    sim.told_outside = false;
}

// 0 when the calling thread may use the simulator; else the refusal. A setting that was not
// accepted has been reported when it was read.
int refusal(ThreadId caller, const char* call) {
    if (!usable()) return KXIODRV_PORTIO_NOT_OPEN;
    if (sim.config.lenient) return 0;
    if (!sim.open) {
        if (!sim.told_not_open) ddspulse::driver_advice::tell_not_open(kName, call);
        sim.told_not_open = true;
        return KXIODRV_PORTIO_NOT_OPEN;
    }
    return sim.owner == caller ? 0 : KXIODRV_PORTIO_OTHER_THREAD;
}

int port_refusal(ThreadId caller, PortAddress port, const char* call) {
    if (int r = refusal(caller, call)) return r;
    // Unsigned: a port below the base wraps far above the last offset.
    bool on_board =
        static_cast<unsigned>(port) - sim.config.port_base < ddspulse::numbers::kBoardPorts;
    if (sim.config.lenient || on_board) return 0;
    if (!sim.told_outside) {
        ddspulse::driver_advice::tell_outside_board(kName, call, port, sim.config.port_base);
    }
    sim.told_outside = true;
    return KXIODRV_PORTIO_OUTSIDE_BOARD;
}

// The call's result, or -1 when its line cannot be written; the simulator is closed then, so
// that the next InitMorvix starts anew. The line is formatted only when a trace takes it, so
// that an untraced call costs a few times a call that does nothing.
template <typename FormatLine>
int traced(int result, FormatLine format_line) {
    if (!trace_takes_lines()) return result;
    TraceLine line;
    format_line(&line);
    if (trace_record(line)) return result;
    sim.open = false;
    return KXIODRV_PORTIO_NOT_OPEN;
}

int open_result(ThreadId caller) {
    if (!sim.open) {
        start_session(caller);
        if (sim.config.verdict == ConfigVerdict::bad_port_base) return KXIODRV_PORTIO_BAD_PORT_BASE;
        if (sim.config.verdict == ConfigVerdict::board_held) return KXIODRV_PORTIO_BOARD_HELD;
        return sim.open ? sim.config.open_result : KXIODRV_PORTIO_NOT_OPEN;
    }
    if (!sim.config.lenient && sim.owner != caller) return KXIODRV_PORTIO_OTHER_THREAD;
    return sim.config.open_result;  // already open: the same run goes on
}

int close_result(ThreadId caller, bool* closes) {
    *closes = false;
    if (int r = refusal(caller, "CloseMorvix")) return r;
    *closes = sim.open;
    sim.open = false;
    return sim.config.close_result;
}

int write_result(ThreadId caller, PortAddress port, int value) {
    if (int r = port_refusal(caller, port, "kx_outp")) return r;
    if (!sim.config.lenient && (value < 0 || value > 0xFF)) return KXIODRV_PORTIO_NOT_A_BYTE;
    ++sim.accepted;
    bool fails = sim.accepted == sim.config.fail_at || (sim.failed && sim.config.fail_sticky);
    if (!fails) return DDSPULSE_DONE;
    sim.failed = true;
    return sim.config.fail_value;
}

int read_result(ThreadId caller, PortAddress port) {
    if (int r = port_refusal(caller, port, "kx_inp")) return r;
    return sim.config.status;
}

}  // namespace

void forget_inherited_state() {
    sim.open = false;
    sim.owner = 0;
    // The driver is the parent's, not one the child forgot to open: its refusals say nothing
    // until it opens one of its own.
    sim.told_not_open = true;
    trace_forget();
}

}  // namespace kxiodrv_sim

using kxiodrv_sim::SimulatorLock;
using kxiodrv_sim::TraceLine;

extern "C" {

int KXIODRV_CALL InitMorvix(void) {
    SimulatorLock lock;
    int result = kxiodrv_sim::open_result(kxiodrv_sim::current_thread());
    return kxiodrv_sim::traced(
        result, [result](TraceLine* line) { kxiodrv_sim::format_open_line(result, line); });
}

int KXIODRV_CALL CloseMorvix(void) {
    SimulatorLock lock;
    kxiodrv_sim::configure_once();
    bool closes = false;
    int result = kxiodrv_sim::close_result(kxiodrv_sim::current_thread(), &closes);
    result = kxiodrv_sim::traced(
        result, [result](TraceLine* line) { kxiodrv_sim::format_close_line(result, line); });
    if (closes && !kxiodrv_sim::trace_end_session()) return KXIODRV_PORTIO_NOT_OPEN;
    return result;
}

int KXIODRV_CALL kx_outp(PortAddress port, int value) {
    SimulatorLock lock;
    kxiodrv_sim::configure_once();
    int result = kxiodrv_sim::write_result(kxiodrv_sim::current_thread(), port, value);
    return kxiodrv_sim::traced(result, [=](TraceLine* line) {
        kxiodrv_sim::format_write_line(port, value, result, line);
    });
}

int KXIODRV_CALL kx_inp(PortAddress port) {
    SimulatorLock lock;
    kxiodrv_sim::configure_once();
    int result = kxiodrv_sim::read_result(kxiodrv_sim::current_thread(), port);
    return kxiodrv_sim::traced(
        result, [=](TraceLine* line) { kxiodrv_sim::format_read_line(port, result, line); });
}

// Says that this library is the simulator to a program that asks at run time; the maker's DLL
// has no such function. Not a driver operation: no program links it.
KXIODRV_API const char* kxiodrv_simulator_identity(void) {
    return "ddspulse board simulator";
}

}  // extern "C"
