// Building blocks of the form tables and dialogs of qvr's screens.
#pragma once

#include <cstdint>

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
    f.attr = LABEL_ATTR;
    f.text = text;
    return f;
}

inline FormField input(uint16_t flags, uint8_t row, uint8_t col, uint8_t width, FieldValue value,
                       const char* help, const char* prompt, FieldValidator validator)
{
    FormField f{};
    f.flags = flags;
    f.row = row;
    f.col = col;
    f.width = width;
    f.attr = FIELD_ATTR;
    f.attr_extra = FIELD_BRIGHT;
    f.value = value;
    f.help_file = help;
    f.text = prompt;
    f.validator = validator;
    return f;
}

// A label of Linux text (a device, a history row): shown as UTF-8.
inline FormField name_label(uint8_t row, uint8_t col, const char* text)
{
    FormField f = label(row, col, text);
    f.flags |= FIELD_NAME;
    return f;
}

// Tab flips bit `bit` of the byte; `text` holds the two states' words, each
// `width` long, one character apart ("Yes/No ").
inline FormField toggle(uint8_t row, uint8_t col, uint8_t width, uint8_t* byte, uint8_t bit,
                        const char* text, const char* help, FieldValidator check)
{
    FormField f = input(FIELD_TOGGLE, row, col, width, byte, help, text, check);
    f.toggle_bit = bit;
    return f;
}

// The key labels of every yes/no dialog.
extern const char* const YES_NO_LABELS[10];

// The function keys of the dialogs: F1 Yes and F2 No; F1 Yes and F2 its
// own slot; F1 Yes and F2 Back. The others as STANDARD_KEYS.
constexpr FunctionKeys YES_NO_KEYS = {
    {K_YES, K_NO, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_FIELD_HELP, K_BACK}};
constexpr FunctionKeys YES_KEYS = {
    {K_YES, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_FIELD_HELP, K_BACK}};
constexpr FunctionKeys YES_BACK_KEYS = {
    {K_YES, K_BACK, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_FIELD_HELP, K_BACK}};

// A validator's key is the low byte of the ending code, sign-extended.
inline bool is_yes(int key)
{
    return (key & 0xFF) == K_YES;
}
