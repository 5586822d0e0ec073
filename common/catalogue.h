// The catalogue of a personality's settings: every attribute of a channel
// and the personality-wide settings held as plain bits of the radio's
// header, each written once with what the programs need of it: its record
// field, its bits in the radio image, how the printout names and shows it,
// its CSV column and the channel screen's help for it. The encoder and the
// decoder, the printout (and with it every comparison), the CSV exchange and
// the channel screen read these rows; a screen or the report adds only where
// a value goes on it.
#pragma once

#include <cstdint>

#include "common/personality.h"

// width bits of byte `byte` of the radio image (or of one of its blocks),
// from bit `bit` up.
struct ImageBits {
    uint8_t byte;
    uint8_t bit;
    uint8_t width;
};

// --- Channel attributes ----------------------------------------------------------

// The attributes in the order the channel screen and the printout show them.
enum ChannelAttributeId : uint8_t {
    ATTR_TX_MHZ,
    ATTR_RX_MHZ,
    ATTR_TX_TONVEX,
    ATTR_RX_TONVEX,
    ATTR_POWER,
    ATTR_STE,
    ATTR_DTMF,
    ATTR_ANI,
    ATTR_BUSY,
    ATTR_K7_TABLE,
    ATTR_INDIVIDUAL,
    ATTR_GROUP,
    ATTR_SUPER,
    ATTR_QUICK,
    ATTR_RX_CRYSTAL,
    ATTR_TX_CRYSTAL,
    ATTR_SPACING,
    CHANNEL_ATTRIBUTE_COUNT
};

// The channels the printout shows an attribute for: all of them, or only
// those of a Type-K7 table in QJ format, or only those of a table that is not.
enum class ShownFor : uint8_t { EVERY_CHANNEL, QJ_TABLE, OTHER_TABLE };

// One attribute of a channel. The record field is one of: a frequency in
// MHz, a Tonvex text, or the byte of a toggle (an attribute of two values,
// flipped with Tab on the channel screen). A frequency is read through a
// function: the record is packed, and a double in it is read in place only
// by name.
//
// A toggle with a flag is that bit of its byte; one without is the byte,
// set when nonzero. In the image a toggle held as plain bits (at.width not
// 0) stores its flag, or the low bits of its byte; inverted, a flag is
// stored as set when it is clear. The other attributes are placed by the
// codec's own steps (image/image_layout.h).
struct ChannelAttribute {
    ChannelAttributeId id;
    const char* column;           // the CSV column
    uint8_t column_place;         // its place in the CSV header; the channel number is 0
    const char* printed;          // as the printout names it after "channel N "
    double (*mhz)(const ChannelEntry&) = nullptr;   // reads the packed double
    char (ChannelEntry::*tonvex)[6] = nullptr;
    uint8_t ChannelEntry::*field = nullptr;   // a toggle's byte
    uint8_t flag = 0;
    const char* on = nullptr;     // a toggle's texts when set and when clear, as the CSV
    const char* off = nullptr;    // has them; the printout and the screen pad them
    ImageBits at = {};
    bool inverted = false;
    ShownFor shown = ShownFor::EVERY_CHANNEL;
    const char* help = nullptr;   // the channel screen's help file of the field
};

