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
