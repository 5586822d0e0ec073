// The screens of maintenance: warning, file grid, Change/Edit, band choice
// of New, the tracking data screen and the Save File dialog.
#include <array>
#include <cstdio>
#include <cstring>

#include "ui/band_dialog.h"
#include "ui/checks.h"
#include "ui/name_grid.h"
#include "maintenance/maintenance.h"
#include "maintenance/tracking_list.h"
#include "platform/platform.h"
#include "ui/record_save.h"
#include "ui/save_dialog.h"
#include "ui/shell_state.h"
#include "ui/form_parts.h"
#include "common/tables.h"

// The grid heading and the value fields of the data screen are built with addresses inside this
// object, so loading a file or the defaults must fill this record in place.
MaintenanceState maint;

namespace {

// The F1..F10 entries every maintenance screen starts from.
void set_standard_keys()
{
    // F9 and F10 are left out of the loop because they carry meanings, not key numbers: F10 must
    // give K_BACK, the code that ends the loops of the grid and the data screen.
    for (int i = 0; i < 8; ++i)
        key_map[SCAN_F1 + i] = static_cast<uint8_t>(K_F1 + i);
    key_map[SCAN_F1 + 8] = K_FIELD_HELP;
    key_map[SCAN_F10] = K_BACK;
}

void set_text(char* buffer, const char* text)
{
    // The limit is FIELD_MAX_WIDTH characters and the NUL whatever the caller passes, so the
    // buffer must be at least that large, as maint.dir is. Longer text is cut and null gives an
    // empty string.
    std::snprintf(buffer, FIELD_MAX_WIDTH + 1, "%s", text ? text : "");
}

// --- Warning screen ------------------------------------------------------------

FieldTable warning_fields({
    label(2, 22, "*\t *\t W A R N I N G\t *\t *"),
    label(5, 18, "This program modifies critical data areas"),
    label(6, 18, "within the radio's personality.  Improper"),
    label(7, 18, "handling could result in an inoperative or"),
    label(8, 18, "malfunctioning radio.  Use extreme care."),
    label(11, 19, "- AUTHORIZED SERVICE PERSONNEL ONLY -"),
    input(FIELD_RO, 13, 69, 1, 'C', nullptr, nullptr, nullptr, nullptr),
    label(15, 27, "Press F1 to continue..."),
});
const char* const warning_labels[10] = {"Contin", nullptr, nullptr, nullptr, nullptr,
                                        nullptr,  nullptr, nullptr, nullptr, " Exit "};
Form warning_form = {
    .top = 5, .left = 0, .bottom = 20, .right = 79,
    .field_count = warning_fields.count,
    .key_labels = warning_labels,
    .fields = warning_fields.order,
};

// --- Maintenance screen ----------------------------------------------------------

constexpr int GRID_FIELD_COUNT = 74;
// The columns are 11 apart: eight characters of a name and three blanks.
constexpr int SLOT_COLUMNS[7] = {3, 14, 25, 36, 47, 58, 69};

// The heading, the seventy name slots (seven a row) and the hint.
std::array<FormField, GRID_FIELD_COUNT> grid_table()
{
    std::array<FormField, GRID_FIELD_COUNT> f;
    f[0] = label(1, 29, "QVR Maintenance");
    f[1] = input(FIELD_SKIP, 1, 46, 3, 'C', maint.ext, nullptr, nullptr, nullptr);
    f[2] = input(FIELD_SKIP, 2, 29, 49, 'C', maint.dir, nullptr, nullptr, nullptr);
    // Slot i goes to row 4 + i / 7 and column i % 7: slot 10 lands in row 5 at column 36. The
    // slots have to fit between the three heading fields and the hint at index 73, so a change of
    // page size also moves that index and GRID_FIELD_COUNT.
    for (int i = 0; i < NAME_PAGE_SIZE; ++i)
        f[NAME_FIRST_SLOT + i] =
            input(FIELD_RO, static_cast<uint8_t>(4 + i / 7), static_cast<uint8_t>(SLOT_COLUMNS[i % 7]),
                  8, 'C', nullptr, nullptr, nullptr, nullptr);
    f[73] = label(15, 3, "Use the cursor keys to select a file.");
    return f;
}

FieldTable grid_fields(grid_table());
const char* const grid_labels[10] = {nullptr, " Edit ", " New  ", nullptr, "Write ",
                                     " Read ", nullptr, nullptr, " Help ", " Exit "};
// Indexed by function key number less one, in step with grid_labels: F2 edits, F3 makes a new
// file, F5 writes and F6 reads. F9 and F10 need no handler, since set_standard_keys gives them the
// help and back codes.
const KeyHandler grid_handlers[10] = {nullptr,        tracking_edit, tracking_new, nullptr,
                                      tracking_write, tracking_read, nullptr,      nullptr,
                                      nullptr,        nullptr};
Form grid_form = {
    .top = 5, .left = 0, .bottom = 20, .right = 79,
    .field_count = grid_fields.count,
    .key_labels = grid_labels,
    .key_handlers = grid_handlers,
    .fields = grid_fields.order,
    .help_file = "curmntt.hlp",
    .page_proc = page_tracking_files,
};

// The maintenance screen drawn again with a fresh list of files.
void redraw_grid()
{
    // Runs on entry and again after New or an edit, when another screen has covered the grid and a
    // save may have added a file; hence the title and the list are renewed too.
    show_title("Maintenance", "L3-B");
    form_load(&grid_form);
    form_draw(&grid_form);
    list_tracking_files(&grid_form, maint.dir, maint.ext);
}

// --- Change/Edit dialog -------------------------------------------------------------

constexpr int EDIT_NAME_FIELD = 2;
// EDIT_NAME_FIELD is the position of the input in this list, so a label added before it must move
// that constant as well.
FieldTable edit_fields({
    label(1, 10, "Change/Edit a File"),
    label(3, 6, "File to be edited:"),
    input(FIELD_UPPER | FIELD_TRIM, 3, 27, 8, 'C', nullptr, "change.hlp", nullptr, nullptr),
    label(5, 6, "Are you sure:  Yes - Press F1"),
    label(6, 21, "No  - Press F2"),
});
Form edit_form = {
    .top = 10, .left = 20, .bottom = 17, .right = 60,
    .field_count = edit_fields.count,
    .key_labels = YES_NO_LABELS,
    .fields = edit_fields.order,
    .help_file = "chng_win.hlp",
};

// --- Band dialog of New -------------------------------------------------------------

FieldTable band_fields({
    label(1, 13, "Frequency Range"),
    label(6, 9, "VHF -"),
    band_range_field(6, "Select frequency band split"),
    band_range_field(7, "Select frequency band split"),
    label(9, 9, "UHF -"),
    band_range_field(9, "Select frequency band split"),
    band_range_field(10, "Select Frequency band split"),
    band_range_field(11, "Select frequency band split"),
});
const char* const band_dialog_labels[10] = {"Contin", nullptr, nullptr, nullptr, nullptr,
                                            nullptr,  nullptr, nullptr, " Help ", " Back "};
Form band_form = {
    .top = 5, .left = 20, .bottom = 20, .right = 60,
    .field_count = band_fields.count,
    .key_labels = band_dialog_labels,
    .fields = band_fields.order,
    .help_file = "band_win.hlp",
};
// The numbers are the positions of the five range fields in band_fields, skipping the labels at 0,
// 1 and 4. Band 0 is field 2, the first VHF row; band 2 is field 5, the first UHF row.
const BandDialog band_dialog = {&band_form, {2, 3, 5, 6, 7}, nullptr};

// The band dialog; true when it ended with F1 (Continue).
bool choose_band()
{
    show_title("Setup", "L1-A");
    // The band indexes range_field below, so a value outside the table has to become 0 before the
    // dialog uses it.
    if (maint.band < 0 || maint.band >= BAND_COUNT)
        maint.band = 0;
    band_dialog_show(band_dialog, maint.band);
    bool chosen = false;
    // A form that cannot be opened leaves chosen false, which tracking_new treats like a cancelled
    // dialog.
    if (form_open(&band_form)) {
        // F1 stands for Continue only while this dialog runs. It goes back to K_F1 before the
        // return, whichever way the dialog ended, because the grid uses the standard keys.
        key_map[SCAN_F1] = K_YES;
        chosen = band_dialog_run(band_dialog, maint.band, band_dialog.range_field[maint.band]) ==
                 K_YES;
        key_map[SCAN_F1] = K_F1;
        form_close(&band_form);
    }
    show_title("Maintenance", "L3-B");
    return chosen;
}

// --- Tracking data screen --------------------------------------------------------

FormField value_field(uint8_t row, uint8_t col, uint8_t* value, const char* prompt,
                      const char* help)
{
    // Three characters hold the largest value, 255. The field is tied to one byte of the record,
    // and the shared validator turns down text that would not fit that byte.
    return input(0, row, col, 3, 'B', value, help, prompt, tracking_value_check);
}

constexpr const char* OPENING = "Enter the squelch opening value (0-255)";
constexpr const char* CLOSING = "Enter the squelch closing value (0-255)";
constexpr const char* OFFSET = "Enter the squelch offset value (0-255)";
constexpr const char* LOW_POWER = "Enter the Low Power Setting (0-255)";
constexpr const char* HIGH_POWER = "Enter the High Power Setting (0-255)";
constexpr const char* DEVIATION = "Enter the Tx Deviation (0-255)";

// The inputs point at the bytes of maint.record, so tracking_load or tracking_defaults has to fill
// the record before tracking_edit_loop loads this form.
FieldTable data_fields({
    label(1, 29, "QVR Tracking Data"),
    label(2, 46, "Wide Bandwidth"),
    label(2, 62, "Narrow Bandwidth"),
    label(3, 5, "Squelch Opening Level (Middle of Band)"),
    label(4, 5, "Squelch Closing Level (Middle of Band)"),
    label(5, 5, "Squelch Offset Tracking (Lower End of Band)"),
    label(6, 5, "Squelch Offset Tracking (Upper End of Band)"),
    label(8, 39, "Lower End"),
    label(8, 51, "Middle of Band"),
    label(8, 68, "Upper End"),
    label(9, 5, "RF Power Level (Lo power setting)"),
    label(10, 5, "RF Power Level (Hi power setting)"),
    label(11, 5, "Tx Deviation (Wideband mode)"),
    label(13, 2, "Ref. Oscillator Frequency Adjust"),
    label(13, 45, "Adjustable Squelch Offset"),
    label(14, 2, "Low Voltage Cutoff"),
    // The values, in the order the cursor visits them.
    value_field(3, 51, &maint.record.sq_open_wide, OPENING, "sqlch.hlp"),
    value_field(3, 68, &maint.record.sq_open_narrow, OPENING, "sqlch.hlp"),
    value_field(4, 51, &maint.record.sq_close_wide, CLOSING, "sqlch.hlp"),
    value_field(4, 68, &maint.record.sq_close_narrow, CLOSING, "sqlch.hlp"),
    value_field(5, 51, &maint.record.sq_track_low_wide, OFFSET, "sqlch.hlp"),
    value_field(5, 68, &maint.record.sq_track_low_narrow, OFFSET, "sqlch.hlp"),
    value_field(6, 51, &maint.record.sq_track_high_wide, OFFSET, "sqlch.hlp"),
    value_field(6, 68, &maint.record.sq_track_high_narrow, OFFSET, "sqlch.hlp"),
    value_field(9, 42, &maint.record.power_lo_low, LOW_POWER, "pwrlvl.hlp"),
    value_field(9, 56, &maint.record.power_lo_mid, LOW_POWER, "pwrlvl.hlp"),
    value_field(9, 71, &maint.record.power_lo_high, LOW_POWER, "pwrlvl.hlp"),
    value_field(10, 42, &maint.record.power_hi_low, HIGH_POWER, "pwrlvl.hlp"),
    value_field(10, 56, &maint.record.power_hi_mid, HIGH_POWER, "pwrlvl.hlp"),
    value_field(10, 71, &maint.record.power_hi_high, HIGH_POWER, "pwrlvl.hlp"),
    value_field(11, 42, &maint.record.tx_dev_low, DEVIATION, "txdev.hlp"),
    value_field(11, 56, &maint.record.tx_dev_mid, DEVIATION, "txdev.hlp"),
    value_field(11, 71, &maint.record.tx_dev_high, DEVIATION, "txdev.hlp"),
    value_field(13, 36, &maint.record.ref_osc_adjust, "Enter the Ref Oscillator Adjust (0-255)",
                "refosc.hlp"),
    value_field(13, 72, &maint.record.adj_squelch_offset,
                "Enter the Adjustable Squelch Offset (0-255)", "sqoffset.hlp"),
    value_field(14, 22, &maint.record.low_voltage_cutoff, "Enter the Low Voltage Cutoff (0-255)",
                "lowvolt.hlp"),
});
const char* const data_labels[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, " Help ", " Back "};
Form data_form = {
    .top = 5, .left = 0, .bottom = 20, .right = 79,
    .field_count = data_fields.count,
    .key_labels = data_labels,
    .fields = data_fields.order,
    .help_file = "track.hlp",
};

// --- Save File dialog ------------------------------------------------------------

int save_name_check(void*, char* buffer, int key, int)
{
    // The name matters only when the user confirms. With other keys it is accepted unchecked, so
    // an empty or bad name cannot keep the user from leaving the dialog.
    if (!is_yes(key))
        return 1;
    return check_name(buffer);
}

// The position of the name input in save_fields. save_tracking_dialog writes the offered name into
// this field's buffer and reads the typed one back from it.
constexpr int SAVE_NAME_FIELD = 2;
FieldTable save_fields({
    label(1, 13, "Save  File"),
    label(4, 7, "File to be saved:"),
    input(FIELD_UPPER | FIELD_TRIM, 4, 26, 8, 'C', nullptr, nullptr, nullptr, save_name_check),
    label(6, 6, "Are you sure?  Yes - Press F1"),
    label(7, 21, "No  - Press F2"),
});
Form save_form = {
    .top = 8, .left = 20, .bottom = 17, .right = 60,
    .field_count = save_fields.count,
    .key_labels = YES_NO_LABELS,
    .fields = save_fields.order,
    .help_file = "savfile.hlp",
};

// The warning screen; true when the user chose to go on.
bool warning_confirmed()
{
    // Without the warning on the screen there is no consent, so a failed open counts as a refusal.
    if (!form_open(&warning_form))
        return false;
    key_map[SCAN_F1] = K_YES;
    key_map[SCAN_F10] = K_BACK;
    form_load(&warning_form);
    form_draw(&warning_form);
    int code = form_run(&warning_form, 0);
    key_map[SCAN_F1] = K_F1;
    form_close(&warning_form);
    // F10 is the refusal; whatever other code ends the form, such as K_YES from F1, counts as
    // consent.
    return code != K_BACK;
}

void maintenance_screen()
{
    // Directory, extension and band are set afresh on each visit, and before redraw_grid, which
    // lists the files by the first two.
    set_text(maint.dir, shell.program_dir.c_str());
    std::snprintf(maint.ext, sizeof maint.ext, "%s", TRACKING_EXTENSION);
    // A configured band outside the table falls back to 0, the first range, and becomes the
    // starting choice of New.
    maint.band = shell.config.band < BAND_COUNT ? shell.config.band : 0;
    if (!form_open(&grid_form))
        return;
    redraw_grid();
    // The work is done by the key handlers while the form runs. Any result but K_BACK just starts
    // the form again at the first name slot.
    while (form_run(&grid_form, NAME_FIRST_SLOT) != K_BACK) {
    }
    form_close(&grid_form);
}

}  // namespace

