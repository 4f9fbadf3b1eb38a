// One JSON document written as it is made, indented by two blanks a level: objects and arrays
// are opened and closed, keys and values written in order, and nothing is held but the nesting.
#ifndef DDSPULSE_INSPECT_JSON_WRITER_H
#define DDSPULSE_INSPECT_JSON_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "output_buffer.h"

namespace ddspulse::inspect {

class JsonWriter {
  public:
    explicit JsonWriter(OutputBuffer& out) : out_(out) {}

    void begin_object() { begin('{'); }
    void end_object() { end('}'); }
    void begin_array() { begin('['); }
    void end_array() { end(']'); }

    // The key of the next member of the open object: a name of printable ASCII without quotes
    // or backslashes, as every key of the reports is.
    JsonWriter& key(std::string_view name);
    template <std::size_t N>
    JsonWriter& key(const char (&name)[N]) {
        return key(std::string_view(name, N - 1));
    }

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(bool truth);
    template <typename Whole, typename = std::enable_if_t<std::is_integral_v<Whole> &&
                                                          !std::is_same_v<Whole, bool>>>
    void value(Whole whole) {
        before_value();
        out_ << whole;
    }
    // The shortest decimal that reads back as the same double; null when not finite.
    void value(double real);
    void null();

  private:
    void write_string(std::string_view text);
    void begin(char bracket);
    void end(char bracket);
    void before_value();
    void new_line();

    OutputBuffer& out_;
    std::vector<char> filled_;  // for each open level: whether it has a member yet
    bool after_key_ = false;
};

// A finite double as JSON writes it: "0.0625", "100.0", "1e+20", "-0.0"; at most 32 bytes
// into `out`, and how many.
std::size_t json_double(char* out, double value);
void append_json_double(std::string& out, double value);

}  // namespace ddspulse::inspect

#endif
