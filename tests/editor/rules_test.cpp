// The channel screen's rules on a personality and its eight rows, without
// the screen: frequency range, raster and crystal rules, Tonvex conversion,
// the option rules, the Type-K7 decode rules and the pre-save check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/channel_rules.h"
#include "common/tables.h"

namespace {

// The fixture keeps a personality, its channel marks and a ChannelEdit that points at both, so a
// check called on the edit state changes the very records a test then reads. The helpers put a
// typed text into one row and run the matching check. The tests compare the verdict with the
// channel record, the row and the row's access flags. Tests that write to a record directly have
// to call load_rows, column_availability or page_turn before they look at the rows or flags. The
// decode and pre-save checks take the personality alone.
class ChannelRules : public ::testing::Test {
protected:
    Personality p{};
    // One mark per channel, set once its first transmit Tonvex has been handled. start() has no
    // statement of its own that clears it, so a test that calls start() in a loop must not count
    // on fresh marks.
    uint16_t in_use[CHANNEL_COUNT] = {};
    ChannelEdit e{};

    // The order matters: the ChannelEdit is emptied before its pointers and limits are set, and
    // the personality must be filled before load_rows copies channels into rows. Emptying it also
    // puts the page back to 0, so row r stands for channel r.
    void start(int band)
    {
        personality_new(p, band);
        e = ChannelEdit{};
        e.personality = &p;
        e.channel_in_use = in_use;
        band_limits(band, e.band_low, e.band_high);
        load_rows(e);
        column_availability(e);
    }
    void SetUp() override { start(0); }

    // Returns a reference, so an assignment goes straight into the personality and bypasses the
    // checks. The index counts from 0 over all channels, not over the rows of the page.
    ChannelEntry& ch(int c) { return p.channels[c]; }

    // Types a frequency into a row's field the way the form engine stores
    // it: the text parsed into the row, then the check on the text.
    Verdict tx(int row, const char* text, bool widened = false)
    {
        // strtod stops at the first character it can't use: "150 .0" gives 150, "15a" gives 15 and
        // "" gives 0. The number alone can't show bad input, which is why the check also gets the
        // text.
        e.rows[row].tx_shown = std::strtod(text, nullptr);
        return tx_freq_check(e, row, text, widened);
    }
    Verdict rx(int row, const char* text, bool widened = false)
    {
        e.rows[row].rx_shown = std::strtod(text, nullptr);
        return rx_freq_check(e, row, text, widened);
    }

    // Types a Tonvex into a row's field the way the form engine stores it.
    Verdict tonvex(int row, bool receive, const char* text)
    {
        // A reference to the array, not a pointer, keeps the size of six in the type passed on.
        // Five characters such as "254.1" and the terminator fill it exactly.
        char(&shown)[6] = receive ? e.rows[row].rx_tonvex_shown : e.rows[row].tx_tonvex_shown;
        set_slot_text(shown, text);
        return tonvex_check(e, row, receive, shown);
    }
};

const char* const OUT_OF_RANGE = "Frequency is out of range.";
const char* const SPACING = "Incorrect channel spacing.";
const char* const NOT_NUMERIC = "Invalid data. Please enter numeric data.";

// Building a std::string from a null pointer is undefined, so a verdict without a message becomes
// "". A null message and an empty one therefore look the same to the tests.
std::string msg(const Verdict& v)
{
    return v.message ? v.message : "";
}

struct FreqCase {
    int band;
    const char* text;
    bool widened;
    bool accept;
    const char* message;
    int step_5k;   // expected step byte when accepted, -1 = not looked at
};

TEST_F(ChannelRules, TransmitFrequencyRangeAndRaster)
{
    // The expected step is 1 on the 5 kHz raster and 0 on the 6.25 kHz one. 151.025 lies on both
    // and gets 1, 151.00625 lies only on the second and gets 0, and 151.003 lies on neither. Band
    // 3 refuses 450.005 although it is a multiple of 5 kHz. In band 0 widening moves the lowest
    // accepted value in the table from 136.0 to 126.0.
    const FreqCase cases[] = {
        {0, "155.0", false, true, "", 1},
        {0, "136.0", false, true, "", 1},
        {0, "155.005", false, false, OUT_OF_RANGE, -1},
        {0, "155.005", true, true, "", 1},
        {0, "126.0", true, true, "", 1},
        {0, "125.995", true, false, OUT_OF_RANGE, -1},
        {0, "165.1", true, false, OUT_OF_RANGE, -1},
        {0, "165.1", false, false, OUT_OF_RANGE, -1},
        {1, "151.00625", false, true, "", 0},
        {1, "151.025", false, true, "", 1},
        {1, "151.003", false, false, SPACING, -1},
        {3, "450.00625", false, true, "", 0},
        {3, "450.005", false, false, SPACING, -1},
        {0, "150 .0", false, false, NOT_NUMERIC, -1},
        {0, "15a", false, false, NOT_NUMERIC, -1},
        {0, "", false, true, "", -1},
    };
    for (const FreqCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.widened ? " Ctrl-E" : "") + " band " +
                     std::to_string(c.band));
        // A new personality for each case empties channel 0 again. Without that the receive
        // frequency would be copied only in the first accepted case.
        start(c.band);
        Verdict v = tx(0, c.text, c.widened);
        EXPECT_EQ(v.accept, c.accept);
        EXPECT_EQ(msg(v), c.message);
        // The empty text is accepted too, but stores no frequency whose step could be compared, so
        // its -1 skips this block.
        if (c.accept && c.step_5k >= 0) {
            // The unary plus hands gtest a temporary copy of the member. For a byte it also
            // promotes to int, so a failure prints a number and not a character.
            EXPECT_EQ(+ch(0).tx_step_5k, c.step_5k);
            // The first transmit frequency of an empty channel is also its receive one.
            EXPECT_EQ(+ch(0).rx_mhz, +ch(0).tx_mhz);
            EXPECT_EQ(e.rows[0].rx_shown, +ch(0).tx_mhz);
            EXPECT_EQ(+ch(0).rx_step_5k, c.step_5k);
        }
    }
}

