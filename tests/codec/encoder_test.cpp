#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "tests/codec/codec_test_util.h"
#include "image/encoder.h"
#include "common/personality.h"

namespace {

RadioImage encoded(Personality& p)
{
    RadioImage image;
    image_clear(image);
    EXPECT_EQ(encode_personality(p, image), 1);
    return image;
}

// A channel with both frequencies on the given raster and nothing else set.
void set_channel(Personality& p, int n, double rx, double tx, uint8_t step_5k)
{
    ChannelEntry& ch = p.channels[n - 1];
    ch.rx_mhz = rx;
    ch.tx_mhz = tx;
    ch.rx_step_5k = step_5k;
    ch.tx_step_5k = step_5k;
}

}  // namespace

TEST(Encoder, NewPersonalityWholeImage)
{
    Personality p;
    personality_new(p, 0);
    RadioImage image = encoded(p);
    EXPECT_EQ(image_hex(image, 0, 512), to_hex(new_personality_image()));
}

TEST(Encoder, HeaderFieldByField)
{
    Personality p;
    personality_new(p, 4);
    p.option_bits = OPT_POWER_BUTTON_DISABLED;   // alert beep off
    p.alt_ref_osc = 1;
    p.cct_units = 15;
    p.backlight = 0;
    p.hang_after_ptt = 0;
    p.scan_tx_on_receive = 1;
    p.scan_hang_tenths = 50;
    p.scan_mode = 1;
    p.priority_channel = 9;
    p.home_channel = 3;
    p.home_active = 1;
    p.emergency_active = 1;
    p.emergency_beep = 0;
    p.tonvex_auto = 1;
    p.ani_at_end = 1;
    p.ani_end_beep = 0;
    p.priority_beep = 0;
    p.powerup_monitor = 1;
    p.ani_delay_units = 20;
    p.ani_code = 1;
    p.emergency_repeats = 15;
    p.emergency_gap_s = 15;
    set_slot_text(p.last_programmed, "01/02/03");
    set_channel(p, 10, 480.0, 0.0, 0);
    RadioImage image = encoded(p);
    EXPECT_EQ(image_hex(image, 0, 32),
              "09 00 1F 00 02 09 10 15 03 32 04 30 31 2F 30 32 "
              "2F 30 33 00 00 70 01 00 4D 14 25 FF 06 01 00 00");
}

TEST(Encoder, ScanModeBytes)
{
    struct Case {
        uint8_t mode, priority;
        const char* bytes3to5;
        uint8_t byte7_mode;
    } cases[] = {
        {0, 16, "00 00 10", 0},
        {0, 3, "00 00 10", 0},    // the priority channel only counts in fixed mode
        {1, 0, "01 00 00", 1},
        {1, 3, "08 00 03", 1},
        {1, 7, "80 00 07", 1},
        {1, 8, "00 01 08", 1},
        {1, 15, "00 80 0F", 1},
        {1, 16, "00 00 10", 1},   // fixed mode without a priority channel
        {2, 5, "00 00 01", 2},
        {2, 16, "00 00 01", 2},
    };
    for (const Case& c : cases) {
        Personality p;
        personality_new(p, 0);
        for (int n = 1; n <= 16; ++n)
            set_channel(p, n, 150.0, 150.0, 1);
        p.scan_mode = c.mode;
        p.priority_channel = c.priority;
        RadioImage image = encoded(p);
        EXPECT_EQ(image_hex(image, 3, 3), c.bytes3to5) << int(c.mode) << " " << int(c.priority);
        EXPECT_EQ(image.bytes[7] & 0x03, c.byte7_mode);
        EXPECT_EQ(image.bytes[6], 0x10);
    }
}

TEST(Encoder, DateIsCutToItsEightCharacters)
{
    Personality p;
    personality_new(p, 0);
    set_slot_text(p.last_programmed, "1234567890");
    RadioImage image = encoded(p);
    EXPECT_EQ(image_hex(image, 11, 10), "31 32 33 34 35 36 37 38 00 00");

    std::memset(p.last_programmed, 'X', sizeof p.last_programmed);   // no terminator at all
    image = encoded(p);
    EXPECT_EQ(image_hex(image, 11, 10), "58 58 58 58 58 58 58 58 00 00");
    EXPECT_EQ(image_hex(image, 21, 4), "70 39 C0 5D");
}

