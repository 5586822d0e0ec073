/*
 * Judges what is typed on the channel screen and keeps the channels consistent. The frequency and
 * Tonvex checks find the channel of a row on the current page, store the value and answer with a
 * verdict, which may carry a message; the option checks judge without storing. After an accepted
 * frequency or Tonvex the page's rows are reloaded, which also applies the STE and busy lock-out
 * rules to the channels shown. The functions at the end look at a whole personality and return the
 * first problem found, or null.
 */
#include "editor/channel_rules.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/catalogue.h"
#include "common/tables.h"
#include "editor/option_checks.h"

namespace {

const char* const MSG_NOT_NUMERIC = "Invalid data. Please enter numeric data.";
const char* const MSG_OUT_OF_RANGE = "Frequency is out of range.";
const char* const MSG_SPACING = "Incorrect channel spacing.";
const char* const MSG_BAD_CODE = "Invalid Digital Tonvex Code";
const char* const MSG_BAD_TONE = "Invalid Tone Tonvex";
const char* const MSG_STE = "STE does not operate properly without RX and TX V.Xs";
const char* const MSG_NO_ANI = "Can not make selection. ANI is not programmed.";
const char* const MSG_BUSY_K7 = "T-K7 enabled on this channel, busy not allowed";
const char* const MSG_BUSY_SET = "Tx Busy lock-out already enabled on this channel.";
const char* const MSG_PAIR = "Invalid TX/RX frequency pair. Please enter RX frequency.";
const char* const MSG_HOME = "Invalid Home Channel.";
const char* const MSG_PRIORITY = "Invalid Priority 1 Channel.";

// Added at both ends of the band when `widened` is set; the ends themselves belong to the range.
constexpr double WIDENING_MHZ = 10.0;
constexpr double TONE_LOW_HZ = 67.0;
constexpr double TONE_HIGH_HZ = 254.1;

constexpr Verdict ACCEPT{true, nullptr};
constexpr Verdict refuse(const char* message) { return Verdict{false, message}; }

bool numeric_text(const char* text)
{
    // Empty text passes, which lets a field be cleared; a sign, a blank or an exponent does not.
    for (const char* c = text; *c; ++c)
        if (!((*c >= '0' && *c <= '9') || *c == '.'))
            return false;
    return true;
}

bool in_band(const ChannelEdit& e, double mhz, bool widened)
{
    double low = e.band_low, high = e.band_high;
    if (widened) {
        low -= WIDENING_MHZ;
        high += WIDENING_MHZ;
    }
    return mhz >= low && mhz <= high;
}

// Range and raster of a nonzero frequency; on success the step byte is set.
const char* place_frequency(const ChannelEdit& e, double mhz, bool widened, uint8_t& step_5k)
{
    if (!in_band(e, mhz, widened))
        return MSG_OUT_OF_RANGE;
    Raster raster = choose_raster(e.personality->band, mhz);
    if (raster == RASTER_NONE)
        return MSG_SPACING;
    step_5k = raster == RASTER_5K ? 1 : 0;
    return nullptr;
}

// The crystal flag of one direction follows the frequency: cleared, then set
// again when the frequency lies in a crystal window.
void crystal_rule(ChannelEdit& e, int row, uint8_t bit, double mhz)
{
    ChannelEntry& ch = row_entry(e, row);
    ch.channel_bits = static_cast<uint8_t>(ch.channel_bits & ~bit);
    if (crystal_hit(e.personality->band, mhz))
        ch.channel_bits |= bit;
}

bool digital(uint8_t kind)
{
    return kind == TONVEX_CODE || kind == TONVEX_INVERTED_CODE;
}

std::string without_blanks(const char* text)
{
    std::string out;
    for (const char* c = text; *c; ++c)
        if (*c != ' ')
            out += *c;
    return out;
}

// Bits 0-11 of a Tonvex word hold the radio value; the others are kept.
uint16_t with_value(uint16_t word, int value)
{
    // For example, word 0xF123 with value 0x045 gives 0xF045.
    return static_cast<uint16_t>((word & ~TONVEX_VALUE_BITS) | (value & TONVEX_VALUE_BITS));
}

bool has_tone(const Personality& p, int table, int tone)
{
    return p.k7_tones[table][tone] != 0.0;
}

enum { TONE_A, TONE_B, TONE_C, TONE_D };

}  // namespace

int row_channel(const ChannelEdit& e, int row)
{
    return row + CHANNEL_ROWS * e.page;
}

