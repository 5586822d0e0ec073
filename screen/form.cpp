// The form engine: opening, drawing and running table-driven forms, and the
// editing of one field with the engine's fixed key set.
#include "screen/form.h"

#include <curses.h>
#include <cstring>

#include "screen/help_viewer.h"

int current_field_index = 0;
int last_form_key = 0;

namespace {

// The key bar shows blanks for a form without labels.
const char* const no_labels[10] = {};

bool visitable(const FormField* field)
{
    return !(field->flags & (FIELD_LABEL | FIELD_SKIP | FIELD_HIDDEN));
}

bool fixed_field(const FormField* field)   // nothing is typed or moved in it
{
    return field->flags & (FIELD_TOGGLE | FIELD_RO);
}

// Codes that end a field the way Enter does (subject to min_pos).
bool ending_code(int code)
{
    switch (code) {
    case K_ENTER: case K_UP: case K_DOWN: case K_HOME:
    case K_END: case K_BACK: case 0xD9: case K_CTRL_E:
    case K_YES: case K_NO:
        return true;
    default:
        return code >= 0xE3 && code <= 0xEC;
    }
}

// Codes with which form_run hands control back to the screen.
bool form_ending_code(int code)
{
    return code == K_BACK || code == 0xD9 || code == K_YES ||
           code == K_NO || (code >= 0xE3 && code <= 0xEC);
}

int reverse_attr(const FormField* field)
{
    return (field->attr & 7) * 16;
}

void draw_inactive_frame(Form* form)
{
    draw_frame(form->window, 2, FRAME_SINGLE, 0, form->bottom - form->top + 1, 0,
               form->right - form->left);
}

// Field text left-aligned, cut and padded to the width.
void draw_padded(WINDOW* window, int attr, const FormField* field)
{
    int width = field_width(field);
    if (field->flags & FIELD_NAME)
        print_name(window, attr, field->row, field->col, field->buffer, width);
    else
        print_at(window, attr, field->row, field->col, "%-*.*s", width, width, field->buffer);
}

// A field left: its prompt line blanked, the field drawn at rest.
void field_finish(WINDOW* window, const FormField* field, int prompt_row)
{
    int blanks = (field->flags & FIELD_TOGGLE) ? 32
                 : field->text                 ? static_cast<int>(std::strlen(field->text))
                                               : 0;
    print_at(window, 0, prompt_row, 3, "%*s", blanks, "");
    draw_padded(window, field->attr | field->attr_extra, field);
    set_insert_cursor(false);
}

// Length of the edit text after a callback or a trim, which may change it;
// never beyond the field's width.
int text_length(FormField* field)
{
    field->buffer[field_width(field)] = '\0';
    return static_cast<int>(std::strlen(field->buffer));
}

void trim_field(FormField* field)
{
    if (field->flags & FIELD_TRIM)
        trim_trailing_blanks(field->buffer);
}

// The edit text into the field's variable; a toggle has already changed
// its bit.
void store_text(const FormField* field)
{
    if (!(field->flags & FIELD_TOGGLE))
        field_store(field->value, field->buffer, field->width);
}

// A field of form_draw, or of form_redraw (padded): a hidden one as blanks.
void draw_field(WINDOW* window, const FormField* field, bool padded)
{
    bool label = field->flags & FIELD_LABEL;
    if (field->flags & FIELD_HIDDEN) {
        int width = label ? (field->text ? static_cast<int>(std::strlen(field->text)) : 0)
                          : field_width(field);
        print_at(window, 0, field->row, field->col, "%*s", width, "");
    } else if (padded && !label) {
        draw_padded(window, field->attr | field->attr_extra, field);
    } else if (label && (field->flags & FIELD_NAME)) {
        print_name(window, field->attr | field->attr_extra, field->row, field->col, field->text);
    } else if (label) {
        print_label(window, field->attr | field->attr_extra, field->row, field->col, field->text);
    } else if (field->flags & FIELD_NAME) {
        print_name(window, field->attr | field->attr_extra, field->row, field->col, field->buffer);
    } else {
        print_at(window, field->attr | field->attr_extra, field->row, field->col, "%s",
                 field->buffer);
    }
}

void draw_fields(Form* form, bool padded)
{
    for (int i = 0; i < form->field_count; ++i)
        draw_field(form->window, form->fields[i], padded);
    place_window(form->window);
}

}  // namespace