TEST_F(ChannelRules, ReceiveFrequencyKeepsTransmitAndChecksRange)
{
    ASSERT_TRUE(tx(2, "150.0").accept);
    EXPECT_EQ(+ch(2).rx_mhz, 150.0);
    EXPECT_EQ(+ch(2).tx_step_5k, 1);
    EXPECT_EQ(+ch(2).rx_step_5k, 1);

    // 150.00625 is off the 5 kHz raster, so the receive step drops to 0. The two directions keep
    // separate step bytes.
    ASSERT_TRUE(rx(2, "150.00625").accept);
    EXPECT_EQ(+ch(2).rx_step_5k, 0);
    // A second transmit frequency leaves the receive one alone.
    ASSERT_TRUE(tx(2, "151.0").accept);
    EXPECT_EQ(+ch(2).rx_mhz, 150.00625);

    Verdict v = rx(2, "160.0");
    EXPECT_FALSE(v.accept);
    EXPECT_EQ(msg(v), OUT_OF_RANGE);
    // The refused value is already in the record until a good one replaces it.
    EXPECT_EQ(+ch(2).rx_mhz, 160.0);
    // The same value passes once the limits are widened, so the refusal above was about range and
    // not about raster.
    EXPECT_TRUE(rx(2, "160.0", true).accept);
    EXPECT_TRUE(rx(2, "").accept);
    // Emptying the field stores 0.0, the value that stands for no frequency.
    EXPECT_EQ(+ch(2).rx_mhz, 0.0);
}

TEST_F(ChannelRules, CrystalBitsFollowTheFrequencies)
{
    ASSERT_TRUE(rx(0, "140.08").accept);
    EXPECT_TRUE(+ch(0).channel_bits & CH_RX_CRYSTAL);
    ASSERT_TRUE(rx(0, "141.0").accept);
    EXPECT_FALSE(+ch(0).channel_bits & CH_RX_CRYSTAL);

    ASSERT_TRUE(tx(1, "140.05").accept);
    // One entry sets both bits: the first transmit frequency is copied to receive, and the receive
    // crystal bit is worked out for the copy as well.
    EXPECT_EQ(+ch(1).channel_bits, CH_TX_CRYSTAL | CH_RX_CRYSTAL);
    ASSERT_TRUE(tx(1, "142.0").accept);
    // The receive side already holds 140.05, so 142.0 is not copied. Only the transmit bit is
    // worked out again.
    EXPECT_EQ(+ch(1).channel_bits, CH_RX_CRYSTAL);

    // An unchanged frequency leaves a hand-set bit alone.
    ch(3).channel_bits = CH_RX_CRYSTAL | CH_LOW_POWER;
    // Planting the value in the record makes the next entry an unchanged one. Otherwise the check
    // would see a new frequency and work out the crystal bit again.
    ch(3).rx_mhz = 145.0;
    ASSERT_TRUE(rx(3, "145.0").accept);
    EXPECT_EQ(+ch(3).channel_bits, CH_RX_CRYSTAL | CH_LOW_POWER);
    // Emptying the field clears the receive crystal bit.
    ASSERT_TRUE(rx(3, "").accept);
    EXPECT_EQ(+ch(3).channel_bits, CH_LOW_POWER);
}

