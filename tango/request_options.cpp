/*
 * Turns the JSON text of a client's options into checked values, or throws Refused with a message
 * that says what was expected. Both entry points parse the text into an object first and then walk
 * its keys, so an unknown key or a wrong value is refused instead of being skipped. An option the
 * client leaves out keeps its default.
 */
#include "request_options.h"

#include <nlohmann/json.hpp>

#include "ddspulse/program/load.h"
#include "ddspulse/program/read.h"

namespace ddspulse::tango {
namespace {

using Json = nlohmann::json;

const std::string kLoadKeys = "\"source\": a file name, \"retries\": 0 to " +
                              std::to_string(program::kMostRetries) + ", \"run\": true or false";

// Parsing runs with exceptions off, so broken JSON comes back as a discarded value and gets the
// same refusal as a list or a number. Empty text returns early, as the parser would not accept it.
Json options_object(const std::string& options_json, const std::string& keys) {
    if (options_json.empty()) return Json::object();
    // Nested deeper than a program may be, the options would overflow the stack when echoed.
    auto nesting = [&keys](int depth, Json::parse_event_t, Json&) {
        // Turning exceptions off covers the parser's own errors only: this Refused leaves the
        // parse at the first value that is too deep.
        if (depth > program::kMostNesting) {
            throw Refused{"the options are nested deeper than " +
                          std::to_string(program::kMostNesting) + ": expected {" + keys + "}"};
        }
        return true;
    };
    Json options = Json::parse(options_json, nesting, false);
    if (options.is_discarded() || !options.is_object()) {
        throw Refused{"the options are not a JSON object: expected {" + keys + "}"};
    }
    return options;
}

std::string source_of(const Json& value, const std::string& keys) {
    if (!value.is_string() || value.get<std::string>().empty()) {
        throw Refused{"options.source: " + value.dump() + ": expected a file name (" + keys + ")"};
    }
    return value.get<std::string>();
}

}  // namespace

LoadRequest load_request_of(const std::string& options_json) {
    LoadRequest request;
    // Kept in a named local because items() only refers to the object it walks.
    const Json options = options_object(options_json, kLoadKeys);
    for (const auto& [key, value] : options.items()) {
        if (key == "source") {
            request.source = source_of(value, kLoadKeys);
        } else if (key == "retries" && value.is_number_integer() && value.get<long long>() >= 0 &&
                   value.get<long long>() <= program::kMostRetries) {
            // The range was checked as long long before this narrowing: 4294967297 cut to an int
            // first could pass as 1.
            request.retries = value.get<int>();
        } else if (key == "run" && value.is_boolean()) {
            request.run = value.get<bool>();
        } else {
            // Known keys with an unsuitable value end here too, such as "retries": 2.5 or "run":
            // 1.
            throw Refused{"options." + key + ": " + value.dump() + ": expected " + kLoadKeys};
        }
    }
    return request;
}

std::string check_source_of(const std::string& options_json) {
    const std::string keys = "\"source\": a file name";
    std::string source = "program";
    const Json options = options_object(options_json, keys);
    for (const auto& [key, value] : options.items()) {
        if (key != "source") throw Refused{"options." + key + ": expected " + keys};
        source = source_of(value, keys);
    }
    return source;
}

}  // namespace ddspulse::tango