int form_open(Form* form)
{
    WINDOW* window = nullptr;
    if (!form->window)
        window = open_window_rect(form->top, form->bottom + 1, form->left, form->right);
    if (!window) {
        message_box(MESSAGE_ATTR, "OPEN: NULL Pointer ERROR", BOX_WAIT, nullptr);
        return 0;
    }
    form->window = window;
    draw_inactive_frame(form);
    return 1;
}

int form_close(Form* form)
{
    if (!form->window) {
        message_box(MESSAGE_ATTR, "Close: NULL Pointer ERROR", BOX_WAIT, nullptr);
        return 0;
    }
    delwin(form->window);
    form->window = nullptr;
    return 1;
}

int form_draw(Form* form)
{
    if (!form->window)
        return 0;
    draw_fields(form, false);
    return 1;
}

void form_redraw(Form* form)
{
    if (form->window)
        draw_fields(form, true);
}

void form_clear(Form* form)
{
    if (!form->window)
        return;
    for (int i = 0; i < form->field_count; ++i) {
        FormField* field = form->fields[i];
        if (field->flags & FIELD_LABEL)
            continue;
        clear_bytes(field->buffer, sizeof field->buffer);
        int width = field_width(field);
        print_at(form->window, field->attr, field->row, field->col, "%*s", width, "");
    }
    place_window(form->window);
}

void form_activate(Form* inactive, Form* active)
{
    if (inactive && inactive->window) {
        draw_inactive_frame(inactive);
        place_window(inactive->window);
    }
    if (active) {
        if (active->window && active->host_window != active->window)
            draw_frame(active->window, 11, FRAME_DOUBLE, 0, active->bottom - active->top + 1, 0,
                       active->right - active->left);
        draw_key_bar(active->key_labels ? active->key_labels : no_labels);
    }
}

void set_insert_cursor(bool on)
{
    curs_set(on ? 2 : 1);
}

int field_validate(Form* form, FormField* field, int key, int index)
{
    if (!field->validator)
        return 1;
    int low = static_cast<int8_t>(key & 0xFF);
    return field->validator(form, field->buffer, low, index);
}

int field_read_key(const Form* form, const FormField* field)
{
    for (;;) {
        int key = read_key(form->keys);
        if (key >= K_CP437 && !(field->flags & FIELD_CP437))
            return 0;   // ignored, as an unknown key
        if (key < 0x20 || key > 0x7E)
            return key;
        if (fixed_field(field))
            return key;
        if (field->value.type == FieldValue::TEXT || field->value.type == FieldValue::NONE) {
            if ((field->flags & FIELD_UPPER) && key >= 'a' && key <= 'z')
                key -= 'a' - 'A';
            return key;
        }
        if ((key >= '0' && key <= '9') || key == '.')
            return key;
        screen_beep();
    }
}