ChannelEntry& row_entry(ChannelEdit& e, int row)
{
    return e.personality->channels[row_channel(e, row)];
}

bool tonvex_text_none(const char* text)
{
    // Empty text, blanks alone, or anything starting with N in either case means no Tonvex, so
    // None and n are alike.
    std::string t = without_blanks(text);
    return t.empty() || t[0] == 'N' || t[0] == 'n';
}

// More than a refresh: ste_rule and busy_rule can change the channels of the whole page, so a
// caller that needs other channels untouched has to restore them, as ChannelList::finish does.
void load_rows(ChannelEdit& e)
{
    for (int row = 0; row < CHANNEL_ROWS; ++row) {
        const ChannelEntry& ch = row_entry(e, row);
        ChannelRow& r = e.rows[row];
        r.number = static_cast<int16_t>(row_channel(e, row) + 1);
        r.tx_shown = ch.tx_mhz;
        r.rx_shown = ch.rx_mhz;
        set_slot_text(r.tx_tonvex_shown, slot_text(ch.tx_tonvex_text));
        set_slot_text(r.rx_tonvex_shown, slot_text(ch.rx_tonvex_text));
        ste_rule(e, row);
        busy_rule(e, row);
    }
}

void page_turn(ChannelEdit& e, bool down)
{
    // There are two pages, 0 and 1; a turn past either end stays on the page and still reloads it.
    if (down && e.page == 0)
        e.page = 1;
    else if (!down && e.page == 1)
        e.page = 0;
    load_rows(e);
    column_availability(e);
}

// An accepted check: the rows show the channels again.
Verdict accept_and_load(ChannelEdit& e)
{
    load_rows(e);
    return ACCEPT;
}

// The typed frequency goes into the channel at once, before its range and
// raster are tested; a refused one is overwritten by the next accepted one.
Verdict tx_freq_check(ChannelEdit& e, int row, const char* text, bool widened)
{
    if (!numeric_text(text))
        return refuse(MSG_NOT_NUMERIC);
    ChannelEntry& ch = row_entry(e, row);
    double old = ch.tx_mhz;
    // The number comes from the row's tx_shown, which the caller must have set from the same text;
    // `text` itself is only tested for its characters.
    ch.tx_mhz = e.rows[row].tx_shown;
    if (ch.tx_mhz == 0.0)
        return accept_and_load(e);
    if (const char* problem = place_frequency(e, ch.tx_mhz, widened, ch.tx_step_5k))
        return refuse(problem);
    // The flag is recomputed on a change alone, so confirming the same frequency keeps the crystal
    // flag as it stands.
    if (ch.tx_mhz != old)
        crystal_rule(e, row, CH_TX_CRYSTAL, ch.tx_mhz);
    // A channel without a receive frequency takes the transmit one: 155.0250 typed for transmit
    // sets receive to 155.0250 too, with the same step, and its crystal flag is worked out
    // separately.
    if (ch.rx_mhz == 0.0) {
        ch.rx_mhz = ch.tx_mhz;
        ch.rx_step_5k = ch.tx_step_5k;
        crystal_rule(e, row, CH_RX_CRYSTAL, ch.rx_mhz);
    }
    return accept_and_load(e);
}

Verdict rx_freq_check(ChannelEdit& e, int row, const char* text, bool widened)
{
    if (!numeric_text(text))
        return refuse(MSG_NOT_NUMERIC);
    ChannelEntry& ch = row_entry(e, row);
    double old = ch.rx_mhz;
    ch.rx_mhz = e.rows[row].rx_shown;
    if (text[0] == '\0')
        ch.channel_bits = static_cast<uint8_t>(ch.channel_bits & ~CH_RX_CRYSTAL);
    // Zero is accepted without a range test: it is how a receive frequency is removed.
    if (ch.rx_mhz == 0.0)
        return accept_and_load(e);
    if (const char* problem = place_frequency(e, ch.rx_mhz, widened, ch.rx_step_5k))
        return refuse(problem);
    if (ch.rx_mhz != old)
        crystal_rule(e, row, CH_RX_CRYSTAL, ch.rx_mhz);
    return accept_and_load(e);
}

