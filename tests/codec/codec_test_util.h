// Helpers shared by the codec tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "image/radio_image.h"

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

// A channel block without frequencies, on high power, nothing else set.
constexpr const char* NO_FREQUENCY_BLOCK = "00 00 00 01 00 00 00 00 00 00 01 00 00 01 00 FD";

// The whole image of a new band-0 personality (no date), derived byte by
// byte from the layout: the defaults in the header, channel 1 without
// frequencies repeated in all 16 blocks, the all-zero tone tables and the
// empty dialing locations.
inline std::vector<uint8_t> new_personality_image()
{
    std::string hex =
        "00 00 C4 00 00 10 10 18 10 14 00 00 00 00 00 00"
        "00 00 00 00 00 70 39 C0 5D 03 18 11 01 00 00 00";
    for (int n = 0; n < 16; ++n)
        hex += NO_FREQUENCY_BLOCK;
    hex += "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";   // 288: alignment
    hex += "67 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";   // 304: timing 1
    for (int j = 0; j < 4; ++j)
        hex += "FF FF FF FF FF FF FF FF FF FF 00 00 00 00 00 00";
    hex += "67 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";   // 384: timing 2
    for (int j = 0; j < 4; ++j)
        hex += "FF FF FF FF FF FF FF FF FF FF 00 00 00 00 00 00";
    for (int i = 0; i < 3; ++i)
        hex += "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF";
    return hex_bytes(hex);
}

inline bool in_alignment_area(int offset)
{
    for (const AlignmentArea& a : alignment_areas)
        if (offset >= a.offset && offset < a.offset + a.length)
            return true;
    return false;
}
