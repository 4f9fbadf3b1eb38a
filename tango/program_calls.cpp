/*
 * Wraps the program library's C functions so that each returned buffer is copied into a
 * std::string and given back.
 */
#include "program_calls.h"

#include <memory>
#include <new>

#include "ddspulse/program.h"

namespace ddspulse::tango {
namespace {

// A text the program library returned; NULL only when its memory ran out.
std::string taken(char* text) {
    // Owned from the start, so the buffer goes back through the library's own function even if
    // copying it throws.
    std::unique_ptr<char, decltype(&ddspulse_program_free)> owned(text, &ddspulse_program_free);
    if (!owned) throw std::bad_alloc();
    return owned.get();
}

}  // namespace

std::string dry_run_text(std::string_view program, const std::string& source) {
    // Two steps: the dry run's report, then its tool text.
    std::string report =
        taken(ddspulse_program_dry_run_n(program.data(), program.size(), nullptr, source.c_str()));
    return taken(ddspulse_program_tool_text(report.c_str()));
}

std::string load_receipt(std::string_view program, const std::string& source,
                         const std::string& options_json) {
    return taken(ddspulse_program_load_n(program.data(), program.size(), nullptr, source.c_str(),
                                         options_json.c_str()));
}

}  // namespace ddspulse::tango