TEST(Encoder, ExampleChannelBlocks)
{
    // 155.0 MHz both ways on the 5 kHz raster, nothing else: counts 40000/31000.
    Personality p;
    personality_new(p, 0);
    set_channel(p, 1, 155.0, 155.0, 1);
    EXPECT_EQ(image_hex(encoded(p), 32, 16), "00 02 71 00 00 00 00 00 01 E4 30 00 00 01 00 77");

    // Every option of a UHF channel on table 2, not in QJ format: receive
    // count (450 - 70) x 160 = 60800 (B 950), transmit 450 x 160 = 72000
    // (B 1125); code 023 received, tone 100.0 sent; super group is not
    // encoded for a table not in QJ format.
    personality_new(p, 3);
    p.k7_not_qj[1] = 1;
    set_channel(p, 1, 450.0, 450.0, 0);
    ChannelEntry& ch = p.channels[0];
    ch.rx_tonvex_word = 19;
    ch.rx_tonvex_kind = TONVEX_CODE;
    ch.tx_tonvex_word = 13;
    ch.tx_tonvex_kind = TONVEX_TONE;
    ch.ste = ch.dtmf = ch.ani = ch.busy_lockout = 1;
    ch.channel_bits = CH_LOW_POWER | CH_RX_CRYSTAL | CH_TX_CRYSTAL | CH_SPACING_12K5;
    ch.k7_table = 1;
    ch.k7_individual = ch.k7_group = ch.k7_super = ch.k7_quick = 1;
    EXPECT_EQ(image_hex(encoded(p), 32, 16), "81 03 B6 00 13 E0 9D 81 04 65 00 0D A0 80 03 1C");

    // Receive 146.52 (count 38304: B 598, A 32), transmit 136.015 (count
    // 27203: B 425, A 3) on 5 kHz; inverted code I023 sent; table 1 in QJ
    // format with super group and group (quick call is not encoded there).
    personality_new(p, 0);
    set_channel(p, 1, 146.52, 136.015, 1);
    ChannelEntry& c2 = p.channels[0];
    c2.tx_tonvex_word = 39;
    c2.tx_tonvex_kind = TONVEX_INVERTED_CODE;
    c2.k7_super = c2.k7_group = c2.k7_quick = 1;
    EXPECT_EQ(image_hex(encoded(p), 32, 16), "00 02 56 40 00 00 06 00 01 A9 06 27 50 01 00 3A");
}

TEST(Encoder, SynthesiserCounts)
{
    // 136.015 x 200 is 27202.999999999996 in double arithmetic: without the
    // single-precision addend the count would be cut to 27202.
    ASSERT_EQ(136.015 * 200.0, 27202.999999999996);

    struct Case {
        int band;
        double rx, tx;
        uint8_t step_5k;
        const char* rx_bytes;   // block bytes 0..3
        const char* tx_bytes;   // block bytes 7..10
    } cases[] = {
        {0, 146.52, 0.0, 1, "00 02 56 40", "00 00 00 01"},          // 38304
        {0, 155.0125, 0.0, 0, "80 01 F4 04", "00 00 00 01"},        // 32002
        {0, 150.0, 136.015, 1, "00 02 61 30", "00 01 A9 06"},       // 39000 / 27203
        {2, 450.0, 0.0, 0, "80 03 B6 00", "00 00 00 01"},           // 60800
        {4, 512.0, 512.0, 0, "80 04 51 00", "80 05 00 00"},         // 70720 / 81920
        {1, 174.0, 151.00625, 0, "80 02 23 40", "80 01 79 42"},     // 35040 / 24161
    };
    for (const Case& c : cases) {
        Personality p;
        personality_new(p, c.band);
        set_channel(p, 1, c.rx, c.tx, c.step_5k);
        RadioImage image = encoded(p);
        EXPECT_EQ(image_hex(image, 32, 4), c.rx_bytes) << c.rx;
        EXPECT_EQ(image_hex(image, 39, 4), c.tx_bytes) << c.tx;
    }
}

