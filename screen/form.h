// The form engine: every screen of qvr is a Form, a framed window of labels
// and input fields described by a static table. The engine opens, loads,
// draws and runs it; screens supply only tables and callbacks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/screen.h"

// Longest edit text of a field; a field's `width` never exceeds it.
constexpr int FIELD_MAX_WIDTH = 80;

// FormField.flags. A field's text is bytes of code page 437 (print_at), but
// for FIELD_NAME; only printable ASCII is typed into it, but for FIELD_CP437.
constexpr uint16_t FIELD_RO = 0x01;         // visited, nothing can be typed; Left/Right leave
constexpr uint16_t FIELD_SKIP = 0x02;       // shown, never visited
constexpr uint16_t FIELD_LABEL = 0x04;      // static text, never visited, never loaded
constexpr uint16_t FIELD_HIDDEN = 0x08;     // drawn as blanks (a label too), never visited
constexpr uint16_t FIELD_TOGGLE = 0x10;     // Tab/Shift-Tab flip bit `toggle_bit` of the byte at
                                            // `value`
constexpr uint16_t FIELD_UPPER = 0x20;      // text: typed lower-case letters become upper case
constexpr uint16_t FIELD_FKEYCHECK = 0x40;  // store and validate before a key handler runs
constexpr uint16_t FIELD_TRIM = 0x80;       // trailing blanks cut when the field is left
// A Linux name (a path, a file or folder name) or a label made of such
// text (a device, a history row): UTF-8, shown by print_name; the cursor
// moves and deletes by whole characters.
constexpr uint16_t FIELD_NAME = 0x100;
// Personality text that takes any character: a letter typed outside ASCII
// is stored as its CP437 byte where the code page has it.
constexpr uint16_t FIELD_CP437 = 0x200;

struct Form;

// Callbacks. Each gets the form, whose `context` holds the screen's own
// data. `key` of a validator is the low byte of the ending code,
// sign-extended (0xDC arrives as -36); handlers and page procedures get the
// full code. Validators return non-zero to accept; key handlers return an
// engine key code (0xD8 ends the form); page procedures return non-zero to
// restart the form at its first field.
using FieldValidator = int (*)(Form* form, char* buffer, int key, int field_index);
using KeyHandler = int (*)(char* buffer, int key, Form* form, int field_index);
using PageProc = int (*)(char* buffer, int key, Form* form, int field_index);

// The program variable a field edits, of the type it is made from: a byte,
// a character array (of the size it has), a double, a float, a 16-bit
// number with or without sign. None (nullptr): the field's text only. A
// text or no value takes any character; the numbers take digits and '.'.
struct FieldValue {
    enum Type : uint8_t { NONE, BYTE, TEXT, DOUBLE, FLOAT, INT16, UINT16 };

    FieldValue(std::nullptr_t = nullptr) {}
    FieldValue(uint8_t* v) : type(BYTE), byte(v) {}
    template <size_t N>
    FieldValue(char (&v)[N]) : type(TEXT), size(N), text(v) {}
    FieldValue(double* v) : type(DOUBLE), real(v) {}
    FieldValue(float* v) : type(FLOAT), single(v) {}
    FieldValue(int16_t* v) : type(INT16), int16(v) {}
    FieldValue(uint16_t* v) : type(UINT16), uint16(v) {}

    Type type = NONE;
    size_t size = 0;   // TEXT: the array's size
    union {
        uint8_t* byte = nullptr;
        char* text;
        double* real;
        float* single;
        int16_t* int16;
        uint16_t* uint16;
    };
};

struct FormField {
    uint16_t flags = 0;
    uint8_t row = 0, col = 0;      // inside the form window (row 0 and column 0 are the frame)
    uint8_t min_pos = 0;           // no ending key is taken while the cursor is below it
    uint8_t width = 0;             // shown and edited width, also the longest text
    uint8_t toggle_bit = 0;        // TOGGLE: bit number 0-7 in the byte at `value`
    uint8_t attr = 0;              // colour
    uint8_t attr_extra = 0;        // OR-ed onto attr at rest (0x08 = bright)
    FieldValue value{};            // TOGGLE: the byte
    const char* help_file = nullptr;   // F9; none = the form's help file
    const char* text = nullptr;    // LABEL: the label; TOGGLE: "Yes/No "; else the prompt
    char buffer[FIELD_MAX_WIDTH + 1] = {};
    FieldValidator validator = nullptr;
};

