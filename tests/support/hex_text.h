// Bytes as the programming commands and the radio's answers carry them:
// two upper-case hex digits a byte. For building the traffic a test or a
// fuzz target expects, apart from the link's own encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string hex_of(const uint8_t* bytes, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}