struct TonvexCase {
    const char* text;
    bool accept;
    const char* message;
    int kind;
    int value;
};

TEST_F(ChannelRules, TonvexTextsBecomeKindAndValue)
{
    const char* const CODE = "Invalid Digital Tonvex Code";
    const char* const TONE = "Invalid Tone Tonvex";
    // A decimal point decides how a text is read: "100.0" is tone 13, while "100" is tried as a
    // code and refused with the code message. Leading zeros may be left out, and "340" gives the
    // same value 19 as "023". Blanks are skipped, so "1 00." is tone 13 as well. "X23" and ".5"
    // are refused without a message. The -1 entries are never compared.
    const TonvexCase cases[] = {
        {"023", true, "", TONVEX_CODE, 19},
        {"I023", true, "", TONVEX_INVERTED_CODE, 39},
        {"i023", true, "", TONVEX_INVERTED_CODE, 39},
        {"23", true, "", TONVEX_CODE, 19},
        {"340", true, "", TONVEX_CODE, 19},
        {"I25", true, "", TONVEX_INVERTED_CODE, 126},
        {"100.0", true, "", TONVEX_TONE, 13},
        {"67.0", true, "", TONVEX_TONE, 1},
        {"254.1", true, "", TONVEX_TONE, 50},
        {" 67.0", true, "", TONVEX_TONE, 1},
        {"1 00.", true, "", TONVEX_TONE, 13},
        {"100", false, CODE, -1, -1},
        {"I", false, CODE, -1, -1},
        {"I999", false, CODE, -1, -1},
        {"67.5", false, TONE, -1, -1},
        {"66.9", false, TONE, -1, -1},
        {"254.2", false, TONE, -1, -1},
        {"X23", false, "", -1, -1},
        {".5", false, "", -1, -1},
        {"", true, "", TONVEX_NONE, 0},
        {"N", true, "", TONVEX_NONE, 0},
        {"n", true, "", TONVEX_NONE, 0},
    };
    for (const TonvexCase& c : cases) {
        for (bool receive : {false, true}) {
            SCOPED_TRACE(std::string("'") + c.text + "' " + (receive ? "rx" : "tx"));
            start(0);
            ch(0).tx_tonvex_word = 0xF000;   // bits above the value are kept
            ch(0).rx_tonvex_word = 0xF000;
            // Starting from a tone shows two things: an accepted "" or "N" must really write
            // TONVEX_NONE, and a refused text must leave the kind as it was.
            ch(0).tx_tonvex_kind = ch(0).rx_tonvex_kind = TONVEX_TONE;
            Verdict v = tonvex(0, receive, c.text);
            EXPECT_EQ(v.accept, c.accept);
            EXPECT_EQ(msg(v), c.message);
            uint8_t kind = receive ? ch(0).rx_tonvex_kind : ch(0).tx_tonvex_kind;
            uint16_t word = receive ? ch(0).rx_tonvex_word : ch(0).tx_tonvex_word;
            if (c.accept) {
                EXPECT_EQ(kind, c.kind);
                // For "023" this is 0xF000 | 19 = 0xF013. For "" the value part becomes 0 and the
                // word stays 0xF000.
                EXPECT_EQ(word, 0xF000 | c.value);
                // The text is kept as typed, so "i023" stays in lower case and " 67.0" keeps its
                // blank, although kind and value come from the cleaned form.
                EXPECT_EQ(slot_text(receive ? ch(0).rx_tonvex_text : ch(0).tx_tonvex_text),
                          c.text);
            } else {
                EXPECT_EQ(kind, TONVEX_TONE);
                EXPECT_EQ(word, 0xF000);
            }
        }
    }
}

