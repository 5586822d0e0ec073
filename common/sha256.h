// SHA-256 (nettle) of bytes, as lower-case hex: the one hash of the suite's
// files, images, events and the screen it hands to a tool.
#pragma once

#include <cstddef>
#include <string>

std::string sha256_hex(const void* data, size_t size);
