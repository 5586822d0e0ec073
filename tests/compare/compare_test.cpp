// Differences of two personalities in the printout's terms, and of a file
// against the image a radio holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/compare.h"
#include "image/encoder.h"

namespace {

// Goes through difference_line and keeps the order, so comparing two of these vectors checks
// wording, count and order at once.
std::vector<std::string> lines(const std::vector<Difference>& ds)
{
    std::vector<std::string> out;
    for (const Difference& d : ds)
        out.push_back(difference_line(d));
    return out;
}

// Band 0 with three channels, an ANI code and a tone.
Personality sample()
{
    Personality p;
    personality_new(p, 0);
    for (int c = 0; c < 3; ++c) {
        // Gives 155.0250, 155.0375 and 155.0500 MHz, the left-hand values the expected lines below
        // rely on.
        p.channels[c].tx_mhz = p.channels[c].rx_mhz = 155.025 + 0.0125 * c;
        p.channels[c].tx_step_5k = p.channels[c].rx_step_5k = 1;
    }
    // One tone is held in three parts: the text, its kind and its word. The report shows the text,
    // while the image stays the same when only the text changes, as the last test checks.
    set_slot_text(p.channels[1].tx_tonvex_text, "100.0");
    p.channels[1].tx_tonvex_kind = TONVEX_TONE;
    p.channels[1].tx_tonvex_word = 13;
    p.ani_code = 1001;
    return p;
}

TEST(Compare, SamePersonalityHasNoDifference)
{
    Personality p = sample();
    EXPECT_TRUE(personality_differences(p, p).empty());
}

TEST(Compare, OneLinePerChangedSettingInTheReportsOrder)
{
    // The ANI code is set last but must be reported first, ahead of the channel lines. Index 2 in
    // the array is channel 3 in the report.
    Personality a = sample(), b = sample();
    b.channels[2].rx_mhz = 155.0625;
    b.ani_code = 1002;
    EXPECT_EQ(lines(personality_differences(a, b)),
              (std::vector<std::string>{"ANI code: 1001 -> 1002",
                                        "channel 3 receive frequency: 155.0500 -> 155.0625"}));
}

TEST(Compare, ValuesAsTheReportShowsThem)
{
    // The lambdas capture nothing, so they convert to the plain function pointer. The change is
    // made to the second of two equal samples, so the expected lines are its whole effect.
    struct Case {
        const char* name;
        void (*change)(Personality&);
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"6.25 kHz frequency keeps its fifth decimal",
         [](Personality& p) { p.channels[0].tx_mhz = 151.00625; },
         {"channel 1 transmit frequency: 155.0250 -> 151.00625"}},
        {"Tonvex text and a toggle",
         [](Personality& p) {
             // Only the text is replaced and kind and word still say tone 13, yet the line must
             // read 023: this comparison goes by the text.
             set_slot_text(p.channels[1].tx_tonvex_text, "023");
             p.channels[1].channel_bits |= CH_LOW_POWER;
         },
         {"channel 2 transmit Tonvex: 100.0 -> 023", "channel 2 power: Hi -> Lo"}},
        {"a value the report leaves out unless it applies",
         [](Personality& p) {
             // The priority channel is stored from 0, so 2 prints as 3. The left side is "-"
             // because the sample's scan mode, Front, has no such line.
             p.scan_mode = 1;
             p.priority_channel = 2;
         },
         {"scan programming mode: Front -> Fixed", "priority 1 channel: - -> 3"}},
        {"a value the report does not print is no difference",
         [](Personality& p) { p.emergency_repeats = 5; }, {}},
        {"tone D of a table not in QJ format is not printed, whatever it holds",
         [](Personality& p) {
             // Index 1 is table 2 and tone index 3 is tone D. The flag is the negative one, so
             // setting it to 1 prints QJ format as No, and 1200.0 must not show up.
             p.k7_not_qj[1] = 1;
             p.k7_tones[1][3] = 1200.0;
         },
         {"table 2 QJ format: Yes -> No", "table 2 tone D: 0.0 -> -"}},
        {"ANI code cleared", [](Personality& p) { p.ani_code = 0; }, {"ANI code: 1001 -> None"}},
        {"the radio software version, as the report's header prints it",
         [](Personality& p) { set_slot_text(p.radio_software, "3.10"); },
         {"radio software version: - -> 3.10"}},
        {"the software revision by a name of its own",
         [](Personality& p) { set_slot_text(p.software_revision, "12"); },
         {"software revision: - -> 12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Personality a = sample(), b = sample();
        c.change(b);
        EXPECT_EQ(lines(personality_differences(a, b)), c.expected);
    }
}

// The image a radio holds after being programmed from p.
RadioImage programmed(const Personality& p)
{
    // The encoder gets a copy, so whatever it does to its argument the caller's record stays as it
    // was.
    Personality copy = p;
    RadioImage image;
    image_clear(image);
    encode_personality(copy, image);
    return image;
}

TEST(Compare, RadioAgainstFileIgnoresWhatAReadCannotBringBack)
{
    Personality file = sample();
    RadioImage radio = programmed(file);
    EXPECT_TRUE(radio_differences(file, radio).empty());

    // None of these reach the radio, or come back the same whatever they were.
    Personality edited = file;
    set_slot_text(edited.radio_text[0], "UNIT 7");
    set_slot_text(edited.channels[1].tx_tonvex_text, "100");   // typed text, same tone
    set_slot_text(edited.last_programmed, "12/01/26");
    set_slot_text(edited.software_revision, "12");
    edited.monitor_squelch = 1;
    EXPECT_EQ(lines(radio_differences(edited, radio)), std::vector<std::string>{});

    // The edits above are still in place, so they must stay silent beside real differences. The
    // file's value stands on the left and the radio's on the right: 1002 was edited in, 1001 was
    // programmed.
    edited.ani_code = 1002;
    edited.channels[0].channel_bits |= CH_LOW_POWER;
    EXPECT_EQ(lines(radio_differences(edited, radio)),
              (std::vector<std::string>{"ANI code: 1002 -> 1001", "channel 1 power: Lo -> Hi"}));
}

}  // namespace
