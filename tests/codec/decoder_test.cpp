/*
 * Feeds hand-built radio images of 512 bytes to decode_image and compares the resulting
 * Personality with values worked out by hand. A test writes hex over a cleared image, either
 * through image_with or straight into image.bytes, and decoded turns it into a Personality that
 * was cleared first. Tests share no state, so they can run in any order. Software levels take a
 * path of their own, from a text to a version without an image. The last test uses random bytes
 * and checks only general rules, then passes the result to the encoder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "tests/codec/codec_test_util.h"
#include "image/decoder.h"
#include "image/encoder.h"
#include "common/personality.h"
#include "common/tables.h"

namespace {

// Copies without a bounds check: offset plus the number of hex bytes must stay within the 512
// bytes of the image. Shorter hex is fine, as the other bytes keep what image_clear gave them.
RadioImage image_with(int offset, const std::string& hex)
{
    RadioImage image;
    image_clear(image);
    std::vector<uint8_t> b = hex_bytes(hex);
    std::memcpy(image.bytes + offset, b.data(), b.size());
    return image;
}

// Clearing comes first because decode_image leaves fields that the image does not hold untouched.
// Without it the checks for 0 and empty texts would read indeterminate memory.
Personality decoded(const RadioImage& image)
{
    Personality p;
    personality_clear(p);
    decode_image(image, p);
    return p;
}

}  // namespace

TEST(Decoder, HeaderFieldByField)
{
    // The bytes count from 0: byte 2 is 0x1F, byte 9 is 0x32 (50 tenths of scan hang), byte 10 is
    // the band, the date text starts at byte 11 and byte 25 is 0x14 (an ANI delay of 20).
    RadioImage image = image_with(0,
        "09 00 1F 00 02 09 10 15 03 32 04 30 31 2F 30 32 "
        "2F 30 33 00 00 70 01 00 4D 14 25 FF 06 01 00 00");
    Personality p = decoded(image);
    EXPECT_EQ(p.option_bits, OPT_POWER_BUTTON_DISABLED);
    EXPECT_EQ(p.alt_ref_osc, 1);
    // Low half of byte 2: 0x1F gives 15 here and 0xC4 gives 4 in the second image. The unary plus
    // hands EXPECT_EQ, which takes references, a temporary value instead of the field, which
    // matters where a multi-byte field may be misaligned.
    EXPECT_EQ(+p.cct_units, 15);
    EXPECT_EQ(p.backlight, 0);
    EXPECT_EQ(p.priority_channel, 9);
    EXPECT_EQ(p.scan_mode, 1);
    EXPECT_EQ(p.scan_tx_on_receive, 1);
    EXPECT_EQ(p.hang_after_ptt, 0);
    EXPECT_EQ(p.scan_tonvex, 1);
    EXPECT_EQ(p.home_channel, 3);
    EXPECT_EQ(p.scan_hang_tenths, 50);
    EXPECT_EQ(p.band, 4);
    EXPECT_STREQ(p.last_programmed, "01/02/03");
    EXPECT_EQ(+p.ani_code, 1);
    EXPECT_EQ(+p.ani_delay_units, 20);
    EXPECT_EQ(p.ani_at_end, 1);
    EXPECT_EQ(p.tonvex_auto, 1);
    EXPECT_EQ(p.ani_end_beep, 0);
    EXPECT_EQ(p.priority_beep, 0);
    EXPECT_EQ(p.powerup_monitor, 1);
    EXPECT_EQ(+p.emergency_repeats, 15);
    EXPECT_EQ(+p.emergency_gap_s, 15);
    EXPECT_EQ(p.emergency_beep, 0);
    EXPECT_EQ(p.emergency_active, 1);
    EXPECT_EQ(p.home_active, 1);
    // Not held by the image: stay 0.
    EXPECT_EQ(p.spare_channel, 0);
    EXPECT_EQ(p.monitor_squelch, 0);
    EXPECT_STREQ(p.software_revision, "");
    EXPECT_STREQ(p.radio_software, "");

    // The new personality's header: alert beep, backlight and the rest.
    p = decoded(image_with(0, "00 00 C4 00 00 10 10 18 10 14 00 00 00 00 00 00"
                              "00 00 00 00 00 70 39 C0 5D 03 18 11 01 00 00 00"));
    EXPECT_EQ(p.option_bits, OPT_AUDIO_ALERT_BEEP);
    EXPECT_EQ(+p.cct_units, 4);
    EXPECT_EQ(p.backlight, 1);
    // 12345 is 0x3039. Its low byte 0x39 is byte 22; the 0x30 cannot come from byte 21, which is
    // 0x70 in the first image too, where the code is 1.
    EXPECT_EQ(+p.ani_code, 12345);
    EXPECT_EQ(p.priority_channel, 0);   // byte 5 = 0x10: left at 0
    EXPECT_EQ(p.home_channel, 16);
    EXPECT_STREQ(p.last_programmed, "");
}

TEST(Decoder, PriorityChannelFromByte5)
{
    // The cases fit a number in the low five bits for which 16 means no priority channel: 0x30
    // loses bit 5, leaves 0x10 and gives 0, while 0x0F and 0x1F pass through as 15 and 31.
    struct Case {
        uint8_t byte5, priority;
    } cases[] = {{0x10, 0}, {0x01, 1}, {0x00, 0}, {0x0F, 15}, {0x30, 0}, {0x1F, 31}};
    for (const Case& c : cases) {
        RadioImage image;
        image_clear(image);
        image.bytes[5] = c.byte5;
        EXPECT_EQ(decoded(image).priority_channel, c.priority) << int(c.byte5);
    }
}

TEST(Decoder, PowerButtonFlagByte)
{
    // Any value but 0 in byte 29 sets the flag, not just bit 0. The comparison takes the whole of
    // option_bits, so a value such as 0xFF must not leak into other options.
    for (uint8_t b29 : {0x01, 0x02, 0x80, 0xFF}) {
        RadioImage image;
        image_clear(image);
        image.bytes[29] = b29;
        EXPECT_EQ(decoded(image).option_bits, OPT_POWER_BUTTON_DISABLED) << int(b29);
    }
}

TEST(Decoder, DateIsCutAtTenCharacters)
{
    RadioImage image;
    image_clear(image);
    // Fills bytes 11 to 20 and leaves no NUL among them, so the decoder has to end the text
    // itself. Reading on would add the 0x70 of byte 21 as a "p".
    std::memset(image.bytes + 11, 'A', 10);   // byte 21 is 0x70.. in every real image
    image.bytes[21] = 0x70;
    EXPECT_STREQ(decoded(image).last_programmed, "AAAAAAAAAA");
}

TEST(Decoder, ExampleChannelBlocks)
{
    // Receive: 0x271 is 625, and 625 x 64 = 40000 steps of 5 kHz make 200 MHz, less 45 in band 0
    // gives 155. Transmit has no offset: 0x1E4 is 484, 484 x 64 plus 24 (0x30 halved) is 31000
    // steps, again 155. The last byte brings the sum of the block to 0 modulo 256.
    Personality p = decoded(image_with(32, "00 02 71 00 00 00 00 00 01 E4 30 00 00 01 00 77"));
    const ChannelEntry& ch = p.channels[0];
    EXPECT_DOUBLE_EQ(ch.rx_mhz, 155.0);
    EXPECT_DOUBLE_EQ(ch.tx_mhz, 155.0);
    EXPECT_EQ(ch.rx_step_5k, 1);
    EXPECT_EQ(ch.tx_step_5k, 1);
    EXPECT_EQ(ch.channel_bits, 0);
    EXPECT_EQ(ch.rx_tonvex_kind, TONVEX_NONE);
    EXPECT_EQ(ch.tx_tonvex_kind, TONVEX_NONE);
    EXPECT_STREQ(ch.rx_tonvex_text, "");
    EXPECT_EQ(+ch.rx_tonvex_word, 0);

    // B 950, A 0 on 6.25 kHz in band 3: 60800 x 0.00625 + 70.
    RadioImage image = image_with(32, "80 03 B6 00");
    image.bytes[10] = 3;
    EXPECT_DOUBLE_EQ(decoded(image).channels[0].rx_mhz, 450.0);
    EXPECT_EQ(decoded(image).channels[0].rx_step_5k, 0);

    // Every option (the block the encoder builds for a UHF channel on
    // table 2 not in QJ format).
    image = image_with(32, "81 03 B6 00 13 E0 9D 81 04 65 00 0D A0 80 03 1C");
    image.bytes[10] = 3;
    p = decoded(image);
    const ChannelEntry& u = p.channels[0];
    EXPECT_DOUBLE_EQ(u.rx_mhz, 450.0);
    // 0x465 is 1125, and 1125 x 64 = 72000 steps of 6.25 kHz give 450 without an offset. Only the
    // receive side has the 70 MHz of band 3 added.
    EXPECT_DOUBLE_EQ(u.tx_mhz, 450.0);
    EXPECT_EQ(u.rx_step_5k, 0);
    EXPECT_EQ(u.tx_step_5k, 0);
    EXPECT_EQ(u.rx_tonvex_kind, TONVEX_CODE);
    EXPECT_EQ(+u.rx_tonvex_word, 19);
    EXPECT_STREQ(u.rx_tonvex_text, "023");
    EXPECT_EQ(u.tx_tonvex_kind, TONVEX_TONE);
    EXPECT_EQ(+u.tx_tonvex_word, 13);
    EXPECT_STREQ(u.tx_tonvex_text, "100.0");
    EXPECT_EQ(u.channel_bits, CH_LOW_POWER | CH_RX_CRYSTAL | CH_TX_CRYSTAL | CH_SPACING_12K5);
    EXPECT_EQ(u.ste, 1);
    EXPECT_EQ(u.dtmf, 1);
    EXPECT_EQ(u.ani, 1);
    EXPECT_EQ(u.busy_lockout, 1);
    EXPECT_EQ(u.k7_table, 1);
    EXPECT_EQ(u.k7_individual, 1);
    EXPECT_EQ(u.k7_group, 1);
    EXPECT_EQ(u.k7_quick, 1);
    EXPECT_EQ(u.k7_super, 0);
    EXPECT_EQ(p.k7_not_qj[1], 1);
    EXPECT_EQ(p.k7_not_qj[0], 0);

    // 146.52 / 136.015 on 5 kHz, inverted code sent, QJ table 1 with super
    // group and group.
    p = decoded(image_with(32, "00 02 56 40 00 00 06 00 01 A9 06 27 50 01 00 3A"));
    const ChannelEntry& v = p.channels[0];
    // 0x256 is 598, so 598 x 64 + 32 = 38304 steps of 5 kHz make 191.52, less 45 is 146.52. These
    // decimals have no exact binary form, hence the tolerance.
    EXPECT_NEAR(v.rx_mhz, 146.52, 1e-9);
    EXPECT_NEAR(v.tx_mhz, 136.015, 1e-9);
    EXPECT_EQ(v.tx_tonvex_kind, TONVEX_INVERTED_CODE);
    EXPECT_STREQ(v.tx_tonvex_text, "I023");
    EXPECT_EQ(v.k7_super, 1);
    EXPECT_EQ(v.k7_group, 1);
    EXPECT_EQ(v.k7_quick, 0);
    EXPECT_EQ(v.channel_bits, 0);
    EXPECT_EQ(p.k7_not_qj[0], 0);
}

TEST(Decoder, SpacingBitOfTheHalfWithAFrequency)
{
    // A receive-only channel carries its 12.5 kHz spacing in byte 0 only.
    Personality p = decoded(image_with(32, "01 02 71 00 00 00 00 00 00 00 01 00 00 01 00"));
    // The blocks in this test stop after 15 bytes and so lack the closing sum. They must decode
    // all the same, since decode_image does not turn a block down for it.
    EXPECT_DOUBLE_EQ(p.channels[0].rx_mhz, 155.0);
    EXPECT_EQ(+p.channels[0].tx_mhz, 0.0);
    EXPECT_EQ(p.channels[0].channel_bits & CH_SPACING_12K5, CH_SPACING_12K5);
    p = decoded(image_with(32, "00 02 71 00 00 00 00 00 00 00 01 00 00 01 00"));
    EXPECT_EQ(p.channels[0].channel_bits & CH_SPACING_12K5, 0);

    // With a transmit frequency the bit of byte 7 counts.
    p = decoded(image_with(32, "00 02 71 00 00 00 00 01 01 E4 30 00 00 01 00"));
    EXPECT_EQ(p.channels[0].channel_bits & CH_SPACING_12K5, CH_SPACING_12K5);
    // The halves now disagree the other way round: byte 0 has the bit and byte 7 has not. The
    // result is clear, so the two bits are not simply combined with OR.
    p = decoded(image_with(32, "01 02 71 00 00 00 00 00 01 E4 30 00 00 01 00"));
    EXPECT_EQ(p.channels[0].channel_bits & CH_SPACING_12K5, 0);
}

TEST(Decoder, TonvexValuesAndTexts)
{
    // A code's text is looked up, not printed from its value: 19 is octal 023 and 339 is octal
    // 523, but 48 is octal 060 and reads "116". For an inverted code the text names the code whose
    // inverse the value is, so 39 (octal 047) reads "I023".
    struct Case {
        uint8_t b4, b5;   // value low byte; bits 0-3 value high, 4 inverted, 6 code
        uint8_t kind;
        uint16_t word;
        const char* text;
    } cases[] = {
        {0x01, 0x00, TONVEX_TONE, 1, " 67.0"},
        {0x32, 0x00, TONVEX_TONE, 50, "254.1"},
        {0x0D, 0x10, TONVEX_TONE, 13, "100.0"},      // bit 4 alone: still a tone
        {0x13, 0x40, TONVEX_CODE, 19, "023"},
        {0x27, 0x50, TONVEX_INVERTED_CODE, 39, "I023"},
        {0x30, 0x40, TONVEX_CODE, 48, "116"},
        {0x7E, 0x50, TONVEX_INVERTED_CODE, 126, "I025"},   // the row of 244, inverse 025
        {0x53, 0x41, TONVEX_CODE, 339, "523"},       // value bits 8-11 from byte 5
        // Values that no table holds: kept, shown as "?".
        {0x33, 0x00, TONVEX_TONE, 51, "?"},
        {0xFF, 0x0F, TONVEX_TONE, 4095, "?"},
        {0x14, 0x40, TONVEX_CODE, 20, "?"},
        {0x14, 0x50, TONVEX_INVERTED_CODE, 20, "?"},
        {0x00, 0x50, TONVEX_NONE, 0, ""},            // value 0: no Tonvex
    };
    for (const Case& c : cases) {
        RadioImage image;
        image_clear(image);
        uint8_t* b = image_channel(image, 1);
        b[4] = c.b4;
        b[5] = c.b5;
        // Bytes 11 and 12 are the transmit counterpart of bytes 4 and 5. With the same pair in
        // both places, the two directions must agree in kind, value and text.
        b[11] = c.b4;
        b[12] = c.b5;
        Personality p = decoded(image);
        const ChannelEntry& ch = p.channels[0];
        EXPECT_EQ(ch.rx_tonvex_kind, c.kind) << c.text;
        EXPECT_EQ(+ch.rx_tonvex_word, c.word) << c.text;
        EXPECT_STREQ(ch.rx_tonvex_text, c.text);
        EXPECT_EQ(ch.tx_tonvex_kind, c.kind) << c.text;
        EXPECT_EQ(+ch.tx_tonvex_word, c.word) << c.text;
        EXPECT_STREQ(ch.tx_tonvex_text, c.text);
    }
}

TEST(Decoder, ToneEntries)
{
    RadioImage image;
    image_clear(image);
    // The count of tone A of table 1 is the first word, low byte first: 0x0265 is 613. Its
    // fraction does not follow it but lies at 426, where 0x0FA0 is 4000 and stands for 0.4.
    std::memcpy(image.bytes + 320, hex_bytes("65 02 2C 02 64 00 96 01 28 40").data(), 10);
    std::memcpy(image.bytes + 426, hex_bytes("A0 0F").data(), 2);        // 613 + 1 + 0.4
    std::memset(image.bytes + 336, 0xFF, 10);                            // unprogrammed
    std::memcpy(image.bytes + 448, hex_bytes("FF 03").data(), 2);        // 1023 + 1, fraction 0
    std::memcpy(image.bytes + 432, hex_bytes("FE FF").data(), 2);        // -2: not incremented
    Personality p = decoded(image);
    // The frequency is 614400 divided by the full count: 614.4 gives 1000 Hz, and the 1024 of
    // table 2 tone D gives 600 Hz. An unprogrammed slot and a count of 0 must both give 0 rather
    // than a division result.
    EXPECT_NEAR(p.k7_tones[0][0], 1000.0, 1e-9);
    EXPECT_EQ(+p.k7_tones[0][1], 0.0);
    EXPECT_EQ(+p.k7_tones[0][2], 0.0);   // count 0
    EXPECT_NEAR(p.k7_tones[1][3], 600.0, 1e-9);
    EXPECT_NEAR(p.k7_tones[1][2], 1.0 / (2.0 * 6.0) / TONE_CLOCK_K, 1e-6);   // made positive
}

TEST(Decoder, FormatFlagOfATableAndItsToneD)
{
    // Channel 1 on table 1 without the flag, channel 2 on table 1 with it:
    // the table is not in QJ format, and its tone D (a copy of B) is dropped.
    RadioImage image;
    image_clear(image);
    // Byte 0 holds the number of channels less one, so 0x01 makes blocks 1 and 2 count. The flag
    // in either block is enough for the whole table, even though channel 1 lacks it.
    image.bytes[0] = 0x01;
    image_channel(image, 1)[6] = 0x00;
    image_channel(image, 2)[6] = 0x84;   // bit 7, group in bit 2
    std::memcpy(image.bytes + 368, hex_bytes("65 02").data(), 2);   // table 1 tone D
    std::memcpy(image.bytes + 448, hex_bytes("65 02").data(), 2);   // table 2 tone D
    Personality p = decoded(image);
    EXPECT_EQ(p.k7_not_qj[0], 1);
    EXPECT_EQ(p.k7_not_qj[1], 0);
    EXPECT_EQ(p.channels[1].k7_group, 1);
    EXPECT_EQ(p.channels[1].k7_super, 0);
    // Both tables got the same word 613 for tone D, so the flag alone explains why one is dropped
    // and the other kept.
    EXPECT_EQ(+p.k7_tones[0][3], 0.0);
    EXPECT_GT(+p.k7_tones[1][3], 0.0);

    // A flag in a block above the count is not read.
    image.bytes[0] = 0x00;
    // Only the count has changed, from two channels to one. Tone D of table 1 comes back because
    // the flag that dropped it sat in block 2.
    p = decoded(image);
    EXPECT_EQ(p.k7_not_qj[0], 0);
    EXPECT_GT(+p.k7_tones[0][3], 0.0);
}

TEST(Decoder, ChannelCount)
{
    RadioImage image;
    image_clear(image);
    for (int n = 1; n <= 16; ++n)
        std::memcpy(image_channel(image, n), hex_bytes("00 02 71 00 00 00 00 00 01 E4 30 00 00 01 00 77").data(), 16);
    image.bytes[0] = 0x02;   // three channels
    Personality p = decoded(image);
    EXPECT_DOUBLE_EQ(p.channels[2].rx_mhz, 155.0);
    // A cleared Personality is the reference for the entries above the count: they must match it
    // byte for byte, although their blocks in the image are filled.
    Personality zero;
    personality_clear(zero);
    for (int n = 3; n < 16; ++n)
        EXPECT_EQ(std::memcmp(&p.channels[n], &zero.channels[n], sizeof(ChannelEntry)), 0) << n;

    // The count has to be capped at 16. A 17th block would start at 32 + 16 x 16 = 288, in the
    // alignment bytes, and its entry would lie behind the end of channels.
    image.bytes[0] = 0x1F;   // 32 by the bits: the radio has 16 blocks
    p = decoded(image);
    EXPECT_DOUBLE_EQ(p.channels[15].rx_mhz, 155.0);
}

TEST(Decoder, DialingBlocks)
{
    RadioImage image;
    image_clear(image);
    // A location is 16 bytes: 13 digits, one per byte with the digit in the low half, then start
    // gap, digit time and gap in units of 100 ms. 0x32 is 50 and gives 5000 ms.
    std::memcpy(image.bytes + 464, hex_bytes("F5 F5 F5 F1 F2 F3 F4 00 00 00 00 00 00 32 05 03").data(), 16);
    // A location full of 0xFF is empty. Its times must become 0 and not 255 x 100 = 25500 ms.
    std::memset(image.bytes + 480, 0xFF, 16);
    std::memcpy(image.bytes + 496, hex_bytes("F9 F1 F1 FA FB 0F FF F3 00 00 00 00 00 01 02 03").data(), 16);
    Personality p = decoded(image);
    EXPECT_STREQ(p.dial[0].digits, "5551234");
    EXPECT_EQ(+p.dial[0].start_gap_ms, 5000);
    EXPECT_EQ(+p.dial[0].digit_ms, 500);
    EXPECT_EQ(+p.dial[0].gap_ms, 300);
    EXPECT_STREQ(p.dial[1].digits, "");
    EXPECT_EQ(+p.dial[1].start_gap_ms, 0);
    EXPECT_EQ(+p.dial[1].digit_ms, 0);
    EXPECT_EQ(+p.dial[1].gap_ms, 0);
    EXPECT_STREQ(p.dial[2].digits, "911*#");
    EXPECT_EQ(p.dial[2].digits[7], '3');   // after the terminator, as in the radio
    EXPECT_EQ(p.dial[2].digits[13], '\0');
    EXPECT_EQ(+p.dial[2].gap_ms, 300);

    // A location whose first byte gives NUL keeps its times at 0.
    std::memcpy(image.bytes + 480, hex_bytes("00 F1 F2 00 00 00 00 00 00 00 00 00 00 32 05 03").data(), 16);
    p = decoded(image);
    EXPECT_STREQ(p.dial[1].digits, "");
    // Byte 13 of this location is 0x32, which would give 5000 ms if the times were read regardless
    // of the digits.
    EXPECT_EQ(+p.dial[1].start_gap_ms, 0);
}

TEST(Decoder, SoftwareLevels)
{
    // Levels are read as decimal, so "016" is 16 and not octal 14. Gaps in the table, empty text,
    // letters and a number too long for an integer give no version.
    struct Case {
        const char* level;
        const char* version;
    } cases[] = {{"3", "5.0B"}, {"8", "5.4B"}, {"9", "5.5B"}, {"16", "5.8A"}, {"17", "5.9B"},
                 {"016", "5.8A"}, {"4", ""}, {"0", ""}, {"", ""}, {"x", ""}, {"999", ""},
                 {"99999999999999999999", ""}};
    for (const Case& c : cases) {
        Personality p;
        personality_clear(p);
        decode_software_level(c.level, p);
        EXPECT_STREQ(p.radio_software, c.version) << c.level;
        const char* v = radio_software_of_level(c.level);
        EXPECT_STREQ(v ? v : "", c.version);
    }
    EXPECT_EQ(radio_software_of_level(nullptr), nullptr);
}

// Any 512 bytes can arrive from a radio or a file: the decoder must turn
// them into a personality without undefined behaviour, with terminated texts
// and Tonvex texts that are either valid or "?".
TEST(Decoder, RandomImagesDecodeSafely)
{
    // The fixed seed yields the same images in every run, so a failing round can be repeated.
    std::mt19937 rng(2026);
    for (int round = 0; round < 5000; ++round) {
        RadioImage image;
        for (uint8_t& b : image.bytes)
            b = static_cast<uint8_t>(rng());
        if (round % 3 == 0)
            for (int t = 0; t < 2; ++t)   // counts near the edges of the word
                for (int j = 0; j < 4; ++j) {
                    // Adding 0 to 31 to 0xFFF0 wraps past 0xFFFF: 15 gives 0xFFFF, 16 gives 0. As
                    // signed words these are -16 to 15, where adding one to the count could lead
                    // to a division by 0 or a negative tone.
                    uint16_t w = static_cast<uint16_t>(0xFFF0 + rng() % 32);
                    image.bytes[K7_TONE_SLOT_BASE[t] + 16 * j] = static_cast<uint8_t>(w);
                    image.bytes[K7_TONE_SLOT_BASE[t] + 16 * j + 1] = static_cast<uint8_t>(w >> 8);
                }
        Personality p = decoded(image);
        ASSERT_LE(std::strlen(p.last_programmed), 10u);
        for (const DialEntry& d : p.dial)
            ASSERT_EQ(d.digits[13], '\0');
        for (const ChannelEntry& ch : p.channels) {
            for (const char* text : {ch.rx_tonvex_text, ch.tx_tonvex_text}) {
                // The terminator is checked before strlen in the next step, which would otherwise
                // run past the end of an unterminated text.
                ASSERT_EQ(text[5], '\0');
                ASSERT_TRUE(std::strcmp(text, "?") == 0 || std::strlen(text) <= 5);
            }
            if (ch.rx_tonvex_kind == TONVEX_TONE && std::strcmp(ch.rx_tonvex_text, "?") != 0) {
                // strtod skips the leading blank of a text such as " 67.0". A result other than 0
                // means the tone is found in the table again, so the text can be encoded.
                ASSERT_NE(tone_value(std::strtod(ch.rx_tonvex_text, nullptr)), 0);
            }
        }
        for (int t = 0; t < 2; ++t)
            for (int j = 0; j < 4; ++j)
                ASSERT_FALSE(p.k7_tones[t][j] < 0.0);
        // Whatever came out encodes again.
        RadioImage again;
        image_clear(again);
        // Only success is checked, not equal bytes: decoding drops data, such as tone D of a table
        // not in QJ format, so the new image may differ from the random one.
        ASSERT_EQ(encode_personality(p, again), 1);
    }
}
