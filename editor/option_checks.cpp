/*
 * Turns what a user typed on the option screens into the units of the personality record, or says
 * why it can't. A check tests the value first and writes the record as its last step, so a refusal
 * leaves the stored value alone; the message it returns is a string constant the caller need not
 * free. Channels are stored as indexes from 0 but typed as numbers from 1, with NO_CHANNEL for
 * none. Two functions change the record without refusing anything: ani_layout and scan_mode_apply
 * clear values that no longer apply.
 */
#include "editor/option_checks.h"

#include <cmath>
#include <cstdlib>

namespace {

const char* const MSG_TONE_RANGE = "Valid range is 288.5 Hz to 2468.2 Hz";
const char* const MSG_NOT_NUMERIC = "Invalid data. Please enter numeric data.";
const char* const MSG_CCT_RANGE = "CCT range is 0 to 225 seconds";
const char* const MSG_CCT_STEP = "CCT value is not divisable by 15";
const char* const MSG_ALT_REF = "Alt REF.OSC is selected. Be sure Alt REF.OSC is installed.";
const char* const MSG_ANI_CODE = "Maximum value is 16383";
const char* const MSG_ANI_DELAY_RANGE = "Enter value between 0 and 2000";
const char* const MSG_ANI_DELAY_STEP = "Enter value in 100 msec steps";
const char* const MSG_REPEATS = "Value is not between 0 and 15";
const char* const MSG_GAP = "Value is not between 1 and 15";
const char* const MSG_HOME = "Invalid Home Channel. Try a different channel.";
const char* const MSG_HANG = "Incorrect Hang Time value. Enter between 0.3 and 5.0 sec";
const char* const MSG_PRIORITY = "Invalid Priority 1 Channel. Try a different channel.";
const char* const MSG_DIAL_DIGITS = "Invalid data. Valid entries are 0 - 9, * and #";
const char* const MSG_DIAL_STEP = "Value is not divisable by 100";
const char* const MSG_DIAL_RANGE = "Valid range is 100 msec to 5000 msec";

constexpr double TONE_LOW_HZ = 288.5;
constexpr double TONE_HIGH_HZ = 2468.2;
constexpr int CCT_STEP_S = 15;
constexpr int CCT_MAX_S = 225;
constexpr long ANI_CODE_MAX = 16383;
constexpr int ANI_DELAY_STEP_MS = 100;
constexpr int ANI_DELAY_MAX_MS = 2000;
constexpr double HANG_LOW_S = 0.3;
constexpr float HANG_HIGH_S = 5.0f;
constexpr int DIAL_STEP_MS = 100;
constexpr int DIAL_LOW_MS = 100;
constexpr int DIAL_HIGH_MS = 5000;
constexpr int DIAL_DIGITS_MAX = 13;

// The range test comes first because it guards the array index: number 0 or 17 ends the expression
// before channels[] is read.
bool channel_in_use(const Personality& p, int number)
{
    return number >= 1 && number <= CHANNEL_COUNT && p.channels[number - 1].rx_mhz > 0.0;
}

}  // namespace

const char* tone_range_problem(double tone)
{
    if (tone == 0.0 || (tone >= TONE_LOW_HZ && tone <= TONE_HIGH_HZ))
        return nullptr;
    return MSG_TONE_RANGE;
}

// The stored flag has the opposite sense, so zero means QJ format.
bool tone_d_shown(const Personality& p, int table)
{
    return p.k7_not_qj[table] == 0;
}

// Fills three of the five members; home_shown and priority_shown stay as they were. With cct_units
// 3 the timer shows 45 seconds, and 25 tenths show as 2.5.
void options_shown_from(const Personality& p, OptionsShown& s)
{
    s.cct_shown = static_cast<int16_t>(p.cct_units * CCT_STEP_S);
    s.hang_shown = static_cast<float>(p.scan_hang_tenths * 0.1);
    s.ani_delay_shown = static_cast<int16_t>(p.ani_delay_units * ANI_DELAY_STEP_MS);
}

int16_t channel_number(uint8_t index)
{
    return index < CHANNEL_COUNT ? static_cast<int16_t>(index + 1) : 0;
}

const char* cct_problem(const char* text, Personality& p)
{
    // Testing the characters also turns away signs, blanks and decimal points, which strtol would
    // accept or stop at. A number too long for a long comes back as its maximum and fails the
    // range test.
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return MSG_NOT_NUMERIC;
    long seconds = std::strtol(text, nullptr, 10);
    if (seconds > CCT_MAX_S)
        return MSG_CCT_RANGE;
    // 45 is stored as 3 units; 50 leaves a remainder of 5 and is refused.
    if (seconds % CCT_STEP_S != 0)
        return MSG_CCT_STEP;
    p.cct_units = static_cast<int16_t>(seconds / CCT_STEP_S);
    return nullptr;
}

