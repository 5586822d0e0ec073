// The personality editor of qvr: the band split screen, the channel data
// screen with its text window and Program Radio dialog, and the check a
// personality passes before it is saved or programmed.
//
// The editor sits beside the directory screen, on the dialog kit: it edits
// the personality of the shared state it is handed and saves it through the
// kit's save dialog. qvr's main connects the directory screen's New, Change
// and Setup keys to the entries below.
#pragma once

#include "ui/shell_state.h"

// The Setup screen ("Frequency Range"): choose the band split of new
// personalities. Shows the band of state.band; the band chosen stays in it.
void band_screen(ShellState& state);

// The channel data screen on a new personality (new_personality 1: made
// for the current band) or on the one the Change dialog loaded into the
// state (0). Returns when the user has left it through the save dialog.
void channel_screen(ShellState& state, int new_personality);
