// What the editor's screens share among themselves.
#pragma once

#include "common/personality.h"
#include "editor/channel_rules.h"
#include "screen/form.h"
#include "ui/shell_state.h"

// The fields of a view of the channel data screen: its heading, then each
// row's.
constexpr int HEADING_FIELDS = 14;
constexpr int ROW_FIELDS = 15;
constexpr int VIEW_FIELDS = HEADING_FIELDS + ROW_FIELDS * CHANNEL_ROWS;

enum View { DECODE_VIEW, CRYSTAL_VIEW };

// The channel data screen while it runs: the context of its two views, and
// so what the screens its keys open are handed.
struct ChannelScreen {
    ShellState& state;
    ChannelEdit edit{};
    char band_group[4] = "";      // "VHF" or "UHF"
    char band_range[12] = "";     // the band's 11-character range label
    FieldTable<VIEW_FIELDS> fields[2] = {};
    Form views[2] = {};
    int current_view = DECODE_VIEW;
};

// The channel data screen a form of it (or a key handler of one) runs for.
inline ChannelScreen& channel_screen_of(Form* form)
{
    return *static_cast<ChannelScreen*>(form->context);
}

// Title bar and current view of the channel data screen drawn again, after
// a sub-screen closed.
void redraw_channel_screen(ChannelScreen& screen);

// The consistency test before saving or programming: 1 passes; 0 after one
// message box.
int personality_check(const Personality& p);

// F4 of the channel data screen: the text window.
int text_screen(char* buffer, int key, Form* form, int field_index);

// F5 of the channel data screen: the Program Radio dialog.
int program_radio_from_editor(char* buffer, int key, Form* form, int field_index);
