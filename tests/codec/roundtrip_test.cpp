// decode(encode(p)) for personalities the editor can make.
//
// Fields that legitimately come back different, and why:
// - Frequencies and Type-K7 tones come back as the nearest value the radio's
//   counts can express: frequencies within double rounding of the typed
//   value (same synthesiser count), tones within the 1/10000-count fraction
//   word (a relative error below 2.5e-7).
// - Tonvex texts come back in the reader's own form (" 67.0", "023", "I025"),
//   not as typed ("67.0", "23", "340", "I25"); kind and value are exact.
// - priority_channel: only fixed scan mode sends it; front mode reads back as
//   0 and select mode as 1 (the scan selector byte).
// - Step bytes of a missing frequency read back as 1 (5 kHz): the image has
//   no raster for it. The 12.5 kHz spacing bit is only sent in a half with a
//   frequency, so a channel without any frequency loses it.
// - Type-K7: super group is not sent for a table that is not in QJ format,
//   quick call not for a table in QJ format. A table's "not QJ" flag is sent
//   only in the blocks of channels that use it, so a table that no channel up
//   to the count uses reads back in QJ format. Tone D of a table read back
//   as not in QJ format is 0.0 (the radio holds the copy of tone B there).
// - Channels above the count come back all zero (the image repeats the last
//   channel there); dialing times of a location without digits come back 0.
// - spare_channel, monitor_squelch, software_revision, radio_text and
//   radio_software are not in the image: 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "tests/codec/codec_test_util.h"
#include "image/decoder.h"
#include "image/encoder.h"
#include "common/personality.h"
#include "common/tables.h"