TEST_F(ChannelRules, FirstTransmitTonvexFillsReceiveOncePerChannel)
{
    ASSERT_TRUE(tonvex(1, false, "047").accept);
    EXPECT_EQ(slot_text(ch(1).rx_tonvex_text), "047");
    EXPECT_STREQ(e.rows[1].rx_tonvex_shown, "047");
    EXPECT_EQ(+ch(1).rx_tonvex_kind, TONVEX_CODE);
    // Plain 047 has the value 39, and so does inverted 023 in the table above. The value means
    // nothing without its kind.
    EXPECT_EQ(+ch(1).rx_tonvex_word, 39);
    EXPECT_EQ(in_use[1], 1);
    EXPECT_EQ(in_use[0], 0);

    ASSERT_TRUE(tonvex(1, true, "").accept);
    // Receive is empty again, yet nothing is copied, because the first transmit Tonvex has already
    // marked channel 1. This lets a user clear receive on purpose and keep it cleared.
    ASSERT_TRUE(tonvex(1, false, "100.0").accept);
    EXPECT_EQ(slot_text(ch(1).rx_tonvex_text), "");
    EXPECT_EQ(+ch(1).rx_tonvex_kind, TONVEX_NONE);
    EXPECT_EQ(+ch(1).tx_tonvex_kind, TONVEX_TONE);

    // A channel loaded with a receive frequency is marked and never copied.
    in_use[4] = 1;
    ASSERT_TRUE(tonvex(4, false, "100.0").accept);
    EXPECT_EQ(slot_text(ch(4).rx_tonvex_text), "");
    // Nor is an existing receive Tonvex replaced.
    ASSERT_TRUE(tonvex(5, true, "023").accept);
    ASSERT_TRUE(tonvex(5, false, "100.0").accept);
    EXPECT_EQ(slot_text(ch(5).rx_tonvex_text), "023");
}

TEST_F(ChannelRules, DigitalCodeForcesSteAndFreesItForTones)
{
    ASSERT_TRUE(e.access[0].ste_visitable);
    ASSERT_TRUE(tonvex(0, false, "023").accept);
    EXPECT_EQ(+ch(0).ste, 1);
    EXPECT_FALSE(e.access[0].ste_visitable);

    // The first code was also copied to receive, so changing transmit alone doesn't free STE. Both
    // directions must be without a code.
    ASSERT_TRUE(tonvex(0, false, "100.0").accept);
    EXPECT_FALSE(e.access[0].ste_visitable) << "receive still holds the code";
    ASSERT_TRUE(tonvex(0, true, "I023").accept);
    EXPECT_FALSE(e.access[0].ste_visitable);
    ASSERT_TRUE(tonvex(0, true, "71.9").accept);
    EXPECT_TRUE(e.access[0].ste_visitable);
    EXPECT_EQ(+ch(0).ste, 1) << "STE stays on";

    // A loaded channel with a code comes up with STE forced too.
    ch(9).rx_tonvex_kind = TONVEX_INVERTED_CODE;
    e.page = 1;
    // The record was changed behind the edit state, so loading has to apply the rule itself.
    // Channel 9 is row 1 of page 1 (8 + 1), and the load writes STE back to the record, not only
    // to the flags.
    load_rows(e);
    EXPECT_FALSE(e.access[1].ste_visitable);
    EXPECT_EQ(+ch(9).ste, 1);
}

TEST_F(ChannelRules, BusyNeedsAReceiveTonvex)
{
    EXPECT_FALSE(e.access[2].busy_shown);
    ASSERT_TRUE(tonvex(2, false, "100.0").accept);
    EXPECT_TRUE(e.access[2].busy_shown) << "the receive copy allows busy lock-out";
    ch(2).busy_lockout = 1;
    ASSERT_TRUE(busy_check(e, 2).accept);

    ASSERT_TRUE(tonvex(2, true, "").accept);
    EXPECT_FALSE(e.access[2].busy_shown);
    // Hiding the column is not enough: a lock-out left on would stay in the record where the user
    // could no longer switch it off.
    EXPECT_EQ(+ch(2).busy_lockout, 0);

    ASSERT_TRUE(tonvex(2, true, "N").accept);
    EXPECT_FALSE(e.access[2].busy_shown) << "N is no Tonvex";
}

