// --format program writes each instruction as it goes: the file must be the very text that the
// whole program, made first and written at once, gives for the same trace.
#if defined(DDSPULSE_INSPECT_WRITES_PROGRAMS)
#include <functional>
#include <string>

#include "board_fixture.h"
#include "ddspulse/program/read.h"
#include "ddspulse/program/write.h"
#include "inspect_test_support.h"
#include "instruction_args.h"

namespace {

using namespace inspect_test;
namespace program = ddspulse::program;

using ProgramFileTest = BoardTest;

// The trace lines of the writes recorded since the last call.
std::string recorded_lines() {
    // Registers and instructions come out one trace line per port write, in the order the library
    // made them, which is the form run_cli reads from its input.
    std::string text;
    for (const recording_driver::PortWrite& w : recording_driver::writes()) {
        text += write_line(w.port, w.value) + '\n';
    }
    // Emptying the recording lets one trace be put together from pieces: a case can take its lines
    // so far, add lines of its own, load more, and call this again without getting the first
    // writes twice.
    recording_driver::reset();
    return text;
}

// A memory whose load the trace never opened gives no value, while one opened and left empty gives
// an empty list. The two must stay apart, because a bank never loaded keeps its registers on the
// board, and the program text has to tell that from a load of nothing.
std::optional<std::vector<std::uint32_t>> bank_words(const BoardContents& contents, Memory memory,
                                                     const std::vector<RegisterEntry>& bank) {
    if (!load_opened(contents, memory)) return std::nullopt;
    std::vector<std::uint32_t> words;
    for (const RegisterEntry& entry : bank) words.push_back(entry.word);
    return words;
}

// The program file of the trace made whole: every instruction made into the program before
// any text is written.
std::string whole_program_file(const std::string& trace, double clock_mhz) {
    // The same decoder serves the streamed path and this one, so a difference between the two
    // texts points at the writing of the program and not at the reading of the trace.
    BoardContents contents = decode(trace);
    program::BoardWords words;
    words.port_base = contents.port_base;
    words.clock_mhz = clock_mhz;
    words.frequency = bank_words(contents, Memory::Frequency, contents.frequency);
    words.phase_a = bank_words(contents, Memory::PhaseA, contents.phase_a);
    words.phase_b = bank_words(contents, Memory::PhaseB, contents.phase_b);
    if (load_opened(contents, Memory::Instructions)) {
        // An instruction load that was opened must give a list even when no word follows. The
        // emplace also has to come before the loop, which appends through the optional.
        words.instructions.emplace();
        for (const InstructionEntry& entry : contents.instructions) {
            words.instructions->push_back(entry.word);
        }
    }
    return program::write_program(program::program_from_words(words), program::Format::toml);
}

// The fields run through their ranges at different rates, so a field written in the wrong place
// shows up. For n = 3 they are frequency register 3, phase A register 6 enabled, phase B register
// 15 disabled, flags 111, opcode 3, operand 3 and 130 ns. The ASSERT leaves only this helper; the
// test that calls it has to look for the fatal failure itself.
void load_instructions(int count) {
    board_begin_load(TARGET_INSTRUCTIONS);
    for (int n = 0; n < count; ++n) {
        ASSERT_EQ(load_instruction({n % 16, (n + 3) % 16, n % 2, (n * 5) % 16, (n + 1) % 2,
                                    (n * 37) % 1024, n % 9, n, 100.0 + 10.0 * n}),
                  n);
    }
}

struct StreamCase {
    const char* name;
    int status;  // 1 where the trace's warnings go with the file
    // A function and not a finished string, so that the library calls are made inside the loop,
    // after the recording is emptied. Traces built along with the table would be recorded before
    // the first reset.
    std::function<std::string()> trace;
};

TEST_F(ProgramFileTest, TheStreamedFileIsTheWholeProgramsText) {
    // The same 100 MHz stands in three places that must agree: here for the library, in the
    // --clock-mhz argument, and in the call of whole_program_file.
    board_set_clock_mhz(100.0);
    const StreamCase cases[] = {
        {"every memory loaded", 0,
         [] {
             board_begin_load(TARGET_FREQUENCY);
             board_load_frequency(6.25);
             board_load_frequency(12.5);
             board_begin_load(TARGET_PHASE_A);
             board_load_phase(90.0);
             board_begin_load(TARGET_PHASE_B);
             for (double d : {0.0, 45.0, 180.0}) board_load_phase(d);
             load_instructions(4);
             board_end_load();
             return recorded_lines();
         }},
        {"phase banks never loaded: their registers kept", 0,
         [] {
             board_begin_load(TARGET_FREQUENCY);
             board_load_frequency(1.0);
             load_instructions(6);
             board_end_load();
             return recorded_lines();
         }},
        {"every memory opened and none written", 0,
         [] {
             for (int target :
                  {TARGET_FREQUENCY, TARGET_PHASE_A, TARGET_PHASE_B, TARGET_INSTRUCTIONS}) {
                 board_begin_load(target);
             }
             board_end_load();
             return recorded_lines();
         }},
        {"no instruction load opened", 0,
         [] {
             board_begin_load(TARGET_PHASE_B);
             board_load_phase(30.0);
             board_end_load();
             return recorded_lines();
         }},
        {"the last instruction word cut short", 1,
         [] {
             load_instructions(2);
             // Two whole instructions are taken from the recording first; the five bytes then
             // added by hand begin a third word that never gets its remaining bytes.
             std::string text = recorded_lines();
             for (int b : {0x01, 0x02, 0x03, 0x04, 0x05}) text += write_line(0x346, b) + '\n';
             return text;
         }},
        {"failed and foreign writes among the loads", 1,
         [] {
             load_instructions(3);
             // The recording is taken here, before the fourth instruction is loaded, so the two
             // odd lines land between the third and the fourth. One is a write to the load's own
             // port with the result -1, the other goes to port 0x1340, outside the board's ports.
             std::string text = recorded_lines() + write_line(0x346, 0x10, -1) + '\n' +
                                write_line(0x1340, 0) + '\n';
             board_load_instruction_flags_only(1, 6, 0, 50.0);
             board_end_load();
             return text + recorded_lines();
         }},
        // Far more text than one block of the writer's.
        {"a program of many instructions", 0,
         [] {
             load_instructions(1500);
             board_end_load();
             return recorded_lines();
         }},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        recording_driver::reset();
        const std::string trace = "InitMorvix -> 0\n" + c.trace() + "CloseMorvix -> 0\n";
        // An ASSERT that failed inside load_instructions has only ended that helper, and the trace
        // would be short. Stopping here keeps that from being reported as a difference in the
        // program text.
        ASSERT_FALSE(HasFatalFailure());
        CliRun run = run_cli({"--format", "program", "--clock-mhz", "100", "-"}, trace);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, whole_program_file(trace, 100.0));
        // The whole program goes through the same writer: the file read back must also hold
        // each instruction of the trace once.
        program::ReadResult read = program::read_program(run.out, program::Format::toml);
        EXPECT_TRUE(read.problems.errors.empty()) << run.out;
        EXPECT_EQ(read.program.instructions.size(), decode(trace).instructions.size());
    }
}

}  // namespace
#endif
