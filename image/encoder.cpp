#include "image/encoder.h"

#include "common/tables.h"
#include "image/image_layout.h"

#include <cmath>
#include <cstring>

namespace {

// The single-precision number nearest 0.005, added before a synthesiser
// count is truncated: it keeps a product that double arithmetic leaves just
// below a whole number (27202.999999999996 for 136.015 MHz) from being cut to
// the number below.
constexpr double SYNTH_ADDEND = 0.004999999888241291;
static_assert(SYNTH_ADDEND == static_cast<double>(0.005f));

void put_bit(uint8_t* b, ImageBits at, bool on)
{
    put_bits(b, at, on ? 1 : 0);
}

uint8_t low8(double x)
{
    return static_cast<uint8_t>(image_trunc(x) & 0xFF);
}

// trunc(x) kept as a double; NaN and infinities give 0.
double whole_part(double x)
{
    return std::isfinite(x) ? std::trunc(x) : 0.0;
}

// Bytes 0..3 (receive) or 7..10 (transmit) of a channel block.
void encode_frequency(uint8_t* b, double mhz, double offset, uint8_t step_5k,
                      bool spacing_12k5)
{
    SynthCount parts = {0, 0};
    double factor = step_5k ? 200.0 : 160.0;
    if (mhz > 0.0)
        parts = synth_count_split(image_trunc((mhz + offset) * factor + SYNTH_ADDEND));
    if (mhz != 0.0) {
        if (!step_5k)
            put_bit(b, FREQ_RASTER_6K25, true);
        put_bit(b, FREQ_SPACING_12K5, spacing_12k5);
        put_bits(b, FREQ_HIGH_TOP, parts.high >> 8);
        b[FREQ_HIGH_LOW] = static_cast<uint8_t>(parts.high & 0xFF);
        b[FREQ_LOW_PART] = static_cast<uint8_t>((parts.low & 0x3F) << 1);
    } else {
        put_bit(b, FREQ_SPACING_12K5, false);
        put_bit(b, FREQ_RASTER_6K25, false);
        put_bits(b, FREQ_HIGH_TOP, 0);
        b[FREQ_HIGH_LOW] = 0;
        b[FREQ_LOW_PART] = 0;
        put_bit(b, FREQ_NONE, true);
    }
}

// The Tonvex of a half: value, kind and STE.
void encode_tonvex(uint8_t* b, uint16_t word, uint8_t kind, uint8_t ste)
{
    b[0] = static_cast<uint8_t>(word & 0xFF);
    put_bits(b, TONVEX_VALUE_HIGH, word >> 8);
    put_bit(b, TONVEX_INVERTED_BIT, kind == TONVEX_INVERTED_CODE);
    put_bits(b, TONVEX_STE_BIT, ste);
    put_bits(b, TONVEX_CODE_BIT, kind);
}

void encode_channel(const Personality& p, const ChannelEntry& ch, uint8_t* b)
{
    bool spacing = ch.channel_bits & CH_SPACING_12K5;
    uint8_t* rx = b + CHANNEL_RX;
    uint8_t* tx = b + CHANNEL_TX;
    encode_frequency(rx, ch.rx_mhz, band_rx_offset_mhz(p.band), ch.rx_step_5k, spacing);
    encode_tonvex(rx + CHANNEL_TONVEX, ch.rx_tonvex_word, ch.rx_tonvex_kind, ch.ste);
    encode_frequency(tx, ch.tx_mhz, 0.0, ch.tx_step_5k, spacing);
    encode_tonvex(tx + CHANNEL_TONVEX, ch.tx_tonvex_word, ch.tx_tonvex_kind, ch.ste);
    for (const ChannelAttribute& a : channel_attributes)
        if (a.at.width)
            put_bits(b, a.at, stored_bits(ch.*a.field, a.flag, a.inverted));

    uint8_t not_qj = p.k7_not_qj[ch.k7_table != 0 ? 1 : 0];
    put_bit(b, K7_TABLE_BIT, ch.k7_table != 0);
    put_bit(b, K7_NOT_QJ_BIT, not_qj != 0);
    if (not_qj) {
        put_bits(b, K7_GROUP, ch.k7_group);
        put_bits(b, K7_QUICK, ch.k7_quick);
    } else {
        put_bits(b, K7_QJ_SUPER, ch.k7_super);
        put_bits(b, K7_QJ_GROUP, ch.k7_group);
    }

    b[CHANNEL_CHECKSUM] = image_block_checksum(b);
}

uint8_t dial_byte(char c)
{
    if (c == '\0')
        return 0x00;
    if (c == '*')
        return 0xFA;
    if (c == '#')
        return 0xFB;
    return static_cast<uint8_t>(0xF0 | static_cast<uint8_t>(c - '0'));
}

void encode_dial(const DialEntry& d, uint8_t* b)
{
    if (d.digits[0] == '\0') {
        std::memset(b, 0xFF, IMAGE_DIAL_SIZE);
        return;
    }
    for (int k = 0; k < 14; ++k)
        b[k] = dial_byte(d.digits[k]);
    b[13] = static_cast<uint8_t>(static_cast<uint16_t>(d.start_gap_ms) / 100);
    b[14] = static_cast<uint8_t>(static_cast<uint16_t>(d.digit_ms) / 100);
    b[15] = static_cast<uint8_t>(static_cast<uint16_t>(d.gap_ms) / 100);
}

// Tone j (A..D) of a table as the radio gets it: a table not in QJ format
// carries tone B in place of tone D.
double sent_tone(const Personality& p, int table, int j)
{
    return j == 3 && p.k7_not_qj[table] ? p.k7_tones[table][1] : p.k7_tones[table][j];
}

// Timer count of a tone, as a double: 1 / (f x 6) / K - 1.
double tone_count(double hz)
{
    return 1.0 / (hz * 6.0) / TONE_CLOCK_K - 1.0;
}

}  // namespace

