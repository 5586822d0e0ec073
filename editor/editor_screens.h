// What the editor's screens share among themselves.
#pragma once

#include "editor/channel_rules.h"
#include "screen/form.h"

// The channel data screen's working state.
extern ChannelEdit channel_edit;

// Title bar and current view of the channel data screen drawn again, after
// a sub-screen closed.
void redraw_channel_screen();

// F1 ends the channel data screen's views as Swap; the screens its keys
// open get F1 back as their own unused key while they run.
struct SubScreenKeys {
    uint8_t f1 = key_map[SCAN_F1];
    SubScreenKeys() { key_map[SCAN_F1] = K_F1; }
    ~SubScreenKeys() { key_map[SCAN_F1] = f1; }
    SubScreenKeys(const SubScreenKeys&) = delete;
    SubScreenKeys& operator=(const SubScreenKeys&) = delete;
};

// F4 of the channel data screen: the text window.
int text_screen(char* buffer, int key, Form* form, int field_index);

// F5 of the channel data screen: the Program Radio dialog.
int program_radio_from_editor(char* buffer, int key, Form* form, int field_index);
