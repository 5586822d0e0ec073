/*
 * Reads the header, channel blocks and tone tables of an image by bit position and fills a
 * personality record the caller has cleared. Flags are only ever set, and several fields are
 * written only when the image holds a value, so leftovers of an earlier record would survive. The
 * channels must be decoded before the tones, because they raise the k7_not_qj flags that decide
 * whether tone D is kept. Apart from this, a small table maps a software level to a version text.
 */
#include "image/decoder.h"

#include <cmath>
#include <cstdio>

#include "common/tables.h"
#include "image/image_layout.h"

namespace {

uint16_t word_at(const uint8_t* b)
{
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Undoes the encoder's dial_byte: 0xF7 gives '7'. The 0x00 that ends a number and the 0xFF that
// fills an unused entry both give NUL.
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
    // An unused entry is all 0xFF, so its time bytes would read as 25500 ms; they are skipped and
    // the fields keep their values. In a used entry the unit is 100 ms: 5 gives 500.
    if (d.digits[0] != '\0') {
        d.start_gap_ms = static_cast<int16_t>(b[13] * 100);
        d.digit_ms = static_cast<int16_t>(b[14] * 100);
        d.gap_ms = static_cast<int16_t>(b[15] * 100);
    }
}

// Frequency of a half of a channel block, before the receive offset; 0.0
// when the high part is 0.
double decode_frequency(const uint8_t* b, double step, bool& has_frequency)
{
    unsigned high = get_bits(b, FREQ_HIGH_TOP) * 256u + b[FREQ_HIGH_LOW];
    // The shift drops bit 0, the no-frequency mark, which is not part of the count.
    unsigned low = b[FREQ_LOW_PART] >> 1;
    // The high part alone decides, not the no-frequency mark. Filler blocks above the channel
    // count carry that mark over a copied count, but decode_channels stops before them.
    has_frequency = high != 0;
    if (!has_frequency)
        return 0.0;
    // 0.015625 is 1/64, so this is (64 * high + low) * step. High 425 and low 3 give count 27203,
    // which the encoder makes from 136.015 MHz on the 5 kHz raster.
    return (high + low * 0.015625) * 64.0 * step;
}

struct Tonvex {
    unsigned value;   // bits 0-11 of the word
    uint8_t kind;
};

// Value, kind and text of the Tonvex of a half.
Tonvex decode_tonvex(const uint8_t* b, char (&text)[6])
{
    unsigned value = get_bits(b, TONVEX_VALUE_HIGH) * 256u + b[0];
    // Without a value nothing is written to text, which keeps what the cleared record held.
    if (value == 0)
        return {0, TONVEX_NONE};
    uint8_t kind;
    // 1 is a code and 3 an inverted code; 0 and 2 are tones, so the inverted bit means nothing
    // without the code bit.
    unsigned form = get_bits(b, TONVEX_INVERTED_BIT) * 2 + get_bits(b, TONVEX_CODE_BIT);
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
        // The value is returned even when its text is "?", so a number outside the list still
        // reaches the record's word. Tones are padded to five characters: 67.0 becomes " 67.0".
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
    const uint8_t* rx = b + CHANNEL_RX;
    const uint8_t* tx = b + CHANNEL_TX;
    bool has;
    ch.rx_step_5k = get_bits(rx, FREQ_RASTER_6K25) ? 0 : 1;
    // The encoder adds the band's offset to the receive frequency only, so it is taken off here
    // and not for transmit. p.band must already be right.
    double x = decode_frequency(rx, ch.rx_step_5k ? RASTER_5K_MHZ : RASTER_6K25_MHZ, has);
    if (has)
        ch.rx_mhz = x - band_rx_offset_mhz(p.band);

    ch.tx_step_5k = get_bits(tx, FREQ_RASTER_6K25) ? 0 : 1;
    // This overwrites has, which from here on speaks for the transmit half; the spacing test below
    // depends on that.
    x = decode_frequency(tx, ch.tx_step_5k ? RASTER_5K_MHZ : RASTER_6K25_MHZ, has);
    if (has)
        ch.tx_mhz = x;

    // The spacing bit is in both halves of the block, but only in a half that
    // has a frequency: a receive-only channel carries it in byte 0 alone, and
    // reading it from there keeps a narrow receive-only channel narrow when
    // the radio is read and programmed again.
    if (get_bits(has ? tx : rx, FREQ_SPACING_12K5))
        ch.channel_bits |= CH_SPACING_12K5;

    Tonvex rx_tonvex = decode_tonvex(rx + CHANNEL_TONVEX, ch.rx_tonvex_text);
    // Only the low 12 bits come from the image; the word's top four stay as they were.
    ch.rx_tonvex_word = static_cast<uint16_t>((ch.rx_tonvex_word & 0xF000) | rx_tonvex.value);
    ch.rx_tonvex_kind = rx_tonvex.kind;
    Tonvex tx_tonvex = decode_tonvex(tx + CHANNEL_TONVEX, ch.tx_tonvex_text);
    ch.tx_tonvex_word = static_cast<uint16_t>((ch.tx_tonvex_word & 0xF000) | tx_tonvex.value);
    ch.tx_tonvex_kind = tx_tonvex.kind;
    // The encoder writes the same STE bit into both halves, so reading the receive half is enough.
    ch.ste = static_cast<uint8_t>(get_bits(rx + CHANNEL_TONVEX, TONVEX_STE_BIT));
    for (const ChannelAttribute& a : channel_attributes)
        if (a.at.width)
            ch.*a.field = taken_bits(ch.*a.field, get_bits(b, a.at), a.flag, a.inverted);

    ch.k7_table = static_cast<uint8_t>(get_bits(b, K7_TABLE_BIT));
    // One channel with this bit marks its whole table as not QJ; a later channel without it does
    // not clear the mark.
    bool not_qj = get_bits(b, K7_NOT_QJ_BIT);
    if (not_qj && p.k7_not_qj[ch.k7_table] == 0)
        p.k7_not_qj[ch.k7_table] = 1;
    ch.k7_quick = static_cast<uint8_t>(get_bits(b, K7_QUICK));
    // Bit 2 of byte 6 changes meaning with the format, so the format comes first: 0x84 is group 1
    // outside QJ, while 0x04 is QJ with super 1 and group 0.
    if (not_qj) {
        ch.k7_group = static_cast<uint8_t>(get_bits(b, K7_GROUP));
    } else {
        ch.k7_super = static_cast<uint8_t>(get_bits(b, K7_QJ_SUPER));
        ch.k7_group = static_cast<uint8_t>(get_bits(b, K7_QJ_GROUP));
    }
}

}  // namespace

