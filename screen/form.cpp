// The form engine: opening, drawing and running table-driven forms, and the
// editing of one field with the engine's fixed key set.
#include "screen/form.h"

#include <cstring>

#include "screen/help_viewer.h"

int current_field_index = 0;
int last_form_key = 0;

namespace {

// The key bar shows blanks for a form without labels.
const char* const no_labels[10] = {};

bool visitable(const FormField* field)
{
    return !(field->flags & (FIELD_LABEL | FIELD_SKIP));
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

}  // namespace

int form_open(Form* form)
{
    WINDOW* window = nullptr;
    if (!form->window)
        window = open_window_rect(form->top, form->bottom + 1, form->left, form->right);
    if (!window) {
        message_box(14, "OPEN: NULL Pointer ERROR", BOX_WAIT, nullptr);
        return 0;
    }
    form->window = window;
    draw_inactive_frame(form);
    return 1;
}

int form_close(Form* form)
{
    if (!form->window) {
        message_box(14, "Close: NULL Pointer ERROR", BOX_WAIT, nullptr);
        return 0;
    }
    delwin(form->window);
    form->window = nullptr;
    return 1;
}

void field_draw(WINDOW* window, const FormField* field)
{
    const char* text = (field->flags & FIELD_LABEL) ? field->text : field->buffer;
    print_at(window, field->attr | field->attr_extra, field->row, field->col, "%s",
             text ? text : "");
}

int form_draw(Form* form)
{
    if (!form->window)
        return 0;
    for (int i = 0; i < form->field_count; ++i)
        field_draw(form->window, form->fields[i]);
    place_window(form->window);
    return 1;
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

int field_validate(WINDOW* window, FormField* field, int key, int index)
{
    if (!field->validator)
        return 1;
    int low = static_cast<int8_t>(key & 0xFF);
    return field->validator(window, field->value, field->buffer, low, index);
}

int field_read_key(const FormField* field)
{
    for (;;) {
        int key = read_key();
        if (key < 0x20 || key > 0x7E)
            return key;
        if (fixed_field(field))
            return key;
        if (field->type == 'C' || field->type == 'c') {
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

// Field help (F9) and window help (Shift-F9): F10 and Esc leave the viewer
// whatever the screen has mapped to F10.
void field_help(Form* form, const char* name, int code)
{
    uint8_t f10 = key_map[SCAN_F10];
    key_map[SCAN_F10] = K_BACK;
    form_activate(form, nullptr);
    help_show(form->window, name, code);
    key_map[SCAN_F10] = f10;
    form_activate(nullptr, form);
}

}  // namespace

int field_edit(Form* form, FormField* field, int index)
{
    if (!visitable(field))
        return last_form_key;
    WINDOW* window = form->window;
    const int width = field_width(field);
    const int row = field->row, col = field->col;
    const int prompt_row = form->bottom - form->top;
    const bool toggle = field->flags & FIELD_TOGGLE;
    const bool fixed = fixed_field(field);
    const int rev = reverse_attr(field);

    current_field_index = index;
    if (toggle) {
        print_at(window, 4, prompt_row, 3, "%s", "Press TAB to toggle, F9 for help");
        field_load(field);
    } else if (field->text) {
        print_at(window, 4, prompt_row, 3, "%s", field->text);
    }
    draw_padded(window, rev, field);
    int pos = 0;
    int len = text_length(field);
    bool insert = false;
    char* buf = field->buffer;

    for (;;) {
        wmove(window, row, col + pos);
        touchwin(window);
        wrefresh(window);
        int key = field_read_key(field);
        int leave = 0;   // the code the field is left with, 0 = go on editing

        if (key >= 0x20 && key <= 0x7E) {
            if (fixed)
                continue;
            if (insert && pos < len) {
                if (len < width) {
                    std::memmove(buf + pos + 1, buf + pos, len - pos + 1);
                    buf[pos] = static_cast<char>(key);
                    ++len;
                    print_at(window, rev, row, col + pos, "%s", buf + pos);
                    ++pos;
                }
            } else if (pos < width) {
                buf[pos] = static_cast<char>(key);
                if (pos == len)
                    buf[++len] = '\0';
                print_at(window, rev, row, col + pos, "%c", key);
                ++pos;
            }
            continue;
        }

        if (ending_code(key)) {
            if (pos >= field->min_pos)
                leave = key;
        } else {
            switch (key) {
            case K_LEFT:
                if (pos == 0 || fixed)
                    leave = key;
                else
                    --pos;
                break;
            case K_RIGHT:
                if (pos == len || fixed)
                    leave = key;
                else
                    ++pos;
                break;
            case K_CTRL_LEFT:
                if (!fixed)
                    pos = 0;
                break;
            case K_CTRL_RIGHT:
                if (!fixed)
                    pos = len;
                break;
            case K_INS:
                if (!fixed) {
                    insert = !insert;
                    set_insert_cursor(insert);
                }
                break;
            case K_BACKSPACE:
                if (!fixed && pos > 0) {
                    std::memmove(buf + pos - 1, buf + pos, len - pos + 1);
                    --len;
                    --pos;
                    print_at(window, rev, row, col + pos, "%s ", buf + pos);
                }
                break;
            case K_DEL:
                if (!fixed && len > 0 && pos < len) {
                    std::memmove(buf + pos, buf + pos + 1, len - pos);
                    --len;
                    print_at(window, rev, row, col + pos, "%s ", buf + pos);
                }
                break;
            case K_CLEAR:
                if (!fixed) {
                    clear_bytes(buf, width);
                    print_at(window, rev, row, col, "%*s", width, "");
                    pos = len = 0;
                }
                break;
            case K_TAB:
            case K_SHIFT_TAB:
                if (toggle && field->value) {
                    *static_cast<uint8_t*>(field->value) ^=
                        static_cast<uint8_t>(1u << (field->toggle_bit & 7));
                    field_load(field);
                    draw_padded(window, rev, field);
                } else if (pos >= field->min_pos) {
                    leave = key;
                }
                break;
            case K_FIELD_HELP:
                if (field->help_file)
                    field_help(form, field->help_file, K_FIELD_HELP);
                else
                    field_help(form, form->help_file, K_WINDOW_HELP);
                break;
            case K_WINDOW_HELP:
                field_help(form, form->help_file, K_WINDOW_HELP);
                break;
            case K_PGUP:
            case K_PGDN:
                if (!form->page_proc)
                    break;
                if (!toggle) {
                    trim_field(field);
                    field_store(field->value, buf, field->type, field->width);
                }
                if (field_validate(window, field, key, index) &&
                    form->page_proc(buf, key, form, index)) {
                    field_finish(window, field, prompt_row);
                    return K_HOME;
                }
                len = text_length(field);
                draw_padded(window, rev, field);
                pos = 0;
                break;
            default:
                if (key >= K_F1 && key <= K_F10) {
                    KeyHandler handler =
                        form->key_handlers ? form->key_handlers[key - K_F1] : nullptr;
                    if (!handler)
                        break;
                    trim_field(field);
                    len = text_length(field);
                    pos = pos > len ? len : pos;
                    if (field->flags & FIELD_FKEYCHECK) {
                        field_store(field->value, buf, field->type, field->width);
                        if (!field_validate(window, field, key, index)) {
                            len = text_length(field);
                            draw_padded(window, rev, field);
                            pos = len;
                            break;
                        }
                    }
                    if (form->host_window != form->window)
                        form_activate(form, nullptr);
                    int result = handler(buf, key, form, index);
                    form_activate(nullptr, form);
                    current_field_index = index;
                    len = text_length(field);
                    draw_padded(window, rev, field);
                    pos = 0;
                    if (result == K_BACK)
                        leave = K_BACK;
                }
                break;
            }
        }
        if (!leave)
            continue;

        // Leaving: store, then let the validator decide.
        trim_field(field);
        if (!toggle)
            field_store(field->value, buf, field->type, field->width);
        if (!field_validate(window, field, leave, index)) {
            len = text_length(field);
            draw_padded(window, rev, field);
            pos = 0;
            continue;
        }
        field_finish(window, field, prompt_row);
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
        message_box(14, "Get: NULL Pointer ERROR", BOX_WAIT, nullptr);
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