constexpr ChannelAttribute channel_attributes[CHANNEL_ATTRIBUTE_COUNT] = {
    {.id = ATTR_TX_MHZ, .column = "tx_mhz", .column_place = 1, .printed = "transmit frequency",
     .mhz = [](const ChannelEntry& c) { return c.tx_mhz; }, .help = "freq.hlp"},
    {.id = ATTR_RX_MHZ, .column = "rx_mhz", .column_place = 2, .printed = "receive frequency",
     .mhz = [](const ChannelEntry& c) { return c.rx_mhz; }, .help = "freq.hlp"},
    {.id = ATTR_TX_TONVEX, .column = "tx_tonvex", .column_place = 3, .printed = "transmit Tonvex",
     .tonvex = &ChannelEntry::tx_tonvex_text, .help = "tonvex.hlp"},
    {.id = ATTR_RX_TONVEX, .column = "rx_tonvex", .column_place = 4, .printed = "receive Tonvex",
     .tonvex = &ChannelEntry::rx_tonvex_text, .help = "tonvex.hlp"},
    {.id = ATTR_POWER, .column = "power", .column_place = 5, .printed = "power",
     .field = &ChannelEntry::channel_bits, .flag = CH_LOW_POWER, .on = "Lo", .off = "Hi",
     .at = {13, 0, 1}, .inverted = true, .help = "power.hlp"},
    {.id = ATTR_STE, .column = "ste", .column_place = 7, .printed = "STE",
     .field = &ChannelEntry::ste, .on = "Yes", .off = "No", .help = "ste.hlp"},
    {.id = ATTR_DTMF, .column = "dtmf", .column_place = 8, .printed = "DTMF",
     .field = &ChannelEntry::dtmf, .on = "Yes", .off = "No", .at = {12, 7, 1}, .help = "dtmf.hlp"},
    {.id = ATTR_ANI, .column = "ani", .column_place = 9, .printed = "ANI",
     .field = &ChannelEntry::ani, .on = "Yes", .off = "No", .at = {14, 0, 1}, .help = "ani_en.hlp"},
    {.id = ATTR_BUSY, .column = "busy", .column_place = 10, .printed = "busy lock-out",
     .field = &ChannelEntry::busy_lockout, .on = "Yes", .off = "No", .at = {14, 1, 1},
     .help = "busy.hlp"},
    {.id = ATTR_K7_TABLE, .column = "k7_table", .column_place = 13, .printed = "Type-K7 table",
     .field = &ChannelEntry::k7_table, .on = "2", .off = "1", .help = "table.hlp"},
    {.id = ATTR_INDIVIDUAL, .column = "individual", .column_place = 14,
     .printed = "individual decode", .field = &ChannelEntry::k7_individual, .on = "Yes",
     .off = "No", .at = {6, 0, 1}, .help = "indiv.hlp"},
    {.id = ATTR_GROUP, .column = "group", .column_place = 15, .printed = "group decode",
     .field = &ChannelEntry::k7_group, .on = "Yes", .off = "No", .help = "group.hlp"},
    {.id = ATTR_SUPER, .column = "super", .column_place = 16, .printed = "super group decode",
     .field = &ChannelEntry::k7_super, .on = "Yes", .off = "No", .shown = ShownFor::QJ_TABLE,
     .help = "super.hlp"},
    {.id = ATTR_QUICK, .column = "quick", .column_place = 17, .printed = "quick call decode",
     .field = &ChannelEntry::k7_quick, .on = "Yes", .off = "No", .shown = ShownFor::OTHER_TABLE,
     .help = "quick.hlp"},
    {.id = ATTR_RX_CRYSTAL, .column = "rx_crystal", .column_place = 11,
     .printed = "receive crystal", .field = &ChannelEntry::channel_bits, .flag = CH_RX_CRYSTAL,
     .on = "Yes", .off = "No", .at = {5, 7, 1}, .help = "rxtal.hlp"},
    {.id = ATTR_TX_CRYSTAL, .column = "tx_crystal", .column_place = 12,
     .printed = "transmit crystal", .field = &ChannelEntry::channel_bits, .flag = CH_TX_CRYSTAL,
     .on = "Yes", .off = "No", .at = {13, 7, 1}, .help = "txtal.hlp"},
    {.id = ATTR_SPACING, .column = "spacing", .column_place = 6, .printed = "spacing",
     .field = &ChannelEntry::channel_bits, .flag = CH_SPACING_12K5, .on = "12.5", .off = "25",
     .help = "chspac.hlp"},
};

// Whether the toggle a is set in c.
bool attribute_set(const ChannelAttribute& a, const ChannelEntry& c);
// Sets or clears the toggle a in c.
void set_attribute(const ChannelAttribute& a, ChannelEntry& c, bool on);
// The toggle's text for c: `on` or `off`.
const char* attribute_text(const ChannelAttribute& a, const ChannelEntry& c);
// Whether the printout shows a for channel c of p.
bool attribute_shown(const ChannelAttribute& a, const Personality& p, const ChannelEntry& c);
// The toggle's width on the channel screen: that of its wider text.
int toggle_width(const ChannelAttribute& a);
// The toggle's texts as the form engine takes them: `on`, "/", `off`, each
// padded to the toggle's width ("Yes/No ").
const char* toggle_texts(const ChannelAttribute& a);

// --- Personality-wide settings ------------------------------------------------------

// The settings held as plain bits of the image's header.
enum SettingId : uint8_t {
    SET_ALT_REF_OSC,
    SET_BACKLIGHT,
    SET_AUDIO_ALERT_BEEP,
    SET_SCAN_MODE,
    SET_SCAN_TX_ON_RECEIVE,
    SET_HANG_AFTER_PTT,
    SET_SCAN_TONVEX,
    SET_HOME_CHANNEL,
    SET_SCAN_HANG_TENTHS,
    SET_BAND,
    SET_ANI_AT_END,
    SET_TONVEX_AUTO,
    SET_ANI_END_BEEP,
    SET_PRIORITY_BEEP,
    SET_POWERUP_MONITOR,
    SET_EMERGENCY_BEEP,
    SET_EMERGENCY_ACTIVE,
    SET_HOME_ACTIVE,
    SET_POWER_BUTTON,
    SETTING_COUNT
};

// One setting: a flag (that bit of its byte) or a value (the byte, of which
// the header holds the low at.width bits). A two-valued setting has its
// texts as the printout shows them; a value that the printout spells out in
// its own way has none.
struct Setting {
    SettingId id;
    const char* name;             // the record field
    uint8_t Personality::*field;
    uint8_t flag = 0;
    ImageBits at = {};
    const char* printed = nullptr;   // as the printout names it; none: not printed
    const char* on = nullptr;
    const char* off = nullptr;
};

