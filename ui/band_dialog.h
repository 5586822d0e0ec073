// The band split dialog ("Frequency Range") of the Setup screen and of
// maintenance's New: the range of each of the five band splits, of which only
// the current one can be reached. The cursor keys make the band before or
// after it current (round the five), Back marks the current one chosen.
#pragma once

#include <cstdint>

#include "common/tables.h"
#include "screen/form.h"

struct BandDialog {
    Form* form;                      // the dialog's table
    int range_field[BAND_COUNT];     // field index of each band's range
};

// A band's range field of a dialog table, with the prompt shown on it.
FormField band_range_field(uint8_t row, const char* prompt);

// Every band's range shown and out of reach; the current band's (when it is
// 0..4) reachable and highlighted.
void band_dialog_show(const BandDialog& dialog, int band);

// Runs the open dialog from field start, band the current one: loads and
// draws it, then runs it while band follows the cursor keys. Returns the
// code form_run ended with.
int band_dialog_run(const BandDialog& dialog, int& band, int start);