void decode_header(const RadioImage& image, Personality& p)
{
    const uint8_t* h = image.bytes;
    p.cct_units = static_cast<int16_t>(get_bits(h, HEADER_CCT_UNITS));
    for (const Setting& s : settings)
        p.*s.field = taken_bits(p.*s.field, get_bits(h, s.at), s.flag, false);

    if (get_bits(h, HEADER_PRIORITY_CHANNEL) != NO_CHANNEL)
        p.priority_channel = static_cast<uint8_t>(get_bits(h, HEADER_PRIORITY_CHANNEL));

    p.ani_code = static_cast<uint16_t>(ani_word_unpack(h + HEADER_ANI_WORD));
    p.ani_delay_units = h[HEADER_ANI_DELAY];
    // One byte holds both values: 0x53 gives 3 repeats and a gap of 5.
    p.emergency_repeats = h[HEADER_EMERGENCY] & 0x0F;
    p.emergency_gap_s = h[HEADER_EMERGENCY] >> 4;

    for (int i = 0; i < DIAL_LOCATIONS; ++i)
        decode_dial(image.bytes + IMAGE_DIAL_BASE + IMAGE_DIAL_SIZE * i, p.dial[i]);

    int n = 0;
    // The limit ends a date that has no NUL; ten characters from byte 11 stop just short of the
    // ANI word at byte 21.
    while (n < HEADER_DATE_MAX && h[HEADER_DATE + n] != 0) {
        p.last_programmed[n] = static_cast<char>(h[HEADER_DATE + n]);
        ++n;
    }
    p.last_programmed[n] = '\0';
}

void decode_channels(const RadioImage& image, Personality& p)
{
    // The image stores the count less one, so 0 means one channel. Five bits can reach 32, hence
    // the cap that keeps the loop inside the channel array.
    int count = static_cast<int>(get_bits(image.bytes, HEADER_CHANNEL_COUNT)) + 1;
    if (count > CHANNEL_COUNT)
        count = CHANNEL_COUNT;
    for (int n = 1; n <= count; ++n)
        decode_channel(image_channel(image, n), p, p.channels[n - 1]);
}

void decode_k7_tones(const RadioImage& image, int table, Personality& p)
{
    for (int j = 0; j < 4; ++j) {
        const uint8_t* e = image.bytes + K7_TONE_SLOT_BASE[table] + K7_TONE_SLOT_SIZE * j;
        int count = static_cast<int16_t>(word_at(e));
        // -1 is the 0xFFFF that the encoder puts in the entry of an absent tone.
        if (count == 0 || count == -1) {
            p.k7_tones[table][j] = 0.0;
            continue;
        }
        // Undoes the 1 that the encoder's tone_count subtracts.
        if (count > 0)
            count += 1;
        int fraction = static_cast<int16_t>(word_at(image.bytes + K7_FRACTION_OFFSET[table][j]));
        // The fraction is in ten-thousandths: a stored count of 1234 with fraction 5000 gives x =
        // 1235.5.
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
    // Growth stops once value reaches 1000, so a long run of digits cannot overflow and matches no
    // level. Text after the digits is ignored.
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
