// windows.h first: bcrypt.h needs its types.
#include <windows.h>

#include <bcrypt.h>

#include "sha256.h"

namespace ddspulse::program {

std::string sha256_digest(std::string_view bytes) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        return "";
    }
    // BCryptFinishHash wants a buffer of exactly the digest's length, which is 32 bytes for
    // SHA-256.
    std::string digest(32, '\0');
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool hashed = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    // BCryptHashData takes at most ULONG bytes a call.
    std::string_view rest = bytes;
    while (hashed && !rest.empty()) {
        // Pieces of at most 1 GiB fit a ULONG: 2.5 GiB goes in as 1, 1 and 0.5. Empty input skips
        // the loop and still gets its digest below.
        ULONG piece = rest.size() > 0x40000000u ? 0x40000000u : static_cast<ULONG>(rest.size());
        hashed = BCRYPT_SUCCESS(BCryptHashData(
            hash, reinterpret_cast<PUCHAR>(const_cast<char*>(rest.data())), piece, 0));
        rest.remove_prefix(piece);
    }
    hashed =
        hashed && BCRYPT_SUCCESS(BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()),
                                                  static_cast<ULONG>(digest.size()), 0));
    // Reached after a failure too, so both handles are released; the hash goes before the provider
    // it was made from.
    if (hash != nullptr) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return hashed ? digest : std::string();
}

}  // namespace ddspulse::program
