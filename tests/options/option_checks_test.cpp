// The option screens' checks on a personality, without the screens: their
// limits, messages and what an accepted value leaves in the record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "editor/option_checks.h"

namespace {

// The checks return null for an accepted value. Turning that into an empty string lets a table use
// "" for "accepted" and compares the text instead of the pointers.
std::string msg(const char* m)
{
    return m ? m : "";
}

// Each test gets its own fixture and so a new personality. Cases inside one test share it, which
// is why the loops set the field under test again before every call.
class OptionChecks : public ::testing::Test {
protected:
    Personality p{};
    void SetUp() override { personality_new(p, 0); }
    // Takes the channel number as the user sees it, from 1, and sets only the receive frequency.
    // Number 16 is index 15.
    void use_channel(int number) { p.channels[number - 1].rx_mhz = 150.0; }
};

const char* const TONE_RANGE = "Valid range is 288.5 Hz to 2468.2 Hz";

TEST(ToneRange, LimitsAreInclusiveAndZeroIsNotProgrammed)
{
    struct {
        // Only exactly 0 is exempt from the range: 0.1 is refused like any other tone that is too
        // low.
        double tone;
        bool accept;
    } cases[] = {{0.0, true},     {288.5, true},   {2468.2, true}, {1000.0, true},
                 {288.4, false},  {2468.3, false}, {0.1, false},   {3000.0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(msg(tone_range_problem(c.tone)), c.accept ? "" : TONE_RANGE) << c.tone;
}

TEST_F(OptionChecks, ToneDFollowsTheQjFormatOfItsTable)
{
    EXPECT_TRUE(tone_d_shown(p, 0));
    EXPECT_TRUE(tone_d_shown(p, 1));
    // The flag is inverted and the table index counts from 0, so this takes the second table out
    // of QJ format and leaves the first in it.
    p.k7_not_qj[1] = 1;
    EXPECT_TRUE(tone_d_shown(p, 0));
    EXPECT_FALSE(tone_d_shown(p, 1));
}

TEST_F(OptionChecks, CarrierControlTimerInFifteenSecondSteps)
{
    struct {
        const char* text;
        const char* message;
        int units;   // expected cct_units afterwards
    } cases[] = {
        {"60", "", 4},
        {"225", "", 15},
        {"0", "", 0},
        {"", "", 0},
        {"15", "", 1},
        {"226", "CCT range is 0 to 225 seconds", 4},
        {"999", "CCT range is 0 to 225 seconds", 4},
        {"50", "CCT value is not divisable by 15", 4},
        {"60.5", "Invalid data. Please enter numeric data.", 4},
        {"6.", "Invalid data. Please enter numeric data.", 4},
    };
    for (const auto& c : cases) {
        // Starting from 4 shows that a refused text leaves the old value. An accepted one is
        // divided by 15, so 225 becomes 15. 226 is neither in range nor a multiple of 15 and gets
        // the range message, so the range is checked first.
        p.cct_units = 4;
        EXPECT_EQ(msg(cct_problem(c.text, p)), c.message) << c.text;
        EXPECT_EQ(p.cct_units, c.units) << c.text;
    }
}

TEST_F(OptionChecks, ShownValuesInUserUnits)
{
    OptionsShown s{};
    options_shown_from(p, s);   // a new personality
    // The record keeps small units: 4 steps of 15 s, 20 tenths of a second and 3 steps of 100 ms.
    EXPECT_EQ(s.cct_shown, 60);
    EXPECT_EQ(s.hang_shown, 2.0f);
    EXPECT_EQ(s.ani_delay_shown, 300);
    p.cct_units = 15;
    p.scan_hang_tenths = 23;
    p.ani_delay_units = 20;
    options_shown_from(p, s);
    EXPECT_EQ(s.cct_shown, 225);
    EXPECT_EQ(s.hang_shown, 2.3f);
    EXPECT_EQ(s.ani_delay_shown, 2000);

    EXPECT_EQ(channel_number(0), 1);
    EXPECT_EQ(channel_number(15), 16);
    // Channels are stored from 0 and shown from 1. NO_CHANNEL, like any index as far out as 200,
    // is shown as 0.
    EXPECT_EQ(channel_number(NO_CHANNEL), 0);
    EXPECT_EQ(channel_number(200), 0);
}

TEST_F(OptionChecks, AlternativeOscillatorWarnsOnlyWhenSelected)
{
    EXPECT_EQ(alt_ref_warning_text(p), nullptr);
    p.alt_ref_osc = 1;
    EXPECT_EQ(msg(alt_ref_warning_text(p)),
              "Alt REF.OSC is selected. Be sure Alt REF.OSC is installed.");
}

TEST_F(OptionChecks, AniCodeUpTo16383)
{
    struct {
        const char* text;
        bool accept;
        unsigned code;   // ani_code afterwards
    } cases[] = {
        {"16383", true, 16383}, {"1", true, 1},         {"", true, 0},
        {"16384", false, 777},  {"65535", false, 777},
        // 65537 would be 1 in 16 bits: the number typed is what counts.
        {"65537", false, 777},  {"81919", false, 777},
    };
    for (const auto& c : cases) {
        // 777 is a valid code that no case enters, so finding it afterwards proves the record was
        // left alone. 81919 would wrap to 16383 in 16 bits, the highest valid code, and must still
        // be refused.
        p.ani_code = 777;
        EXPECT_EQ(msg(ani_code_problem(c.text, p)), c.accept ? "" : "Maximum value is 16383")
            << c.text;
        EXPECT_EQ(p.ani_code, c.code) << c.text;
    }
}

TEST_F(OptionChecks, AniDelayInHundredMillisecondSteps)
{
    struct {
        int ms;
        const char* message;
        int units;
    } cases[] = {
        {0, "", 0},
        {2000, "", 20},
        {300, "", 3},
        {2100, "Enter value between 0 and 2000", 7},
        {9999, "Enter value between 0 and 2000", 7},
        {250, "Enter value in 100 msec steps", 7},
        {1, "Enter value in 100 msec steps", 7},
    };
    for (const auto& c : cases) {
        p.ani_delay_units = 7;
        EXPECT_EQ(msg(ani_delay_problem(c.ms, p)), c.message) << c.ms;
        EXPECT_EQ(p.ani_delay_units, c.units) << c.ms;
    }
}

TEST_F(OptionChecks, EmergencyRepeatsFromZeroGapFromOne)
{
    // 15 has to come last: the loop of refused values below expects to find it still in the
    // record.
    for (int v : {0, 1, 15}) {
        EXPECT_EQ(repeats_problem(v, p), nullptr) << v;
        EXPECT_EQ(p.emergency_repeats, v);
    }
    for (int v : {16, 99}) {
        EXPECT_EQ(msg(repeats_problem(v, p)), "Value is not between 0 and 15") << v;
        EXPECT_EQ(p.emergency_repeats, 15) << "a refused value leaves the record";
    }
    for (int v : {1, 15}) {
        EXPECT_EQ(gap_problem(v, p), nullptr) << v;
        EXPECT_EQ(p.emergency_gap_s, v);
    }
    // The gap differs from the repeats in refusing 0. Here too 15 is left over from the accepted
    // values above.
    for (int v : {0, 16, 99}) {
        EXPECT_EQ(msg(gap_problem(v, p)), "Value is not between 1 and 15") << v;
        EXPECT_EQ(p.emergency_gap_s, 15);
    }
}

TEST_F(OptionChecks, HomeChannelMustBeInUseAndZeroClearsIt)
{
    const char* const bad = "Invalid Home Channel. Try a different channel.";
    use_channel(1);
    use_channel(16);
    p.channels[2].tx_mhz = 150.0;   // transmit only: not in use
    struct {
        int number;
        const char* message;
        int channel;
    } cases[] = {
        {1, "", 0}, {16, "", 15}, {0, "", NO_CHANNEL},
        {3, bad, 5}, {2, bad, 5}, {17, bad, 5}, {99, bad, 5},
    };
    for (const auto& c : cases) {
        // Index 5 is a value no accepted case produces. 16 is stored as 15 and 0 as NO_CHANNEL; a
        // refused number leaves 5.
        p.home_channel = 5;
        EXPECT_EQ(msg(home_problem(c.number, p)), c.message) << c.number;
        EXPECT_EQ(p.home_channel, c.channel) << c.number;
    }
}

TEST_F(OptionChecks, AniLayoutHidesEmergencyWithoutCodeAndClearsItsBeep)
{
    struct {
        unsigned code;
        int emergency;
        int home;
        // Emergency needs a code, its details need both the code and the active flag, and home
        // depends on its own flag alone.
        AniLayout layout;
        int beep_after;   // emergency_beep afterwards, starting from 1
    } cases[] = {
        {12345, 1, 0, {true, true, false}, 1},
        {12345, 0, 1, {true, false, true}, 0},
        {0, 1, 0, {false, false, false}, 0},
        {0, 0, 1, {false, false, true}, 0},
    };
    for (const auto& c : cases) {
        p.ani_code = static_cast<uint16_t>(c.code);
        p.emergency_active = static_cast<uint8_t>(c.emergency);
        p.home_active = static_cast<uint8_t>(c.home);
        p.emergency_beep = 1;
        // This call also writes to the personality: it clears emergency_beep when the details are
        // hidden. In the third case the beep goes although emergency_active is still 1, because
        // there is no code.
        AniLayout l = ani_layout(p);
        EXPECT_EQ(l.emergency_shown, c.layout.emergency_shown) << c.code << c.emergency;
        EXPECT_EQ(l.details_shown, c.layout.details_shown) << c.code << c.emergency;
        EXPECT_EQ(l.home_shown, c.layout.home_shown) << c.code << c.emergency;
        EXPECT_EQ(p.emergency_beep, c.beep_after) << c.code << c.emergency;
        EXPECT_EQ(p.emergency_active, c.emergency) << "the flag itself stays";
    }
    // The leading blank makes both texts three characters wide.
    EXPECT_STREQ(flag_text(0), " No");
    EXPECT_STREQ(flag_text(1), "Yes");
}

TEST_F(OptionChecks, ScanModeCyclesAndPriorityKeptOnlyInFixedMode)
{
    uint8_t m = 0;
    const char* seen[4];
    for (auto& s : seen) {
        // The text is read before the mode advances, so seen[0] belongs to mode 0 and seen[3]
        // shows the wrap from mode 2 back to 0.
        s = scan_mode_text(m);
        m = scan_mode_next(m);
    }
    EXPECT_STREQ(seen[0], "FRONT");
    EXPECT_STREQ(seen[1], "FIXED");
    EXPECT_STREQ(seen[2], "SELEC");
    EXPECT_STREQ(seen[3], "FRONT");

    p.priority_channel = 3;
    EXPECT_TRUE(scan_mode_apply(p, 1));
    EXPECT_EQ(p.priority_channel, 3);
    EXPECT_FALSE(scan_mode_apply(p, 2));
    EXPECT_EQ(p.scan_mode, 2);
    EXPECT_EQ(p.priority_channel, NO_CHANNEL);
    // The channel is set again because mode 2 has just cleared it. Otherwise the check for mode 0
    // would pass on the leftover NO_CHANNEL.
    p.priority_channel = 3;
    EXPECT_FALSE(scan_mode_apply(p, 0));
    EXPECT_EQ(p.priority_channel, NO_CHANNEL);
}

TEST_F(OptionChecks, HangTimeLimitsAndRoundedTenths)
{
    const char* const bad = "Incorrect Hang Time value. Enter between 0.3 and 5.0 sec";
    struct {
        // The limits apply to the number typed, before rounding: .29 would round to 3 tenths but
        // is below 0.3 and is refused. An empty text is refused too, unlike an empty carrier
        // control timer, which counts as 0.
        const char* text;
        const char* message;
        int tenths;
    } cases[] = {
        {"0.3", "", 3},  {".3", "", 3},   {"5.0", "", 50}, {"5", "", 50},
        {"0.7", "", 7},  {"2.3", "", 23}, {"4.9", "", 49}, {"1.1", "", 11},
        {"0.2", bad, 20}, {".29", bad, 20}, {"5.1", bad, 20}, {"", bad, 20}, {"9", bad, 20},
    };
    for (const auto& c : cases) {
        p.scan_hang_tenths = 20;
        EXPECT_EQ(msg(hang_problem(c.text, p)), c.message) << c.text;
        EXPECT_EQ(p.scan_hang_tenths, c.tenths) << c.text;
    }
}

TEST_F(OptionChecks, EveryShownHangTimeIsAcceptedAsItsOwnTenths)
{
    OptionsShown s{};
    for (int tenths = 3; tenths <= 50; ++tenths) {
        p.scan_hang_tenths = static_cast<uint8_t>(tenths);
        options_shown_from(p, s);
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(s.hang_shown));
        // Clearing the field makes sure the tenths found afterwards come from the text and not
        // from the value it was printed from.
        p.scan_hang_tenths = 0;
        EXPECT_EQ(hang_problem(text, p), nullptr) << text;
        EXPECT_EQ(p.scan_hang_tenths, tenths) << text;
    }
}

TEST_F(OptionChecks, PriorityChannelMustBeInUse)
{
    const char* const bad = "Invalid Priority 1 Channel. Try a different channel.";
    use_channel(2);
    use_channel(16);
    struct {
        // Unlike the home channel, the priority channel cannot be cleared by entering 0.
        int number;
        const char* message;
        int channel;
    } cases[] = {
        {2, "", 1}, {16, "", 15}, {0, bad, 9}, {1, bad, 9}, {17, bad, 9}, {99, bad, 9},
    };
    for (const auto& c : cases) {
        p.priority_channel = 9;
        EXPECT_EQ(msg(priority_problem(c.number, p)), c.message) << c.number;
        EXPECT_EQ(p.priority_channel, c.channel) << c.number;
    }
}

TEST(DialDigits, DigitsStarAndHashOnly)
{
    const char* const bad = "Invalid data. Valid entries are 0 - 9, * and #";
    for (const char* t : {"911*#", "", "0123456789*#0", "#"})
        EXPECT_EQ(dial_digits_problem(t), nullptr) << t;
    // Blanks are refused even at the ends, where the tracking values allow them.
    for (const char* t : {"91 1", "9A", " 911", "911 ", "1.5", "+1"})
        EXPECT_EQ(msg(dial_digits_problem(t)), bad) << t;
}

TEST(DialTimes, HundredToFiveThousandOrZeroOnAnEmptyLocation)
{
    const char* const range = "Valid range is 100 msec to 5000 msec";
    const char* const step = "Value is not divisable by 100";
    DialEntry used{};
    // The two locations differ only in their digits, which decide whether a time of 0 is allowed.
    std::strcpy(used.digits, "911");
    DialEntry unused{};
    // An empty location accepts 0 but no other time outside the range, so 50 is refused there as
    // well. 50 is also no multiple of 100 yet gets the range message, so the range is checked
    // before the step.
    struct {
        int ms;
        const DialEntry* location;
        const char* message;
    } cases[] = {
        {100, &used, ""},    {5000, &used, ""},   {300, &unused, ""}, {0, &unused, ""},
        {5100, &used, range}, {50, &used, range}, {0, &used, range},  {50, &unused, range},
        {9999, &unused, range}, {150, &used, step}, {4999, &unused, step},
    };
    for (const auto& c : cases)
        EXPECT_EQ(msg(dial_time_problem(c.ms, *c.location)), c.message) << c.ms;
}

}  // namespace