TEST(Encoder, ChannelCountAndCopiesAboveIt)
{
    // Only channel 5 in use: receive count (150 + 45) x 200 = 39000, transmit
    // 30000, transmit crystal set.
    Personality p;
    personality_new(p, 0);
    set_channel(p, 5, 150.0, 150.0, 1);
    p.channels[4].channel_bits = CH_TX_CRYSTAL;
    RadioImage image = encoded(p);
    EXPECT_EQ(image.bytes[0], 0x04);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(image_hex(image, 16 + 16 * n, 16), to_hex(hex_bytes(NO_FREQUENCY_BLOCK))) << n;
    EXPECT_EQ(image_hex(image, 96, 16), "00 02 61 30 00 00 00 00 01 D4 60 00 00 81 00 B7");
    // Copies: no-frequency bits set, transmit crystal bit cleared.
    for (int n = 6; n <= 16; ++n)
        EXPECT_EQ(image_hex(image, 16 + 16 * n, 16),
                  "00 02 61 31 00 00 00 00 01 D4 61 00 00 01 00 35") << n;

    // Channel 1 is never tested: with nothing in use the count is 1.
    personality_new(p, 0);
    set_channel(p, 16, 150.0, 150.0, 1);
    EXPECT_EQ(encoded(p).bytes[0], 0x0F);
    p.channels[15].rx_mhz = 0.0;   // only transmit left: not in use
    EXPECT_EQ(encoded(p).bytes[0], 0x00);
}

