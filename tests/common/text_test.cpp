// Text handed to a terminal or a script: the CP437 of a personality
// decoded, names kept as UTF-8, and never a raw control byte; JSON string
// literals a reader gets back whole.
#include <gtest/gtest.h>

#include "common/text.h"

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
        {"esc \x1b[2J del \x7f c1 \xc2\x9b", "\"esc \\u001b[2J del \\u007f c1 \\u009b\""},
        {"bad \xff\xc3", "\"bad \xef\xbf\xbd\xef\xbf\xbd\""},   // invalid: U+FFFD
    };
    for (const auto& c : cases)
        EXPECT_EQ(json_string(c.in), c.out) << c.in;
}

// The code page's letters and box drawing as their Unicode characters,
// pinned against the code page's published table.
TEST(Cp437, LettersAndBoxDrawingAsUnicodeAndControlsEscaped)
{
    EXPECT_EQ(cp437_to_utf8("M\x81ller \x82\x84 \xb3\xc4\xc9\xbb \xe1\xf8\xff"),
              "M\xc3\xbcller \xc3\xa9\xc3\xa4 \xe2\x94\x82\xe2\x94\x80\xe2\x95\x94"
              "\xe2\x95\x97 \xc3\x9f\xc2\xb0\xc2\xa0");
    EXPECT_EQ(shown_cp437(std::string("a\x1b]0;x\x07\x00\x7f\x9b", 10)),
              "a\\x1b]0;x\\x07\\x00\\x7f\xc2\xa2");
    // Every byte gives valid UTF-8 without a control character.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string shown = shown_cp437(all);
    for (unsigned char c : shown)
        EXPECT_FALSE(c < 0x20 || c == 0x7f) << int(c);
    EXPECT_EQ(shown_utf8(shown), shown) << "valid UTF-8 without controls";
}

TEST(ShownUtf8, NamesKeptControlsAndInvalidBytesEscaped)
{
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"/home/j\xc3\xb6rg/QVR", "/home/j\xc3\xb6rg/QVR"},
        {"\x1b]2;owned\x07", "\\x1b]2;owned\\x07"},
        {"c1 \xc2\x9b", "c1 \\xc2\\x9b"},
        {"latin1 j\xf6rg", "latin1 j\\xf6rg"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {std::string("nul\0", 4), "nul\\x00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown_utf8(c.in), c.out) << c.in;
}
