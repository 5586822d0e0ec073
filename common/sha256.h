// SHA-256 (nettle) of bytes, as lower-case hex: the one hash of the suite's
// files, images, events and the screen it hands to a tool; and that hex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string sha256_hex(const void* data, size_t size);

// Lower-case hex of bytes (as PostgreSQL's decode($n, 'hex') takes them).
std::string lower_hex(const uint8_t* bytes, size_t size);
inline std::string lower_hex(const std::vector<uint8_t>& bytes)
{
    return lower_hex(bytes.data(), bytes.size());
}
