/*
 * Converts ports and register values to offsets, labels and hex text for messages.
 */
#include "register_map.h"

#include "joined_text.h"
#include "number_format.h"

namespace ddspulse::inspect {

int port_offset(int port, int port_base) {
    // The mask wraps a port just below the base to 0xFFFF, so no offset is negative.
    return (port - port_base) & 0xFFFF;
}

std::string register_label(int port, int port_base) {
    static const char* const kNames[kBoardPorts] = {
        "RESET", "RUN", "WORD_BYTES", "TARGET", "LOAD_ADDRESS", "offset 5", "DATA", "LOAD_END"};
    int offset = port_offset(port, port_base);
    // This test also keeps the index within kNames.
    if (offset >= kBoardPorts) return "port " + port_hex(port);
    return joined({kNames[offset], " (", port_hex(port), ")"});
}

std::string port_hex(int port) {
    return hex(static_cast<unsigned>(port) & 0xFFFFu, 4);
}

std::string value_hex(int value) {
    // Widened first, because the lowest int has no positive counterpart in int.
    long long wide = value;
    std::string magnitude = hex(static_cast<std::uint64_t>(wide < 0 ? -wide : wide), 2);
    return wide < 0 ? "-" + magnitude : magnitude;
}

}  // namespace ddspulse::inspect