Verdict tonvex_check(ChannelEdit& e, int row, bool receive, const char* text)
{
    ChannelEntry& ch = row_entry(e, row);
    // Blanks anywhere in the text are left out.
    std::string t = without_blanks(text);
    int kind = TONVEX_NONE;
    int value = 0;
    if (t.empty() || t[0] == 'N' || t[0] == 'n') {
        kind = TONVEX_NONE;
    } else if (t[0] == 'I' || t[0] == 'i') {
        value = code_value(std::atoi(t.c_str() + 1), true);
        if (value == 0)
            return refuse(MSG_BAD_CODE);
        kind = TONVEX_INVERTED_CODE;
    } else if (t[0] >= '0' && t[0] <= '9' && t.find('.') == std::string::npos) {
        // Digits without a point are a code and with one a tone: 100 is looked up as a code, 100.0
        // below as a tone in Hz.
        value = code_value(std::atoi(t.c_str()), false);
        if (value == 0)
            return refuse(MSG_BAD_CODE);
        kind = TONVEX_CODE;
    } else if (t[0] >= '0' && t[0] <= '9') {
        double hz = std::atof(t.c_str());
        // Both limits are accepted; between them a frequency for which tone_value gives 0 is
        // refused as well.
        if (hz < TONE_LOW_HZ || hz > TONE_HIGH_HZ)
            return refuse(MSG_BAD_TONE);
        value = tone_value(hz);
        if (value == 0)
            return refuse(MSG_BAD_TONE);
        kind = TONVEX_TONE;
    } else {
        // Text of no known form is refused without a message, which leaves the wording to the
        // caller.
        return refuse(nullptr);
    }

    // Nothing has been stored up to here, so a refused text leaves the channel's old Tonvex in
    // place.
    if (!receive) {
        set_slot_text(ch.tx_tonvex_text, text);
        ch.tx_tonvex_kind = static_cast<uint8_t>(kind);
        ch.tx_tonvex_word = with_value(ch.tx_tonvex_word, value);
        // A first transmit Tonvex is also the receive one, once per channel.
        int c = row_channel(e, row);
        // The copy needs an empty receive text and a channel_in_use mark of 0. Setting the mark
        // means that a receive Tonvex cleared later is not filled again by the next transmit one.
        if (kind != TONVEX_NONE && ch.rx_tonvex_text[0] == '\0' && e.channel_in_use[c] == 0) {
            set_slot_text(ch.rx_tonvex_text, text);
            ch.rx_tonvex_kind = static_cast<uint8_t>(kind);
            ch.rx_tonvex_word = with_value(ch.rx_tonvex_word, value);
            e.channel_in_use[c] = 1;
        }
    } else {
        set_slot_text(ch.rx_tonvex_text, text);
        ch.rx_tonvex_kind = static_cast<uint8_t>(kind);
        ch.rx_tonvex_word = with_value(ch.rx_tonvex_word, value);
    }
    return accept_and_load(e);
}

void ste_rule(ChannelEdit& e, int row)
{
    ChannelEntry& ch = row_entry(e, row);
    // One digital side is enough. The option is forced on again at each load of the rows, so
    // switching it off elsewhere does not last.
    if (digital(ch.tx_tonvex_kind) || digital(ch.rx_tonvex_kind)) {
        ch.ste = 1;
        e.access[row].ste_visitable = false;
    } else {
        e.access[row].ste_visitable = true;
    }
}

void busy_rule(ChannelEdit& e, int row)
{
    ChannelEntry& ch = row_entry(e, row);
    // The stored option is cleared, not just hidden, so code that wants to report a lock-out
    // without a receive Tonvex must look before load_rows.
    if (tonvex_text_none(ch.rx_tonvex_text)) {
        ch.busy_lockout = 0;
        e.access[row].busy_shown = false;
    } else {
        e.access[row].busy_shown = true;
    }
}

void column_availability(ChannelEdit& e)
{
    for (int row = 0; row < CHANNEL_ROWS; ++row)
        e.access[row].super_shown =
            attribute_shown(channel_attributes[ATTR_SUPER], *e.personality, row_entry(e, row));
}

Verdict ste_check(ChannelEdit& e, int row)
{
    const ChannelEntry& ch = row_entry(e, row);
    // STE with either Tonvex missing is accepted with a message, so a caller has to look at the
    // message as well as at accept.
    if (ch.ste && (ch.tx_tonvex_kind == TONVEX_NONE || ch.rx_tonvex_kind == TONVEX_NONE))
        return Verdict{true, MSG_STE};
    return ACCEPT;
}

Verdict ani_check(ChannelEdit& e, int row)
{
    if (row_entry(e, row).ani && e.personality->ani_code == 0)
        return refuse(MSG_NO_ANI);
    return ACCEPT;
}

