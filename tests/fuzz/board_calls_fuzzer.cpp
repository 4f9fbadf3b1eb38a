// Fuzz target: the input is a sequence of library calls with arbitrary arguments, each with a
// driver failure injected at an arbitrary write, and every call's writes and result are checked
// against the properties the board relies on.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ddspulse/board.h"
#include "fuzz_input.h"
#include "instruction_args.h"
#include "recording_driver.h"
#include "word_checks.h"

namespace {

using fuzz_input::any_double;
using fuzz_input::any_int;
using recording_driver::PortWrite;
using word_checks::require;

bool in_range(int value, int low, int high) {
    return value >= low && value <= high;
}

// The value expected in the word's operand field: opcode 2 sends data less 1 and opcode 7 data
// less 2. For opcode 2, data 1 gives 0, the lowest accepted, and data 0 gives -1, which is
// refused. Widened to long long first, since INT_MIN less 1 would overflow an int.
long long operand_of(const Instruction& i) {
    return static_cast<long long>(i.data) - (i.opcode == 2 ? 1 : i.opcode == 7 ? 2 : 0);
}

bool fields_in_range(const Instruction& i) {
    return in_range(i.freq_reg, 0, 15) && in_range(i.phase_a_reg, 0, 15) &&
           in_range(i.enable_a, 0, 1) && in_range(i.phase_b_reg, 0, 15) &&
           in_range(i.enable_b, 0, 1) && in_range(i.flags, 0, 1023) && in_range(i.opcode, 0, 8) &&
           operand_of(i) >= 0 && operand_of(i) <= 0xFFFFF;
}

// What the board has been told so far, as far as the properties need it.
class Session {
  public:
    // The library keeps its port base, clock and numbering from one fuzz input to the next within
    // the process. Setting them here, and opening a load that restarts the numbering, makes them
    // agree with this object's fields, so an input gives the same result whatever ran before it.
    explicit Session(FuzzedDataProvider& in) : in_(in) {
        board_set_port_base(port_base_);
        board_set_clock_mhz(clock_mhz_);
        recording_driver::reset();
        require(board_begin_load(TARGET_INSTRUCTIONS) == 0, "a clean load opens");
    }

    // The failure is armed before the call is chosen and holds for this call only, as the next one
    // resets the recorder. The order of the draws gives the input bytes their meaning, so changing
    // it changes what saved inputs do.
    void next_call() {
        arm_failure();
        switch (in_.ConsumeIntegralInRange(0, 11)) {
            case 0:
                set_port_base(any_int(in_));
                break;
            case 1:
                set_clock(any_double(in_));
                break;
            case 2:
                begin_load(any_int(in_));
                break;
            case 3:
                check_sequence(board_end_load(), {{REG_LOAD_END, 0}});
                break;
            case 4:
                run();
                break;
            case 5:
                check_sequence(board_halt(), {{REG_RESET, 0}});
                break;
            case 6:
                read_status(any_int(in_));
                break;
            case 7:
                frequency(any_double(in_));
                break;
            case 8:
                phase(any_double(in_));
                break;
            case 9:
                instruction(0);
                break;
            case 10:
                instruction(1);
                break;
            default:
                instruction(2);
                break;
        }
    }

  private:
    struct RegisterWrite {
        int offset;
        int value;
    };

    void arm_failure() {
        recording_driver::reset();
        // Writes count from 1, so 0 means no failure. The longest call makes 10 writes, so 11 is
        // never reached either, and a shorter call is left whole by any position beyond its last
        // write.
        fail_at_ = in_.ConsumeIntegralInRange<std::size_t>(0, 11);
        fail_value_ = any_int(in_);
        // 0 is the driver's success, so it could not stand for a failure.
        if (fail_value_ == 0) fail_value_ = 1;
        recording_driver::fail_write(fail_at_, fail_value_);
    }

    const std::vector<PortWrite>& writes() const { return recording_driver::writes(); }

    // Every write lands on one of the board's registers with a byte; nothing is read.
    void check_every_write() const {
        for (const auto& w : writes()) {
            // The port base can be any int, so ports may wrap: with base 65534, offset 4 is port
            // 2.
            require(word_checks::register_offset(port_base_, w.port) >= 0,
                    "every port is one of the board's eight, modulo 65536");
            require(w.value >= 0 && w.value <= 255, "every value written is a byte");
        }
        // read_status does not come through here and checks its single read itself.
        require(recording_driver::reads().empty(), "only the status read reads");
    }

