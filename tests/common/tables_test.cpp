/*
 * Pins the lookup tables of the radio and the rules built on them: which raster a frequency falls
 * on, which crystal window it hits, how tones and digital codes turn into radio values and back,
 * and what the bands are called. The tests share no state and compare literal values, so a changed
 * table row shows up by its number. Input outside the tables is part of the contract: the lookups
 * answer 0, RASTER_NONE or false.
 */
#include <gtest/gtest.h>

#include "common/tables.h"

TEST(Raster, ChoiceFollowsBandRules)
{
    struct Case {
        int band;
        double mhz;
        Raster expected;
    } cases[] = {
        {1, 151.025, RASTER_5K},     // on both rasters: 5 kHz wins on VHF
        {1, 151.00625, RASTER_6K25},
        {1, 151.0031, RASTER_NONE},
        {1, 151.625, RASTER_5K},     // no exact double, still on the raster
        {3, 450.00625, RASTER_6K25},
        {3, 450.005, RASTER_NONE},   // UHF never tries 5 kHz
        {3, 450.0, RASTER_6K25},
        {7, 450.0, RASTER_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_raster(c.band, c.mhz), c.expected) << c.band << " " << c.mhz;
}

TEST(Crystal, WindowAboveEachCrystal)
{
    // Crystal 0 hits at 140.05 and misses at 140.0499, so the lower end of a window counts as
    // inside.
    EXPECT_TRUE(crystal_hit(0, 140.05));
    EXPECT_TRUE(crystal_hit(1, 140.11));
    EXPECT_FALSE(crystal_hit(0, 140.1101));
    EXPECT_FALSE(crystal_hit(0, 140.0499));
    EXPECT_TRUE(crystal_hit(2, 405.475));
    EXPECT_TRUE(crystal_hit(4, 405.525));
    EXPECT_FALSE(crystal_hit(3, 405.5251));
    EXPECT_FALSE(crystal_hit(3, 1e300));   // garbage from a file must not overflow
}

TEST(Tones, PositionsAreRadioValues)
{
    EXPECT_EQ(tone_value(67.0), 1);
    EXPECT_EQ(tone_value(254.1), 50);
    EXPECT_EQ(tone_value(67.5), 0);
    EXPECT_DOUBLE_EQ(tone_of_value(13), 100.0);
    EXPECT_EQ(tone_of_value(0), 0.0);
    EXPECT_EQ(tone_of_value(51), 0.0);
}

TEST(Codes, LookupsBothWays)
{
    // Codes are ints with the digits of the code in decimal. A literal 023 would be octal, which
    // is 19.
    EXPECT_EQ(code_value(23, false), 19);
    EXPECT_EQ(code_value(23, true), 39);
    EXPECT_EQ(code_value(340, false), 19);   // equivalent of 023
    EXPECT_EQ(code_value(116, false), 48);
    EXPECT_EQ(code_value(60, false), 48);    // equivalent 060 of 116
    EXPECT_EQ(code_of_value(48, false), 116);
    EXPECT_EQ(code_of_value(39, true), 23);
    EXPECT_EQ(code_value(0, false), 0);      // an empty slot is no code
    EXPECT_EQ(code_value(24, false), 0);
    EXPECT_EQ(code_of_value(0, false), 0);
}

TEST(Codes, EveryRadioValueInOneRowOnly)
{
    // Compares each pair of rows once. A value held by two rows would leave code_of_value with two
    // answers.
    for (int i = 0; i < DIGITAL_CODE_COUNT; ++i)
        for (int j = i + 1; j < DIGITAL_CODE_COUNT; ++j)
            EXPECT_NE(digital_codes[i].radio_value, digital_codes[j].radio_value) << i << " " << j;
    EXPECT_EQ(digital_codes[0].code, 23);
    EXPECT_EQ(digital_codes[DIGITAL_CODE_COUNT - 1].code, 754);
    EXPECT_EQ(digital_codes[DIGITAL_CODE_COUNT - 1].radio_value, 62);
}

TEST(Bands, LabelsAndLimits)
{
    double lo = 0, hi = 0;
    ASSERT_TRUE(band_limits(1, lo, hi));
    EXPECT_EQ(lo, 150.8);
    EXPECT_EQ(hi, 174.0);
    EXPECT_STREQ(band_labels(2).range, " 403 - 440 ");
    EXPECT_STREQ(band_labels(4).printout, "UHF 470 - 512");
    EXPECT_STREQ(band_labels(5).printout, "");
    EXPECT_FALSE(band_limits(-1, lo, hi));
}