TEST(Encoder, ToneEntries)
{
    Personality p;
    personality_new(p, 0);
    p.k7_tones[0][0] = 1000.0;   // c = 613.4
    p.k7_tones[0][1] = 1500.0;   // c = 408.6
    p.k7_tones[1][3] = 600.0;    // c = 1023
    RadioImage image = encoded(p);
    EXPECT_EQ(image_hex(image, 320, 10), "65 02 2C 02 64 00 96 01 28 40");   // k = 4
    EXPECT_EQ(image_hex(image, 426, 2), "A0 0F");                            // 4000
    EXPECT_EQ(image_hex(image, 336, 10), "98 01 2C 02 64 00 96 01 28 20");   // k = 2
    EXPECT_EQ(image_hex(image, 428, 2), "70 17");                            // 6000
    EXPECT_EQ(image_hex(image, 448, 10), "FF 03 2C 02 64 00 96 01 28 60");   // k = 6
    EXPECT_EQ(image_hex(image, 460, 2), "00 00");
    // Unprogrammed tones: ten 0xFF bytes, fraction word left alone.
    EXPECT_EQ(image_hex(image, 352, 10), "FF FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(image_hex(image, 430, 2), "00 00");
    EXPECT_EQ(image_hex(image, 400, 10), "FF FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(image_hex(image, 462, 2), "00 00");
}

TEST(Encoder, K7TimingBytes)
{
    struct Case {
        double tones[4];
        uint8_t not_qj;
        const char* timing;
    } cases[] = {
        {{1000.0, 1500.0, 0.0, 600.0}, 0, "06 08 0B 11 00 06 EF"},
        {{1000.0, 1500.0, 0.0, 600.0}, 1, "13 13 0B 11 00 11 EF"},
        {{0.0, 0.0, 0.0, 0.0}, 0, "67 00 00 00 00 00 00"},   // 3687 cut to 8 bits
        {{0.0, 0.0, 0.0, 0.0}, 1, "CD 00 00 00 00 00 00"},   // 7373
        // Byte 6 is 393 before the cut: the radio receives 137.
        {{0.0, 2468.2, 0.0, 0.0}, 0, "1E 00 00 1C 00 00 89"},
    };
    for (int table = 0; table < 2; ++table) {
        for (const Case& c : cases) {
            Personality p;
            personality_new(p, 0);
            for (int j = 0; j < 4; ++j)
                p.k7_tones[table][j] = c.tones[j];
            p.k7_not_qj[table] = c.not_qj;
            RadioImage image = encoded(p);
            EXPECT_EQ(image_hex(image, K7_TIMING_OFFSET[table], 7), c.timing)
                << table << " " << c.tones[1] << " " << int(c.not_qj);
            EXPECT_EQ(image_hex(image, K7_TIMING_OFFSET[table] + 7, 3), "00 00 00");
        }
    }
}

TEST(Encoder, ToneDOfATableNotInQjFormatBecomesToneB)
{
    Personality p;
    personality_new(p, 0);
    const double table[4] = {1000.0, 1500.0, 0.0, 600.0};
    for (int j = 0; j < 4; ++j)
        p.k7_tones[0][j] = p.k7_tones[1][j] = table[j];
    p.k7_not_qj[1] = 1;
    const Personality before = p;
    RadioImage image = encoded(p);
    // The entry of tone D is that of tone B; the record is not touched.
    EXPECT_EQ(image_hex(image, 448, 10), image_hex(image, 416, 10));
    EXPECT_EQ(image_hex(image, 460, 2), "70 17");
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);

    // The stamp puts the date and the copy into the record, so that the file
    // saved after programming holds what the radio got; QJ tables keep tone D.
    stamp_for_programming(p, "12/24/26");
    EXPECT_EQ(slot_text(p.last_programmed), "12/24/26");
    EXPECT_EQ(+p.k7_tones[0][3], 600.0);
    EXPECT_EQ(+p.k7_tones[1][3], 1500.0);
    RadioImage again = encoded(p);
    EXPECT_EQ(std::memcmp(image.bytes + 32, again.bytes + 32, IMAGE_SIZE - 32), 0);
}

TEST(Encoder, DialingBlocks)
{
    Personality p;
    personality_new(p, 0);
    set_slot_text(p.dial[1].digits, "5551234");
    p.dial[1].start_gap_ms = 5000;
    p.dial[1].digit_ms = 500;
    p.dial[1].gap_ms = 300;
    set_slot_text(p.dial[2].digits, "911*#");
    p.dial[2].digits[7] = '3';   // after the terminator: still converted
    p.dial[2].start_gap_ms = p.dial[2].digit_ms = p.dial[2].gap_ms = 100;
    // Times of a location without digits are not sent.
    p.dial[0].start_gap_ms = 700;
    RadioImage image = encoded(p);
    EXPECT_EQ(image_hex(image, 464, 16), "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(image_hex(image, 480, 16), "F5 F5 F5 F1 F2 F3 F4 00 00 00 00 00 00 32 05 03");
    EXPECT_EQ(image_hex(image, 496, 16), "F9 F1 F1 FA FB 00 00 F3 00 00 00 00 00 01 01 01");

    // Thirteen digits fill bytes 0..12.
    set_slot_text(p.dial[0].digits, "0123456789*#0");
    p.dial[0].start_gap_ms = 2500;
    p.dial[0].digit_ms = 100;
    p.dial[0].gap_ms = 4900;
    EXPECT_EQ(image_hex(encoded(p), 464, 16), "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB F0 19 01 31");
}

TEST(Encoder, AlignmentAreasAreNeverWritten)
{
    std::mt19937 rng(7);
    RadioImage alignment_only;
    image_clear(alignment_only);
    for (const AlignmentArea& a : alignment_areas)
        for (int i = 0; i < a.length; ++i)
            alignment_only.bytes[a.offset + i] = static_cast<uint8_t>(rng());

    Personality p;
    personality_new(p, 1);
    for (int n = 1; n <= 16; ++n)
        set_channel(p, n, 160.0 + n, 160.0 + n, 1);
    for (int t = 0; t < 2; ++t)
        for (int j = 0; j < 4; ++j)
            p.k7_tones[t][j] = 300.0 + 500.0 * j + t;
    Personality q = p;
    RadioImage plain = encoded(q);

    RadioImage image = alignment_only;
    encode_personality(p, image);
    for (int i = 0; i < 512; ++i) {
        if (in_alignment_area(i))
            EXPECT_EQ(image.bytes[i], alignment_only.bytes[i]) << i;
        else
            EXPECT_EQ(image.bytes[i], plain.bytes[i]) << i;
    }
}

// Personalities from a file can hold any bytes: NaN, infinities, huge or
// tiny doubles, negative values, channel indexes out of range. The encoder
// must build an image from each without undefined behaviour (the sanitizers
// watch this), keep the alignment areas and the bytes it never writes, and
// give every channel block a valid checksum.
TEST(Encoder, GarbagePersonalitiesAreEncodedSafely)
{
    // Bits the layout leaves unused, which must stay 0 whatever the record
    // holds (byte 29 is 0 or 1).
    struct UnusedBits {
        int offset;
        uint8_t mask;
    };
    const UnusedBits header_unused[] = {{0, 0xE0}, {2, 0x20}, {5, 0xE0}, {7, 0xE0},
                                        {8, 0xE0}, {10, 0xF0}, {26, 0xC2}, {28, 0xF8},
                                        {29, 0xFE}};
    const UnusedBits channel_unused[] = {{0, 0x7E}, {1, 0xF8}, {3, 0x80}, {6, 0x60},
                                         {7, 0x7E}, {8, 0xF8}, {10, 0x80}, {13, 0x7E},
                                         {14, 0xFC}};
    const double specials[] = {
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e300, -1e300, 1e-310, -1e-310, 5e9,
        -5e9, 0.0, -0.0, 1e-300, 4294967296.0 / 200.0, -45.0, 70.0, 1.0e5,
    };
    std::mt19937 rng(12345);
    RadioImage alignment_only;
    image_clear(alignment_only);
    for (const AlignmentArea& a : alignment_areas)
        std::memset(alignment_only.bytes + a.offset, 0xA5, static_cast<size_t>(a.length));

    for (int round = 0; round < 3000; ++round) {
        Personality p;
        auto* raw = reinterpret_cast<uint8_t*>(&p);
        for (size_t i = 0; i < sizeof p; ++i)
            raw[i] = static_cast<uint8_t>(rng());
        if (round % 2) {
            auto special = [&] { return specials[rng() % std::size(specials)]; };
            for (ChannelEntry& ch : p.channels) {
                ch.rx_mhz = special();
                ch.tx_mhz = special();
            }
            for (int t = 0; t < 2; ++t)
                for (int j = 0; j < 4; ++j)
                    p.k7_tones[t][j] = special();
        }
        RadioImage image = alignment_only;
        ASSERT_EQ(encode_personality(p, image), 1);
        for (const AlignmentArea& a : alignment_areas)
            for (int i = 0; i < a.length; ++i)
                ASSERT_EQ(image.bytes[a.offset + i], 0xA5);
        for (int off : {1, 20, 30, 31, 311, 312, 313, 391, 392, 393, 462, 463})
            ASSERT_EQ(image.bytes[off], 0) << off;
        ASSERT_EQ(image.bytes[6], 0x10);
        for (const UnusedBits& u : header_unused)
            ASSERT_EQ(image.bytes[u.offset] & u.mask, 0) << u.offset;
        ASSERT_EQ(image.bytes[21] & 0xF8, 0x70);
        ASSERT_EQ(image.bytes[23] & 0x1F, 0);
        ASSERT_EQ(image.bytes[24] & 0xC0, 0x40);
        for (int n = 1; n <= 16; ++n) {
            const uint8_t* b = image_channel(image, n);
            unsigned sum = 0;
            for (int i = 0; i < 16; ++i)
                sum += b[i];
            ASSERT_EQ(sum % 256, 0u) << n;
            for (const UnusedBits& u : channel_unused)
                ASSERT_EQ(b[u.offset] & u.mask, 0) << n << " " << u.offset;
        }
        for (int t = 0; t < 2; ++t)
            for (int j = 0; j < 4; ++j) {
                const uint8_t* e = image.bytes + K7_TONE_SLOT_BASE[t] + K7_TONE_SLOT_SIZE * j;
                // Unprogrammed (0xFF), or k 0..6 in bits 4-7 and bits 0-3 clear.
                ASSERT_TRUE(e[9] == 0xFF || (e[9] <= 0x60 && (e[9] & 0x0F) == 0)) << t << j;
            }
    }
}
