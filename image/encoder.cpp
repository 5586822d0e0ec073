#include "image/encoder.h"

#include <cmath>
#include <cstring>

namespace {

// The single-precision number nearest 0.005, added before a synthesiser
// count is truncated: it keeps a product that double arithmetic leaves just
// below a whole number (27202.999999999996 for 136.015 MHz) from being cut to
// the number below.
constexpr double SYNTH_ADDEND = 0.004999999888241291;
static_assert(SYNTH_ADDEND == static_cast<double>(0.005f));

constexpr int HEADER_DATE = 11;
constexpr int HEADER_DATE_CHARS = 8;   // "MM/DD/YY", then its NUL at byte 19
constexpr int HEADER_ANI_WORD = 21;

// Sets `width` bits of b starting at bit `shift` to the low bits of v.
void put_bits(uint8_t& b, int shift, int width, unsigned v)
{
    unsigned mask = ((1u << width) - 1) << shift;
    b = static_cast<uint8_t>((b & ~mask) | ((v << shift) & mask));
}

void put_bit(uint8_t& b, int bit, bool on)
{
    put_bits(b, bit, 1, on ? 1 : 0);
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
            put_bit(b[0], 7, true);
        put_bit(b[0], 0, spacing_12k5);
        put_bits(b[1], 0, 3, parts.high >> 8);
        b[2] = static_cast<uint8_t>(parts.high & 0xFF);
        b[3] = static_cast<uint8_t>((parts.low & 0x3F) << 1);
    } else {
        put_bit(b[0], 0, false);
        put_bit(b[0], 7, false);
        put_bits(b[1], 0, 3, 0);
        b[2] = 0;
        b[3] = 0x01;
    }
}

// Bytes 4..5 (receive) or 11..12 (transmit): value, kind and STE.
void encode_tonvex(uint8_t* b, uint16_t word, uint8_t kind, uint8_t ste)
{
    b[0] = static_cast<uint8_t>(word & 0xFF);
    put_bits(b[1], 0, 4, word >> 8);
    put_bit(b[1], 4, kind == TONVEX_INVERTED_CODE);
    put_bit(b[1], 5, ste & 1);
    put_bit(b[1], 6, kind & 1);
}

void encode_channel(const Personality& p, const ChannelEntry& ch, uint8_t* b)
{
    bool spacing = ch.channel_bits & CH_SPACING_12K5;
    double rx_offset = p.band == 0 || p.band == 1 ? 45.0 : -70.0;
    encode_frequency(b, ch.rx_mhz, rx_offset, ch.rx_step_5k, spacing);
    encode_tonvex(b + 4, ch.rx_tonvex_word, ch.rx_tonvex_kind, ch.ste);
    put_bit(b[5], 7, ch.channel_bits & CH_RX_CRYSTAL);

    encode_frequency(b + 7, ch.tx_mhz, 0.0, ch.tx_step_5k, spacing);
    encode_tonvex(b + 11, ch.tx_tonvex_word, ch.tx_tonvex_kind, ch.ste);
    put_bit(b[12], 7, ch.dtmf & 1);
    put_bit(b[13], 7, ch.channel_bits & CH_TX_CRYSTAL);
    put_bit(b[13], 0, !(ch.channel_bits & CH_LOW_POWER));

    put_bit(b[14], 0, ch.ani & 1);
    put_bit(b[14], 1, ch.busy_lockout & 1);

    uint8_t not_qj = p.k7_not_qj[ch.k7_table != 0 ? 1 : 0];
    put_bit(b[6], 4, ch.k7_table != 0);
    put_bit(b[6], 7, not_qj != 0);
    put_bit(b[6], 0, ch.k7_individual & 1);
    if (not_qj) {
        put_bit(b[6], 2, ch.k7_group & 1);
        put_bit(b[6], 3, ch.k7_quick & 1);
    } else {
        put_bit(b[6], 2, ch.k7_super & 1);
        put_bit(b[6], 1, ch.k7_group & 1);
    }

    b[15] = image_block_checksum(b);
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

// Timer count of a tone, as a double: 1 / (f x 6) / K - 1.
double tone_count(double hz)
{
    return 1.0 / (hz * 6.0) / TONE_CLOCK_K - 1.0;
}

}  // namespace

