// The checks of the editor's option screens, apart from the screens: the
// Type-K7 tone tables, the radio options, ANI / emergency / home, scan and
// the automatic dialing table.
//
// A check returns nullptr to accept the value, or the one message to show
// when it refuses. Checks that accept store the value (converted to the
// record's units) in the personality; a refused value changes nothing there.
#pragma once

#include <cstdint>

#include "common/personality.h"

// --- Type-K7 tone table ------------------------------------------------------

// A tone in Hz: 0.0 (not programmed) or 288.5..2468.2.
const char* tone_range_problem(double tone);

// Tone D of table 0 or 1 is editable only while that table is in QJ format.
bool tone_d_shown(const Personality& p, int table);

// --- Radio options -------------------------------------------------------------

// The values the option screens edit in user units instead of the record's.
struct OptionsShown {
    int16_t cct_shown;        // carrier control timer, seconds
    float hang_shown;         // scan hang time, seconds
    int16_t ani_delay_shown;  // PTT ANI delay, milliseconds
    int16_t home_shown;       // home channel number 1..16, 0 = none
    int16_t priority_shown;   // priority-1 channel number 1..16, 0 = none
};

// Carrier control timer, scan hang time and ANI delay from the record.
void options_shown_from(const Personality& p, OptionsShown& s);

// Channel number 1..16 of a channel index, 0 for none (16 or beyond).
int16_t channel_number(uint8_t index);

// The carrier control timer as typed, in seconds: digits only, 0..225, a
// multiple of 15. Accepted: cct_units = seconds / 15 (empty = 0).
const char* cct_problem(const char* text, Personality& p);

// The warning shown (and acknowledged) when the alternative reference
// oscillator is selected; nullptr when the standard one is.
const char* alt_ref_warning_text(const Personality& p);

// --- ANI, emergency and home -------------------------------------------------------

// The ANI code as typed: at most 16383 (0 = no ANI code). Judged on the
// number typed, not on the 16 bits it was stored in. Accepted: ani_code.
const char* ani_code_problem(const char* text, Personality& p);

// PTT ANI delay in ms: 0..2000 in steps of 100. Accepted: ani_delay_units.
const char* ani_delay_problem(int delay_ms, Personality& p);

// Emergency repeats 0..15, and the gap between them 1..15 seconds.
// Accepted: emergency_repeats, emergency_gap_s.
const char* repeats_problem(int repeats, Personality& p);
const char* gap_problem(int gap_s, Personality& p);

// Home channel number: 0 clears it (home_channel 16); otherwise a channel
// 1..16 with a receive frequency. Accepted: home_channel.
const char* home_problem(int number, Personality& p);

// What the ANI screen shows: the "Enable Emergency" line only with an ANI
// code, its three detail lines only when the emergency function is on too,
// the home channel only with the home function. Whenever the detail lines
// are hidden, the emergency beep is switched off.
struct AniLayout {
    bool emergency_shown;
    bool details_shown;
    bool home_shown;
};
AniLayout ani_layout(Personality& p);

// " No" or "Yes" for a flag byte.
const char* flag_text(uint8_t flag);

// --- Scan -----------------------------------------------------------------------

// "FRONT", "FIXED" or "SELEC" for scan_mode 0, 1, 2.
const char* scan_mode_text(uint8_t mode);

// The mode after a Tab: FRONT, FIXED, SELEC, FRONT.
uint8_t scan_mode_next(uint8_t mode);

// Applies a scan mode: the priority channel is kept only in fixed mode and
// is otherwise 16. Returns whether the priority field is editable.
bool scan_mode_apply(Personality& p, uint8_t mode);

// The scan hang time as typed: 0.3..5.0 seconds (the upper limit judged on
// the value as a 4-byte float). Accepted: scan_hang_tenths, rounded.
const char* hang_problem(const char* text, Personality& p);

// Priority-1 channel number: a channel 1..16 with a receive frequency (an
// empty field is 0 and refused). Accepted: priority_channel.
const char* priority_problem(int number, Personality& p);

// --- Automatic dialing table -----------------------------------------------------

// A dialing number: "0"-"9", "*" and "#" only; empty = location not used.
const char* dial_digits_problem(const char* text);

// A start gap, digit length or gap in ms of a location: 100..5000 in steps
// of 100, or 0 on a location without digits.
const char* dial_time_problem(int ms, const DialEntry& location);