constexpr Setting settings[SETTING_COUNT] = {
    {.id = SET_ALT_REF_OSC, .name = "alt_ref_osc", .field = &Personality::alt_ref_osc,
     .at = {2, 4, 1}, .printed = "standard reference OSC", .on = "No", .off = "Yes"},
    {.id = SET_BACKLIGHT, .name = "backlight", .field = &Personality::backlight, .at = {2, 6, 1},
     .printed = "backlight", .on = "Yes", .off = "No"},
    {.id = SET_AUDIO_ALERT_BEEP, .name = "audio_alert_beep", .field = &Personality::option_bits,
     .flag = OPT_AUDIO_ALERT_BEEP, .at = {2, 7, 1}, .printed = "audio alert beep", .on = "Yes",
     .off = "No"},
    {.id = SET_SCAN_MODE, .name = "scan_mode", .field = &Personality::scan_mode, .at = {7, 0, 2},
     .printed = "scan programming mode"},
    {.id = SET_SCAN_TX_ON_RECEIVE, .name = "scan_tx_on_receive",
     .field = &Personality::scan_tx_on_receive, .at = {7, 2, 1}, .printed = "scan transmit channel",
     .on = "Rec CH", .off = "Sel CH"},
    {.id = SET_HANG_AFTER_PTT, .name = "hang_after_ptt", .field = &Personality::hang_after_ptt,
     .at = {7, 3, 1}, .printed = "hang after PTT release", .on = "Yes", .off = "No"},
    {.id = SET_SCAN_TONVEX, .name = "scan_tonvex", .field = &Personality::scan_tonvex,
     .at = {7, 4, 1}, .printed = "scan for Tonvex", .on = "Yes", .off = "No"},
    {.id = SET_HOME_CHANNEL, .name = "home_channel", .field = &Personality::home_channel,
     .at = {8, 0, 5}, .printed = "home channel"},
    {.id = SET_SCAN_HANG_TENTHS, .name = "scan_hang_tenths",
     .field = &Personality::scan_hang_tenths, .at = {9, 0, 8}, .printed = "scan hang time (sec)"},
    {.id = SET_BAND, .name = "band", .field = &Personality::band, .at = {10, 0, 4},
     .printed = "band"},
    {.id = SET_ANI_AT_END, .name = "ani_at_end", .field = &Personality::ani_at_end,
     .at = {26, 0, 1}, .printed = "ANI transmission", .on = "End", .off = "Front"},
    {.id = SET_TONVEX_AUTO, .name = "tonvex_auto", .field = &Personality::tonvex_auto,
     .at = {26, 2, 1}, .printed = "Tonvex enable", .on = "Automatic", .off = "Manual"},
    {.id = SET_ANI_END_BEEP, .name = "ani_end_beep", .field = &Personality::ani_end_beep,
     .at = {26, 3, 1}, .printed = "ANI end beep", .on = "Yes", .off = "No"},
    {.id = SET_PRIORITY_BEEP, .name = "priority_beep", .field = &Personality::priority_beep,
     .at = {26, 4, 1}, .printed = "beep on receiving priority 1", .on = "Yes", .off = "No"},
    {.id = SET_POWERUP_MONITOR, .name = "powerup_monitor", .field = &Personality::powerup_monitor,
     .at = {26, 5, 1}, .printed = "power up mode", .on = "Monitor", .off = "Selective"},
    {.id = SET_EMERGENCY_BEEP, .name = "emergency_beep", .field = &Personality::emergency_beep,
     .at = {28, 0, 1}, .printed = "beep after emergency transmission repeats", .on = "Yes",
     .off = "No"},
    {.id = SET_EMERGENCY_ACTIVE, .name = "emergency_active",
     .field = &Personality::emergency_active, .at = {28, 1, 1}, .printed = "emergency functions",
     .on = "On", .off = "Off"},
    {.id = SET_HOME_ACTIVE, .name = "home_active", .field = &Personality::home_active,
     .at = {28, 2, 1}},
    {.id = SET_POWER_BUTTON, .name = "power_button_disabled", .field = &Personality::option_bits,
     .flag = OPT_POWER_BUTTON_DISABLED, .at = {29, 0, 8}, .printed = "hi/low power button",
     .on = "Disabled", .off = "Enabled"},
};

// Whether the two-valued setting s is set in p, and its text.
bool setting_set(const Setting& s, const Personality& p);
const char* setting_text(const Setting& s, const Personality& p);

// Every row stands at the place of its id.
constexpr bool catalogue_in_id_order()
{
    for (int i = 0; i < CHANNEL_ATTRIBUTE_COUNT; ++i)
        if (channel_attributes[i].id != i)
            return false;
    for (int i = 0; i < SETTING_COUNT; ++i)
        if (settings[i].id != i)
            return false;
    return true;
}
static_assert(catalogue_in_id_order());
