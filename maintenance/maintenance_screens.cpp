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

namespace {

// --- Warning screen ------------------------------------------------------------

FieldTable warning_fields({
    label(2, 22, "*\t *\t W A R N I N G\t *\t *"),
    label(5, 18, "This program modifies critical data areas"),
    label(6, 18, "within the radio's personality.  Improper"),
    label(7, 18, "handling could result in an inoperative or"),
    label(8, 18, "malfunctioning radio.  Use extreme care."),
    label(11, 19, "- AUTHORIZED SERVICE PERSONNEL ONLY -"),
    input(FIELD_RO, 13, 69, 1, nullptr, nullptr, nullptr, nullptr),
    label(15, 27, "Press F1 to continue..."),
});
const char* const warning_labels[10] = {"Contin", nullptr, nullptr, nullptr, nullptr,
                                        nullptr,  nullptr, nullptr, nullptr, " Exit "};
Form warning_form = {
    .top = 5, .left = 0, .bottom = 20, .right = 79,
    .field_count = warning_fields.count,
    .key_labels = warning_labels,
    .keys = YES_KEYS,   // F1 continues
    .fields = warning_fields.order,
};

// --- Maintenance screen ----------------------------------------------------------

constexpr int GRID_FIELD_COUNT = 74;
// Columns are 11 apart, so an 8-character name leaves three blanks before the next one; the last
// slot covers columns 69 to 76, inside the form's right edge of 79.
constexpr int SLOT_COLUMNS[7] = {3, 14, 25, 36, 47, 58, 69};

// The heading, the seventy name slots (seven a row) and the hint.
std::array<FormField, GRID_FIELD_COUNT> grid_table(MaintenanceState& m)
{
    std::array<FormField, GRID_FIELD_COUNT> f;
    f[0] = label(1, 29, "QVR Maintenance");
    f[1] = input(FIELD_SKIP, 1, 46, 3, m.ext, nullptr, nullptr, nullptr);
    f[2] = input(FIELD_SKIP | FIELD_NAME, 2, 29, 49, m.shown_dir, nullptr, nullptr, nullptr);
    // Slots fill row by row: i = 16 goes to row 4 + 16 / 7 = 6 and column SLOT_COLUMNS[2] = 25.
    // They have to end at f[72], because the hint takes f[73].
    for (int i = 0; i < NAME_PAGE_SIZE; ++i)
        f[NAME_FIRST_SLOT + i] =
            input(FIELD_RO | FIELD_NAME, static_cast<uint8_t>(4 + i / 7),
                  static_cast<uint8_t>(SLOT_COLUMNS[i % 7]), 8, nullptr, nullptr, nullptr, nullptr);
    f[73] = label(15, 3, "Use the cursor keys to select a file.");
    return f;
}

// Entry i belongs to key F(i + 1), and the handler table below keeps the same order, so the two
// have to change together. Help and Exit have a label but no handler.
const char* const grid_labels[10] = {nullptr, " Edit ", " New  ", nullptr, "Write ",
                                     " Read ", nullptr, nullptr, " Help ", " Exit "};
const KeyHandler grid_handlers[10] = {nullptr,        tracking_edit, tracking_new, nullptr,
                                      tracking_write, tracking_read, nullptr,      nullptr,
                                      nullptr,        nullptr};

// The maintenance screen drawn again with a fresh list of files.
void redraw_grid(MaintenanceState& m, Form* grid)
{
    // Listing comes last: it goes back to the first page, clears the form, fills the slots and
    // draws again, so a page the user had turned to is not kept.
    show_title("Maintenance", "L3-B");
    form_load(grid);
    form_draw(grid);
    list_tracking_files(grid, m.dir, m.ext);
}

// --- Change/Edit dialog -------------------------------------------------------------

constexpr int EDIT_NAME_FIELD = 2;
FieldTable edit_fields({
    label(1, 10, "Change/Edit a File"),
    label(3, 6, "File to be edited:"),
    input(FIELD_UPPER | FIELD_TRIM | FIELD_NAME, 3, 27, 8, nullptr, "change.hlp", nullptr, nullptr),
    label(5, 6, "Are you sure:  Yes - Press F1"),
    label(6, 21, "No  - Press F2"),
});
Form edit_form = {
    .top = 10, .left = 20, .bottom = 17, .right = 60,
    .field_count = edit_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_NO_KEYS,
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
    .keys = YES_KEYS,   // F1 continues
    .fields = band_fields.order,
    .help_file = "band_win.hlp",
};
// Maps a band to its field in band_fields: bands 0 and 1 are the VHF inputs at 2 and 3, bands 2 to
// 4 the UHF ones at 5 to 7. Index 4 is the UHF label, hence the gap. A change to the order of
// band_fields has to be followed here.
const BandDialog band_dialog = {&band_form, {2, 3, 5, 6, 7}};

// The band dialog; true when it ended with F1 (Continue).
bool choose_band(MaintenanceState& m)
{
    show_title("Setup", "L1-A");
    // m.band indexes range_field below, so a value outside 0..4 is first replaced by band 0.
    if (m.band < 0 || m.band >= BAND_COUNT)
        m.band = 0;
    band_dialog_show(band_dialog, m.band);
    bool chosen = false;
    if (form_open(&band_form)) {
        chosen = band_dialog_run(band_dialog, m.band, band_dialog.range_field[m.band]) == K_YES;
        form_close(&band_form);
    }
    show_title("Maintenance", "L3-B");
    return chosen;
}

// --- Tracking data screen --------------------------------------------------------

FormField value_field(uint8_t row, uint8_t col, uint8_t* value, const char* prompt,
                      const char* help)
{
    // The field is tied to the record byte itself, not to a copy. Three characters hold the
    // largest value, 255, and each field made here gets the same range check.
    return input(0, row, col, 3, value, help, prompt, tracking_value_check);
}

constexpr const char* OPENING = "Enter the squelch opening value (0-255)";
constexpr const char* CLOSING = "Enter the squelch closing value (0-255)";
constexpr const char* OFFSET = "Enter the squelch offset value (0-255)";
constexpr const char* LOW_POWER = "Enter the Low Power Setting (0-255)";
constexpr const char* HIGH_POWER = "Enter the High Power Setting (0-255)";
constexpr const char* DEVIATION = "Enter the Tx Deviation (0-255)";

// Sixteen labels and twenty values make the 36 entries. The values point into r, so r must outlive
// the form. Each is tied to its member by name, which keeps screen order apart from file order:
// the screen starts with the opening levels, while bytes 0 and 1 of the record are the closing
// levels.
std::array<FormField, 36> data_table(TrackingRecord& r)
{
    return {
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
        value_field(3, 51, &r.sq_open_wide, OPENING, "sqlch.hlp"),
        value_field(3, 68, &r.sq_open_narrow, OPENING, "sqlch.hlp"),
        value_field(4, 51, &r.sq_close_wide, CLOSING, "sqlch.hlp"),
        value_field(4, 68, &r.sq_close_narrow, CLOSING, "sqlch.hlp"),
        value_field(5, 51, &r.sq_track_low_wide, OFFSET, "sqlch.hlp"),
        value_field(5, 68, &r.sq_track_low_narrow, OFFSET, "sqlch.hlp"),
        value_field(6, 51, &r.sq_track_high_wide, OFFSET, "sqlch.hlp"),
        value_field(6, 68, &r.sq_track_high_narrow, OFFSET, "sqlch.hlp"),
        value_field(9, 42, &r.power_lo_low, LOW_POWER, "pwrlvl.hlp"),
        value_field(9, 56, &r.power_lo_mid, LOW_POWER, "pwrlvl.hlp"),
        value_field(9, 71, &r.power_lo_high, LOW_POWER, "pwrlvl.hlp"),
        value_field(10, 42, &r.power_hi_low, HIGH_POWER, "pwrlvl.hlp"),
        value_field(10, 56, &r.power_hi_mid, HIGH_POWER, "pwrlvl.hlp"),
        value_field(10, 71, &r.power_hi_high, HIGH_POWER, "pwrlvl.hlp"),
        value_field(11, 42, &r.tx_dev_low, DEVIATION, "txdev.hlp"),
        value_field(11, 56, &r.tx_dev_mid, DEVIATION, "txdev.hlp"),
        value_field(11, 71, &r.tx_dev_high, DEVIATION, "txdev.hlp"),
        value_field(13, 36, &r.ref_osc_adjust, "Enter the Ref Oscillator Adjust (0-255)",
                    "refosc.hlp"),
        value_field(13, 72, &r.adj_squelch_offset,
                    "Enter the Adjustable Squelch Offset (0-255)", "sqoffset.hlp"),
        value_field(14, 22, &r.low_voltage_cutoff, "Enter the Low Voltage Cutoff (0-255)",
                    "lowvolt.hlp"),
    };
}

const char* const data_labels[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, " Help ", " Back "};
// A pattern without fields, because the field table depends on the record being edited;
// tracking_edit_loop copies it and adds the table and its count.
const Form data_form = {
    .top = 5, .left = 0, .bottom = 20, .right = 79,
    .key_labels = data_labels,
    .help_file = "track.hlp",
};

// --- Save File dialog ------------------------------------------------------------

int save_name_check(Form*, char* buffer, int key, int)
{
    // The name is checked only when the user answers Yes, so an empty or unusable name does not
    // stop the user from leaving with No.
    if (!is_yes(key))
        return 1;
    return check_name(buffer);
}

constexpr int SAVE_NAME_FIELD = 2;
FieldTable save_fields({
    label(1, 13, "Save  File"),
    label(4, 7, "File to be saved:"),
    input(FIELD_UPPER | FIELD_TRIM | FIELD_NAME, 4, 26, 8, nullptr, nullptr, nullptr,
          save_name_check),
    label(6, 6, "Are you sure?  Yes - Press F1"),
    label(7, 21, "No  - Press F2"),
});
Form save_form = {
    .top = 8, .left = 20, .bottom = 17, .right = 60,
    .field_count = save_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_NO_KEYS,
    .fields = save_fields.order,
    .help_file = "savfile.hlp",
};

// The warning screen; true when the user chose to go on.
bool warning_confirmed()
{
    // A screen that cannot be opened counts as a refusal, so the maintenance screen is not entered
    // without the warning.
    if (!form_open(&warning_form))
        return false;
    form_load(&warning_form);
    form_draw(&warning_form);
    int code = form_run(&warning_form, 0);
    form_close(&warning_form);
    return code != K_BACK;
}

void maintenance_screen(MaintenanceState& m)
{
    FieldTable grid_fields(grid_table(m));
    // The context is what maintenance_of casts back in the key handlers, so it has to point to a
    // MaintenanceState that lives as long as the form.
    Form grid_form = {
        .top = 5, .left = 0, .bottom = 20, .right = 79,
        .field_count = grid_fields.count,
        .key_labels = grid_labels,
        .key_handlers = grid_handlers,
        .fields = grid_fields.order,
        .help_file = "curmntt.hlp",
        .page_proc = page_tracking_files,
        .context = &m,
    };
    if (!form_open(&grid_form))
        return;
    redraw_grid(m, &grid_form);
    // Edit, New, Write and Read run as key handlers of the form, so the loop body is empty. Codes
    // other than K_BACK start the form again at the first slot.
    while (form_run(&grid_form, NAME_FIRST_SLOT) != K_BACK) {
    }
    form_close(&grid_form);
}

}  // namespace