namespace {

// Field help (F9) and window help (Shift-F9): the viewer reads the
// standard keys, F10 and Esc leave it.
void field_help(Form* form, const char* name, int code)
{
    form_activate(form, nullptr);
    help_show(form->window, name, code);
    form_activate(nullptr, form);
}

// A field being edited: where it is, its text and the cursor in it.
struct FieldEdit {
    Form* form;
    FormField* field;
    int index;
    WINDOW* window;
    int width, row, col, prompt_row, rev;
    bool toggle, fixed;
    char* buf;
    bool name = (field->flags & FIELD_NAME) != 0;
    int pos = 0;
    int len = 0;
    bool insert = false;
};

// The text drawn again as the buffer holds it; the cursor at its start or
// its end.
void redraw_text(FieldEdit& e, bool cursor_at_end)
{
    e.len = text_length(e.field);
    draw_padded(e.window, e.rev, e.field);
    e.pos = cursor_at_end ? e.len : 0;
}

// The text from the cursor on drawn again after a character went, a blank
// where it ended; a name's whole field.
void draw_rest(FieldEdit& e)
{
    if (e.name)
        draw_padded(e.window, e.rev, e.field);
    else
        print_at(e.window, e.rev, e.row, e.col + e.pos, "%s ", e.buf + e.pos);
}

// Where the character before or after the cursor begins: a name's UTF-8
// sequence is one character.
int previous_char(const FieldEdit& e)
{
    int pos = e.pos - 1;
    while (e.name && pos > 0 && (e.buf[pos] & 0xC0) == 0x80)
        --pos;
    return pos;
}

int next_char(const FieldEdit& e)
{
    int pos = e.pos + 1;
    while (e.name && pos < e.len && (e.buf[pos] & 0xC0) == 0x80)
        ++pos;
    return pos;
}

// The cell of the cursor in the field.
int cursor_cell(const FieldEdit& e)
{
    return e.name ? name_cells(e.buf, e.pos) : e.pos;
}

// A printable character: typed over, or inserted, at the cursor.
void type_char(FieldEdit& e, int key)
{
    if (e.fixed)
        return;
    if (e.insert && e.pos < e.len) {
        if (e.len < e.width) {
            std::memmove(e.buf + e.pos + 1, e.buf + e.pos, e.len - e.pos + 1);
            e.buf[e.pos] = static_cast<char>(key);
            ++e.len;
            if (e.name)
                draw_padded(e.window, e.rev, e.field);
            else
                print_at(e.window, e.rev, e.row, e.col + e.pos, "%s", e.buf + e.pos);
            ++e.pos;
        }
    } else if (e.pos < e.width) {
        if (e.name && e.pos < e.len) {   // typed over the whole of a name's letter
            int to = next_char(e);
            std::memmove(e.buf + e.pos + 1, e.buf + to, e.len - to + 1);
            e.len -= to - e.pos - 1;
        }
        e.buf[e.pos] = static_cast<char>(key);
        if (e.pos == e.len)
            e.buf[++e.len] = '\0';
        if (e.name)
            draw_padded(e.window, e.rev, e.field);
        else
            print_at(e.window, e.rev, e.row, e.col + e.pos, "%c", key);
        ++e.pos;
    }
}

// PgUp, PgDn: the text stored and checked, then the form's page procedure;
// true when the form starts again at its first field.
bool page_key(FieldEdit& e, int key)
{
    if (!e.form->page_proc)
        return false;
    if (!e.toggle)
        trim_field(e.field);
    store_text(e.field);
    if (field_validate(e.form, e.field, key, e.index) &&
        e.form->page_proc(e.buf, key, e.form, e.index))
        return true;
    redraw_text(e, false);
    return false;
}

// F1..F10: the form's handler of the key, after the field's check when the
// field asks for it. The code the field is left with, or 0.
int function_key(FieldEdit& e, int key)
{
    KeyHandler handler = e.form->key_handlers ? e.form->key_handlers[key - K_F1] : nullptr;
    if (!handler)
        return 0;
    trim_field(e.field);
    e.len = text_length(e.field);
    e.pos = e.pos > e.len ? e.len : e.pos;
    if (e.field->flags & FIELD_FKEYCHECK) {
        store_text(e.field);
        if (!field_validate(e.form, e.field, key, e.index)) {
            redraw_text(e, true);
            return 0;
        }
    }
    if (e.form->host_window != e.form->window)
        form_activate(e.form, nullptr);
    int result = handler(e.buf, key, e.form, e.index);
    form_activate(nullptr, e.form);
    current_field_index = e.index;
    redraw_text(e, false);
    return result == K_BACK ? K_BACK : 0;
}

// The keys that move the cursor, change the text, toggle or show help. The
// code the field is left with, or 0.
int edit_key(FieldEdit& e, int key)
{
    FormField* field = e.field;
    switch (key) {
    case K_LEFT:
        if (e.pos == 0 || e.fixed)
            return key;
        e.pos = previous_char(e);
        break;
    case K_RIGHT:
        if (e.pos == e.len || e.fixed)
            return key;
        e.pos = next_char(e);
        break;
    case K_CTRL_LEFT:
        if (!e.fixed)
            e.pos = 0;
        break;
    case K_CTRL_RIGHT:
        if (!e.fixed)
            e.pos = e.len;
        break;
    case K_INS:
        if (!e.fixed) {
            e.insert = !e.insert;
            set_insert_cursor(e.insert);
        }
        break;
    case K_BACKSPACE:
        if (!e.fixed && e.pos > 0) {
            int from = previous_char(e);
            std::memmove(e.buf + from, e.buf + e.pos, e.len - e.pos + 1);
            e.len -= e.pos - from;
            e.pos = from;
            draw_rest(e);
        }
        break;
    case K_DEL:
        if (!e.fixed && e.len > 0 && e.pos < e.len) {
            int to = next_char(e);
            std::memmove(e.buf + e.pos, e.buf + to, e.len - to + 1);
            e.len -= to - e.pos;
            draw_rest(e);
        }
        break;
    case K_CLEAR:
        if (!e.fixed) {
            clear_bytes(e.buf, e.width);
            print_at(e.window, e.rev, e.row, e.col, "%*s", e.width, "");
            e.pos = e.len = 0;
        }
        break;
    case K_TAB:
    case K_SHIFT_TAB:
        if (e.toggle && field->value.byte) {
            *field->value.byte ^= static_cast<uint8_t>(1u << (field->toggle_bit & 7));
            field_load(field);
            draw_padded(e.window, e.rev, field);
        } else if (e.pos >= field->min_pos) {
            return key;
        }
        break;
    case K_FIELD_HELP:
        if (field->help_file)
            field_help(e.form, field->help_file, K_FIELD_HELP);
        else
            field_help(e.form, e.form->help_file, K_WINDOW_HELP);
        break;
    case K_WINDOW_HELP:
        field_help(e.form, e.form->help_file, K_WINDOW_HELP);
        break;
    }
    return 0;
}

// Leaving with code: the text stored, then the validator decides. True
// when the field is left.
bool leave_field(FieldEdit& e, int code)
{
    trim_field(e.field);
    store_text(e.field);
    if (!field_validate(e.form, e.field, code, e.index)) {
        redraw_text(e, false);
        return false;
    }
    field_finish(e.window, e.field, e.prompt_row);
    return true;
}

}  // namespace

