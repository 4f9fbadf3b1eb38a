/*
 * Draws from a load's receipt the few facts the server keeps: whether it succeeded, the program's
 * hash, whether the board was reached and what failed. A successful receipt is settled by a
 * streaming read that stops early, and any other is parsed whole for its steps and failure. In
 * doubt the board counts as written.
 */
#include "receipt_facts.h"

#include <nlohmann/json.hpp>

namespace ddspulse::tango {
namespace {

using Json = nlohmann::json;

// Reads the receipt's first keys and stops once "ok" is true and "sha256" is known: what
// follows, every instruction of the program, is not needed then.
class HeadReader : public nlohmann::json_sax<Json> {
  public:
    bool ok = false, ok_known = false;
    std::string sha256;

    bool key(string_t& name) override {
        // Depth 1 is the inside of the outermost object, so an "ok" or "sha256" nested deeper is
        // not mistaken for the receipt's own.
        if (depth_ == 1) key_ = name;
        return true;
    }
    bool boolean(bool value) override {
        if (depth_ == 1 && key_ == "ok") {
            ok = value;
            ok_known = true;
        }
        // Returning false tells the parser to stop.
        return !done();
    }
    bool string(string_t& value) override {
        if (depth_ == 1 && key_ == "sha256") sha256 = value;
        return !done();
    }
    bool null() override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return ++depth_, true; }
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override { return ++depth_, true; }
    bool end_array() override { return --depth_, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool done() const { return ok_known && ok && !sha256.empty(); }
    int depth_ = 0;
    std::string key_;
};

// For the operation word with memory "m", entry 5, write 12 and result -3, the text is "m[5],
// write 12, result -3". An operation that is none of those named is told as the run sequence.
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

// Whether a step other than the driver's own was made: the load reached the board.
bool board_reached(const Json& steps) {
    // Steps that are missing or not a list cannot show that the board was left alone, so the
    // answer is yes.
    if (!steps.is_array()) return true;
    for (const Json& step : steps) {
        std::string name = step.value("step", "");
        if (name != "open_driver" && name != "read_status") return true;
    }
    return false;
}

}  // namespace

ReceiptFacts receipt_facts(const std::string& receipt) {
    ReceiptFacts facts;
    HeadReader head;
    // The parser's own result is not used, since an early stop also counts as false. The fields of
    // head tell the outcome.
    Json::sax_parse(receipt, &head);
    if (head.ok_known && head.ok && !head.sha256.empty()) {
        facts.ok = true;
        facts.written = true;
        facts.sha256 = head.sha256;
        return facts;
    }
    // Set before parsing, so that a receipt that cannot be read still counts as having reached the
    // board.
    facts.written = true;
    // The last argument turns exceptions off: bad JSON gives a discarded value, tested next.
    Json tree = Json::parse(receipt, nullptr, false);
    if (tree.is_discarded() || !tree.is_object()) return facts;
    facts.ok = false;
    facts.sha256 = tree.value("sha256", "");
    // A missing key reads as null, which board_reached answers with true.
    facts.written = board_reached(tree["steps"]);
    const Json& failure = tree["failure"];
    if (failure.is_object()) facts.failure = failed_call(failure);
    // Makes sure that a load that reached the board and did not succeed has a reason to show.
    if (facts.written && facts.failure.empty()) facts.failure = "a stop before the load's end";
    return facts;
}

}  // namespace ddspulse::tango