    // A call that would make `full` writes stops at the failing one and returns its value.
    // True when the call was not cut short.
    bool check_count(int result, std::size_t full) const {
        // Example for a call of 4 writes: with fail_at_ 3 there must be exactly 3 writes and the
        // result must be fail_value_; with fail_at_ 0 or 5 there must be all 4, and the caller
        // judges the result.
        check_every_write();
        if (fail_at_ >= 1 && fail_at_ <= full) {
            require(writes().size() == fail_at_, "a failed write is the call's last");
            require(result == fail_value_, "a failed write's result is returned unchanged");
            return false;
        }
        require(writes().size() == full, "a call makes all of its writes");
        return true;
    }

    void check_sequence(int result, std::vector<RegisterWrite> expected) const {
        // Comes before the loop because its limit on the number of writes keeps expected[i] inside
        // the list. After a failure the loop still compares the writes that were made.
        bool complete = check_count(result, expected.size());
        for (std::size_t i = 0; i < writes().size(); ++i) {
            require(
                word_checks::register_offset(port_base_, writes()[i].port) == expected[i].offset &&
                    writes()[i].value == expected[i].value,
                "a control command writes its registers in order");
        }
        if (complete) require(result == 0, "a complete control command returns 0");
    }

    // Every write so far, the failed one included, went to the data register.
    void check_all_to_data_register() const {
        for (const auto& w : writes()) {
            require(word_checks::register_offset(port_base_, w.port) == REG_DATA,
                    "words go to the data register");
        }
    }

    void check_data_word(int result, double real) const {
        bool complete = check_count(result, 4);
        check_all_to_data_register();
        // A word cut short has sent its leading bytes, most significant first.
        int sent = static_cast<int>(writes().size());
        std::uint64_t word = word_checks::expected_word(real);
        // After 3 of 4 bytes the shift is 8, so a word of 0x12345678 must have sent 0x123456; a
        // whole word is not shifted.
        require(word_checks::word_from_bytes(writes(), 0, sent) == word >> (8 * (4 - sent)),
                "a word is its real value truncated, modulo 2^32");
        if (complete) require(result == 0, "a complete word returns 0");
    }

    void set_port_base(int base) {
        // Later checks work out register offsets from this copy, so it has to change together with
        // the library's.
        port_base_ = base;
        board_set_port_base(base);
        require(writes().empty(), "setting the port base writes nothing");
    }

    void set_clock(double mhz) {
        clock_mhz_ = mhz;
        board_set_clock_mhz(mhz);
        require(writes().empty(), "setting the clock writes nothing");
    }

    void begin_load(int target) {
        int result = board_begin_load(target);
        // Relies on the valid targets being consecutive numbers from TARGET_INSTRUCTIONS to
        // TARGET_PHASE_B. A refusal comes before any write, so the armed failure plays no part in
        // it.
        if (!in_range(target, TARGET_INSTRUCTIONS, TARGET_PHASE_B)) {
            require(result == BOARD_ERR_INVALID_ARGUMENT && writes().empty(),
                    "a load of no memory is refused with nothing written");
            return;
        }
        // The same sizes that are checked for the words themselves: 10 bytes for an instruction, 4
        // for a frequency or phase.
        int word_bytes = target == TARGET_INSTRUCTIONS ? 10 : 4;
        check_sequence(result, {{REG_RESET, 0},
                                {REG_WORD_BYTES, word_bytes},
                                {REG_TARGET, target},
                                {REG_LOAD_ADDRESS, 0}});
        // The numbering restarts once the reset write has gone through.
        if (target == TARGET_INSTRUCTIONS && fail_at_ != 1) next_number_ = 0;
    }

    // Passes through the registers of begin_load in the same order with other values, then ends
    // the load and starts. Neither this nor a halt changes next_number_, although both write the
    // reset register: only begin_load restarts the numbering.
    void run() {
        check_sequence(board_run(), {{REG_RESET, 0},
                                     {REG_WORD_BYTES, 0xFF},
                                     {REG_TARGET, 0xFF},
                                     {REG_LOAD_ADDRESS, 0xFF},
                                     {REG_LOAD_END, 0},
                                     {REG_RUN, 0}});
    }

    void read_status(int status) {
        // Has to follow arm_failure, whose reset would come between otherwise. Any int is tried,
        // negative ones too, and must come back as it is.
        recording_driver::set_status(status);
        int result = board_read_status();
        require(result == status, "the status is returned unchanged");
        require(writes().empty() && recording_driver::reads().size() == 1 &&
                    word_checks::register_offset(port_base_, recording_driver::reads()[0]) ==
                        REG_STATUS,
                "the status read is one read of the status register");
    }