int field_edit(Form* form, FormField* field, int index)
{
    if (!visitable(field))
        return last_form_key;
    FieldEdit e{form, field, index, form->window, field_width(field), field->row, field->col,
                form->bottom - form->top, reverse_attr(field),
                (field->flags & FIELD_TOGGLE) != 0, fixed_field(field), field->buffer};
    current_field_index = index;
    if (e.toggle) {
        print_at(e.window, 4, e.prompt_row, 3, "%s", "Press TAB to toggle, F9 for help");
        field_load(field);
    } else if (field->text) {
        print_at(e.window, 4, e.prompt_row, 3, "%s", field->text);
    }
    draw_padded(e.window, e.rev, field);
    e.len = text_length(field);

    for (;;) {
        wmove(e.window, e.row, e.col + cursor_cell(e));
        touchwin(e.window);
        wrefresh(e.window);
        int key = field_read_key(form, field);
        int leave = 0;   // the code the field is left with, 0 = go on editing
        if ((key >= 0x20 && key <= 0x7E) || key >= K_CP437) {
            type_char(e, key & 0xFF);
        } else if (ending_code(key)) {
            if (e.pos >= field->min_pos)
                leave = key;
        } else if (key == K_PGUP || key == K_PGDN) {
            if (page_key(e, key)) {
                field_finish(e.window, field, e.prompt_row);
                return K_HOME;
            }
        } else if (key >= K_F1 && key <= K_F10) {
            leave = function_key(e, key);
        } else {
            leave = edit_key(e, key);
        }
        if (leave && leave_field(e, leave))
            return leave;
    }
}

