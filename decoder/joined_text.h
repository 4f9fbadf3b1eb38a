// A message made of pieces in one allocation, however many pieces it has.
#ifndef DDSPULSE_INSPECT_JOINED_TEXT_H
#define DDSPULSE_INSPECT_JOINED_TEXT_H

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ddspulse::inspect {

inline std::string joined(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string text(size, '\0');
    char* at = text.data();
    for (std::string_view piece : pieces) {
        if (piece.empty()) continue;
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    }
    return text;
}

}  // namespace ddspulse::inspect

#endif
