// The program library's C functions as the server calls them: text in, text out.
#ifndef DDSPULSE_TANGO_PROGRAM_CALLS_H
#define DDSPULSE_TANGO_PROGRAM_CALLS_H

#include <string>
#include <string_view>

namespace ddspulse::tango {

// What `ddspulse-load --check --format json` prints for the program named `source`.
std::string dry_run_text(std::string_view program, const std::string& source);

// The load's receipt as `ddspulse-load --receipt` writes it (ddspulse_program_load_n with
// `options_json`, which gives "tool_receipt").
std::string load_receipt(std::string_view program, const std::string& source,
                         const std::string& options_json);

}  // namespace ddspulse::tango

#endif
