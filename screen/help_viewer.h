// The help viewer: a text file shown page by page in a framed window over
// the current screen, for field help (F9), window help (Shift-F9) and the
// printout preview.
#pragma once

#include <string>

#include "screen/form.h"

// The folder the viewer opens its files in (the HELP folder under the
// program's directory); set by the program at start-up.
extern std::string help_dir;

// Shows help_dir/name: in a 41-column window at columns 20..60 for field help
// (code K_FIELD_HELP), across the full width for any other code. Returns 1
// after the display, 0 after an error message. The caller's window is not
// used; the screen under the viewer is put back on the screen image.
int help_show(WINDOW* window, const char* name, int code);

// Pages through the loaded text until the user leaves (F10, Esc): each page
// (help_pages.h) in rows 1..L-2 of the form's window from column 2, the
// active keys on its last row. Returns 1.
int help_page(Form* form);

// Beep, then a message box over the help window (waits for a key).
void error_beep_message(const char* text);
