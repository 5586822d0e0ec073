/*
 * Hashes a buffer in one pass with nettle and writes the digest high nibble first, so its 32 bytes
 * become 64 characters and 0x0a becomes "0a".
 */
#include "common/sha256.h"

#include <nettle/sha2.h>

std::string sha256_hex(const void* data, size_t size)
{
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, size, static_cast<const uint8_t*>(data));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    return lower_hex(digest, sizeof digest);
}

std::string lower_hex(const uint8_t* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}
