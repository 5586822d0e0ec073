// What the editor's screens share among themselves.
#pragma once

#include "channel_rules.h"
#include "form.h"

// The channel data screen's working state.
extern ChannelEdit channel_edit;

// Title bar and current view of the channel data screen drawn again, after
// a sub-screen closed.
void redraw_channel_screen();

// F4 of the channel data screen: the text window.
int text_screen(char* buffer, int key, Form* form, int field_index);

// F5 of the channel data screen: the Program Radio dialog.
int program_radio_from_editor(char* buffer, int key, Form* form, int field_index);
