// Board state, its setters, and the control commands that frame every load.
#include "board_state.h"

#include "register_word.h"
#include "word_layout.h"

namespace ddspulse {

BoardState board_state = {static_cast<int>(vocabulary::kDefaultPortBase), 0.127, 0};

}  // namespace ddspulse

using ddspulse::board_state;
using ddspulse::write_sequence;
namespace layout = ddspulse::layout;

extern "C" {

void board_set_port_base(int base) {
    board_state.port_base = base;
}

void board_set_clock_mhz(double mhz) {
    board_state.clock_ghz = layout::clock_ghz_from_mhz(mhz);
}

int board_begin_load(int target) {
    // A wrong target is refused before the reset write, so the board is left as it was.
    if (!layout::is_load_target(target)) return BOARD_ERR_INVALID_ARGUMENT;
    const layout::BeginLoadWrites writes = layout::begin_load_writes(target);
    if (int r = ddspulse::write_register(writes[0].offset, writes[0].value)) return r;
    // The count restarts once the reset has reached the board.
    if (target == TARGET_INSTRUCTIONS) board_state.instruction_count = 0;
    return write_sequence<1>(writes);
}

int board_end_load(void) {
    return write_sequence(layout::kEndLoadWrites);
}

int board_run(void) {
    return write_sequence(layout::kRunWrites);
}

int board_halt(void) {
    return write_sequence(layout::kHaltWrites);
}

int board_read_status(void) {
    return kx_inp(ddspulse::register_port(REG_STATUS));
}

}  // extern "C"
