// A shell command run as a child process, with what it printed.
#ifndef DDSPULSE_TESTS_TEST_PROCESSES_H
#define DDSPULSE_TESTS_TEST_PROCESSES_H

#include <string>

namespace ddspulse_tests {

struct CommandRun {
    int status;  // as pclose gives it; -1 when the command could not be started
    std::string out;
};

// The text as one word of a POSIX shell's command line, whatever it holds.
std::string shell_quoted(const std::string& text);

// Runs the command through the shell and collects its standard output; a test failure when it
// cannot be started.
CommandRun run_command(const std::string& command);

}  // namespace ddspulse_tests

#endif
