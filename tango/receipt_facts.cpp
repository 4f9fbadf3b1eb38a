#include "receipt_facts.h"

#include <nlohmann/json.hpp>

namespace ddspulse::tango {
namespace {

using Json = nlohmann::json;

std::string failed_call(const Json& failure) {
    std::string memory = failure.value("memory", "");
    std::string operation = failure.value("operation", "");
    const Json& entry = failure["entry"];
    std::string call = operation == "word" && entry.is_number_integer()
                           ? memory + "[" + std::to_string(entry.get<long long>()) + "]"
                       : operation == "opening"  ? "the opening of " + memory
                       : operation == "end_load" ? "the end of the load"
                                                 : "the run sequence";
    return call + ", write " + std::to_string(failure.value("write", 0LL)) + ", result " +
           std::to_string(failure.value("result", 0LL));
}

}  // namespace

ReceiptFacts receipt_facts(const std::string& receipt) {
    ReceiptFacts facts;
    facts.written = true;
    Json tree = Json::parse(receipt, nullptr, false);
    if (tree.is_discarded() || !tree.is_object()) return facts;
    facts.ok = tree.value("ok", false);
    facts.sha256 = tree.value("sha256", "");
    const Json& steps = tree["steps"];
    facts.written = steps.is_array() && !steps.empty();
    const Json& failure = tree["failure"];
    if (failure.is_object()) facts.failure = failed_call(failure);
    if (!facts.ok && facts.written && facts.failure.empty()) facts.failure = "the load was stopped";
    return facts;
}

}  // namespace ddspulse::tango