// --- Entry ---------------------------------------------------------------------------

int maintenance(char*, int, Form* form, int)
{
    // The caller's key assignments must be saved before set_standard_keys replaces them; they come
    // back below whether the warning was accepted or refused.
    SavedKeys saved = save_function_keys();
    set_standard_keys();
    show_title("Maintenance", "L3-B");
    if (warning_confirmed())
        maintenance_screen();
    restore_function_keys(saved);
    show_title("Utility", "L1-C");
    // The maintenance screens were drawn over the caller's form, so it and its key bar are drawn
    // again; with a null form there is nothing to restore.
    if (form) {
        form_draw(form);
        draw_key_bar(form->key_labels);
    }
    return 1;
}

// --- Files ---------------------------------------------------------------------------

bool tracking_load(const char* name)
{
    // An empty path is reported as a missing file without calling tracking_file_problem. Otherwise
    // that function gets the record to fill, and null from it means success.
    std::string path = make_tracking_path(maint.dir, name, maint.ext);
    const char* problem =
        path.empty() ? "File does not exist." : tracking_file_problem(path, maint.record);
    if (!problem)
        return true;
    message_box(MESSAGE_ATTR, problem, BOX_WAIT, nullptr);
    return false;
}

int tracking_value_check(void*, char* buffer, int, int)
{
    if (tracking_value_valid(buffer))
        return 1;
    message_box(MESSAGE_ATTR, "Valid range is 0 to 255", BOX_WAIT, nullptr);
    return 0;
}