Verdict busy_check(ChannelEdit& e, int row)
{
    const ChannelEntry& ch = row_entry(e, row);
    bool decode = ch.k7_individual || ch.k7_group || ch.k7_quick || ch.k7_super;
    if (decode && ch.busy_lockout)
        return refuse(MSG_BUSY_K7);
    return ACCEPT;
}

Verdict k7_decode_check(ChannelEdit& e)
{
    if (const char* problem = k7_decode_problem(*e.personality))
        return refuse(problem);
    return ACCEPT;
}

const char* k7_decode_problem(const Personality& p)
{
    for (const ChannelEntry& ch : p.channels) {
        // Any nonzero k7_table picks the second tone table. A k7_not_qj of 0 marks QJ format, in
        // which super is checked and quick is ignored; otherwise it is the reverse. Group needs
        // tones A and D in QJ format, C and B outside it.
        int t = ch.k7_table ? 1 : 0;
        bool qj = p.k7_not_qj[t] == 0;
        bool one = t == 0;
        if (ch.k7_individual) {
            if (ch.busy_lockout)
                return MSG_BUSY_SET;
            if (!has_tone(p, t, TONE_A) || !has_tone(p, t, TONE_B))
                return one ? "Tone A and B should be programmed in Table 1 (F6 - Tone)."
                           : "Tone A and B should be programmed in Table 2 (F6 - Tone).";
        }
        if (qj && ch.k7_super) {
            if (ch.busy_lockout)
                return MSG_BUSY_SET;
            if (!has_tone(p, t, TONE_C) || !has_tone(p, t, TONE_D))
                return one ? "Tone C and D should be programmed in Table 1 (F6 - Tone)."
                           : "Tone C and D are not programmed in Table 2 (F6 - Tone).";
        }
        if (!qj && ch.k7_quick) {
            if (ch.busy_lockout)
                return MSG_BUSY_SET;
            if (!has_tone(p, t, TONE_B))
                return one ? "Tone B should be programmed in Table 1 (F6 - Tone)."
                           : "Tone B should be programmed in Table 2 (F6 - Tone).";
        }
        if (ch.k7_group) {
            if (ch.busy_lockout)
                return MSG_BUSY_SET;
            if (qj && (!has_tone(p, t, TONE_A) || !has_tone(p, t, TONE_D)))
                return one ? "Tone A and D should be programmed in Table 1 (F6 - Tone)."
                           : "Tone A and D should be programmed in Table 2 (F6 - Tone).";
            if (!qj && (!has_tone(p, t, TONE_C) || !has_tone(p, t, TONE_B)))
                return one ? "Tone C and B should be programmed in Table 1 (F6 - Tone)."
                           : "Tone C and B should be programmed in Table 2 (F6 - Tone).";
        }
    }
    return nullptr;
}

const char* personality_problem(const Personality& p)
{
    for (const ChannelEntry& ch : p.channels)
        if (ch.tx_mhz > 0.0 && ch.rx_mhz == 0.0)
            return MSG_PAIR;
    int n = channel_count(p);
    // Channel numbers are stored from 0: with a count of 3, home_channel 2 passes and 3 is
    // refused, since 3 + 1 is more than 3. The priority channel is tested the same way when
    // scan_mode is 1.
    if (p.home_active && p.home_channel + 1 > n)
        return MSG_HOME;
    if (p.scan_mode == 1 && p.priority_channel + 1 > n)
        return MSG_PRIORITY;
    // A number whose times were never filled in (Back before the time
    // fields were visited) would reach the radio with times of 0.
    static const char* const dial_messages[DIAL_LOCATIONS] = {
        "Dialing location 1 needs its times (F7 Option, F8 DTMF).",
        "Dialing location 2 needs its times (F7 Option, F8 DTMF).",
        "Dialing location 3 needs its times (F7 Option, F8 DTMF).",
    };
    for (int k = 0; k < DIAL_LOCATIONS; ++k) {
        const DialEntry& d = p.dial[k];
        bool times_ok = !dial_time_problem(d.start_gap_ms, d) &&
                        !dial_time_problem(d.digit_ms, d) && !dial_time_problem(d.gap_ms, d);
        // A location without digits may hold any times; they matter once a number is stored.
        if (d.digits[0] != '\0' && !times_ok)
            return dial_messages[k];
    }
    return k7_decode_problem(p);
}
