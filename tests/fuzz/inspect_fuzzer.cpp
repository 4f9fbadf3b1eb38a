// Fuzz target: ddspulse-inspect reads arbitrary text as a trace, with options chosen by the first
// byte. Every run must end in a report (exit 0 or 1, nothing on standard error) or in a clean
// error (exit 2 with a message); a JSON report must parse.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "inspect_cli.h"
#include "word_checks.h"

namespace {

using word_checks::require;

const char* const kClocks[] = {"100", "127", "63.7", "0.001"};
const char* const kPortBases[] = {"0x340", "0x300", "0", "0xfff8"};

struct Run {
    std::vector<const char*> argv{"ddspulse-inspect"};
    bool json = false;
};

// Bits 0-1 pick a clock (or none), 2-3 a port base, 4 JSON, 5 a diagram.
Run options_from(std::uint8_t choice) {
    Run run;
    if (choice & 0x03) {
        run.argv.push_back("--clock-mhz");
        run.argv.push_back(kClocks[choice & 0x03]);
    }
    run.argv.push_back("--port-base");
    run.argv.push_back(kPortBases[(choice >> 2) & 0x03]);
    if (choice & 0x10) {
        run.argv.push_back("--format");
        run.argv.push_back("json");
        run.json = true;
    }
    if (choice & 0x20) {
        run.argv.push_back("--svg");
        run.argv.push_back("/dev/null");
    }
    run.argv.push_back("-");
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Run run = options_from(data[0]);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    std::ostringstream out;
    std::ostringstream err;
    int status = ddspulse::inspect::run_inspect(static_cast<int>(run.argv.size()), run.argv.data(),
                                                in, out, err);
    if (status == ddspulse::inspect::kExitError) {
        require(!err.str().empty(), "an error is explained on standard error");
        return 0;
    }
    require(status == ddspulse::inspect::kExitDecoded || status == ddspulse::inspect::kExitWarnings,
            "the exit status is 0, 1 or 2");
    require(err.str().empty(), "a decoded trace puts nothing on standard error");
    require(!out.str().empty(), "a decoded trace gives a report");
    if (run.json) {
        require(nlohmann::json::accept(out.str()), "the JSON report is one valid JSON document");
    }
    return 0;
}
