// Maintenance in qvr: the warning screen, the maintenance screen with its
// grid of tracking files, the tracking data screen and its Save File dialog,
// and reading and writing the tracking values of a radio.
#pragma once

#include <string>

#include "screen/form.h"
#include "image/radio_image.h"
#include "maintenance/tracking.h"
#include "session/session.h"
#include "ui/shell_state.h"

// What maintenance keeps while it is open: the context of its forms.
struct MaintenanceState {
    TrackingRecord record{};
    char name[9] = {};     // tracking file name of the Edit and Write dialogs
    int band = 0;          // band of New, 0..4
    std::string dir;       // the tracking directory (program directory)
    char shown_dir[50] = {};   // as the header shows it: a long one by its end
    char ext[4] = "TRK";
    int comm_port = 1;     // the port qvr.ovr names, as the Write dialog shows it
    RadioImage image{};    // work buffer of Read and Write
};

// F2 of the utility key set: the whole of maintenance, on the shared state
// qvr hands it.
void maintenance(const ShellState& state);

// The maintenance state a form of maintenance runs for.
inline MaintenanceState& maintenance_of(Form* form)
{
    return *static_cast<MaintenanceState*>(form->context);
}

// Function keys of the maintenance screen; buffer is the selected name slot.
int tracking_edit(char* buffer, int key, Form* form, int field_index);
int tracking_new(char* buffer, int key, Form* form, int field_index);
int tracking_write(char* buffer, int key, Form* form, int field_index);
int tracking_read(char* buffer, int key, Form* form, int field_index);

// The tracking data screen, then the Save File dialog, until the dialog
// lets the user leave; then the maintenance screen (grid) is listed again.
void tracking_edit_loop(MaintenanceState& m, Form* grid);

// Loads name.TRK of the tracking directory into the record; false after
// the message that says why it was refused.
bool tracking_load(MaintenanceState& m, const char* name);

// Validator of the twenty value fields: "Valid range is 0 to 255" and the
// field keeps the cursor when the text is no number below 256.
int tracking_value_check(Form* form, char* buffer, int key, int field_index);

// The Save File dialog: offers name (may be empty), saves the record as
// name.ext in dir. 1 when the caller leaves its screen (saved, or F2), 0
// when it stays (F10, Esc).
int save_tracking_dialog(const TrackingRecord& record, const char* name, const std::string& dir,
                         const char* ext);