namespace {

struct Gen {
    std::mt19937 rng;
    explicit Gen(unsigned seed) : rng(seed) {}
    int uni(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return uni(0, 99) < percent; }
    uint8_t flag() { return static_cast<uint8_t>(uni(0, 1)); }
};

double from_text(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// A frequency as the user types it in the band (inside its limits, or in the
// 10 MHz margin that Ctrl-E allows), on one of the band's rasters, with the
// step byte the editor stores for it.
double typed_frequency(Gen& g, int band, uint8_t& step_5k)
{
    double low, high;
    band_limits(band, low, high);
    if (g.chance(10)) {
        low -= 10.0;
        high += 10.0;
    }
    const BandSplit* split = band_split(band);
    bool five = split->raster_5k && g.chance(50);
    char text[32];
    if (five) {
        int m = g.uni(static_cast<int>(std::ceil(low * 200)), static_cast<int>(high * 200));
        std::snprintf(text, sizeof text, "%d.%03d", m * 5 / 1000, m * 5 % 1000);
    } else {
        int m = g.uni(static_cast<int>(std::ceil(low * 160)), static_cast<int>(high * 160));
        long hz = m * 6250L;
        std::snprintf(text, sizeof text, "%ld.%06ld", hz / 1000000, hz % 1000000);
    }
    double f = from_text(text);
    Raster r = choose_raster(band, f);
    EXPECT_NE(r, RASTER_NONE) << text;
    step_5k = r == RASTER_5K ? 1 : 0;
    return f;
}

// A Tonvex as typed and accepted by the editor.
void typed_tonvex(Gen& g, char (&text)[6], uint16_t& word, uint8_t& kind)
{
    char buf[16] = "";
    int value = 0;
    kind = static_cast<uint8_t>(g.uni(0, 3));
    if (kind == TONVEX_TONE) {
        value = g.uni(1, TONE_COUNT);
        std::snprintf(buf, sizeof buf, g.chance(50) ? "%.1f" : "%5.1f", tone_of_value(value));
    } else if (kind != TONVEX_NONE) {
        const DigitalCodeRow& row = digital_codes[g.uni(0, DIGITAL_CODE_COUNT - 1)];
        int code = row.code;
        if (g.chance(30) && row.equivalents[0])
            code = row.equivalents[0];
        bool inverted = kind == TONVEX_INVERTED_CODE;
        std::snprintf(buf, sizeof buf, g.chance(50) ? "%s%d" : "%s%03d", inverted ? "I" : "", code);
        value = code_value(code, inverted);
        EXPECT_NE(value, 0) << buf;
    } else if (g.chance(30)) {
        std::snprintf(buf, sizeof buf, "N");
    }
    set_slot_text(text, buf);
    word = static_cast<uint16_t>(value);
}

Personality random_personality(Gen& g)
{
    Personality p;
    personality_new(p, g.uni(0, 4));
    int band = p.band;
    bool in_use[CHANNEL_COUNT] = {};
    int first_used = -1;
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        ChannelEntry& ch = p.channels[n];
        in_use[n] = g.chance(55);
        if (in_use[n]) {
            if (first_used < 0)
                first_used = n;
            ch.rx_mhz = typed_frequency(g, band, ch.rx_step_5k);
            if (g.chance(80))
                ch.tx_mhz = typed_frequency(g, band, ch.tx_step_5k);
        } else if (!g.chance(30)) {
            continue;   // an untouched channel; the others keep options set earlier
        }
        typed_tonvex(g, ch.tx_tonvex_text, ch.tx_tonvex_word, ch.tx_tonvex_kind);
        typed_tonvex(g, ch.rx_tonvex_text, ch.rx_tonvex_word, ch.rx_tonvex_kind);
        ch.ste = g.flag();
        ch.dtmf = g.flag();
        ch.ani = g.flag();
        ch.busy_lockout = g.flag();
        ch.channel_bits = static_cast<uint8_t>(g.uni(0, 15));
        ch.k7_table = g.flag();
        ch.k7_individual = g.flag();
        ch.k7_group = g.flag();
        ch.k7_super = g.flag();
        ch.k7_quick = g.flag();
    }
    auto some_channel = [&] {
        if (first_used < 0)
            return 0;
        int n;
        do
            n = g.uni(0, CHANNEL_COUNT - 1);
        while (!in_use[n]);
        return n;
    };

    p.option_bits = static_cast<uint8_t>(g.uni(0, 3));
    p.alt_ref_osc = g.flag();
    p.cct_units = static_cast<int16_t>(g.uni(0, 15));
    p.backlight = g.flag();
    p.tonvex_auto = g.flag();
    p.hang_after_ptt = g.flag();
    p.scan_tonvex = g.flag();
    p.scan_tx_on_receive = g.flag();
    p.scan_hang_tenths = static_cast<uint8_t>(g.uni(3, 50));
    p.priority_beep = g.flag();
    p.scan_mode = static_cast<uint8_t>(g.uni(0, 2));
    p.priority_channel = p.scan_mode == 1 ? static_cast<uint8_t>(some_channel()) : NO_CHANNEL;
    p.home_active = g.flag();
    p.home_channel = static_cast<uint8_t>(p.home_active ? some_channel() : g.uni(0, 16));
    p.ani_code = static_cast<uint16_t>(g.uni(0, 16383));
    p.ani_delay_units = static_cast<int16_t>(g.uni(0, 20));
    p.ani_at_end = g.flag();
    p.ani_end_beep = g.flag();
    p.emergency_active = g.flag();
    p.emergency_beep = g.flag();
    p.emergency_repeats = static_cast<int16_t>(g.uni(0, 15));
    p.emergency_gap_s = static_cast<int16_t>(g.uni(1, 15));
    p.powerup_monitor = g.flag();
    for (int t = 0; t < 2; ++t) {
        p.k7_not_qj[t] = g.flag();
        for (int j = 0; j < 4; ++j) {
            char text[16] = "0.0";
            if (g.chance(75)) {
                int tenths = g.uni(2885, 24682);
                std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
            }
            p.k7_tones[t][j] = from_text(text);
        }
    }
    static const char dial_chars[] = "0123456789*#";
    for (DialEntry& d : p.dial) {
        std::string digits;
        int length = g.chance(30) ? 0 : g.uni(1, 13);
        for (int k = 0; k < length; ++k)
            digits += dial_chars[g.uni(0, 11)];
        set_slot_text(d.digits, digits);
        if (length > 0 || g.chance(20)) {   // a cleared location keeps its times
            d.start_gap_ms = static_cast<int16_t>(100 * g.uni(1, 50));
            d.digit_ms = static_cast<int16_t>(100 * g.uni(1, 50));
            d.gap_ms = static_cast<int16_t>(100 * g.uni(1, 50));
        }
    }
    if (g.chance(70)) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%02d", g.uni(1, 12), g.uni(1, 31), g.uni(0, 99));
        set_slot_text(p.last_programmed, date);
    }
    if (g.chance(50))
        set_slot_text(p.software_revision, "A1");
    for (int line = 0; line < TEXT_LINES; ++line)
        if (g.chance(40))
            set_slot_text(p.radio_text[line], "Shop note " + std::to_string(g.uni(0, 99999)));
    return p;
}

