#include "image/decoder.h"

#include <cmath>
#include <cstdio>

#include "common/tables.h"

namespace {

constexpr int HEADER_DATE = 11;
constexpr int HEADER_DATE_MAX = 10;   // characters the personality's slot holds
constexpr int HEADER_ANI_WORD = 21;

unsigned bit(uint8_t b, int n)
{
    return (b >> n) & 1u;
}

uint16_t word_at(const uint8_t* b)
{
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

char dial_char(uint8_t b)
{
    if ((b & 0xF0) == 0 || b == 0xFF)
        return '\0';
    if (b == 0xFA)
        return '*';
    if (b == 0xFB)
        return '#';
    return static_cast<char>('0' + (b & 0x0F));
}

void decode_dial(const uint8_t* b, DialEntry& d)
{
    for (int k = 0; k < 13; ++k)
        d.digits[k] = dial_char(b[k]);
    d.digits[13] = '\0';
    if (d.digits[0] != '\0') {
        d.start_gap_ms = static_cast<int16_t>(b[13] * 100);
        d.digit_ms = static_cast<int16_t>(b[14] * 100);
        d.gap_ms = static_cast<int16_t>(b[15] * 100);
    }
}

// Frequency of bytes 0..3 (receive) or 7..10 (transmit) of a channel block,
// before the receive offset; 0.0 when the high part is 0.
double decode_frequency(const uint8_t* b, double step, bool& has_frequency)
{
    unsigned high = (b[1] & 0x07) * 256u + b[2];
    unsigned low = b[3] >> 1;
    has_frequency = high != 0;
    if (!has_frequency)
        return 0.0;
    return (high + low * 0.015625) * 64.0 * step;
}

struct Tonvex {
    unsigned value;   // bits 0-11 of the word
    uint8_t kind;
};

// Value, kind and text of a Tonvex from bytes 4..5 or 11..12.
Tonvex decode_tonvex(const uint8_t* b, char (&text)[6])
{
    unsigned value = (b[1] & 0x0F) * 256u + b[0];
    if (value == 0)
        return {0, TONVEX_NONE};
    uint8_t kind;
    unsigned form = bit(b[1], 4) * 2 + bit(b[1], 6);
    char buf[16];
    if (form == 1 || form == 3) {
        bool inverted = form == 3;
        kind = inverted ? TONVEX_INVERTED_CODE : TONVEX_CODE;
        int code = code_of_value(static_cast<int>(value), inverted);
        if (code == 0)
            std::snprintf(buf, sizeof buf, "%s", UNKNOWN_TONVEX_TEXT);
        else
            std::snprintf(buf, sizeof buf, inverted ? "I%03d" : "%03d", code);
    } else {
        kind = TONVEX_TONE;
        if (value > TONE_COUNT)
            std::snprintf(buf, sizeof buf, "%s", UNKNOWN_TONVEX_TEXT);
        else
            std::snprintf(buf, sizeof buf, "%5.1f", tone_of_value(static_cast<int>(value)));
    }
    set_slot_text(text, buf);
    return {value, kind};
}

void decode_channel(const uint8_t* b, Personality& p, ChannelEntry& ch)
{
    bool has;
    ch.rx_step_5k = bit(b[0], 7) ? 0 : 1;
    double x = decode_frequency(b, ch.rx_step_5k ? RASTER_5K_MHZ : RASTER_6K25_MHZ, has);
    if (has)
        ch.rx_mhz = p.band == 0 || p.band == 1 ? x - 45.0 : x + 70.0;

    ch.tx_step_5k = bit(b[7], 7) ? 0 : 1;
    x = decode_frequency(b + 7, ch.tx_step_5k ? RASTER_5K_MHZ : RASTER_6K25_MHZ, has);
    if (has)
        ch.tx_mhz = x;

    // The spacing bit is in both halves of the block, but only in a half that
    // has a frequency: a receive-only channel carries it in byte 0 alone, and
    // reading it from there keeps a narrow receive-only channel narrow when
    // the radio is read and programmed again.
    if (bit(has ? b[7] : b[0], 0))
        ch.channel_bits |= CH_SPACING_12K5;

    Tonvex rx = decode_tonvex(b + 4, ch.rx_tonvex_text);
    ch.rx_tonvex_word = static_cast<uint16_t>((ch.rx_tonvex_word & 0xF000) | rx.value);
    ch.rx_tonvex_kind = rx.kind;
    if (bit(b[5], 7))
        ch.channel_bits |= CH_RX_CRYSTAL;
    if (bit(b[13], 7))
        ch.channel_bits |= CH_TX_CRYSTAL;
    Tonvex tx = decode_tonvex(b + 11, ch.tx_tonvex_text);
    ch.tx_tonvex_word = static_cast<uint16_t>((ch.tx_tonvex_word & 0xF000) | tx.value);
    ch.tx_tonvex_kind = tx.kind;
    if (!bit(b[13], 0))
        ch.channel_bits |= CH_LOW_POWER;
    ch.ste = bit(b[5], 5);

    ch.k7_table = bit(b[6], 4);
    if (bit(b[6], 7) && p.k7_not_qj[ch.k7_table] == 0)
        p.k7_not_qj[ch.k7_table] = 1;
    ch.k7_quick = bit(b[6], 3);
    if (bit(b[6], 7)) {
        ch.k7_group = bit(b[6], 2);
    } else {
        ch.k7_super = bit(b[6], 2);
        ch.k7_group = bit(b[6], 1);
    }
    ch.k7_individual = bit(b[6], 0);

    ch.dtmf = bit(b[12], 7);
    ch.ani = bit(b[14], 0);
    ch.busy_lockout = bit(b[14], 1);
}

}  // namespace

void decode_header(const RadioImage& image, Personality& p)
{
    const uint8_t* h = image.bytes;
    p.cct_units = h[2] & 0x0F;
    p.alt_ref_osc = bit(h[2], 4);
    p.backlight = bit(h[2], 6);
    p.option_bits = static_cast<uint8_t>(bit(h[2], 7) ? OPT_AUDIO_ALERT_BEEP : 0);

    if ((h[5] & 0x1F) != 0x10)
        p.priority_channel = h[5] & 0x1F;

    p.scan_mode = h[7] & 0x03;
    p.scan_tx_on_receive = bit(h[7], 2);
    p.hang_after_ptt = bit(h[7], 3);
    p.scan_tonvex = bit(h[7], 4);

    p.home_channel = h[8] & 0x1F;
    p.scan_hang_tenths = h[9];
    p.band = h[10] & 0x0F;

    p.ani_code = static_cast<uint16_t>(ani_word_unpack(h + HEADER_ANI_WORD));
    p.ani_delay_units = h[25];

    p.ani_at_end = bit(h[26], 0);
    p.tonvex_auto = bit(h[26], 2);
    p.ani_end_beep = bit(h[26], 3);
    p.priority_beep = bit(h[26], 4);
    p.powerup_monitor = bit(h[26], 5);

    p.emergency_repeats = h[27] & 0x0F;
    p.emergency_gap_s = h[27] >> 4;

    p.emergency_beep = bit(h[28], 0);
    p.emergency_active = bit(h[28], 1);
    p.home_active = bit(h[28], 2);

    // Byte 29 is a flag byte: any nonzero value means the button is disabled.
    if (h[29] != 0)
        p.option_bits |= OPT_POWER_BUTTON_DISABLED;

    for (int i = 0; i < DIAL_LOCATIONS; ++i)
        decode_dial(image.bytes + IMAGE_DIAL_BASE + IMAGE_DIAL_SIZE * i, p.dial[i]);

    int n = 0;
    while (n < HEADER_DATE_MAX && h[HEADER_DATE + n] != 0) {
        p.last_programmed[n] = static_cast<char>(h[HEADER_DATE + n]);
        ++n;
    }
    p.last_programmed[n] = '\0';
}

void decode_channels(const RadioImage& image, Personality& p)
{
    int count = (image.bytes[0] & 0x1F) + 1;
    if (count > IMAGE_CHANNELS)
        count = IMAGE_CHANNELS;
    for (int n = 1; n <= count; ++n)
        decode_channel(image_channel(image, n), p, p.channels[n - 1]);
}

void decode_k7_tones(const RadioImage& image, int table, Personality& p)
{
    for (int j = 0; j < 4; ++j) {
        const uint8_t* e = image.bytes + K7_TONE_SLOT_BASE[table] + K7_TONE_SLOT_SIZE * j;
        int count = static_cast<int16_t>(word_at(e));
        if (count == 0 || count == -1) {
            p.k7_tones[table][j] = 0.0;
            continue;
        }
        if (count > 0)
            count += 1;
        int fraction = static_cast<int16_t>(word_at(image.bytes + K7_FRACTION_OFFSET[table][j]));
        double x = fraction * 0.0001 + count;
        p.k7_tones[table][j] = std::fabs(1.0 / (x * 6.0) / TONE_CLOCK_K);
    }
    // A table not in QJ format carries a copy of tone B in place of tone D.
    if (p.k7_not_qj[table])
        p.k7_tones[table][3] = 0.0;
}

void decode_image(const RadioImage& image, Personality& p)
{
    decode_header(image, p);
    decode_channels(image, p);
    decode_k7_tones(image, 0, p);
    decode_k7_tones(image, 1, p);
}

const char* radio_software_of_level(const char* level)
{
    static const struct {
        int level;
        const char* version;
    } versions[] = {{3, "5.0B"}, {8, "5.4B"}, {9, "5.5B"}, {16, "5.8A"}, {17, "5.9B"}};
    if (!level)
        return nullptr;
    const char* s = level;
    while (*s == ' ')
        ++s;
    if (*s < '0' || *s > '9')
        return nullptr;
    int value = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (value < 1000)
            value = value * 10 + (*s - '0');
    for (const auto& v : versions)
        if (v.level == value)
            return v.version;
    return nullptr;
}

void decode_software_level(const char* level, Personality& p)
{
    if (const char* version = radio_software_of_level(level))
        set_slot_text(p.radio_software, version);
}