// --- Entry ---------------------------------------------------------------------------

void maintenance(const ShellState& state)
{
    MaintenanceState m;
    m.dir = state.program_dir;
    // The limit of 49 characters leaves room for the terminating zero and matches the width of the
    // directory field in the grid.
    std::snprintf(m.shown_dir, sizeof m.shown_dir, "%s",
                  path_shown(m.dir, sizeof m.shown_dir - 1).c_str());
    std::snprintf(m.ext, sizeof m.ext, "%s", TRACKING_EXTENSION);
    m.band = state.config.band < BAND_COUNT ? state.config.band : 0;
    m.comm_port = state.config.comm_port;
    show_title("Maintenance", "L3-B");
    if (warning_confirmed())
        maintenance_screen(m);
}

// --- Files ---------------------------------------------------------------------------

bool tracking_load(MaintenanceState& m, const char* name)
{
    std::string path = make_tracking_path(m.dir, name, m.ext);
    // An empty path gets the same message as a missing file, and no read is tried.
    // tracking_file_problem fills m.record only when it accepts the file, so after a refusal the
    // record still holds its earlier values.
    const char* problem =
        path.empty() ? "File does not exist." : tracking_file_problem(path, m.record);
    if (!problem)
        return true;
    message_box(MESSAGE_ATTR, problem, BOX_WAIT, nullptr);
    return false;
}

