// The personality editor of qvr: the band split screen, the channel data
// screen with its text window and Program Radio dialog, and the check a
// personality passes before it is saved or programmed.
//
// The editor sits beside the directory screen, on the dialog kit: it edits
// the personality of the shared state and saves it through the kit's save
// dialog. qvr's main connects the directory screen's New, Change and Setup
// keys to the entries below.
#pragma once

// Band of the personality being edited, for display and checking.
extern double band_low;
extern double band_high;
extern char band_group_text[4];    // "VHF" or "UHF"
extern char band_range_text[12];   // the band's 11-character range label

// Makes band b current: its limits and labels, and on the Setup screen its
// field the only one the cursor can reach. A band outside 0..4 changes
// nothing but the fields.
void show_band(int band);

// The Setup screen ("Frequency Range"): choose the band split of new
// personalities. Shows the band of shell.band; the band chosen stays in it.
void band_screen();

// The channel data screen on a new personality (new_personality 1: made
// for the current band) or on the one the Change dialog loaded (0). Returns
// when the user has left it through the save dialog.
void channel_screen(int new_personality);

// The consistency test before saving or programming: 1 passes; 0 after one
// message box.
int personality_check();
