// The tracking file list of the maintenance screen.
#pragma once

#include <string>

#include "screen/form.h"

// Lists dir's files with extension ext, sorted, from the first page.
void list_tracking_files(Form* form, const std::string& dir, const std::string& ext);
// Page procedure of the list (PgUp, PgDn).
int page_tracking_files(char* buffer, int key, Form* form, int field_index);