int tracking_value_check(Form*, char* buffer, int, int)
{
    // "255" and " 7 " pass; "256" fails once the running value exceeds 255, and "1 2" fails at the
    // second number. An empty field passes too.
    if (tracking_value_valid(buffer))
        return 1;
    message_box(MESSAGE_ATTR, "Valid range is 0 to 255", BOX_WAIT, nullptr);
    return 0;
}

int save_tracking_dialog(const TrackingRecord& record, const char* name, const std::string& dir,
                         const char* ext)
{
    // 0 means stay, so when the dialog cannot open the caller keeps its screen and the unsaved
    // values.
    if (!form_open(&save_form))
        return 0;
    // save_form is shared by all calls, so it is cleared before the offered name goes in. A null
    // name counts as empty and a longer one is cut to 8 characters.
    form_clear(&save_form);
    std::snprintf(save_fields[SAVE_NAME_FIELD].buffer, sizeof save_fields[SAVE_NAME_FIELD].buffer,
                  "%.8s", name ? name : "");
    form_draw(&save_form);

    // Two steps are handed over: the first builds the path from the name as typed and checks it,
    // the second writes the whole 70-byte record there, reserved bytes included.
    int result = run_save_dialog(
        &save_form, 0, nullptr,
        [&](std::string& path) {
            path = make_tracking_path(dir, save_fields[SAVE_NAME_FIELD].buffer, ext);
            return check_tracking_path(path) != 0;
        },
        [&](const std::string& path) {
            const char* problem = record_save_problem(path, &record, sizeof record);
            if (problem)
                message_box(MESSAGE_ATTR, problem, BOX_WAIT, nullptr);
            return problem == nullptr;
        });
    form_close(&save_form);
    return result;
}

