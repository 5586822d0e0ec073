/*
 * Runs the save dialog as a loop that ends only on a saved file, a key to leave, or a refused
 * check. save_personality_dialog fills the form, then hands run_save_dialog two callbacks: one
 * builds and checks the path from the edited fields, the other writes the record and runs the
 * follow-up. The form is static and outlives each dialog, so every opening must refill its buffers
 * and colour before drawing.
 */
#include "ui/save_dialog.h"

#include <cstdio>
#include <cstring>

#include "ui/checks.h"
#include "screen/form.h"
#include "platform/platform.h"
#include "ui/record_save.h"
#include "ui/form_parts.h"

namespace {

constexpr int PATH_WIDTH = 42;
constexpr uint8_t PATH_ACTIVE = 0x66;
constexpr uint8_t PATH_NORMAL = 0x06;

// Indexes into save_fields, to be kept in step with the order of its rows: title 0, path 1, label
// 2, name 3.
constexpr int PATH_FIELD = 1;
constexpr int NAME_FIELD = 3;

// The path field in its colour of "being chosen" when the cursor has left
// it, in its plain one when the name has been left.
int path_left(Form* form, char*, int, int)
{
    form->fields[PATH_FIELD]->attr = PATH_ACTIVE;
    return 1;
}

int name_left(Form* form, char*, int, int)
{
    form->fields[PATH_FIELD]->attr = PATH_NORMAL;
    form_redraw(form);
    return 1;
}

FormField title(uint8_t row, uint8_t col, const char* text)
{
    FormField f = label(row, col, text);
    f.attr = FIELD_ATTR;
    f.attr_extra = FIELD_BRIGHT;
    return f;
}

FieldTable save_fields({
    title(1, 15, "  Save Personality"),
    input(FIELD_TRIM | FIELD_NAME, 4, 4, PATH_WIDTH, nullptr, "save.hlp", "Enter the path for the file",
          path_left),
    label(6, 16, "File Name:"),
    input(FIELD_UPPER | FIELD_TRIM | FIELD_NAME, 6, 28, 8, nullptr, "save2.hlp",
          "Enter the name of the file", name_left),
    label(8, 14, "Exit with save:  Press F1"),
    label(9, 11, "Exit without save:  Press F2"),
    label(10, 21, "No Exit:  Press F10"),
});
Form save_form = {
    .top = 7, .left = 15, .bottom = 19, .right = 65,
    .field_count = save_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_NO_KEYS,
    .fields = save_fields.order,
    .help_file = "savewind.hlp",
};

// The directory to save in: the path field, or the whole directory the
// dialog was opened with when the field still shows it unchanged (a longer
// directory than the field can show is shown by its end, never cut short).
std::string chosen_directory(const std::string& offered)
{
    std::string typed = save_fields[PATH_FIELD].buffer;
    trim_trailing_blanks(typed.data());
    // The trim works on the characters and cannot change the string's size; reassigning from
    // c_str() drops what follows the first NUL, which would otherwise spoil the comparison below.
    typed = typed.c_str();
    // A 50-character directory is shown in 42, so the field alone cannot give it back; an
    // untouched field returns the offered one.
    if (offered.size() > PATH_WIDTH && typed == path_shown(offered, PATH_WIDTH))
        return offered;
    return typed;
}

// Writes the record; false after the message that says why.
bool write_record(const std::string& path, const void* record, size_t size)
{
    if (file_read_only(path)) {
        message_box(MESSAGE_ATTR, "Could not open file.", BOX_WAIT, nullptr);
        return false;
    }
    if (const char* why = record_save_problem(path, record, size)) {
        message_box(MESSAGE_ATTR, why, BOX_WAIT, nullptr);
        return false;
    }
    return true;
}

}  // namespace

int run_save_dialog(Form* form, int start, const std::function<bool()>& check,
                    const std::function<bool(std::string& path)>& path_of,
                    const std::function<bool(const std::string& path)>& write)
{
    for (;;) {
        int code = form_run(form, start);
        if (code == K_NO)
            return 1;
        if (code == K_BACK)
            return 0;
        // Other ending keys run the form again, as do a rejected path, a No to overwriting and a
        // failed write further down.
        if (code != K_YES)
            continue;
        // The check comes before the path is built or a question asked, and its refusal ends the
        // dialog instead of looping.
        if (check && !check())
            return 0;
        std::string path;
        if (!path_of(path))
            continue;
        if (file_exists(path)) {
            message_box(MESSAGE_ATTR, FILE_EXISTS_QUESTION, BOX_CHOICE, nullptr);
            if (!read_yes_no())
                continue;
        }
        if (write(path))
            return 1;
    }
}

int save_personality_dialog(const char* name, const std::string& dir, const char* ext,
                            const void* record, size_t size, const std::function<bool()>& check,
                            void (*after)())
{
    if (!form_open(&save_form))
        return 0;
    // Pads with blanks to the full 42 columns; chosen_directory trims them off again.
    std::snprintf(save_fields[PATH_FIELD].buffer, sizeof save_fields[PATH_FIELD].buffer, "%-*.*s",
                  PATH_WIDTH, PATH_WIDTH, path_shown(dir, PATH_WIDTH).c_str());
    std::snprintf(save_fields[NAME_FIELD].buffer, sizeof save_fields[NAME_FIELD].buffer, "%.8s",
                  name);
    // An earlier run may have left the plain colour set by name_left.
    save_fields[PATH_FIELD].attr = PATH_ACTIVE;
    form_draw(&save_form);

    int result = run_save_dialog(
        &save_form, 2, check,
        [&](std::string& path) {
            path = make_path(chosen_directory(dir), save_fields[NAME_FIELD].buffer, ext);
            return check_path(path) != 0;
        },
        [&](const std::string& path) {
            if (!write_record(path, record, size))
                return false;
            // Reached only when the write succeeded, so a failed save never runs it.
            if (after)
                after();
            return true;
        });
    form_close(&save_form);
    return result;
}
