// The C entry points: JSON text in, JSON text out, nothing thrown across.
#include <cstdlib>
#include <cstring>
#include <new>

#include "ddspulse/board.h"
#include "ddspulse/program.h"
#include "ddspulse/program/check.h"
#include "ddspulse/program/load.h"
#include "ddspulse/program/receipt.h"
#include "ddspulse/program/report.h"
#include "ddspulse/program/stop.h"

namespace ddspulse::program {
namespace {

// A call's arguments that are not a program to check: reported in the report's own shape.
struct BadArgument {
    std::string where;
    std::string why;
};

Json refused(const BadArgument& bad) {
    return {
        {"ok", false},
        {"problems",
         Json::array(
             {{{"line", nullptr}, {"where", bad.where}, {"message", bad.where + ": " + bad.why}}})},
        {"warnings", Json::array()}};
}

char* copied(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

Format format_of(const char* text, const char* format) {
    if (!text) throw BadArgument{"text", "no program text was given (NULL)"};
    if (!format) return detect_format(text);
    if (auto named = format_named(format)) return *named;
    throw BadArgument{"format",
                      std::string("\"") + format + "\": expected \"toml\", \"json\" or NULL"};
}

std::string source_of(const char* source_name) {
    return source_name ? source_name : "program";
}

LoadOptions options_of(const char* options_json) {
    LoadOptions options;
    if (!options_json) return options;
    Json given = Json::parse(options_json, nullptr, false);
    if (!given.is_object()) throw BadArgument{"options", "expected a JSON object or NULL"};
    for (const auto& item : given.items()) {
        const Json& value = item.value();
        if (item.key() == "run" && value.is_boolean()) {
            options.run = value.get<bool>();
        } else if (item.key() == "retries" && value.is_number_integer() &&
                   value.get<long long>() >= 0 && value.get<long long>() <= kMostRetries) {
            options.retries = value.get<int>();
        } else if (item.key() == "stop_on_signals" && value.is_boolean()) {
            options.stop_on_signals = value.get<bool>();
        } else {
            throw BadArgument{"options." + item.key(),
                              value.dump() +
                                  ": expected \"run\": true or false, \"retries\": 0 "
                                  "to " +
                                  std::to_string(kMostRetries) +
                                  ", \"stop_on_signals\": true or false"};
        }
    }
    return options;
}

// Runs `report` and returns its JSON; arguments that are not accepted give a report that says
// so. Nothing escapes: out of memory gives NULL.
template <class Report>
char* reported(Report report) {
    try {
        try {
            return copied(json_text(report()));
        } catch (const BadArgument& bad) {
            return copied(json_text(refused(bad)));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            return copied(
                json_text(refused({"program library", std::string("failed: ") + e.what()})));
        }
    } catch (...) {
        return nullptr;
    }
}

}  // namespace
}  // namespace ddspulse::program

using namespace ddspulse::program;

extern "C" {

int ddspulse_program_abi_version(void) {
    return DDSPULSE_VERSION_MAJOR * 10000 + DDSPULSE_VERSION_MINOR * 100 + DDSPULSE_VERSION_PATCH;
}

char* ddspulse_program_check(const char* text, const char* format, const char* source_name) {
    return reported([&] {
        Checked checked = read_and_check(text ? text : "", format_of(text, format));
        return problems_json(checked.problems, source_of(source_name));
    });
}

char* ddspulse_program_dry_run(const char* text, const char* format, const char* source_name) {
    return reported([&] {
        Checked checked = read_and_check(text ? text : "", format_of(text, format));
        return dry_run_json(checked, source_of(source_name), false);
    });
}

char* ddspulse_program_load(const char* text, const char* format, const char* source_name,
                            const char* options_json) {
    return reported([&] {
        Format f = format_of(text, format);
        LoadOptions options = options_of(options_json);
        Checked checked = read_and_check(text, f);
        std::optional<LoadOutcome> outcome;
        if (checked.plan) outcome = load_plan(*checked.plan, options);
        return receipt_json(checked, outcome ? &*outcome : nullptr, options, source_of(source_name),
                            text);
    });
}

void ddspulse_program_request_stop(int signal_number) {
    request_stop(signal_number);
}

void ddspulse_program_free(char* text) {
    std::free(text);
}

}  // extern "C"