std::string canonical_tonvex_text(uint8_t kind, uint16_t word)
{
    char buf[16] = "";
    int value = word & 0x0FFF;
    if (kind == TONVEX_TONE)
        std::snprintf(buf, sizeof buf, "%5.1f", tone_of_value(value));
    else if (kind == TONVEX_CODE)
        std::snprintf(buf, sizeof buf, "%03d", code_of_value(value, false));
    else if (kind == TONVEX_INVERTED_CODE)
        std::snprintf(buf, sizeof buf, "I%03d", code_of_value(value, true));
    return buf;
}

// What the decoder must give for a personality as the encoder left it (tone
// D already copied), by the list at the top of this file.
Personality expected_decode(const Personality& s)
{
    Personality e;
    personality_clear(e);
    e.option_bits = s.option_bits;
    e.alt_ref_osc = s.alt_ref_osc;
    e.cct_units = s.cct_units;
    e.backlight = s.backlight;
    e.hang_after_ptt = s.hang_after_ptt;
    e.scan_tonvex = s.scan_tonvex;
    e.scan_tx_on_receive = s.scan_tx_on_receive;
    e.scan_hang_tenths = s.scan_hang_tenths;
    e.scan_mode = s.scan_mode;
    e.priority_channel = s.scan_mode == 1 ? s.priority_channel : s.scan_mode == 0 ? 0 : 1;
    e.home_channel = s.home_channel;
    e.home_active = s.home_active;
    e.emergency_active = s.emergency_active;
    e.emergency_beep = s.emergency_beep;
    e.tonvex_auto = s.tonvex_auto;
    e.ani_at_end = s.ani_at_end;
    e.ani_end_beep = s.ani_end_beep;
    e.priority_beep = s.priority_beep;
    e.powerup_monitor = s.powerup_monitor;
    e.band = s.band;
    e.ani_delay_units = s.ani_delay_units;
    e.ani_code = s.ani_code;
    e.emergency_repeats = s.emergency_repeats;
    e.emergency_gap_s = s.emergency_gap_s;
    std::memcpy(e.last_programmed, s.last_programmed, sizeof e.last_programmed);
    for (int i = 0; i < DIAL_LOCATIONS; ++i) {
        e.dial[i] = s.dial[i];
        if (s.dial[i].digits[0] == '\0')
            e.dial[i].start_gap_ms = e.dial[i].digit_ms = e.dial[i].gap_ms = 0;
    }

    int count = channel_count(s);
    for (int n = 0; n < count; ++n) {
        const ChannelEntry& c = s.channels[n];
        ChannelEntry& d = e.channels[n];
        bool not_qj = s.k7_not_qj[c.k7_table] != 0;
        if (not_qj)
            e.k7_not_qj[c.k7_table] = 1;
        d.rx_mhz = c.rx_mhz;
        d.tx_mhz = c.tx_mhz;
        d.rx_step_5k = c.rx_mhz > 0.0 ? c.rx_step_5k : 1;
        d.tx_step_5k = c.tx_mhz > 0.0 ? c.tx_step_5k : 1;
        d.rx_tonvex_kind = c.rx_tonvex_kind;
        d.tx_tonvex_kind = c.tx_tonvex_kind;
        d.rx_tonvex_word = c.rx_tonvex_word;
        d.tx_tonvex_word = c.tx_tonvex_word;
        set_slot_text(d.rx_tonvex_text, canonical_tonvex_text(c.rx_tonvex_kind, c.rx_tonvex_word));
        set_slot_text(d.tx_tonvex_text, canonical_tonvex_text(c.tx_tonvex_kind, c.tx_tonvex_word));
        d.channel_bits = c.channel_bits;
        if (c.tx_mhz == 0.0 && c.rx_mhz == 0.0)
            d.channel_bits &= static_cast<uint8_t>(~CH_SPACING_12K5);
        d.ste = c.ste;
        d.dtmf = c.dtmf;
        d.ani = c.ani;
        d.busy_lockout = c.busy_lockout;
        d.k7_table = c.k7_table;
        d.k7_individual = c.k7_individual;
        d.k7_group = c.k7_group;
        d.k7_super = not_qj ? 0 : c.k7_super;
        d.k7_quick = not_qj ? c.k7_quick : 0;
    }
    for (int t = 0; t < 2; ++t)
        for (int j = 0; j < 4; ++j)
            e.k7_tones[t][j] = j == 3 && e.k7_not_qj[t] ? 0.0 : s.k7_tones[t][j];
    return e;
}

