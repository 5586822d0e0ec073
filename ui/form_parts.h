// Building blocks of the form tables and dialogs of qvr's screens.
#pragma once

#include <cstdint>
#include <string>

#include "screen/form.h"

constexpr const char* PROGRAM_TITLE = "QVR-610/620 RADIO PROGRAMMING (4.0)";

// Title bar with the program's title and the given screen name and level.
void show_title(const char* name, const char* level);

// Labels green; input fields brown, made bright at rest.
constexpr uint8_t LABEL_ATTR = 2;
constexpr uint8_t FIELD_ATTR = 6;
constexpr uint8_t FIELD_BRIGHT = 8;

inline FormField label(uint8_t row, uint8_t col, const char* text)
{
    FormField f{};
    f.flags = FIELD_LABEL;
    f.row = row;
    f.col = col;
    f.type = 'C';
    f.attr = LABEL_ATTR;
    f.text = text;
    return f;
}

inline FormField input(uint8_t flags, uint8_t row, uint8_t col, uint8_t width, char type,
                       void* value, const char* help, const char* prompt,
                       FieldValidator validator)
{
    FormField f{};
    f.flags = flags;
    f.row = row;
    f.col = col;
    f.width = width;
    f.type = type;
    f.attr = FIELD_ATTR;
    f.attr_extra = FIELD_BRIGHT;
    f.value = value;
    f.help_file = help;
    f.text = prompt;
    f.validator = validator;
    return f;
}

// The key labels of every yes/no dialog.
extern const char* const YES_NO_LABELS[10];

// The ten function-key entries of the key map, saved around a dialog.
struct SavedKeys {
    uint8_t entry[10];
};
SavedKeys save_function_keys();
void restore_function_keys(const SavedKeys& saved);
// F1 = Yes and F2 = f2_code, the others their standard codes (utilities).
void set_dialog_keys(int f2_code);

// The path of a personality of the current directory.
std::string personality_path(const char* name);

// A validator's key is the low byte of the ending code, sign-extended.
inline bool is_yes(int key)
{
    return (key & 0xFF) == K_YES;
}