TEST_F(ChannelRules, OptionToggleChecks)
{
    // STE without Tonvex in both directions warns but stays on.
    ch(0).ste = 1;
    // The toggle is already in the record when its check runs, so these tests set the record first
    // and then call the check.
    Verdict v = ste_check(e, 0);
    EXPECT_TRUE(v.accept);
    EXPECT_EQ(msg(v), "STE does not operate properly without RX and TX V.Xs");
    EXPECT_EQ(+ch(0).ste, 1);
    ch(0).tx_tonvex_kind = TONVEX_TONE;
    ch(0).rx_tonvex_kind = TONVEX_CODE;
    EXPECT_EQ(msg(ste_check(e, 0)), "");

    ch(1).ani = 1;
    EXPECT_TRUE(ani_check(e, 1).accept);
    p.ani_code = 0;
    v = ani_check(e, 1);
    EXPECT_FALSE(v.accept);
    EXPECT_EQ(msg(v), "Can not make selection. ANI is not programmed.");
    ch(1).ani = 0;
    EXPECT_TRUE(ani_check(e, 1).accept) << "switching it off again is always possible";

    ch(3).k7_group = 1;
    ch(3).busy_lockout = 1;
    v = busy_check(e, 3);
    EXPECT_FALSE(v.accept);
    EXPECT_EQ(msg(v), "T-K7 enabled on this channel, busy not allowed");
}

TEST_F(ChannelRules, SuperOrQuickByTheTableFormat)
{
    p.k7_not_qj[1] = 1;
    ch(5).k7_table = 1;
    // The format and table were written directly, so the flags must be worked out again. Table
    // numbers count from 0: channel 5 uses the second table, which is not in QJ format, while
    // channel 0 stays on the first.
    column_availability(e);
    EXPECT_TRUE(e.access[0].super_shown);
    EXPECT_FALSE(e.access[5].super_shown);
}

struct DecodeCase {
    const char* name;
    // A lambda without captures converts to this plain function pointer. It gets the personality
    // for tones and formats and the channel for its options.
    void (*setup)(Personality&, ChannelEntry&);
    const char* message;
};

// Fills tones A to D (index 0 to 3) of both tables. A tone of 0.0 counts as not programmed, so a
// case can fill everything and then take out just the one tone its rule needs.
void all_tones(Personality& p)
{
    for (int table = 0; table < 2; ++table)
        for (int tone = 0; tone < 4; ++tone)
            p.k7_tones[table][tone] = 1000.0;
}

