// Where the personality's fields sit in the image: the header (bytes 0..31)
// and the 16-byte channel block. Encoder and decoder both read these
// positions; a field's place is written here and nowhere else.
//
// The fields stored as plain bits are rows of a table (the encoder puts
// them, the decoder takes them); the others are named positions that the
// codec's own steps use.
#pragma once

#include "common/personality.h"

#include <cstddef>
#include <cstdint>

// width bits of image byte `byte`, from bit `bit` up.
struct ImageBits {
    uint8_t byte;
    uint8_t bit;
    uint8_t width;
};

// A field held as plain bits: a value field (flag 0) stores its low bits; a
// flag field (flag != 0) stores whether the flag is set in the field, or
// with inverted whether it is clear.
template <typename Record>
struct BitRow {
    const char* name;
    ImageBits at;
    uint8_t Record::*field;
    uint8_t flag = 0;
    bool inverted = false;
};

// --- Header ------------------------------------------------------------------

constexpr BitRow<Personality> header_bit_rows[] = {
    {"alt_ref_osc", {2, 4, 1}, &Personality::alt_ref_osc},
    {"backlight", {2, 6, 1}, &Personality::backlight},
    {"audio_alert_beep", {2, 7, 1}, &Personality::option_bits, OPT_AUDIO_ALERT_BEEP},
    {"scan_mode", {7, 0, 2}, &Personality::scan_mode},
    {"scan_tx_on_receive", {7, 2, 1}, &Personality::scan_tx_on_receive},
    {"hang_after_ptt", {7, 3, 1}, &Personality::hang_after_ptt},
    {"scan_tonvex", {7, 4, 1}, &Personality::scan_tonvex},
    {"home_channel", {8, 0, 5}, &Personality::home_channel},
    {"scan_hang_tenths", {9, 0, 8}, &Personality::scan_hang_tenths},
    {"band", {10, 0, 4}, &Personality::band},
    {"ani_at_end", {26, 0, 1}, &Personality::ani_at_end},
    {"tonvex_auto", {26, 2, 1}, &Personality::tonvex_auto},
    {"ani_end_beep", {26, 3, 1}, &Personality::ani_end_beep},
    {"priority_beep", {26, 4, 1}, &Personality::priority_beep},
    {"powerup_monitor", {26, 5, 1}, &Personality::powerup_monitor},
    {"emergency_beep", {28, 0, 1}, &Personality::emergency_beep},
    {"emergency_active", {28, 1, 1}, &Personality::emergency_active},
    {"home_active", {28, 2, 1}, &Personality::home_active},
};

constexpr ImageBits HEADER_CHANNEL_COUNT = {0, 0, 5};   // channels in use - 1
constexpr ImageBits HEADER_CCT_UNITS = {2, 0, 4};
constexpr int HEADER_PRIORITY_MASK = 3;                  // channels 1..8, 9..16: bytes 3, 4
constexpr ImageBits HEADER_PRIORITY_CHANNEL = {5, 0, 5};
constexpr int HEADER_BYTES_5_6[2] = {5, 6};              // bits 0..3 cleared, bit 4 set
constexpr int HEADER_DATE = 11;                          // "MM/DD/YY" and its NUL
constexpr int HEADER_DATE_CHARS = 8;                     // written
constexpr int HEADER_DATE_MAX = 10;                      // read (the record's slot)
constexpr int HEADER_ANI_WORD = 21;                      // 4 bytes
constexpr int HEADER_ANI_DELAY = 25;                     // whole byte
constexpr int HEADER_EMERGENCY = 27;                     // gap in 4..7, repeats in 0..3
constexpr int HEADER_POWER_BUTTON = 29;                  // nonzero: disabled

// --- Channel block -------------------------------------------------------------

constexpr ImageBits CHANNEL_TX_CRYSTAL = {13, 7, 1};   // cleared in the blocks above the count

constexpr BitRow<ChannelEntry> channel_bit_rows[] = {
    {"rx_crystal", {5, 7, 1}, &ChannelEntry::channel_bits, CH_RX_CRYSTAL},
    {"k7_individual", {6, 0, 1}, &ChannelEntry::k7_individual},
    {"dtmf", {12, 7, 1}, &ChannelEntry::dtmf},
    {"tx_crystal", CHANNEL_TX_CRYSTAL, &ChannelEntry::channel_bits, CH_TX_CRYSTAL},
    {"low_power", {13, 0, 1}, &ChannelEntry::channel_bits, CH_LOW_POWER, true},
    {"ani", {14, 0, 1}, &ChannelEntry::ani},
    {"busy_lockout", {14, 1, 1}, &ChannelEntry::busy_lockout},
};