int save_tracking_dialog(const char* name, const std::string& dir, const char* ext)
{
    // Returning 0 here acts like Esc: tracking_edit_loop stays on the data screen with the record
    // still in memory. The keys are saved only after this point, so this return has none to
    // restore.
    if (!form_open(&save_form))
        return 0;
    SavedKeys saved = save_function_keys();
    set_dialog_keys(K_NO);
    form_clear(&save_form);
    // At most eight characters are offered, the width of the field, and a null name gives an empty
    // field. This follows form_clear, which would otherwise wipe the name.
    std::snprintf(save_fields[SAVE_NAME_FIELD].buffer, sizeof save_fields[SAVE_NAME_FIELD].buffer,
                  "%.8s", name ? name : "");
    form_draw(&save_form);

    // The first callback turns the typed name into a path and says whether it may be used; the
    // second saves to the path and reports success. The dialog's result is passed on unchanged.
    int result = run_save_dialog(
        &save_form, 0, nullptr,
        [&](std::string& path) {
            path = make_tracking_path(dir, save_fields[SAVE_NAME_FIELD].buffer, ext);
            return check_tracking_path(path) != 0;
        },
        [](const std::string& path) {
            // The record is handed over as one block of sizeof maint.record bytes, so a change to
            // the layout of TrackingRecord changes what is saved.
            const char* problem = record_save_problem(path, &maint.record, sizeof maint.record);
            if (problem)
                message_box(MESSAGE_ATTR, problem, BOX_WAIT, nullptr);
            return problem == nullptr;
        });
    form_close(&save_form);
    restore_function_keys(saved);
    return result;
}