// Takes the decoded value into the expected record when it is within the
// tolerance, so that the byte comparison below only fails on a real fault.
void accept_close(double& expected, double actual, double tolerance, const char* what, int round)
{
    if (std::fabs(expected - actual) <= tolerance)
        expected = actual;
    else
        ADD_FAILURE() << "round " << round << ": " << what << " " << expected << " came back as "
                      << actual;
}

}  // namespace

TEST(RoundTrip, EditorPersonalitiesSurviveEncodeAndDecode)
{
    Gen g(20261222);
    for (int round = 0; round < 3000; ++round) {
        Personality sent = random_personality(g);
        RadioImage alignment;
        image_clear(alignment);
        for (const AlignmentArea& a : alignment_areas)
            for (int i = 0; i < a.length; ++i)
                alignment.bytes[a.offset + i] = static_cast<uint8_t>(g.uni(0, 255));
        RadioImage image = alignment;
        encode_personality(sent, image);

        Personality back;
        personality_clear(back);
        decode_image(image, back);
        Personality expected = expected_decode(sent);

        for (int n = 0; n < CHANNEL_COUNT; ++n) {
            double rx = expected.channels[n].rx_mhz, tx = expected.channels[n].tx_mhz;
            accept_close(rx, back.channels[n].rx_mhz, 1e-9, "rx_mhz", round);
            accept_close(tx, back.channels[n].tx_mhz, 1e-9, "tx_mhz", round);
            expected.channels[n].rx_mhz = rx;
            expected.channels[n].tx_mhz = tx;
        }
        for (int t = 0; t < 2; ++t)
            for (int j = 0; j < 4; ++j) {
                double tone = expected.k7_tones[t][j];
                accept_close(tone, back.k7_tones[t][j], 2.5e-7 * tone, "tone", round);
                expected.k7_tones[t][j] = tone;
            }
        const auto* e = reinterpret_cast<const uint8_t*>(&expected);
        const auto* b = reinterpret_cast<const uint8_t*>(&back);
        for (size_t i = 0; i < sizeof back; ++i)
            if (e[i] != b[i]) {
                FAIL() << "round " << round << ": byte " << i << " of the personality is "
                       << int(b[i]) << ", expected " << int(e[i]);
            }

        // The decoded personality encodes to the same header, channel blocks
        // and dialing blocks (tone entries may move by one fraction step).
        RadioImage again = alignment;
        encode_personality(back, again);
        ASSERT_EQ(image_hex(again, 0, 288), image_hex(image, 0, 288)) << "round " << round;
        ASSERT_EQ(image_hex(again, 464, 48), image_hex(image, 464, 48)) << "round " << round;
        for (int off : {1, 20, 30, 31, 311, 312, 313, 391, 392, 393, 462, 463})
            ASSERT_EQ(image.bytes[off], 0) << off;
        ASSERT_EQ(image.bytes[6], 0x10);
    }
}