    void frequency(double mhz) {
        // The division and multiplication by 1000 must not be cancelled out: in doubles they can
        // change the last bit, and as the word is truncated, that bit can change the expected
        // word.
        double quotient = 4294967296.0 * mhz / (clock_mhz_ / 1000.0 * 1000.0);
        check_data_word(board_load_frequency(mhz), quotient);
    }

    void phase(double degrees) {
        // 90 degrees gives 1073741824, or 0x40000000. A full turn of 360 gives 2^32, which wraps
        // to 0. No angle is refused: four writes are expected for every value.
        check_data_word(board_load_phase(degrees), 4294967296.0 * degrees / 360.0);
    }

    // form 0: the full call; 1: channel B fixed; 2: flags only. Draws only the form's arguments.
    Instruction draw_instruction(int form) {
        // Registers start at 0 and both enables at 1. These are the values the shorter calls must
        // put in the word for the fields they do not take, since check_instruction compares the
        // decoded word with this struct for all three forms.
        Instruction i = {0, 0, 1, 0, 1, 0, 0, 0, 0.0};
        if (form <= 1) {
            i.freq_reg = any_int(in_);
            i.phase_a_reg = any_int(in_);
            i.enable_a = any_int(in_);
        }
        if (form == 0) {
            i.phase_b_reg = any_int(in_);
            i.enable_b = any_int(in_);
        }
        i.flags = any_int(in_);
        i.opcode = any_int(in_);
        i.data = any_int(in_);
        i.length_ns = any_double(in_);
        return i;
    }

    void instruction(int form) {
        const Instruction i = draw_instruction(form);
        int result = 0;
        if (form == 0) {
            result = load_instruction(i);
        } else if (form == 1) {
            result = board_load_instruction_fixed_b(i.freq_reg, i.phase_a_reg, i.enable_a, i.flags,
                                                    i.opcode, i.data, i.length_ns);
        } else {
            result = board_load_instruction_flags_only(i.flags, i.opcode, i.data, i.length_ns);
        }
        check_instruction(i, result);
    }

    void check_instruction(const Instruction& i, int result) {
        // The expected count before truncation: at 127 MHz, 100 ns is 12.7 cycles, less 3 is 9.7,
        // so the length word must be 9.
        double count = i.length_ns * (clock_mhz_ / 1000.0) - 3.0;
        // Written as a negated range so that a NaN count, for which both comparisons are false, is
        // refused as well. The count is compared before truncation, so 1.9 is too short.
        if (!fields_in_range(i) || !(count >= 2.0 && count <= 4294967295.0)) {
            require(result == BOARD_ERR_INVALID_ARGUMENT && writes().empty(),
                    "a refused instruction writes nothing");
            return;
        }
        bool complete = check_count(result, 10);
        check_all_to_data_register();
        // An instruction cut short takes no number: next_number_ stays, and the next complete one
        // must return it.
        if (!complete) return;
        require(result == next_number_, "instructions are numbered from 0 in load order");
        ++next_number_;
        auto f = word_checks::decode_instruction(writes(), 0);
        require(f.freq_reg == i.freq_reg && f.phase_a_reg == i.phase_a_reg &&
                    f.enable_a == i.enable_a && f.phase_b_reg == i.phase_b_reg &&
                    f.enable_b == i.enable_b && f.flags == i.flags && f.opcode == i.opcode &&
                    f.operand == operand_of(i),
                "an instruction word decodes back to its fields");
        double length = static_cast<double>(f.length);
        // Together the two comparisons say that length is the whole part of count: 9 <= 9.7 and
        // 9.7 < 10.
        require(length <= count && count < length + 1.0, "the length word is the count truncated");
    }

    FuzzedDataProvider& in_;
    // The starting base and clock, which the constructor hands to the library before the first
    // call.
    int port_base_ = 0x340;
    double clock_mhz_ = 127.0;
    // The number the next complete instruction must return.
    int next_number_ = 0;
    std::size_t fail_at_ = 0;
    int fail_value_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // A new session for each input, so no expectation carries over. It holds a reference to the
    // provider, which therefore has to be declared first.
    Session session(in);
    while (in.remaining_bytes() > 0) session.next_call();
    // Reached once the bytes are used up. Each call draws at least one byte while arming its
    // failure, so the loop ends; a call that runs out midway still finishes, with the provider's
    // fallback values.
    return 0;
}