TEST_F(ChannelRules, TypeK7DecodeRulesInTableOrder)
{
    const char* const BUSY = "Tx Busy lock-out already enabled on this channel.";
    // Most cases break a single rule. Group decode depends on the table format: A and D for QJ, C
    // and B otherwise. The last case breaks two rules, with only tone A present: individual lacks
    // B and group lacks D, and the individual message must win. The Table 2 text for super is
    // worded differently from its Table 1 text.
    const DecodeCase cases[] = {
        {"nothing set", [](Personality&, ChannelEntry&) {}, nullptr},
        {"individual with busy",
         [](Personality& p, ChannelEntry& c) { all_tones(p); c.k7_individual = 1; c.busy_lockout = 1; },
         BUSY},
        {"individual, table 1 without B",
         [](Personality& p, ChannelEntry& c) { all_tones(p); p.k7_tones[0][1] = 0.0; c.k7_individual = 1; },
         "Tone A and B should be programmed in Table 1 (F6 - Tone)."},
        {"individual, table 2 without A",
         [](Personality& p, ChannelEntry& c) {
             all_tones(p); p.k7_tones[1][0] = 0.0; c.k7_individual = 1; c.k7_table = 1;
         },
         "Tone A and B should be programmed in Table 2 (F6 - Tone)."},
        {"individual, all tones", [](Personality& p, ChannelEntry& c) { all_tones(p); c.k7_individual = 1; },
         nullptr},
        {"super, QJ, busy",
         [](Personality& p, ChannelEntry& c) { all_tones(p); c.k7_super = 1; c.busy_lockout = 1; }, BUSY},
        {"super, QJ, table 1 without D",
         [](Personality& p, ChannelEntry& c) { all_tones(p); p.k7_tones[0][3] = 0.0; c.k7_super = 1; },
         "Tone C and D should be programmed in Table 1 (F6 - Tone)."},
        {"super, QJ, table 2 without C",
         [](Personality& p, ChannelEntry& c) {
             all_tones(p); p.k7_tones[1][2] = 0.0; c.k7_super = 1; c.k7_table = 1;
         },
         "Tone C and D are not programmed in Table 2 (F6 - Tone)."},
        {"super on a table not in QJ format is not looked at",
         [](Personality& p, ChannelEntry& c) { p.k7_not_qj[0] = 1; c.k7_super = 1; c.busy_lockout = 1; },
         nullptr},
        {"quick, not QJ, busy",
         [](Personality& p, ChannelEntry& c) { all_tones(p); p.k7_not_qj[0] = 1; c.k7_quick = 1; c.busy_lockout = 1; },
         BUSY},
        {"quick, table 1 without B",
         [](Personality& p, ChannelEntry& c) { p.k7_not_qj[0] = 1; c.k7_quick = 1; },
         "Tone B should be programmed in Table 1 (F6 - Tone)."},
        {"quick, table 2 without B",
         [](Personality& p, ChannelEntry& c) { p.k7_not_qj[1] = 1; c.k7_quick = 1; c.k7_table = 1; },
         "Tone B should be programmed in Table 2 (F6 - Tone)."},
        {"quick on a QJ table is not looked at",
         [](Personality&, ChannelEntry& c) { c.k7_quick = 1; c.busy_lockout = 1; }, nullptr},
        {"group with busy",
         [](Personality& p, ChannelEntry& c) { all_tones(p); c.k7_group = 1; c.busy_lockout = 1; }, BUSY},
        {"group, table 1 QJ without A",
         [](Personality& p, ChannelEntry& c) { all_tones(p); p.k7_tones[0][0] = 0.0; c.k7_group = 1; },
         "Tone A and D should be programmed in Table 1 (F6 - Tone)."},
        {"group, table 1 not QJ without C",
         [](Personality& p, ChannelEntry& c) {
             all_tones(p); p.k7_not_qj[0] = 1; p.k7_tones[0][2] = 0.0; c.k7_group = 1;
         },
         "Tone C and B should be programmed in Table 1 (F6 - Tone)."},
        {"group, table 2 QJ without D",
         [](Personality& p, ChannelEntry& c) {
             all_tones(p); p.k7_tones[1][3] = 0.0; c.k7_group = 1; c.k7_table = 1;
         },
         "Tone A and D should be programmed in Table 2 (F6 - Tone)."},
        {"group, table 2 not QJ without B",
         [](Personality& p, ChannelEntry& c) {
             all_tones(p); p.k7_not_qj[1] = 1; p.k7_tones[1][1] = 0.0; c.k7_group = 1; c.k7_table = 1;
         },
         "Tone C and B should be programmed in Table 2 (F6 - Tone)."},
        {"individual before group",
         [](Personality& p, ChannelEntry& c) {
             p.k7_tones[0][0] = 1000.0; c.k7_group = 1; c.k7_individual = 1;
         },
         "Tone A and B should be programmed in Table 1 (F6 - Tone)."},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first and the last channel together show that the search covers both ends of the
        // channel list.
        for (int channel : {0, 15}) {
            personality_new(p, 0);
            c.setup(p, p.channels[channel]);
            const char* got = k7_decode_problem(p);
            // The "-" keeps a null result apart from an empty message, which msg() would not do.
            EXPECT_EQ(std::string(got ? got : "-"), std::string(c.message ? c.message : "-"));
        }
    }
}

TEST_F(ChannelRules, DecodeCheckSeesAllChannels)
{
    // Another page's channel breaks the rule although this row is fine.
    ch(12).k7_group = 1;
    ch(0).k7_individual = 1;
    all_tones(p);
    // Channel 0 needs only A and B and still passes. Channel 12 is on the QJ table 1 and needs A
    // and D, so it alone causes the refusal while page 0 is on the screen.
    p.k7_tones[0][3] = 0.0;
    Verdict v = k7_decode_check(e);
    EXPECT_FALSE(v.accept);
    EXPECT_EQ(msg(v), "Tone A and D should be programmed in Table 1 (F6 - Tone).");
}

