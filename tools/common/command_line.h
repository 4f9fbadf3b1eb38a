// How every tool reads its command line: CLI11's parse, with --help and --version answered on
// standard output and a mistake explained on standard error, as the status the tool exits with.
#ifndef DDSPULSE_TOOLS_COMMAND_LINE_H
#define DDSPULSE_TOOLS_COMMAND_LINE_H

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>

namespace ddspulse::tools {

// Nothing when the tool is to go on; else its exit status: 0 after --help or --version,
// `refused` for a mistake.
inline std::optional<int> parse_command_line(CLI::App& app, int argc, const char* const* argv,
                                             std::ostream& out, std::ostream& err, int refused) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e, out, err) == 0 ? 0 : refused;
    }
    return std::nullopt;
}

}  // namespace ddspulse::tools

#endif
