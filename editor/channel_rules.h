// The rules of the channel data screen, apart from the screen itself: the
// eight screen rows derived from the personality, the frequency and Tonvex
// checks, the option rules between a channel's toggles,
// its Tonvex and the Type-K7 tone tables, and the check a personality must
// pass before it is saved or sent to a radio.
//
// Every check returns a Verdict: whether the value is accepted, and the one
// message to show (a refusal's reason, or a warning that goes with an
// acceptance). The screen shows the message and applies the row access
// flags to its fields.
#pragma once

#include <cstdint>

#include "common/personality.h"

constexpr int CHANNEL_ROWS = 8;   // channels shown at a time: one page

// What a row of the current page shows that the user types over: derived
// from its channel by load_rows, then holding the value the form engine
// parsed from the field until a check takes it into the channel. The
// option toggles have no copy: their fields edit the channel itself.
struct ChannelRow {
    int16_t number;               // channel number shown, 1..16
    double tx_shown;
    double rx_shown;
    char tx_tonvex_shown[6];
    char rx_tonvex_shown[6];
};

// Which option fields of a row can be reached, as the rules decide it.
struct RowAccess {
    bool ste_visitable;   // false while a digital code forces STE on
    bool busy_shown;      // busy lock-out needs a receive Tonvex
    bool super_shown;     // QJ table: Spr editable and Qck hidden; else the reverse
};

// The editor's working state: the personality being edited (the one source
// of every channel value),
// the per-channel flags that allow the one automatic receive Tonvex copy,
// the page, the rows and the limits of the current band.
struct ChannelEdit {
    Personality* personality;
    uint16_t* channel_in_use;     // 16 flags
    int page;                     // 0: channels 1..8, 1: channels 9..16
    double band_low;
    double band_high;
    ChannelRow rows[CHANNEL_ROWS];
    RowAccess access[CHANNEL_ROWS];
};

struct Verdict {
    bool accept;
    const char* message;          // nullptr: nothing to show
};

// Channel index (0-based) shown in a row.
int row_channel(const ChannelEdit& e, int row);

// The rows derived again from the channels of the current page, with the
// STE and busy rules. Every accepted frequency and Tonvex check ends with it.
void load_rows(ChannelEdit& e);

// The channel of a row, for binding the option fields.
ChannelEntry& row_entry(ChannelEdit& e, int row);

// PgUp (down = false) or PgDn: the page moves when it can, the rows are
// loaded and the Spr/Qck availability decided again.
void page_turn(ChannelEdit& e, bool down);

// The frequency fields. `text` is the field as typed and the row's
// tx_shown / rx_shown the value the form engine parsed from it; `widened` is
// true when the field was left with Ctrl-E, which widens the band by 10 MHz
// each side.
Verdict tx_freq_check(ChannelEdit& e, int row, const char* text, bool widened);
Verdict rx_freq_check(ChannelEdit& e, int row, const char* text, bool widened);

// A Tonvex field of the transmit or the receive direction.
Verdict tonvex_check(ChannelEdit& e, int row, bool receive, const char* text);

// Availability rules of a row (they never refuse).
void ste_rule(ChannelEdit& e, int row);
void busy_rule(ChannelEdit& e, int row);
void column_availability(ChannelEdit& e);

// Checks of the option toggles.
Verdict ste_check(ChannelEdit& e, int row);
Verdict ani_check(ChannelEdit& e, int row);
Verdict busy_check(ChannelEdit& e, int row);
Verdict k7_decode_check(ChannelEdit& e);

// The Type-K7 decode rules over all 16 channels of a personality: the
// message of the first rule broken, or nullptr.
const char* k7_decode_problem(const Personality& p);

// The consistency test before saving or programming: the message of the
// first problem, or nullptr.
const char* personality_problem(const Personality& p);

// True when a Tonvex text means "no Tonvex": empty, blanks only, or
// starting (after blanks) with "N" or "n".
bool tonvex_text_none(const char* text);