void tracking_edit_loop()
{
    // The screen's own keys, also when the Edit dialog (F1 Yes, F2 No)
    // opened it.
    SavedKeys saved = save_function_keys();
    set_standard_keys();
    if (form_open(&data_form)) {
        // F10 on the data screen does not discard anything by itself: it leads to the Save File
        // dialog, and only a nonzero result from there ends the loop. After F10 or Esc in the
        // dialog the form is loaded and drawn again.
        do {
            form_load(&data_form);
            form_draw(&data_form);
            while (form_run(&data_form, 0) != K_BACK) {
            }
        } while (!save_tracking_dialog(maint.name, maint.dir, maint.ext));
        form_close(&data_form);
    }
    // The keys go back to what the caller had, which under tracking_edit is still the Yes and No
    // assignment. Both this and the redraw also happen when the data form could not be opened.
    restore_function_keys(saved);
    redraw_grid();
}

// --- Function keys of the maintenance screen ----------------------------------------

int tracking_edit(char* buffer, int, Form*, int)
{
    if (!form_open(&edit_form))
        return 1;
    // F1 and F2 answer the question while the dialog is open; F10 keeps the K_BACK it has from the
    // maintenance screen.
    key_map[SCAN_F1] = K_YES;
    key_map[SCAN_F1 + 1] = K_NO;
    form_clear(&edit_form);
    // The selected slot only suggests the name. The user may type over it, and the name is read
    // back from this buffer after F1.
    std::snprintf(edit_fields[EDIT_NAME_FIELD].buffer, sizeof edit_fields[EDIT_NAME_FIELD].buffer,
                  "%.8s", buffer ? buffer : "");
    form_draw(&edit_form);
    int code;
    // Only Yes, No or Back ends the dialog; after any other code the cursor returns to the name.
    do
        code = form_run(&edit_form, EDIT_NAME_FIELD);
    while (code != K_YES && code != K_NO && code != K_BACK);
    if (code == K_YES) {
        // The name is kept in maint because tracking_edit_loop offers it again in the Save File
        // dialog. If the load is refused, its message has been shown and no data screen opens.
        std::snprintf(maint.name, sizeof maint.name, "%.8s", edit_fields[EDIT_NAME_FIELD].buffer);
        if (tracking_load(maint.name))
            tracking_edit_loop();
    }
    form_close(&edit_form);
    // Undoes the Yes and No assignment on every path out of the dialog, so that F2 on the grid
    // means Edit again.
    key_map[SCAN_F1] = K_F1;
    key_map[SCAN_F1 + 1] = K_F2;
    return 1;
}

int tracking_new(char*, int, Form*, int)
{
    // With the name emptied, the Save File dialog does not offer the file edited last, which a
    // quick F1 could otherwise overwrite with the new values.
    maint.name[0] = '\0';
    // Clearing the record first keeps values of an earlier file out of the new one: a byte that
    // tracking_defaults does not set stays 0. It happens before the band is chosen, so a cancelled
    // New also leaves the record empty.
    std::memset(&maint.record, 0, sizeof maint.record);
    if (choose_band()) {
        tracking_defaults(maint.band, maint.record);
        tracking_edit_loop();
    } else {
        // tracking_edit_loop redraws the grid itself; after a cancelled band dialog it has to be
        // done here.
        redraw_grid();
    }
    return 1;
}
