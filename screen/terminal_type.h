// Whether a terminal type can carry the screen: it must be known to the
// terminal database and able to move the cursor to a row and column.
#pragma once

enum TerminalType { TERMINAL_USABLE, TERMINAL_UNKNOWN, TERMINAL_NO_CURSOR_ADDRESSING };

// Looks the type up without starting curses (nothing is written to the
// terminal, nothing is kept).
TerminalType terminal_type_check(const char* type);
