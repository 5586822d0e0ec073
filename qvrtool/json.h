// The JSON that qvrtool's --json output is written with.
#pragma once

#include <string>

// s as a JSON string literal, quotes included: '"' and '\' escaped,
// control characters as \u00XX, everything else (UTF-8 included) as it is.
std::string json_string(const std::string& s);
