// Board state, its setters, and the control commands that frame every load.
#include "board_state.h"

#include "register_word.h"

namespace ddspulse {

BoardState board_state = {0x340, 0.127, 0};

}  // namespace ddspulse

using ddspulse::board_state;
using ddspulse::write_register;

namespace {

using ddspulse::kInstructionWordBytes;
using ddspulse::kRegisterWordBytes;

bool is_load_target(int target) {
    return target >= TARGET_INSTRUCTIONS && target <= TARGET_PHASE_B;
}

}  // namespace

extern "C" {

void board_set_port_base(int base) {
    board_state.port_base = base;
}

void board_set_clock_mhz(double mhz) {
    board_state.clock_ghz = mhz / 1000.0;
}

int board_begin_load(int target) {
    // A wrong target is refused before the reset write, so the board is left as it was.
    if (!is_load_target(target)) return BOARD_ERR_INVALID_ARGUMENT;
    if (int r = write_register(REG_RESET, 0)) return r;
    int word_bytes = kRegisterWordBytes;
    if (target == TARGET_INSTRUCTIONS) {
        board_state.instruction_count = 0;
        word_bytes = kInstructionWordBytes;
    }
    if (int r = write_register(REG_WORD_BYTES, word_bytes)) return r;
    if (int r = write_register(REG_TARGET, target)) return r;
    return write_register(REG_LOAD_ADDRESS, 0);
}

int board_end_load(void) {
    return write_register(REG_LOAD_END, 0);
}

int board_run(void) {
    struct Write {
        int offset;
        int value;
    };
    static constexpr Write kRunSequence[] = {
        {REG_RESET, 0},           {REG_WORD_BYTES, 0xFF}, {REG_TARGET, 0xFF},
        {REG_LOAD_ADDRESS, 0xFF}, {REG_LOAD_END, 0},      {REG_RUN, 0},
    };
    for (const Write& w : kRunSequence) {
        if (int r = write_register(w.offset, w.value)) return r;
    }
    return 0;
}

int board_halt(void) {
    return write_register(REG_RESET, 0);
}

int board_read_status(void) {
    return kx_inp(ddspulse::register_port(REG_STATUS));
}

}  // extern "C"