void encode_header(const Personality& p, int count, RadioImage& image)
{
    uint8_t* h = image.bytes;
    put_bits(h, HEADER_CHANNEL_COUNT, static_cast<unsigned>(count - 1));
    put_bits(h, HEADER_CCT_UNITS, static_cast<uint16_t>(p.cct_units));
    for (const Setting& s : settings)
        put_bits(h, s.at, stored_bits(p.*s.field, s.flag, false));

    for (int i : HEADER_BYTES_5_6) {
        put_bits(h, {static_cast<uint8_t>(i), 0, 4}, 0);
        put_bit(h, {static_cast<uint8_t>(i), 4, 1}, true);
    }
    if (p.scan_mode == 1) {
        unsigned ch = p.priority_channel;
        put_bits(h, HEADER_PRIORITY_CHANNEL, ch);
        // One bit in the mask of channels 1..8 or 9..16; none for 16 (no
        // channel) or anything above.
        if (ch < 8)
            h[HEADER_PRIORITY_MASK] = static_cast<uint8_t>(1u << ch);
        else
            h[HEADER_PRIORITY_MASK + 1] = ch < 16 ? static_cast<uint8_t>(1u << (ch - 8)) : 0;
    }
    if (p.scan_mode == 2) {
        uint8_t& b = h[HEADER_PRIORITY_CHANNEL.byte];
        b = static_cast<uint8_t>((b & 0xE1) | 0x01);
    }

    // The writer has just stamped an eight-character date. A longer text
    // (from another tool's file) is cut to eight characters so that it stays
    // within bytes 11..19 and its slot is never read past its end.
    int n = 0;
    while (n < HEADER_DATE_CHARS && p.last_programmed[n] != '\0') {
        h[HEADER_DATE + n] = static_cast<uint8_t>(p.last_programmed[n]);
        ++n;
    }
    h[HEADER_DATE + n] = 0;

    ani_word_pack(p.ani_code, h + HEADER_ANI_WORD);

    h[HEADER_ANI_DELAY] = static_cast<uint8_t>(p.ani_delay_units & 0xFF);
    h[HEADER_EMERGENCY] =
        static_cast<uint8_t>(((static_cast<uint16_t>(p.emergency_gap_s) << 4) & 0xF0) |
                             (static_cast<uint16_t>(p.emergency_repeats) & 0x0F));

    for (int i = 0; i < DIAL_LOCATIONS; ++i)
        encode_dial(p.dial[i], image.bytes + IMAGE_DIAL_BASE + IMAGE_DIAL_SIZE * i);
}

void encode_channels(const Personality& p, int count, RadioImage& image)
{
    for (int n = 1; n <= count; ++n)
        encode_channel(p, p.channels[n - 1], image_channel(image, n));

    // The radio expects all 16 blocks: those above the count repeat the last
    // channel in use, marked as having neither frequency.
    const uint8_t* last = image_channel(image, count);
    for (int n = count + 1; n <= CHANNEL_COUNT; ++n) {
        uint8_t* b = image_channel(image, n);
        std::memcpy(b, last, IMAGE_CHANNEL_SIZE);
        put_bit(b + CHANNEL_RX, FREQ_NONE, true);
        put_bit(b + CHANNEL_TX, FREQ_NONE, true);
        put_bit(b, channel_attributes[ATTR_TX_CRYSTAL].at, false);
        b[CHANNEL_CHECKSUM] = image_block_checksum(b);
    }
}

