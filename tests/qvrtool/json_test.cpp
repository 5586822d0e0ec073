// The string literals of qvrtool's --json output: what a JSON reader must
// get back from device paths, descriptions and settings as they come.
#include <gtest/gtest.h>

#include "qvrtool/json.h"

TEST(JsonString, EscapesQuotesBackslashesAndControlCharacters)
{
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"", "\"\""},
        {"/dev/ttyUSB0", "\"/dev/ttyUSB0\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\QVR", "\"C:\\\\QVR\""},
        {"a\tb\nc\x1f", "\"a\\u0009b\\u000ac\\u001f\""},
        {std::string("nul\0end", 7), "\"nul\\u0000end\""},
        {"155.0250 MHz \xc2\xb1", "\"155.0250 MHz \xc2\xb1\""},   // UTF-8 kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(json_string(c.in), c.out) << c.in;
}
