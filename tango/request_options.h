// A client's options for one check or load, given as a JSON object beside the program text.
#ifndef DDSPULSE_TANGO_REQUEST_OPTIONS_H
#define DDSPULSE_TANGO_REQUEST_OPTIONS_H

#include <string>

#include "board_device.h"

namespace ddspulse::tango {

// {"source": NAME, "retries": 0 to 100, "run": true or false}, each optional; "" is {}. Throws
// Refused naming the key and what it may be.
LoadRequest load_request_of(const std::string& options_json);

// {"source": NAME}, or "".
std::string check_source_of(const std::string& options_json);

}  // namespace ddspulse::tango

#endif