namespace {

// Up: the nearest visitable field on a row above `row` (else the form's last
// field), then from there backwards the first visitable one not right of
// the target column (else that candidate).
int field_above(const Form* form, int i, int row, int target_col)
{
    int candidate = form->field_count - 1;
    for (int j = i - 1; j >= 0; --j) {
        const FormField* f = form->fields[j];
        if (f->row < row && visitable(f)) {
            candidate = j;
            break;
        }
    }
    for (int j = candidate; j >= 0; --j) {
        const FormField* f = form->fields[j];
        if (visitable(f) && f->col <= target_col)
            return j;
    }
    return candidate;
}

// Down: the first visitable field on a row below `row` (else the form's
// first visitable field); on its row the field at the target column, else
// the last one left of it, else the candidate itself.
int field_below(const Form* form, int i, int row, int target_col)
{
    int candidate = -1;
    for (int j = i + 1; j < form->field_count && candidate < 0; ++j)
        if (form->fields[j]->row > row && visitable(form->fields[j]))
            candidate = j;
    for (int j = 0; j < form->field_count && candidate < 0; ++j)
        if (visitable(form->fields[j]))
            candidate = j;
    int row_below = form->fields[candidate]->row;
    int left_of = -1;
    for (int j = candidate; j < form->field_count; ++j) {
        const FormField* f = form->fields[j];
        if (f->row != row_below || !visitable(f))
            continue;
        if (f->col == target_col)
            return j;
        if (f->col < target_col)
            left_of = j;
    }
    return left_of >= 0 ? left_of : candidate;
}

int last_visitable(const Form* form)
{
    for (int j = form->field_count - 1; j >= 0; --j)
        if (visitable(form->fields[j]))
            return j;
    return 0;
}

}  // namespace

int form_run(Form* form, int start)
{
    if (!form) {
        message_box(MESSAGE_ATTR, "Get: NULL Pointer ERROR", BOX_WAIT, nullptr);
        return 0;
    }
    const int n = form->field_count;
    int i = (start < 0 || start >= n) ? 0 : start;
    last_form_key = K_RIGHT;
    form_activate(nullptr, form);

    // A form with nothing to visit cannot be edited: it is left at once as
    // if the user had gone back.
    bool any = false;
    for (int j = 0; j < n; ++j)
        any = any || visitable(form->fields[j]);
    if (!any) {
        form_activate(form, nullptr);
        return K_BACK;
    }

    int target_col = 0;
    for (;;) {
        FormField* field = form->fields[i];
        if (!visitable(field)) {
            if (last_form_key == K_UP || last_form_key == K_LEFT)
                i = i == 0 ? n - 1 : i - 1;
            else
                i = i == n - 1 ? 0 : i + 1;
            continue;
        }
        if (last_form_key != K_UP && last_form_key != K_DOWN)
            target_col = field->col;
        int code = field_edit(form, field, i);
        last_form_key = code;
        int row = field->row;

        if (form_ending_code(code)) {
            form_activate(form, nullptr);
            return code;
        }
        switch (code) {
        case K_LEFT:
            do
                i = i == 0 ? n - 1 : i - 1;
            while (!visitable(form->fields[i]));
            break;
        case K_RIGHT:
            i = i == n - 1 ? 0 : i + 1;
            break;
        case K_UP:
            i = field_above(form, i, row, target_col);
            break;
        case K_DOWN:
            i = field_below(form, i, row, target_col);
            break;
        case K_HOME:
            i = 0;
            last_form_key = K_RIGHT;
            break;
        case K_END:
            i = last_visitable(form);
            last_form_key = K_RIGHT;
            break;
        default:
            i = i == n - 1 ? 0 : i + 1;
            last_form_key = K_RIGHT;
            break;
        }
    }
}
