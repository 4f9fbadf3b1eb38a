/*
 * Turns ports and values into the hexadecimal text of messages. The two label classes build it in
 * their own buffers; the string functions copy from them.
 */
#include "register_map.h"

#include <algorithm>
#include <cstring>

namespace ddspulse::inspect {

// The mask lets a port wrap past 0xFFFF: port 0x0002 with base 0xFFFC gives 6.
int port_offset(int port, int port_base) {
    return (port - port_base) & 0xFFFF;
}

RegisterLabel::RegisterLabel(int port, int port_base) {
    int offset = port_offset(port, port_base);
    bool board = offset < kBoardPorts;
    std::string_view name = board ? vocabulary::kRegisters[offset].name : "port";
    char* p = text_;
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    p = std::copy_n(board ? " (" : " ", board ? 2 : 1, p);
    p += hex_into(p, static_cast<unsigned>(port) & 0xFFFFu, 4);
    if (board) *p++ = ')';
    size_ = static_cast<std::size_t>(p - text_);
}

std::string register_label(int port, int port_base) {
    return std::string(RegisterLabel(port, port_base));
}

ValueHexText::ValueHexText(int value) {
    // Widened first, because the lowest int has no positive counterpart in int.
    long long wide = value;
    char* p = text_;
    if (wide < 0) *p++ = '-';
    p += hex_into(p, static_cast<std::uint64_t>(wide < 0 ? -wide : wide), 2);
    size_ = static_cast<std::size_t>(p - text_);
}

std::string port_hex(int port) {
    return hex(static_cast<unsigned>(port) & 0xFFFFu, 4);
}

std::string value_hex(int value) {
    return std::string(ValueHexText(value));
}

}  // namespace ddspulse::inspect
