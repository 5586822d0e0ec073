// The personality record: the complete configuration of one radio, stored
// as a file of exactly 1288 bytes. The struct below is that file's layout,
// byte for byte (little-endian, IEEE doubles, packed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

static_assert(sizeof(double) == 8, "the record holds IEEE binary64 doubles");

// Kind of a Tonvex (CTCSS tone or digital code squelch) setting.
enum TonvexKind : uint8_t {
    TONVEX_NONE = 0,
    TONVEX_CODE = 1,
    TONVEX_TONE = 2,
    TONVEX_INVERTED_CODE = 3,
};

// The bits of a Tonvex word (ChannelEntry::tx_tonvex_word, rx_tonvex_word)
// that hold the radio value; the others are kept as they are.
constexpr uint16_t TONVEX_VALUE_BITS = 0x0FFF;

// Bits of Personality::option_bits.
constexpr uint8_t OPT_AUDIO_ALERT_BEEP = 0x01;
constexpr uint8_t OPT_POWER_BUTTON_DISABLED = 0x02;

// Bits of ChannelEntry::channel_bits.
constexpr uint8_t CH_LOW_POWER = 0x01;
constexpr uint8_t CH_RX_CRYSTAL = 0x02;
constexpr uint8_t CH_TX_CRYSTAL = 0x04;
constexpr uint8_t CH_SPACING_12K5 = 0x08;

// Channel index meaning "no channel".
constexpr uint8_t NO_CHANNEL = 16;

constexpr int CHANNEL_COUNT = 16;
constexpr int DIAL_LOCATIONS = 3;
constexpr int TEXT_LINES = 7;
constexpr size_t PERSONALITY_SIZE = 1288;

#pragma pack(push, 1)

struct ChannelEntry {
    double tx_mhz;              // 0.0 = no transmit frequency
    double rx_mhz;              // 0.0 = channel not in use
    char tx_tonvex_text[6];
    char rx_tonvex_text[6];
    uint16_t tx_tonvex_word;    // bits 0-11: radio value of the Tonvex
    uint16_t rx_tonvex_word;
    uint8_t rx_step_5k;         // 1 = 5 kHz raster, 0 = 6.25 kHz
    uint8_t tx_step_5k;
    uint8_t tx_tonvex_kind;     // TonvexKind
    uint8_t rx_tonvex_kind;
    uint8_t reserved36;
    uint8_t ste;
    uint8_t dtmf;
    uint8_t ani;
    uint8_t busy_lockout;
    uint8_t channel_bits;       // CH_* bits
    uint8_t k7_table;           // 0 = table 1, 1 = table 2
    uint8_t k7_individual;
    uint8_t k7_group;
    uint8_t k7_super;
    uint8_t k7_quick;
    uint8_t reserved47;
};

struct DialEntry {
    char digits[14];            // up to 13 of "0"-"9", "*", "#"
    int16_t start_gap_ms;
    int16_t digit_ms;
    int16_t gap_ms;
};

struct Personality {
    uint8_t option_bits;        // OPT_* bits
    uint8_t alt_ref_osc;
    int16_t cct_units;          // carrier control timer, units of 15 s
    uint8_t backlight;
    uint8_t hang_after_ptt;
    uint8_t scan_tonvex;
    uint8_t scan_tx_on_receive;
    uint8_t scan_hang_tenths;
    uint8_t scan_mode;          // 0 front, 1 fixed, 2 select
    uint8_t priority_channel;
    uint8_t spare_channel;
    uint8_t home_channel;
    uint8_t home_active;
    uint8_t emergency_active;
    uint8_t emergency_beep;
    uint8_t monitor_squelch;
    uint8_t tonvex_auto;
    uint8_t ani_at_end;
    uint8_t ani_end_beep;
    uint8_t priority_beep;
    uint8_t powerup_monitor;
    uint8_t k7_not_qj[2];       // 0 = table in QJ format
    uint8_t band;
    uint8_t reserved25;
    ChannelEntry channels[CHANNEL_COUNT];
    double k7_tones[2][4];      // tables 1 and 2, tones A..D in Hz
    DialEntry dial[DIAL_LOCATIONS];
    int16_t ani_delay_units;    // units of 100 ms
    uint16_t ani_code;
    int16_t emergency_repeats;
    int16_t emergency_gap_s;
    char last_programmed[11];   // "MM/DD/YY" or ""
    char software_revision[3];
    char radio_text[TEXT_LINES][35];
    uint8_t reserved1185[3];
    char radio_software[5];
    uint8_t reserved1193[95];
};

#pragma pack(pop)

static_assert(sizeof(ChannelEntry) == 48);
static_assert(sizeof(DialEntry) == 20);
static_assert(sizeof(Personality) == PERSONALITY_SIZE);
static_assert(offsetof(ChannelEntry, tx_tonvex_word) == 28);
static_assert(offsetof(ChannelEntry, rx_step_5k) == 32);
static_assert(offsetof(ChannelEntry, ste) == 37);
static_assert(offsetof(ChannelEntry, channel_bits) == 41);
static_assert(offsetof(ChannelEntry, k7_quick) == 46);
static_assert(offsetof(DialEntry, start_gap_ms) == 14);
static_assert(offsetof(Personality, cct_units) == 2);
static_assert(offsetof(Personality, k7_not_qj) == 22);
static_assert(offsetof(Personality, band) == 24);
static_assert(offsetof(Personality, channels) == 26);
static_assert(offsetof(Personality, k7_tones) == 794);
static_assert(offsetof(Personality, dial) == 858);
static_assert(offsetof(Personality, ani_delay_units) == 918);
static_assert(offsetof(Personality, ani_code) == 920);
static_assert(offsetof(Personality, emergency_repeats) == 922);
static_assert(offsetof(Personality, emergency_gap_s) == 924);
static_assert(offsetof(Personality, last_programmed) == 926);
static_assert(offsetof(Personality, software_revision) == 937);
static_assert(offsetof(Personality, radio_text) == 940);
static_assert(offsetof(Personality, radio_software) == 1188);
static_assert(offsetof(Personality, reserved1193) == 1193);

enum PersonalityLoad {
    PERSONALITY_LOADED = 0,
    PERSONALITY_CANNOT_OPEN = 1,
    PERSONALITY_WRONG_LENGTH = 2,
};

void personality_clear(Personality& p);
void personality_new(Personality& p, int band);

// Reads the file into the record. A file that cannot be opened or whose
// length is not exactly 1288 bytes leaves the record unchanged.
PersonalityLoad personality_load(const std::string& path, Personality& p);

// Writes the 1288 bytes atomically: the old file survives any failure.
bool personality_save(const std::string& path, const Personality& p);

// channel is 0-based (0 = channel 1).
bool channel_used(const Personality& p, int channel);
// Number of the highest channel in use, at least 1.
int channel_count(const Personality& p);

// Text of a fixed slot: up to the terminator, or the whole slot when the
// terminator is missing.
template <size_t N>
std::string slot_text(const char (&slot)[N])
{
    size_t n = 0;
    while (n < N && slot[n] != '\0')
        ++n;
    return std::string(slot, n);
}

// Stores text into a slot, cut to N - 1 characters, and NUL-fills the rest.
template <size_t N>
void set_slot_text(char (&slot)[N], const std::string& text)
{
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (size_t i = 0; i < N; ++i)
        slot[i] = i < n ? text[i] : '\0';
}
