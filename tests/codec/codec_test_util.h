// Helpers shared by the codec tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "radio_image.h"

// Bytes of a hex string such as "70 39 C0 5D" (blanks ignored).
inline std::vector<uint8_t> hex_bytes(const std::string& hex)
{
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : hex)
        if (c != ' ' && c != '\n')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string to_hex(const uint8_t* b, size_t n)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
        s += buf;
    }
    return s;
}

inline std::string to_hex(const std::vector<uint8_t>& v)
{
    return to_hex(v.data(), v.size());
}

// The n bytes of the image from offset, as hex.
inline std::string image_hex(const RadioImage& image, int offset, int n)
{
    return to_hex(image.bytes + offset, static_cast<size_t>(n));
}

inline bool in_alignment_area(int offset)
{
    for (const AlignmentArea& a : alignment_areas)
        if (offset >= a.offset && offset < a.offset + a.length)
            return true;
    return false;
}
