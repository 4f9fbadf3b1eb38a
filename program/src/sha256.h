#pragma once

#include <string>
#include <string_view>

namespace ddspulse::program {

// The 32 bytes of the SHA-256 digest of BYTES, from the system's cryptography (libcrypto, or
// Windows' own); empty when it fails.
std::string sha256_digest(std::string_view bytes);

}  // namespace ddspulse::program