void encode_k7_timing(const Personality& p, int table, RadioImage& image)
{
    bool not_qj = p.k7_not_qj[table] != 0;
    double a = sent_tone(p, table, 0), b = sent_tone(p, table, 1);
    double c = sent_tone(p, table, 2), d = sent_tone(p, table, 3);

    double mb = b != 0.0 ? whole_part(1.0 / (b * 6.0) / TONE_CLOCK_K - 1.0) : 0.0;
    double md = d != 0.0 ? whole_part(1.0 / (d * 6.0) / TONE_CLOCK_K - 1.0) : 0.0;
    double tb = (mb + 1.0) * TONE_CLOCK_K * 300.0;
    double td = (md + 1.0) * TONE_CLOCK_K * 300.0;

    uint8_t* t = image.bytes + K7_TIMING_OFFSET[table];
    t[0] = not_qj ? low8(0.6 / tb + 1.0) : low8(0.6 / (td + tb) + 1.0);
    if (d > 0.0)
        t[1] = low8(0.6 / td + 1.0);
    const double abcd[4] = {a, b, c, d};
    for (int j = 0; j < 4; ++j) {
        if (abcd[j] > 0.0) {
            double period = 50.0 / abcd[j];
            t[2 + j] = low8((0.3 - period) / period * 2.0 + 1.0);
        }
    }
    if (b > 0.0) {
        double period = 50.0 / b;
        t[6] = low8((4.0 - period) / period * 2.0 + 1.0);
    }
}

void encode_k7_tones(const Personality& p, int table, RadioImage& image)
{
    for (int j = 0; j < 4; ++j) {
        double f = sent_tone(p, table, j);
        uint8_t* e = image.bytes + K7_TONE_SLOT_BASE[table] + K7_TONE_SLOT_SIZE * j;
        if (!(f > 0.0)) {
            std::memset(e, 0xFF, TONE_ENTRY_SIZE);
            continue;
        }
        double c = tone_count(f);
        uint32_t count = image_trunc(c);
        uint32_t fraction = image_trunc((c - whole_part(c)) * 10000.0 + 0.5);

        uint8_t* w = image.bytes + K7_FRACTION_OFFSET[table][j];
        w[0] = static_cast<uint8_t>(fraction & 0xFF);
        w[1] = static_cast<uint8_t>((fraction >> 8) & 0xFF);
        e[0] = static_cast<uint8_t>(count & 0xFF);
        e[1] = static_cast<uint8_t>((count >> 8) & 0xFF);
        std::memcpy(e + 2, TONE_ENTRY_CONSTANT, sizeof TONE_ENTRY_CONSTANT);
        put_bits(e, TONE_ENTRY_LOW_NIBBLE, 0);

        // k of the six timer periods use the count e, the others e + 1: the
        // k whose mean comes nearest to c. The products are 16-bit integers.
        int16_t e16 = static_cast<int16_t>(count & 0xFFFF);
        double best = 1.0;
        int k = 0;
        for (int kk = 0; kk <= 6; ++kk) {
            int16_t longer = static_cast<int16_t>((6 - kk) * (e16 + 1));
            int16_t shorter = static_cast<int16_t>(kk * e16);
            double err = std::fabs(6.0 * c - longer - shorter);
            if (err < best) {
                best = err;
                k = kk;
            }
        }
        put_bits(e, TONE_ENTRY_SHORT_PERIODS, static_cast<unsigned>(k));
    }
}

void stamp_for_programming(Personality& p, const std::string& date)
{
    set_slot_text(p.last_programmed, date);
    for (int table = 0; table < 2; ++table) {
        if (!p.k7_not_qj[table])
            continue;
        // The 8 bytes of the double, whatever they hold. The record is
        // packed, so the tones are reached by byte offset.
        uint8_t* tones = reinterpret_cast<uint8_t*>(&p) + offsetof(Personality, k7_tones) +
                         sizeof(double) * 4 * static_cast<size_t>(table);
        std::memcpy(tones + 3 * sizeof(double), tones + 1 * sizeof(double), sizeof(double));
    }
}

int encode_personality(const Personality& p, RadioImage& image)
{
    int count = channel_count(p);
    encode_header(p, count, image);
    encode_channels(p, count, image);
    for (int table = 0; table < 2; ++table) {
        encode_k7_timing(p, table, image);
        encode_k7_tones(p, table, image);
    }
    return 1;
}
