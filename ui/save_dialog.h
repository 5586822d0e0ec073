// The Save Personality dialog with which the editor writes its record.
#pragma once

#include <cstddef>
#include <string>

// Offers to save `record` (size bytes) as name.ext in dir. The path and the
// name can be edited; F1 (Yes) saves after `check` (when given) passes, the
// path is valid and, for an existing file, the user answered Y; `after` (when
// given) runs after a successful save. Returns 1 when the caller leaves its
// screen (saved, or F2: leave without saving) and 0 when it stays (Back,
// Esc, or the check refused the record). The file is replaced atomically:
// a failed save leaves any old file as it was and no partial file behind.
int save_personality_dialog(const char* name, const std::string& dir, const char* ext,
                            const void* record, size_t size, int (*check)(), void (*after)());
