/*
 * Pins the helpers that pack, check and convert values for the radio image to fixed numbers,
 * without building a whole personality. The ANI word and the synthesiser count are taken through
 * both directions, so packing and unpacking must agree with each other as well as with the listed
 * values. The remaining tests cover the block checksum, a few layout constants and the conversion
 * from double to 32 bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/codec/codec_test_util.h"
#include "image/radio_image.h"

TEST(AniWord, KnownWords)
{
    struct Case {
        unsigned code;
        const char* word;
    } cases[] = {
        {0, "70 00 00 73"},
        {1, "70 01 00 4D"},
        {12345, "70 39 C0 5D"},   // a new personality's code
        {16383, "77 FF E0 5B"},
    };
    // The code is spread over three bytes: 12345 = 6 x 2048 + 0 x 256 + 0x39 puts 0 in the low
    // bits of the first byte, 0x39 in the second and 6 in the top three bits of the third (0xC0).
    for (const Case& c : cases) {
        uint8_t w[4];
        ani_word_pack(c.code, w);
        EXPECT_EQ(to_hex(w, 4), c.word) << c.code;
        EXPECT_EQ(ani_word_unpack(w), c.code);
    }
}

TEST(AniWord, CheckBitsOverTheMessage)
{
    // 70 01 00 4D: message = 1 x 2^10 + 1 (byte 24 bits 6-7 = 01).
    EXPECT_EQ(ani_check6((1u << 10) | 1u), 0x0D);
    // 70 00 00 73: message 1, check 0x33.
    EXPECT_EQ(ani_check6(1u), 0x33);
}

TEST(AniWord, UnpackIgnoresPatternAndCheckBits)
{
    // Byte 21 bits 0-2 = 7, byte 22 = 0x39, byte 23 bits 5-7 = 6; the rest is set.
    const uint8_t w[4] = {0xFF, 0x39, 0xDF, 0xFF};
    EXPECT_EQ(ani_word_unpack(w), 6u * 2048 + 7u * 256 + 0x39);
    // The check bits here are zero and do not match the code, yet it is returned: unpacking gives
    // no sign of a damaged word.
    const uint8_t clean[4] = {0x70 | 0x00, 0x39, 0xC0, 0x00};
    EXPECT_EQ(ani_word_unpack(clean), 12345u);
    // Bits above 13 of a code are dropped.
    uint8_t packed[4];
    ani_word_pack(16384 + 1, packed);
    EXPECT_EQ(to_hex(packed, 4), "70 01 00 4D");
}

TEST(ChannelBlock, ChecksumMakesTheBlockSumToZero)
{
    // These fifteen bytes add up to 393, which is 137 modulo 256, and 256 - 137 = 119 = 0x77.
    std::vector<uint8_t> b = hex_bytes("00 02 71 00 00 00 00 00 01 E4 30 00 00 01 00");
    EXPECT_EQ(image_block_checksum(b.data()), 0x77);
    // A sum of zero must give 0, not 256, so the result has to wrap to a byte.
    std::vector<uint8_t> zero(15, 0);
    EXPECT_EQ(image_block_checksum(zero.data()), 0x00);
    std::vector<uint8_t> one(15, 0);
    one[3] = 1;
    EXPECT_EQ(image_block_checksum(one.data()), 0xFF);
    std::vector<uint8_t> ff(15, 0xFF);   // 15 x 255 = 0xEF1
    EXPECT_EQ(image_block_checksum(ff.data()), 0x0F);
}

TEST(SynthCount, SplitAndJoin)
{
    // The split is by 64: 31000 = 484 x 64 + 24. The last case, 2047 x 64 + 63, fills eleven high
    // and six low bits.
    struct Case {
        uint32_t n;
        unsigned high, low;
    } cases[] = {{40000, 625, 0}, {31000, 484, 24}, {38304, 598, 32}, {32002, 500, 2},
                 {60800, 950, 0}, {27203, 425, 3}, {0, 0, 0}, {131071, 2047, 63}};
    for (const Case& c : cases) {
        SynthCount s = synth_count_split(c.n);
        EXPECT_EQ(s.high, c.high) << c.n;
        EXPECT_EQ(s.low, c.low) << c.n;
        EXPECT_EQ(synth_count_join(s), c.n);
    }
}

TEST(Image, LayoutConstants)
{
    int total = 0;
    for (const AlignmentArea& a : alignment_areas)
        total += a.length;
    EXPECT_EQ(total, 58);
    EXPECT_EQ(alignment_areas[0].offset, 288);
    EXPECT_EQ(alignment_areas[0].length, 16);
    EXPECT_EQ(alignment_areas[7].offset, 410);
    EXPECT_EQ(TONE_CLOCK_K, 2.712673611111111e-07);

    RadioImage image;
    image_clear(image);
    for (uint8_t b : image.bytes)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(image_channel(image, 1) - image.bytes, 32);
    // Channels count from 1, and block 16 ends at 272 + 16 = 288, exactly where the first
    // alignment area begins.
    EXPECT_EQ(image_channel(image, 16) - image.bytes, 272);
}

// Casting a double outside the target's range to an integer is undefined in C++, so these cases
// fix a result for each kind of input: the fraction is dropped first, then the value is reduced
// modulo 2^32, and NaN and infinities give 0. For example, -1.5 becomes -1, which is 0xFFFFFFFF.
TEST(ImageTrunc, TowardZeroLow32BitsAndSafeOnGarbage)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        uint32_t expected;
    } cases[] = {
        {3687.5, 3687},
        {7373.9, 7373},
        {27203.004999999888, 27203},
        {-0.5, 0},
        {-1.0, 0xFFFFFFFFu},
        {-1.5, 0xFFFFFFFFu},
        {-256.0, 0xFFFFFF00u},
        {4294967296.0 + 5.0, 5},
        {1e300, 0},                                 // a multiple of 2^32
        {-1e300, 0},
        {1099511627776.0 + 7.5, 7},                 // 2^40 + 7
        {-(1099511627776.0 + 7.5), 4294967289u},    // -(2^40 + 7)
        {inf, 0},
        {-inf, 0},
        {std::nan(""), 0},
        {std::numeric_limits<double>::denorm_min(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image_trunc(c.x), c.expected) << c.x;
}
