// What the library does before anything has set its state: a board at 0x340 with a 127 MHz
// clock, and instructions numbered from 0. Runs alone in its own process.
#include "board_fixture.h"

namespace {

TEST(InitialStateTest, BoardAt0x340With127MHzClockAndNumberingFrom0) {
    recording_driver::reset();
    // 1000 ns at 127 MHz: 127 cycles, of which 124 are counted.
    EXPECT_EQ(board_load_instruction_flags_only(0, 0, 0, 1000.0), 0);
    // 2^32 / 127 truncated.
    EXPECT_EQ(board_load_frequency(1.0), 0);
    EXPECT_EQ(board_read_status(), 0);
    EXPECT_EQ(recording_driver::writes(),
              data_bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7C,  //
                          0x02, 0x04, 0x08, 0x10}));
    EXPECT_EQ(recording_driver::reads(), std::vector<int>{0x340});
}

}  // namespace
