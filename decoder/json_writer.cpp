/*
 * Writes JSON text straight to an output buffer, keeping only a flag for each open level in
 * `filled_` and whether a key was just written. Values and opening brackets first pass
 * `before_value`, which puts the comma, line end and indent where they are due, so callers write
 * no separators. Keys are assembled in the buffer in one piece when it gives room. Doubles get
 * their shortest digits, and strings are escaped, with bytes that are not UTF-8 replaced.
 */
#include "json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plain_text.h"
#include "utf8_length.h"

namespace ddspulse::inspect {
void append_json_double(std::string& out, double value) {
    char text[40];
    out.append(text, json_double(text, value));
}

std::size_t json_double(char* out, double value) {
    char* p = out;
    if (value == 0) {
        // -0.0 compares equal to 0, so only the sign bit tells the two apart.
        const char* zero = std::signbit(value) ? "-0.0" : "0.0";
        std::size_t n = std::strlen(zero);
        std::memcpy(out, zero, n);
        return n;
    }
    // The shortest digits and their exponent, laid out as fixed point where that is short.
    char text[32];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    const char* q = text;
    if (*q == '-') *p++ = *q++;
    // The shortest form of a double has at most 17 significant digits, so they fit.
    char digits[20];
    int k = 0;
    for (; q < end && *q != 'e'; ++q) {
        if (*q != '.') digits[k++] = *q;
    }
    int exponent = 0;
    // `from_chars` accepts a minus sign but no plus, so a plus is stepped over: for "e+20" it
    // starts at "20".
    std::from_chars(q + 1 + (q[1] == '+'), end, exponent);
    int n = exponent + 1;  // digits before the decimal point
    constexpr int kLeastFixed = -4;
    constexpr int kMostFixed = 15;
    auto put = [&p](const char* from, int count) {
        std::memcpy(p, from, static_cast<std::size_t>(count));
        p += count;
    };
    // There are k digits, n of them before the point. 100 is "1" with n 3 and gives "100.0"; 12.5
    // is "125" with n 2 and is split after two digits; 0.0625 is "625" with n -1, so one zero
    // follows "0."; 1e20 has n 21, above the limit, and gives "1e+20".
    if (k <= n && n <= kMostFixed) {
        put(digits, k);
        p = std::fill_n(p, n - k, '0');
        put(".0", 2);
    } else if (0 < n && n <= kMostFixed) {
        put(digits, n);
        *p++ = '.';
        put(digits + n, k - n);
    } else if (kLeastFixed < n && n <= 0) {
        put("0.", 2);
        p = std::fill_n(p, -n, '0');
        put(digits, k);
    } else {
        *p++ = digits[0];
        if (k > 1) {
            *p++ = '.';
            put(digits + 1, k - 1);
        }
        int e = n - 1;
        *p++ = 'e';
        *p++ = e < 0 ? '-' : '+';
        // The exponent has at least two digits: 0.00001 becomes "1e-05".
        if (std::abs(e) < 10) *p++ = '0';
        p = std::to_chars(p, p + 4, std::abs(e)).ptr;
    }
    return static_cast<std::size_t>(p - out);
}

JsonWriter& JsonWriter::key(std::string_view name) {
    // The comma, the line end and indent, the name and the colon, made in place in one piece.
    static constexpr std::string_view kBlanks =
        "                                                                ";
    std::size_t depth = 2 * filled_.size();
    // Beside the blanks and the name go at most six bytes: comma, line end, opening quote and the
    // three after the name. With deeper nesting, no open level or no room in the buffer, the key
    // is written piece by piece below.
    char* text = depth <= kBlanks.size() && !filled_.empty()
                     ? out_.room(kBlanks.size() + name.size() + 8)
                     : nullptr;
    if (text == nullptr) {
        before_value();
        write_string(name);
        out_ << ": ";
        after_key_ = true;
        return *this;
    }
    char* p = text;
    if (filled_.back()) *p++ = ',';
    filled_.back() = true;
    *p++ = '\n';
    std::memcpy(p, kBlanks.data(), kBlanks.size());  // all of them, and keep `depth`
    p += depth;
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    std::memcpy(p, "\": ", 3);
    out_.commit(static_cast<std::size_t>(p + 3 - text));
    after_key_ = true;
    return *this;
}

void JsonWriter::new_line() {
    static constexpr std::string_view kIndent =
        "\n                                                                ";
    std::size_t blanks = 2 * filled_.size();
    out_ << kIndent.substr(0, 1 + std::min(blanks, kIndent.size() - 1));
    // Blanks that did not fit in the first piece follow in further pieces, cut from behind the
    // line end so that it is written only once.
    for (blanks -= std::min(blanks, kIndent.size() - 1); blanks > 0;) {
        std::size_t part = std::min(blanks, kIndent.size() - 1);
        out_ << kIndent.substr(1, part);
        blanks -= part;
    }
}

// Right after a key only the flag is cleared, as the key has already written its separator. At the
// top level there is nothing to separate. Otherwise this is an array element or a key written
// piece by piece, which gets a new line, and a comma if another member came before it.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (filled_.empty()) return;
    if (filled_.back()) out_ << ',';
    filled_.back() = true;
    new_line();
}

