#include "register_map.h"

#include <cstdio>

namespace ddspulse::inspect {

int port_offset(int port, int port_base) {
    return (port - port_base) & 0xFFFF;
}

std::string register_label(int port, int port_base) {
    static const char* const kNames[kBoardPorts] = {
        "RESET", "RUN", "WORD_BYTES", "TARGET", "LOAD_ADDRESS", "offset 5", "DATA", "LOAD_END"};
    int offset = port_offset(port, port_base);
    if (offset >= kBoardPorts) return "port " + port_hex(port);
    return std::string(kNames[offset]) + " (" + port_hex(port) + ")";
}

std::string port_hex(int port) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(port) & 0xFFFFu);
    return text;
}

std::string value_hex(int value) {
    char text[24];
    long long wide = value;
    std::snprintf(text, sizeof text, "%s0x%02llx", wide < 0 ? "-" : "",
                  static_cast<unsigned long long>(wide < 0 ? -wide : wide));
    return text;
}

}  // namespace ddspulse::inspect
