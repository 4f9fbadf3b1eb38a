// The board's eight ports as offsets from its port base, with the names used in messages.
#ifndef DDSPULSE_INSPECT_REGISTER_MAP_H
#define DDSPULSE_INSPECT_REGISTER_MAP_H

#include <cstddef>
#include <string>
#include <string_view>

#include "board_vocabulary.h"
#include "ddspulse/board.h"

#include "number_format.h"

namespace ddspulse::inspect {

constexpr int kUnusedOffset = vocabulary::kUnusedOffset;
constexpr int kBoardPorts = vocabulary::kBoardPorts;

// "offset 5": how messages name the port the board does not use.
constexpr const char* kUnusedOffsetName = vocabulary::kRegisters[kUnusedOffset].name;

// The port's offset from the base, modulo 65536 as the library forms ports; 8 or more when
// the port is not one of the board's.
int port_offset(int port, int port_base);

// "DATA (0x0346)", or "port 0x1346" for a port that is not the board's.
std::string register_label(int port, int port_base);

// The same and value_hex's text, held in place for messages made of pieces.
class RegisterLabel {
  public:
    RegisterLabel(int port, int port_base);
    operator std::string_view() const { return {text_, size_}; }

  private:
    char text_[32];
    std::size_t size_;
};
class ValueHexText {
  public:
    explicit ValueHexText(int value);
    operator std::string_view() const { return {text_, size_}; }

  private:
    char text_[kLongestHex + 1];
    std::size_t size_;
};

// "0x0346", "0x0a", "-0x01": ports with four digits, values as the simulator writes them.
std::string port_hex(int port);
inline HexText port_hex_text(int port) {
    return HexText(static_cast<unsigned>(port) & 0xFFFFu, 4);
}
std::string value_hex(int value);

}  // namespace ddspulse::inspect

#endif