void JsonWriter::begin(char bracket) {
    before_value();
    out_ << bracket;
    // Pushed only now, because the separator before the bracket belongs to the level outside.
    filled_.push_back(false);
}

// Needs an open level. That level is popped before the new line, so the bracket stands at the
// outer indent; an empty level closes at once, as "[]". Closing the outermost one ends the
// document with a line end.
void JsonWriter::end(char bracket) {
    bool filled = filled_.back();
    filled_.pop_back();
    if (filled) new_line();
    out_ << bracket;
    if (filled_.empty()) out_ << '\n';
}

void JsonWriter::value(std::string_view text) {
    before_value();
    write_string(text);
}

// Text that `plain_json_text` accepts is copied whole between quotes. Otherwise unchanged bytes
// are counted in `plain` and written as one run when an escape or the end of the text is reached.
void JsonWriter::write_string(std::string_view text) {
    if (plain_json_text(text)) {
        if (char* at = out_.room(text.size() + 2)) {
            *at = '"';
            std::memcpy(at + 1, text.data(), text.size());
            at[text.size() + 1] = '"';
            out_.commit(text.size() + 2);
        } else {
            out_ << '"' << text << '"';
        }
        return;
    }
    out_ << '"';
    std::size_t plain = 0;  // bytes copied as they are, not yet written
    auto flush_plain = [&](std::size_t at) {
        out_ << text.substr(at - plain, plain);
        plain = 0;
    };
    for (std::size_t at = 0; at < text.size();) {
        auto c = static_cast<std::uint8_t>(text[at]);
        const char* escape = nullptr;
        char code[8];
        switch (c) {
            case '"':
                escape = "\\\"";
                break;
            case '\\':
                escape = "\\\\";
                break;
            case '\b':
                escape = "\\b";
                break;
            case '\f':
                escape = "\\f";
                break;
            case '\n':
                escape = "\\n";
                break;
            case '\r':
                escape = "\\r";
                break;
            case '\t':
                escape = "\\t";
                break;
            default:
                if (c < 0x20) {
                    std::snprintf(code, sizeof code, "\\u%04x", c);
                    escape = code;
                }
        }
        std::size_t length = escape != nullptr ? 1 : utf8_length(text.substr(at));
        if (escape == nullptr && length == 0) {
            // Only this one byte is passed over, so a well-formed sequence right after it is still
            // kept.
            escape = "\\ufffd";  // a byte that is not UTF-8 becomes the replacement character
            length = 1;
        }
        if (escape != nullptr) {
            flush_plain(at);
            out_ << escape;
        } else {
            plain += length;
        }
        at += length;
    }
    flush_plain(text.size());
    out_ << '"';
}

void JsonWriter::value(bool truth) {
    before_value();
    out_ << (truth ? "true" : "false");
}

void JsonWriter::value(double real) {
    before_value();
    // JSON has no form for infinity or NaN, and `json_double` takes only finite values.
    if (!std::isfinite(real)) {
        out_ << "null";
        return;
    }
    char text[40];
    out_ << std::string_view(text, json_double(text, real));
}

void JsonWriter::null() {
    before_value();
    out_ << "null";
}

}  // namespace ddspulse::inspect
