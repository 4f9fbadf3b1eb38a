/*
 * Spells the digest from sha256_digest as lowercase hex, high half of each byte first; a failed,
 * empty digest stays empty.
 */
#include "sha256.h"

#include "ddspulse/program/receipt.h"

namespace ddspulse::program {

std::string sha256_hex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : sha256_digest(bytes)) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    return hex;
}

}  // namespace ddspulse::program
