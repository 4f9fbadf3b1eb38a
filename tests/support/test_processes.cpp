/*
 * Runs shell commands through popen and gathers their output until the pipe ends, then takes the
 * exit status.
 */
#include "test_processes.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace ddspulse_tests {

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so each one closes, escapes and reopens
    // them: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

CommandRun run_command(const std::string& command) {
    CommandRun run{-1, ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start " << command;
        return run;
    }
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
    // Waits for the child to end.
    run.status = pclose(pipe);
    return run;
}

}  // namespace ddspulse_tests
