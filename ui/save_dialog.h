// The Save Personality dialog with which the editor writes its record.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct Form;

// Offers to save `record` (size bytes) as name.ext in dir. The path and the
// name can be edited; F1 (Yes) saves after `check` (when given) passes, the
// path is valid and, for an existing file, the user answered Y; `after` (when
// given) runs after a successful save. Returns 1 when the caller leaves its
// screen (saved, or F2: leave without saving) and 0 when it stays (Back,
// Esc, or the check refused the record). The file is replaced atomically:
// a failed save leaves any old file as it was and no partial file behind.
int save_personality_dialog(const char* name, const std::string& dir, const char* ext,
                            const void* record, size_t size, const std::function<bool()>& check,
                            void (*after)());

// The keys of a save dialog that is open and drawn, from field start: F2
// (No) leaves without saving, Back stays on the caller's screen, F1 (Yes)
// saves. On F1, `check` (when given) must pass, else the dialog ends
// unsaved; `path_of` names the file, or returns false after the message why
// it cannot; an existing file is replaced only after Y; `write` saves it, or
// returns false after the message why not. Returns 1 when the caller leaves
// its screen (saved, or F2) and 0 when it stays (Back, or check refused).
int run_save_dialog(Form* form, int start, const std::function<bool()>& check,
                    const std::function<bool(std::string& path)>& path_of,
                    const std::function<bool(const std::string& path)>& write);
