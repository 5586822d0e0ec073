/*
 * Decides whether a terminal type is usable from its terminfo entry alone, by asking for the
 * cursor-addressing string.
 */
#include "screen/terminal_type.h"

#include <curses.h>
#include <term.h>

TerminalType terminal_type_check(const char* type)
{
    int error = 0;
    if (type == nullptr || *type == '\0' || setupterm(type, 1, &error) != OK)
        return TERMINAL_UNKNOWN;
    const char* cup = tigetstr("cup");
    // tigetstr gives null for an absent capability and -1 for a non-string one.
    bool addressing = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    return addressing ? TERMINAL_USABLE : TERMINAL_NO_CURSOR_ADDRESSING;
}
