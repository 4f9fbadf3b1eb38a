/*
 * Runs a tool as a shell child and gathers what it left behind. load() and inspect() pass a
 * program path and arguments to run(), which quotes them into one command line, points the
 * standard streams at files in the scratch folder and reads the results back from there. SetUp()
 * must have set dir_ first, since those files live under it.
 */
#include "load_test_support.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

namespace load_test {

std::vector<std::string> write_lines(const std::string& trace) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("kx_outp ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

void LoadTest::SetUp() {
    scratch_ = std::make_unique<ddspulse_tests::TempFolder>("ddspulse-load-test");
    dir_ = scratch_->path();
}

void LoadTest::TearDown() {
    scratch_.reset();
}

std::string LoadTest::program_file(const std::string& name, const std::string& text) {
    std::filesystem::path path = dir_ / name;
    write_file(path, text);
    return path.string();
}

ToolRun LoadTest::run(const std::string& tool, const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
    std::filesystem::path trace = dir_ / "trace.txt";
    std::filesystem::remove(trace);
    // The -u options drop simulator settings inherited from the caller, so these take effect only
    // when `env` sets them again. Assignments apply in order, so a KXIODRV_TRACE in `env` replaces
    // the one set here.
    std::string command =
        "env -u KXIODRV_FAIL_AT -u KXIODRV_FAIL_VALUE -u KXIODRV_FAIL_STICKY -u KXIODRV_STATUS "
        "-u KXIODRV_OPEN_RESULT -u KXIODRV_CLOSE_RESULT KXIODRV_TRACE=" +
        shell_quoted(trace.string());
    for (const std::string& setting : env) command += " " + shell_quoted(setting);
    command += " " + shell_quoted(tool);
    for (const std::string& arg : args) command += " " + shell_quoted(arg);
    command += " >" + shell_quoted((dir_ / "out").string()) + " 2>" +
               shell_quoted((dir_ / "err").string()) + " <" + shell_quoted((dir_ / "in").string());
    // Made only when absent, so a test can put its own standard input at "in" beforehand; the
    // shell needs it to exist.
    if (!std::filesystem::exists(dir_ / "in")) write_file(dir_ / "in", "");
    int raw = std::system(command.c_str());
    int status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return {status, read_file(dir_ / "out"), read_file(dir_ / "err"),
            std::filesystem::exists(trace) ? read_file(trace) : ""};
}

std::string simulator_line() {
    return "driver: " + std::filesystem::canonical(DDSPULSE_SIMULATOR_LIBRARY).string() +
           " (the board simulator: no board is driven)";
}

std::string simulator_load_warning() {
    return "ddspulse-load: " + simulator_line() + "\n";
}

ToolRun LoadTest::load(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return run(DDSPULSE_LOAD_PROGRAM, args, env);
}

ToolRun LoadTest::inspect(const std::string& trace, const std::vector<std::string>& args) {
    // Not trace.txt, which run() deletes before the tool starts.
    std::string path = program_file("inspected_trace.txt", trace);
    std::vector<std::string> all = args;
    all.push_back(path);
    return run(DDSPULSE_INSPECT_PROGRAM, all, {});
}

}  // namespace load_test