TEST_F(ChannelRules, PersonalityCheck)
{
    EXPECT_EQ(personality_problem(p), nullptr) << "a fresh personality passes";

    ch(3).tx_mhz = 150.0;
    EXPECT_STREQ(personality_problem(p), "Invalid TX/RX frequency pair. Please enter RX frequency.");
    ch(3).rx_mhz = 150.0;
    EXPECT_EQ(personality_problem(p), nullptr);

    // Puts channels 0 to 3 in use, so 3 is the last valid choice for the home channel and for the
    // priority channel below.
    for (int c = 0; c < 4; ++c)
        ch(c).rx_mhz = 150.0;
    p.home_active = 1;
    p.home_channel = 5;
    EXPECT_STREQ(personality_problem(p), "Invalid Home Channel.");
    p.home_channel = 3;
    EXPECT_EQ(personality_problem(p), nullptr);
    p.home_channel = NO_CHANNEL;
    EXPECT_STREQ(personality_problem(p), "Invalid Home Channel.");
    // Switched off because the home channel is still NO_CHANNEL and would be reported in place of
    // the priority channel.
    p.home_active = 0;

    p.scan_mode = 1;
    p.priority_channel = 4;
    EXPECT_STREQ(personality_problem(p), "Invalid Priority 1 Channel.");
    p.priority_channel = 3;
    EXPECT_EQ(personality_problem(p), nullptr);
    p.scan_mode = 0;

    // A dialing number left with a time of 0 never reaches a radio.
    set_slot_text(p.dial[1].digits, "911");
    p.dial[1].start_gap_ms = 100;
    // One time of 0 is enough to fail when digits are present. The index counts from 0, so dial[1]
    // is location 2 in the message.
    p.dial[1].digit_ms = 0;
    p.dial[1].gap_ms = 100;
    EXPECT_STREQ(personality_problem(p), "Dialing location 2 needs its times (F7 Option, F8 DTMF).");
    p.dial[1].digit_ms = 5000;
    EXPECT_EQ(personality_problem(p), nullptr);
    set_slot_text(p.dial[1].digits, "");
    p.dial[1].start_gap_ms = 0;
    EXPECT_EQ(personality_problem(p), nullptr) << "an unused location keeps any times of 0";

    // No channel in use counts as one channel.
    personality_new(p, 0);
    p.scan_mode = 1;
    // With no frequencies at all, channel 0 is still accepted as the priority channel.
    p.priority_channel = 0;
    EXPECT_EQ(personality_problem(p), nullptr);

    ch(7).k7_quick = 1;
    p.k7_not_qj[0] = 1;
    // The pre-save check includes the decode rules. Scan and its priority channel are still set
    // but valid, so they don't hide this message.
    EXPECT_STREQ(personality_problem(p), "Tone B should be programmed in Table 1 (F6 - Tone).");
}

TEST_F(ChannelRules, PagingLoadsTheRowsFromTheChannels)
{
    ASSERT_TRUE(tx(0, "150.0").accept);
    ASSERT_TRUE(tonvex(0, false, "023").accept);
    page_turn(e, false);   // PgUp on page 0 keeps the page
    EXPECT_EQ(e.page, 0);
    EXPECT_EQ(e.rows[0].number, 1);

    ch(9).tx_mhz = 140.0;
    ch(9).rx_mhz = 141.0;
    set_slot_text(ch(9).rx_tonvex_text, "100.0");
    page_turn(e, true);
    EXPECT_EQ(e.page, 1);
    // Row numbers count from 1: page 1, row 0 is 8 + 0 + 1 = 9.
    EXPECT_EQ(e.rows[0].number, 9);
    EXPECT_EQ(e.rows[7].number, 16);
    EXPECT_EQ(e.rows[1].tx_shown, 140.0);
    EXPECT_STREQ(e.rows[1].rx_tonvex_shown, "100.0");
    // Only the receive text was planted, not the kind, and that is enough for the row to offer
    // busy lock-out after loading.
    EXPECT_TRUE(e.access[1].busy_shown);
    EXPECT_FALSE(e.access[0].busy_shown);

    // The row index is relative to the page, so row 1 on page 1 must write to channel 9 and not to
    // channel 1.
    ASSERT_TRUE(rx(1, "142.0").accept);
    page_turn(e, true);   // PgDn on page 1 keeps the page
    EXPECT_EQ(e.page, 1);
    EXPECT_EQ(+ch(9).rx_mhz, 142.0);
    EXPECT_EQ(e.rows[1].rx_shown, 142.0);

    page_turn(e, false);
    EXPECT_EQ(e.page, 0);
    // The rows were overwritten by page 1 in between, so these values can only come back from the
    // channel records.
    EXPECT_EQ(e.rows[0].tx_shown, 150.0);
    EXPECT_STREQ(e.rows[0].tx_tonvex_shown, "023");
}

}  // namespace
