// Maintenance in qvr: the warning screen, the maintenance screen with its
// grid of tracking files, the tracking data screen and its Save File dialog,
// and reading and writing the tracking values of a radio.
#pragma once

#include <string>

#include "screen/form.h"
#include "image/radio_image.h"
#include "maintenance/tracking.h"
#include "session/session.h"

// What maintenance keeps while it is open, and from one visit to the next.
struct MaintenanceState {
    TrackingRecord record{};
    char name[9] = {};     // tracking file name of the Edit and Write dialogs
    int band = 0;          // band of New, 0..4
    char dir[FIELD_MAX_WIDTH + 1] = {};   // the tracking directory (program directory)
    char ext[4] = "TRK";
    RadioImage image{};    // work buffer of Read and Write
};
extern MaintenanceState maint;

// F2 of the utility key set: the whole of maintenance. Returns 1.
int maintenance(char* buffer, int key, Form* form, int field_index);

// Function keys of the maintenance screen; buffer is the selected name slot.
int tracking_edit(char* buffer, int key, Form* form, int field_index);
int tracking_new(char* buffer, int key, Form* form, int field_index);
int tracking_write(char* buffer, int key, Form* form, int field_index);
int tracking_read(char* buffer, int key, Form* form, int field_index);

// The tracking data screen, then the Save File dialog, until the dialog
// lets the user leave; then the maintenance screen is listed again.
void tracking_edit_loop();

// Loads name.TRK of the tracking directory into the record; false after
// the message that says why it was refused.
bool tracking_load(const char* name);

// Validator of the twenty value fields: "Valid range is 0 to 255" and the
// field keeps the cursor when the text is no number below 256.
int tracking_value_check(void* value, char* buffer, int key, int field_index);

// The Save File dialog: offers name (may be empty), saves the record as
// name.ext in dir. 1 when the caller leaves its screen (saved, or F2), 0
// when it stays (F10, Esc).
int save_tracking_dialog(const char* name, const std::string& dir, const char* ext);

// Validator of the Program Tracking Data dialog's name field: on Yes loads
// the file and writes its values into the radio; accepts when all of them
// went out.
int tracking_write_send(void* value, char* buffer, int key, int field_index);