void encode_header(const Personality& p, int count, RadioImage& image)
{
    uint8_t* h = image.bytes;
    put_bits(h[0], 0, 5, static_cast<unsigned>(count - 1));

    put_bits(h[2], 0, 4, static_cast<uint16_t>(p.cct_units));
    put_bit(h[2], 4, p.alt_ref_osc & 1);
    put_bit(h[2], 6, p.backlight & 1);
    put_bit(h[2], 7, p.option_bits & OPT_AUDIO_ALERT_BEEP);

    for (int i : {5, 6}) {
        put_bits(h[i], 0, 4, 0);
        put_bit(h[i], 4, true);
    }
    if (p.scan_mode == 1) {
        unsigned ch = p.priority_channel;
        put_bits(h[5], 0, 5, ch);
        // One bit in the mask of channels 1..8 or 9..16; none for 16 (no
        // channel) or anything above.
        if (ch < 8)
            h[3] = static_cast<uint8_t>(1u << ch);
        else
            h[4] = ch < 16 ? static_cast<uint8_t>(1u << (ch - 8)) : 0;
    }
    put_bits(h[7], 0, 2, p.scan_mode);
    if (p.scan_mode == 2)
        h[5] = static_cast<uint8_t>((h[5] & 0xE1) | 0x01);
    put_bit(h[7], 2, p.scan_tx_on_receive & 1);
    put_bit(h[7], 3, p.hang_after_ptt & 1);
    put_bit(h[7], 4, p.scan_tonvex & 1);

    put_bits(h[8], 0, 5, p.home_channel);
    h[9] = p.scan_hang_tenths;
    put_bits(h[10], 0, 4, p.band);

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

    h[25] = static_cast<uint8_t>(p.ani_delay_units & 0xFF);
    put_bit(h[26], 0, p.ani_at_end & 1);
    put_bit(h[26], 2, p.tonvex_auto & 1);
    put_bit(h[26], 3, p.ani_end_beep & 1);
    put_bit(h[26], 4, p.priority_beep & 1);
    put_bit(h[26], 5, p.powerup_monitor & 1);
    h[27] = static_cast<uint8_t>(((static_cast<uint16_t>(p.emergency_gap_s) << 4) & 0xF0) |
                                 (static_cast<uint16_t>(p.emergency_repeats) & 0x0F));
    put_bit(h[28], 0, p.emergency_beep & 1);
    put_bit(h[28], 1, p.emergency_active & 1);
    put_bit(h[28], 2, p.home_active & 1);
    h[29] = (p.option_bits & OPT_POWER_BUTTON_DISABLED) ? 1 : 0;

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
    for (int n = count + 1; n <= IMAGE_CHANNELS; ++n) {
        uint8_t* b = image_channel(image, n);
        std::memcpy(b, last, IMAGE_CHANNEL_SIZE);
        put_bit(b[3], 0, true);
        put_bit(b[10], 0, true);
        put_bit(b[13], 7, false);
        b[15] = image_block_checksum(b);
    }
}

void encode_k7_timing(Personality& p, int table, RadioImage& image)
{
    bool not_qj = p.k7_not_qj[table] != 0;
    if (not_qj) {
        // The 8 bytes of the double, whatever they hold. The record is
        // packed, so the tones are reached by byte offset.
        uint8_t* tones = reinterpret_cast<uint8_t*>(&p) + offsetof(Personality, k7_tones) +
                         sizeof(double) * 4 * static_cast<size_t>(table);
        std::memcpy(tones + 3 * sizeof(double), tones + 1 * sizeof(double), sizeof(double));
    }
    double a = p.k7_tones[table][0], b = p.k7_tones[table][1];
    double c = p.k7_tones[table][2], d = p.k7_tones[table][3];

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
        double f = p.k7_tones[table][j];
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
        put_bits(e[9], 0, 4, 0);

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
        put_bits(e[9], 4, 4, static_cast<unsigned>(k));
    }
}

int encode_personality(Personality& p, RadioImage& image)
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