const char* alt_ref_warning_text(const Personality& p)
{
    return p.alt_ref_osc ? MSG_ALT_REF : nullptr;
}

const char* ani_code_problem(const char* text, Personality& p)
{
    // Kept in a long until it is judged: 65537 cut to 16 bits would be 1 and would pass.
    long code = std::strtol(text, nullptr, 10);
    if (code > ANI_CODE_MAX)
        return MSG_ANI_CODE;
    p.ani_code = static_cast<uint16_t>(code);
    return nullptr;
}

const char* ani_delay_problem(int delay_ms, Personality& p)
{
    if (delay_ms > ANI_DELAY_MAX_MS)
        return MSG_ANI_DELAY_RANGE;
    if (delay_ms % ANI_DELAY_STEP_MS != 0)
        return MSG_ANI_DELAY_STEP;
    p.ani_delay_units = static_cast<int16_t>(delay_ms / ANI_DELAY_STEP_MS);
    return nullptr;
}

const char* repeats_problem(int repeats, Personality& p)
{
    if (repeats < 0 || repeats > 15)
        return MSG_REPEATS;
    p.emergency_repeats = static_cast<int16_t>(repeats);
    return nullptr;
}

const char* gap_problem(int gap_s, Personality& p)
{
    if (gap_s < 1 || gap_s > 15)
        return MSG_GAP;
    p.emergency_gap_s = static_cast<int16_t>(gap_s);
    return nullptr;
}

const char* home_problem(int number, Personality& p)
{
    // Zero has to be handled before the channel test, which would refuse it.
    if (number == 0) {
        p.home_channel = NO_CHANNEL;
        return nullptr;
    }
    if (!channel_in_use(p, number))
        return MSG_HOME;
    p.home_channel = static_cast<uint8_t>(number - 1);
    return nullptr;
}

AniLayout ani_layout(Personality& p)
{
    AniLayout l{};
    l.emergency_shown = p.ani_code != 0;
    l.details_shown = l.emergency_shown && p.emergency_active;
    l.home_shown = p.home_active != 0;
    // Deciding the layout also writes the record. Showing the detail lines again later does not
    // bring the beep back.
    if (!l.details_shown)
        p.emergency_beep = 0;
    return l;
}

// Both texts are three characters long, so either one overwrites the other completely on the
// screen.
const char* flag_text(uint8_t flag)
{
    return flag ? "Yes" : " No";
}

const char* scan_mode_text(uint8_t mode)
{
    switch (mode) {
    case 1:
        return "FIXED";
    case 2:
        return "SELEC";
    default:
        return "FRONT";
    }
}

uint8_t scan_mode_next(uint8_t mode)
{
    return mode < 2 ? static_cast<uint8_t>(mode + 1) : 0;
}

bool scan_mode_apply(Personality& p, uint8_t mode)
{
    p.scan_mode = mode;
    if (mode == 1)
        return true;
    // Stepping from FIXED through the other modes and back therefore loses the priority channel.
    p.priority_channel = NO_CHANNEL;
    return false;
}

const char* hang_problem(const char* text, Personality& p)
{
    double seconds = std::strtod(text, nullptr);
    float held = static_cast<float>(seconds);
    if (seconds < HANG_LOW_S || held > HANG_HIGH_S)
        return MSG_HANG;
    // Rounding matters because 0.7 as a float times 10 is slightly below 7, and a plain cast would
    // store 6.
    p.scan_hang_tenths = static_cast<uint8_t>(std::lround(static_cast<double>(held) * 10.0));
    return nullptr;
}

const char* priority_problem(int number, Personality& p)
{
    if (!channel_in_use(p, number))
        return MSG_PRIORITY;
    p.priority_channel = static_cast<uint8_t>(number - 1);
    return nullptr;
}

const char* dial_digits_problem(const char* text)
{
    // Reads at most 13 characters, so a full field needs no terminator here; an empty text skips
    // the loop and is accepted.
    for (int i = 0; i < DIAL_DIGITS_MAX && text[i]; ++i) {
        char c = text[i];
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#'))
            return MSG_DIAL_DIGITS;
    }
    return nullptr;
}

const char* dial_time_problem(int ms, const DialEntry& location)
{
    // The range decides which message appears: 250 gets the step message, 50 the range message.
    if (ms >= DIAL_LOW_MS && ms <= DIAL_HIGH_MS)
        return ms % DIAL_STEP_MS == 0 ? nullptr : MSG_DIAL_STEP;
    if (ms == 0 && location.digits[0] == '\0')
        return nullptr;
    return MSG_DIAL_RANGE;
}
