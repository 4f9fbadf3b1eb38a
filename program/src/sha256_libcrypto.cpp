/*
 * Hashes the whole input in one libcrypto call and returns raw bytes, not hex.
 */
#include <openssl/evp.h>

#include "sha256.h"

namespace ddspulse::program {

std::string sha256_digest(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        return "";
    }
    // Passing the length keeps any zero bytes within the digest.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace ddspulse::program
