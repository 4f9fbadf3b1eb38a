// Whether a text can go into a JSON string as it is: ASCII with no control character, quote or
// backslash (DEL too, as the escaping leaves it). The messages of a warning a line are most of
// what the report of a hostile trace holds, so many bytes are tested at a time.
#ifndef DDSPULSE_INSPECT_PLAIN_TEXT_H
#define DDSPULSE_INSPECT_PLAIN_TEXT_H

#include <string_view>

namespace ddspulse::inspect {

// Sixteen bytes at a time where the machine has SSE2, else as the next.
bool plain_json_text(std::string_view text);
// Eight bytes at a time in a 64-bit word, on any machine.
bool plain_json_text_by_words(std::string_view text);

}  // namespace ddspulse::inspect

#endif
