// What the chaos tests share: a personality's bytes and the tools' messages
// of a failed transfer.
#pragma once

#include <cstdint>
#include <vector>

#include "common/personality.h"

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(const Personality& p)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
    return Bytes(b, b + sizeof p);
}

inline constexpr const char* CHECK_CONNECTIONS = "Error - Check Connections. Recycle power on radio.";