// The receive half (bytes 0..6) and the transmit half (7..13) start with a
// frequency of 4 bytes and a Tonvex of 2.
constexpr int CHANNEL_RX = 0;
constexpr int CHANNEL_TX = 7;
constexpr int CHANNEL_TONVEX = 4;    // from the start of a half
constexpr int CHANNEL_CHECKSUM = 15;

// A frequency, from its first byte: the synthesiser count's high part in
// byte 1 bits 0..2 and byte 2, its low part in byte 3 bits 1..6.
constexpr ImageBits FREQ_RASTER_6K25 = {0, 7, 1};   // 6.25 kHz raster
constexpr ImageBits FREQ_SPACING_12K5 = {0, 0, 1};
constexpr ImageBits FREQ_HIGH_TOP = {1, 0, 3};
constexpr int FREQ_HIGH_LOW = 2;
constexpr int FREQ_LOW_PART = 3;                     // count's low part << 1
constexpr ImageBits FREQ_NONE = {3, 0, 1};           // no frequency

// A Tonvex, from its first byte: the value's low byte, then in the second
// byte the value's top 4 bits and these.
constexpr ImageBits TONVEX_VALUE_HIGH = {1, 0, 4};
constexpr ImageBits TONVEX_INVERTED_BIT = {1, 4, 1};
constexpr ImageBits TONVEX_STE_BIT = {1, 5, 1};
constexpr ImageBits TONVEX_CODE_BIT = {1, 6, 1};

// Type-K7 bits of a channel, in byte 6.
constexpr ImageBits K7_TABLE_BIT = {6, 4, 1};        // table 2
constexpr ImageBits K7_NOT_QJ_BIT = {6, 7, 1};
constexpr ImageBits K7_QJ_GROUP = {6, 1, 1};         // QJ format
constexpr ImageBits K7_QJ_SUPER = {6, 2, 1};
constexpr ImageBits K7_GROUP = {6, 2, 1};            // not QJ format
constexpr ImageBits K7_QUICK = {6, 3, 1};

// Byte 9 of a Type-K7 tone entry: how many of the six timer periods use
// the count itself (the others the count + 1) in bits 4..7.
constexpr ImageBits TONE_ENTRY_LOW_NIBBLE = {9, 0, 4};
constexpr ImageBits TONE_ENTRY_SHORT_PERIODS = {9, 4, 4};

// The bits at `at` in bytes b (b[at.byte]).
constexpr unsigned get_bits(const uint8_t* b, ImageBits at)
{
    return (b[at.byte] >> at.bit) & ((1u << at.width) - 1);
}

// Sets the bits at `at` in bytes b to the low bits of v.
constexpr void put_bits(uint8_t* b, ImageBits at, unsigned v)
{
    unsigned mask = ((1u << at.width) - 1) << at.bit;
    b[at.byte] = static_cast<uint8_t>((b[at.byte] & ~mask) | ((v << at.bit) & mask));
}

// Puts every row's field of r into the bytes b.
template <typename Record, size_t N>
void encode_bit_rows(const BitRow<Record> (&rows)[N], const Record& r, uint8_t* b)
{
    for (const BitRow<Record>& row : rows) {
        unsigned v = r.*row.field;
        if (row.flag)
            v = ((v & row.flag) != 0) != row.inverted;
        put_bits(b, row.at, v);
    }
}

// Takes every row's field from the bytes b into r; a flag is only ever set,
// into a record that starts cleared.
template <typename Record, size_t N>
void decode_bit_rows(const BitRow<Record> (&rows)[N], const uint8_t* b, Record& r)
{
    for (const BitRow<Record>& row : rows) {
        unsigned v = get_bits(b, row.at);
        if (!row.flag)
            r.*row.field = static_cast<uint8_t>(v);
        else if ((v != 0) != row.inverted)
            r.*row.field = static_cast<uint8_t>(r.*row.field | row.flag);
    }
}