void tracking_edit_loop(MaintenanceState& m, Form* grid)
{
    // The fields point into m.record, so edits reach the record directly, and data_fields must
    // stay alive until the form is closed.
    FieldTable data_fields(data_table(m.record));
    Form form = data_form;
    form.field_count = data_fields.count;
    form.fields = data_fields.order;
    if (form_open(&form)) {
        // Back on the data screen leads to the Save File dialog. If that returns 0, the screen is
        // loaded again from m.record, edits included; if it returns 1, after a save or No, the
        // loop ends.
        do {
            form_load(&form);
            form_draw(&form);
            while (form_run(&form, 0) != K_BACK) {
            }
        } while (!save_tracking_dialog(m.record, m.name, m.dir, m.ext));
        form_close(&form);
    }
    // Runs even when the data screen could not be opened, and reads the directory afresh, so a
    // file just saved can show up.
    redraw_grid(m, grid);
}

// --- Function keys of the maintenance screen ----------------------------------------

int tracking_edit(char* buffer, int, Form* form, int)
{
    MaintenanceState& m = maintenance_of(form);
    if (!form_open(&edit_form))
        return 1;
    form_clear(&edit_form);
    std::snprintf(edit_fields[EDIT_NAME_FIELD].buffer, sizeof edit_fields[EDIT_NAME_FIELD].buffer,
                  "%.8s", buffer ? buffer : "");
    form_draw(&edit_form);
    int code;
    do
        code = form_run(&edit_form, EDIT_NAME_FIELD);
    while (code != K_YES && code != K_NO && code != K_BACK);
    if (code == K_YES) {
        // The name comes from the dialog, since the user may have typed over the slot's. It stays
        // in m.name because the Save File dialog offers it again.
        std::snprintf(m.name, sizeof m.name, "%.8s", edit_fields[EDIT_NAME_FIELD].buffer);
        if (tracking_load(m, m.name))
            tracking_edit_loop(m, form);
    }
    form_close(&edit_form);
    return 1;
}

int tracking_new(char*, int, Form* form, int)
{
    MaintenanceState& m = maintenance_of(form);
    // An empty name makes the Save File dialog start blank instead of offering the file edited
    // last.
    m.name[0] = '\0';
    // tracking_defaults sets bytes 0..19 only; without this, the reserved bytes 20..69 of a file
    // loaded earlier would end up in the new one.
    std::memset(&m.record, 0, sizeof m.record);
    if (choose_band(m)) {
        tracking_defaults(m.band, m.record);
        tracking_edit_loop(m, form);
    } else {
        // The other branch needs no redraw here, since tracking_edit_loop ends with one.
        redraw_grid(m, form);
    }
    return 1;
}
