// Text as the suite hands it to a terminal or a script. A personality's
// text (radio text, Tonvex texts, dialing digits, tracking data) is bytes of
// code page 437; names and labels (files, folders, devices, units, the
// shop's labels) are Linux text, UTF-8. What the programs print is always
// valid UTF-8 in which no control byte (C0, DEL, C1) is raw: people get it
// as a visible escape ("\x1b"), JSON as "\u001b".
#pragma once

#include <string>
#include <string_view>

// CP437 bytes as UTF-8 (glibc's converter); bytes below 0x80 as they are.
std::string cp437_to_utf8(std::string_view bytes);

// Personality text as people read it: decoded from CP437, each control
// byte (0x00-0x1F, 0x7F) as \xNN.
std::string shown_cp437(std::string_view bytes);

// A name or label as people read it: valid UTF-8 kept, a control character
// (C0, DEL, C1) and every byte of an invalid sequence as \xNN.
std::string shown_utf8(std::string_view bytes);

// A JSON string of UTF-8 text: quotes and backslashes escaped, control
// characters (C0, DEL, C1) as \u00XX, the bytes of an invalid sequence as
// U+FFFD.
std::string json_string(std::string_view utf8);

// The screen's view of the same rules, one character a cell.
//
// The character of a CP437 byte (printable ASCII as it is, 0x80-0xFF as the
// code page has it); 0 for a control byte (0x00-0x1F, 0x7F).
char32_t cp437_char(unsigned char byte);

// The CP437 byte of a character, 0 when the code page has none for it
// (control characters have none).
unsigned char cp437_byte(char32_t ch);

// The characters of UTF-8 text (a name, a message): each valid character
// but a control character (C0, DEL, C1) as it is, the others and each byte
// of an invalid sequence as `placeholder`.
std::u32string utf8_chars(std::string_view utf8, char32_t placeholder);