struct Form {
    WINDOW* window = nullptr;      // from form_open to form_close
    WINDOW* host_window = nullptr; // equal to window: frame not redrawn on activation
    uint8_t top = 0, left = 0, bottom = 0, right = 0;  // rows top..bottom+1, columns left..right
    int16_t field_count = 0;
    const char* const* key_labels = nullptr;   // 10 labels of F1..F10 (none or "" = blank)
    FunctionKeys keys = STANDARD_KEYS;         // what F1..F10 and Esc give while it runs
    const KeyHandler* key_handlers = nullptr;  // 10 handlers of the F1..F10 slots
    FormField* const* fields = nullptr;        // tab order
    const char* help_file = nullptr;           // window help (Shift-F9)
    PageProc page_proc = nullptr;              // PgUp / PgDn
    void* context = nullptr;                   // the screen's data, for its callbacks
};

// A screen's fields, in the order the cursor visits them, and the list of
// pointers the engine runs on: a Form takes its `fields` and `field_count`
// from here, so that a screen declares its table once.
template <size_t N>
struct FieldTable {
    FormField field[N];
    FormField* order[N] = {};
    static constexpr int16_t count = static_cast<int16_t>(N);

    // A table whose fields set() makes later.
    FieldTable()
    {
        for (size_t i = 0; i < N; ++i)
            order[i] = &field[i];
    }
    explicit FieldTable(const FormField (&fields)[N]) { set(fields); }
    // A table made by a function, such as a grid of name slots.
    explicit FieldTable(const std::array<FormField, N>& fields) { set(fields); }
    FieldTable(const FieldTable&) = delete;
    FieldTable& operator=(const FieldTable&) = delete;
    FormField& operator[](size_t i) { return field[i]; }

    // The fields made again, for a screen whose fields move to other
    // values (the channel screen's pages).
    template <typename Fields>
    void set(const Fields& fields)
    {
        for (size_t i = 0; i < N; ++i) {
            field[i] = fields[i];
            order[i] = &field[i];
        }
    }
};

// The width the engine works with: the table's, at most FIELD_MAX_WIDTH.
inline int field_width(const FormField* field)
{
    return field->width > FIELD_MAX_WIDTH ? FIELD_MAX_WIDTH : field->width;
}

// Index of the field being edited, and the code the last field was left with.
extern int current_field_index;
extern int last_form_key;

int form_open(Form* form);
int form_close(Form* form);
void form_load(Form* form);
void field_load(FormField* field);   // one field of form_load; TOGGLE: the part for the bit
// Every field: a label's text, a field's edit text, a hidden one as blanks
// (colour 0). 1 when drawn, 0 for a form that is not open.
int form_draw(Form* form);
// Every field drawn again after values, colours or what is hidden changed:
// as form_draw, and each field's text cut and padded to its width, so that
// nothing of a longer text stays.
void form_redraw(Form* form);
void form_clear(Form* form);
int form_run(Form* form, int start);
void form_activate(Form* inactive, Form* active);
int field_edit(Form* form, FormField* field, int index);
int field_read_key(const Form* form, const FormField* field);
int field_store(const FieldValue& value, const char* buffer, int width);
int field_validate(Form* form, FormField* field, int key, int index);
// Hides a field (drawn as blanks, never visited) or shows it again.
inline void field_set_hidden(FormField* field, bool hidden)
{
    if (hidden)
        field->flags |= FIELD_HIDDEN;
    else
        field->flags &= static_cast<uint16_t>(~FIELD_HIDDEN);
}

int trim_trailing_blanks(char* text);
int clear_bytes(void* array, int count);
void set_insert_cursor(bool on);
