// The report text, checked against hand-made expected files and against the
// exact lines of its variable parts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "tests/printer/fixture.h"
#include "tests/testutil.h"
#include "printer/printout.h"

namespace {

// Reads a fixture through the program's own loader. The check is EXPECT and not ASSERT because
// googletest's fatal assertions need a function that returns void. After a failed load the failure
// is recorded and the caller still gets p and prints it.
Personality fixture_personality(const std::string& name)
{
    Personality p;
    personality_clear(p);
    EXPECT_EQ(personality_load(std::string(QVR_FIXTURE_DIR) + "/" + name, p), PERSONALITY_LOADED);
    return p;
}

// The common starting point of the cases below, made without a file. The first test holds its
// report to new.txt, so a case's expected text differs from that fixture only through the fields
// the case sets.
Personality new_personality()
{
    Personality p;
    personality_new(p, 0);
    return p;
}

// A plain substring search. The expected parts therefore carry their own newlines and column
// blanks: without a leading "\n" a part could also match in the middle of a longer line.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(Report, MatchesHandCheckedFixtures)
{
    // The first argument is only the name printed in the heading. The file opened is new.QVR,
    // while the heading must read NEW.QVR to match new.txt.
    EXPECT_EQ(personality_report("NEW.QVR", fixture_personality("new.QVR")), fixture("new.txt"));
    EXPECT_EQ(personality_report("rich.QVR", fixture_personality("rich.QVR")), fixture("rich.txt"));
    // A personality made in memory prints as the new-personality file does.
    EXPECT_EQ(personality_report("NEW.QVR", new_personality()), fixture("new.txt"));
}

TEST(Report, InvalidFileLines)
{
    // The text begins with a newline, has none at its end, and gives the path twice with its
    // directory.
    EXPECT_EQ(invalid_personality_report("dir/X.QVR"),
              "\n***  Invalid Personality  *** dir/X.QVR"
              "\n***  File is not a correct Personality  *** dir/X.QVR");
}

// Each case changes a new personality and names a piece of text the report
// must then hold.
TEST(Report, VariableParts)
{
    // The text in what serves only to label a failure. A lambda converts to the plain function
    // pointer in change only while it captures nothing, so a case must work from its argument and
    // constants. Channel numbers are stored from zero: priority_channel 4 prints as 5 and
    // home_channel 15 as 16.
    struct Case {
        const char* what;
        void (*change)(Personality&);
        const char* expected;
    } cases[] = {
        {"fixed scan without a priority channel",
         [](Personality& p) { p.scan_mode = 1; },
         "\n Tonvex Enable          : Manual      Priority 1 is Channel   None\n"},
        {"fixed scan with priority channel index 4",
         [](Personality& p) { p.scan_mode = 1; p.priority_channel = 4; },
         "      Priority 1 is Channel   5\n \n"},
        {"select scan prints no priority",
         [](Personality& p) { p.scan_mode = 2; p.priority_channel = 4; },
         "Scan Programming Mode        : Select\n Tonvex Enable          : Manual\n \n"},
        {"unknown scan mode prints no word",
         [](Personality& p) { p.scan_mode = 3; },
         "Scan Programming Mode        : \n"},
        {"no carrier control timer",
         [](Personality& p) { p.cct_units = 0; },
         "\n Carrier Control Timer (sec): No      Scan Hang Time (sec)         : 2.0\n"},
        {"no ANI code",
         [](Personality& p) { p.ani_code = 0; },
         "\n \n A.N.I Code                 : None    A.N.I Transmission           : Front\n"},
        {"largest ANI code",
         [](Personality& p) { p.ani_code = 16383; },
         " A.N.I Code                 : 16383   A.N.I"},
        {"emergency on, no beep",
         [](Personality& p) { p.emergency_active = 1; p.emergency_beep = 0; },
         "\n Number of emergency transmission repeats:  1 "
         "\n Gap btween emergency transmission repeats:  1 "
         "\n Beep after emergency transmission repeats:  No\n"},
        {"home channel 16",
         [](Personality& p) { p.home_active = 1; p.home_channel = 15; },
         "\n\n Home channel is:  16\n Hi/Low Power Button:  Enabled\n"},
        {"a flag byte other than 1 counts as set",
         [](Personality& p) { p.backlight = 0x80; },
         "\n Backlight                  : Yes"},
        {"audio alert beep is bit 0 only",
         [](Personality& p) { p.option_bits = 0xFE; },
         "\n Audio Alert Beep           : No      Hang"},
        {"band outside the table prints no name",
         [](Personality& p) { p.band = 5; },
         "\nPersonality: X.QVR   \n"},
        {"empty first text line hides later lines",
         [](Personality& p) { set_slot_text(p.radio_text[3], "LATER"); },
         "\nRadio Text\n\n\n\n\n\n\n\n                             Radio Options"},
        {"text lines after a first line, empty ones as the indent",
         [](Personality& p) { set_slot_text(p.radio_text[0], "ONE");
                              // Slots 1 to 5 stay empty and must still take a line each, so SEVEN
                              // lands on the seventh line.
                              set_slot_text(p.radio_text[6], "SEVEN"); },
         "\nRadio Text\n   ONE\n   \n   \n   \n   \n   \n   SEVEN\n"},
        {"programming date without a software version",
         [](Personality& p) { set_slot_text(p.last_programmed, "01/02/03");
                              // The revision is set but must not show up after "Radio Software
                              // Version:"; that place prints radio_software, which is still empty
                              // here.
                              set_slot_text(p.software_revision, "R2"); },
         "   VHF 136 - 155\n\nLast programmed:     01/02/03     Radio Software Version: \n\nRadio Text"},
        {"dialing digits 911",
         [](Personality& p) { set_slot_text(p.dial[0].digits, "911");
                              // The three times differ so that a swapped column would show: they
                              // print in the order start gap, digit, gap.
                              p.dial[0].start_gap_ms = 100; p.dial[0].digit_ms = 5000;
                              p.dial[0].gap_ms = 300; },
         "Table 2       1  911           " " 100   5000    300\n"},
        {"a NUL inside the digits prints as a blank, later digits still print",
         [](Personality& p) { std::memcpy(p.dial[2].digits, "12\0" "4", 4); },
         "        3  12 4             0      0      0\n"},
        {"a table-2 channel of a table in QJ format shows super, blanks quick",
         [](Personality& p) { p.channels[1].k7_table = 1; p.channels[1].k7_super = 1;
                              // Both flags are set, so the blank column proves that quick was held
                              // back and not merely zero. The stored table index 1 prints as 2.
                              p.channels[1].k7_quick = 1; },
         "\n 2 0.00000   0.00000                Hi No  No   No  No    2 No  No  Yes    \n"},
        {"a table-1 channel of a table not in QJ format shows quick, blanks super",
         [](Personality& p) { p.k7_not_qj[0] = 1; p.channels[2].k7_super = 1;
                              // k7_table stays 0 and prints as table 1, whose k7_not_qj byte is
                              // the one set. Again both flags are on and just one may print.
                              p.channels[2].k7_quick = 1; },
         "\n 3 0.00000   0.00000                Hi No  No   No  No    1 No  No      Yes\n"},
        {"channel bits in the second table",
         [](Personality& p) { p.channels[15].channel_bits = CH_LOW_POWER | CH_TX_CRYSTAL; },
         "\n16 0.00000   0.00000                Lo No  No   No  No    No   Yes  25  "
         "\n  * * * End of Data * * *\f"},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps one case's change out of the next.
        Personality p = new_personality();
        c.change(p);
        std::string report = personality_report("X.QVR", p);
        EXPECT_TRUE(contains(report, c.expected)) << c.what << "\n" << report;
    }
}

TEST(Report, ToneDRowFollowsBothQjBytes)
{
    // A byte of 1 blanks that table's D value but keeps the row, with the blanks that hold the
    // second column in place. A 2 in the first byte drops the row, so the C row must be followed
    // directly by the empty line.
    struct Case {
        uint8_t not_qj1, not_qj2;
        const char* line;
    } cases[] = {
        {0, 0, "\n Tones D   " "    1.5" "      " "    2.5" "\n\n"},
        {1, 1, "\n Tones D\n\n"},
        {0, 1, "\n Tones D   " "    1.5" "\n\n"},
        {1, 0, "\n Tones D                  " "    2.5" "\n\n"},
        {2, 0, "\n Tones C   " "    0.0" "      " "    0.0" "\n\n"},   // no D row at all
    };
    for (const Case& c : cases) {
        Personality p = new_personality();
        p.k7_not_qj[0] = c.not_qj1;
        p.k7_not_qj[1] = c.not_qj2;
        // Both tones are set in every case, so a missing value means it was hidden. Row D is index
        // 3.
        p.k7_tones[0][3] = 1.5;
        p.k7_tones[1][3] = 2.5;
        std::string report = personality_report("X", p);
        EXPECT_TRUE(contains(report, c.line)) << int(c.not_qj1) << int(c.not_qj2) << report;
        // Here any nonzero byte reads as No, so 2 prints like 1 although the D row tells them
        // apart.
        const char* qj1 = c.not_qj1 ? " No" : "Yes";
        const char* qj2 = c.not_qj2 ? " No" : "Yes";
        EXPECT_TRUE(contains(report, std::string("\n QJ Format    ") + qj1 + "          " + qj2 + "  "));
    }
}

TEST(Report, StringsWithoutTerminatorAreCutAtTheirSlot)
{
    Personality p = new_personality();
    std::memset(p.last_programmed, 'D', sizeof p.last_programmed);
    std::memset(p.software_revision, 'R', sizeof p.software_revision);
    std::memset(p.radio_software, 'V', sizeof p.radio_software);
    // One memset runs across all the text lines, so a read past the end of one slot would pick up
    // the T's of the next and print more than 35.
    std::memset(p.radio_text, 'T', sizeof p.radio_text);
    // Six bytes are filled and five may print, as the XXXXX and YYYYY check below shows.
    std::memset(p.channels[0].tx_tonvex_text, 'X', 6);
    std::memset(p.channels[0].rx_tonvex_text, 'Y', 6);
    std::memset(p.dial[0].digits, '7', sizeof p.dial[0].digits);
    std::string report = personality_report("X", p);
    EXPECT_TRUE(contains(report, "\nLast programmed:     " + std::string(11, 'D') +
                                     "     Radio Software Version: VVVVV\n"));
    std::string line = "\n   " + std::string(35, 'T');
    std::string seven;
    for (int i = 0; i < 7; ++i)
        seven += line;
    // The heading must follow the seventh line at once, which rules out an eighth.
    EXPECT_TRUE(contains(report, "\nRadio Text" + seven + "\n                             Radio Options"));
    EXPECT_TRUE(contains(report, "  XXXXX YYYYY Hi"));
    // Only 13 of the 14 digit bytes are dialing positions.
    EXPECT_TRUE(contains(report, "       1  " + std::string(13, '7') + "    0      0      0\n"));
}

TEST(Report, ValuesOutsideAnyRangePrintAsStored)
{
    Personality p = new_personality();
    p.channels[0].tx_mhz = std::numeric_limits<double>::quiet_NaN();
    p.channels[0].rx_mhz = -std::numeric_limits<double>::infinity();
    p.channels[1].tx_mhz = 1e308;
    // Rounds to zero at five decimals but keeps its sign, hence the expected -0.00000.
    p.channels[1].rx_mhz = -1e-300;
    p.k7_tones[0][0] = std::numeric_limits<double>::max();
    // The stored units are scaled in the report: -32768 times 15 is -491520, and 32767 times 100
    // is 3276700. Both products lie outside 16 bits, so a narrow multiplication would show.
    p.cct_units = -32768;
    p.ani_delay_units = 32767;
    p.scan_hang_tenths = 255;
    // Prints as 256: adding one must not wrap within the byte to 0. The scan mode set next is
    // needed too, since select scan prints no priority.
    p.priority_channel = 255;
    p.scan_mode = 1;
    std::string report = personality_report("X", p);
    // 1e308 takes 309 digits, a point and five decimals, 315 characters in all. The width 9 is a
    // minimum, so the row grows and nothing is cut.
    char big[400];
    std::snprintf(big, sizeof big, "%-9.5f", 1e308);
    EXPECT_TRUE(contains(report, "\n 1 nan       -inf       ")) << report;
    EXPECT_TRUE(contains(report, std::string("\n 2 ") + big + " -0.00000  "));
    EXPECT_TRUE(contains(report, "Carrier Control Timer (sec): -491520"));
    EXPECT_TRUE(contains(report, "A.N.I Delay (msec)         : 3276700"));
    EXPECT_TRUE(contains(report, "Scan Hang Time (sec)         : 25.5"));
    EXPECT_TRUE(contains(report, "Priority 1 is Channel   256"));
}

// Random records through the whole report: under the sanitizers any read
// outside the record or any overflow stops the test.
TEST(Report, AnyRecordPrints)
{
    // The fixed seed repeats the same records on each run, so a failing round can be reproduced.
    std::mt19937 rng(20261222);
    // The standard does not allow character types for this distribution, so it draws int and the
    // loop narrows each value.
    std::uniform_int_distribution<int> byte(0, 255);
    Personality p;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&p);
    for (int round = 0; round < 3000; ++round) {
        for (size_t i = 0; i < sizeof p; ++i)
            bytes[i] = static_cast<unsigned char>(byte(rng));
        // The rounds that get here are multiples of 3, so round % 4 runs through 0, 3, 2, 1 and
        // gives all four scan modes. The other rounds stay wholly random.
        if (round % 3 == 0) {
            // Keep the choices that steer the report within their meaningful
            // values now and then, so every branch is walked.
            p.scan_mode = static_cast<uint8_t>(round % 4);
            // Rounds 0, 3, 6 and 9 give the pairs 0 0, 1 0, 0 1 and 1 1, so both bytes meet in
            // each combination.
            p.k7_not_qj[0] = static_cast<uint8_t>(round / 3 % 2);
            p.k7_not_qj[1] = static_cast<uint8_t>(round / 6 % 2);
            p.band = static_cast<uint8_t>(round % 6);
            p.radio_text[0][0] = round % 2 ? 'A' : '\0';
        }
        std::string report = personality_report("FUZZ.QVR", p);
        // rfind with position 0 can match only at the very start, which makes it a test for a
        // prefix.
        ASSERT_EQ(report.rfind("\nPersonality: FUZZ.QVR   ", 0), 0u);
        // The closing line is 27 characters long, newline and form feed included. The size is
        // tested first because a shorter report would make the subtraction wrap and compare throw.
        ASSERT_TRUE(report.size() >= 27 && report.compare(report.size() - 27, 27,
                                                          "\n  * * * End of Data * * *\f") == 0);
    }
}
