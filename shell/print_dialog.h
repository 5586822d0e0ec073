// The Print dialog of the utility key set (F6): prints a personality of the
// current directory to a printer, onto the screen or into a text file.
#pragma once

#include <string>

#include "screen/form.h"

// F6 of the utility key set. Returns 1.
int print_utility(char* buffer, int key, Form* form, int field_index);

// The dialog for the selected name of dir with extension ext; the printer
// program is tool_name in tool_dir. A printout for the screen or a printer
// is made in help_dir first.
void print_dialog(const char* name, const std::string& dir, const char* ext,
                  const std::string& tool_dir, const char* tool_name, const std::string& help_dir);
