// Fuzz target: ddspulse-inspect reads arbitrary text as a trace, with options chosen by the first
// byte. Every run must end in a report (exit 0 or 1, nothing on standard error but the warning
// for a clock that looks like Hz) or in a clean error (exit 2 with a message); a JSON report must
// parse.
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

// Index 0 gives no --clock-mhz; the last two are outside what a board can have, and the one
// before them looks like Hz.
const char* const kClocks[] = {nullptr, "100", "127", "63.7", "0.001", "1e6", "1e-300", "1000001"};
constexpr std::size_t kFirstBadClock = 6;
constexpr std::size_t kHzLikeClock = 5;
constexpr const char* kHzLikeWarning =
    "ddspulse-inspect: warning: --clock-mhz 1e6: in Hz? --clock-mhz is in MHz: a board's clock "
    "above 1000 MHz is rare\n";
const char* const kPortBases[] = {"0x340", "0x300", "0", "0xfff8"};

struct Run {
    std::vector<const char*> argv{"ddspulse-inspect"};
    bool json = false;
    bool bad_clock = false;
    bool hz_like_clock = false;  // warned of on standard error
};

// Bits 0-2 pick a clock (or none), 3-4 a port base, 5 JSON, 6 a diagram, 7 its linear axis
// from instruction 1 on.
Run options_from(std::uint8_t choice) {
    Run run;
    std::size_t clock = choice & 0x07u;
    if (kClocks[clock] != nullptr) {
        run.argv.push_back("--clock-mhz");
        run.argv.push_back(kClocks[clock]);
    }
    run.bad_clock = clock >= kFirstBadClock;
    run.hz_like_clock = clock == kHzLikeClock;
    run.argv.push_back("--port-base");
    run.argv.push_back(kPortBases[(choice >> 3) & 0x03u]);
    if (choice & 0x20u) {
        run.argv.push_back("--format");
        run.argv.push_back("json");
        run.json = true;
    }
    if (choice & 0x40u) {
        run.argv.push_back("--svg");
        run.argv.push_back("/dev/null");
    }
    if (choice & 0x80u) {
        for (const char* option : {"--axis", "linear", "--from", "1"}) run.argv.push_back(option);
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
    if (run.bad_clock) {
        require(status == ddspulse::inspect::kExitError, "a clock no board has exits 2");
        require(out.str().empty(), "a clock no board has gives no report");
    }
    if (status == ddspulse::inspect::kExitError) {
        require(!err.str().empty(), "an error is explained on standard error");
        return 0;
    }
    require(status == ddspulse::inspect::kExitDecoded || status == ddspulse::inspect::kExitWarnings,
            "the exit status is 0, 1 or 2");
    require(err.str() == (run.hz_like_clock ? kHzLikeWarning : ""),
            "a decoded trace puts nothing on standard error but a clock's warning");
    require(!out.str().empty(), "a decoded trace gives a report");
    if (run.json) {
        require(nlohmann::json::accept(out.str()), "the JSON report is one valid JSON document");
    }
    return 0;
}
