// The editor's option screens seen through a real terminal: qvr runs on a
// pseudo-terminal in its own directory, the tests type as a user would and
// check the screens, the personality file written and its printout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/term_harness.h"
#include "tests/testutil.h"

namespace {

using term::Terminal;

const std::string QVR = std::string(QVR_BIN_DIR) + "/qvr";
const std::string QVRPT = std::string(QVR_BIN_DIR) + "/qvrpt";

// Screen positions (window origin + field position) of the fields used.
// Channel data screen: row r of the channels on screen row 11 + r.
constexpr int CH_ROW = 11, CH_TX = 5, CH_TB = 60, CH_IND = 63, CH_SPR = 71, CH_QCK = 75;
// Type-K7 tone table: window at row 5, column 20.
constexpr int TONE_POWER_UP_ROW = 8, TONE_POWER_UP_COL = 44;
constexpr int QJ_ROW = 13, QJ1_COL = 40, QJ2_COL = 50;
// Tones B, C and D follow on the next three rows. Enter goes down the column of table 1 and then
// to tone A of table 2.
constexpr int TONE_A_ROW = 15, TONE1_COL = 39, TONE2_COL = 49;
// Radio options: window at row 5, column 17.
constexpr int OPT_COL = 53, CCT_ROW = 8, ALERT_ROW = 9, LIGHT_ROW = 10, REF_ROW = 12;
constexpr int VX_ROW = 13, VX_COL = 50, POWER_ROW = 15, POWER_COL = 48;
// ANI, emergency and home: window at row 5, column 14; fields at column 52.
constexpr int ANI_COL = 52, ANI_CODE_ROW = 8, ANI_DELAY_ROW = 9, ANI_END_ROW = 10;
// Rows 14 to 16 are on the screen only while the emergency function is on, and row 19 only while
// the home function is on. Enter passes over hidden rows, so the number of key presses between two
// fields depends on these flags.
constexpr int ANI_BEEP_ROW = 11, EMERGENCY_ROW = 13, REPEATS_ROW = 14, GAP_ROW = 15;
constexpr int EMER_BEEP_ROW = 16, HOME_ON_ROW = 18, HOME_ROW = 19, DETAIL_LABEL_COL = 24;
// Scan options: window at row 7, column 17; fields at column 53.
constexpr int SCAN_COL = 53, HANG_ROW = 10, PTT_HANG_ROW = 11, SCAN_VX_ROW = 12;
// The fields lie on consecutive rows in the order Enter visits them, which lets the tests walk
// through them with a loop over the rows.
constexpr int SCAN_TX_ROW = 13, PR1_BEEP_ROW = 14, MODE_ROW = 15, PRIORITY_ROW = 16;
// Automatic dialing table: window at row 5, column 15; location k on row 10 + 2k.
constexpr int DIAL_DIGITS = 28, DIAL_START = 43, DIAL_DIGIT = 51, DIAL_GAP = 59;
int dial_row(int k) { return 10 + 2 * k; }

// Each test runs its own qvr process in an empty temporary directory and begins on the channel
// data screen, at the transmit field of channel 1. The helpers pair a key with a wait for its
// visible result, so a test does not run ahead of the program.
class OptionScreens : public ::testing::Test {
protected:
    // Declared before the terminal and therefore destroyed after it: members go in reverse order.
    testutil::TempDir dir;
    Terminal t;

    void SetUp() override
    {
        term::RunOptions options;
        options.cwd = dir.path();
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on the
        // starting position.
        ASSERT_TRUE(t.start(QVR, {}, options));
        ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
        t.send_key("F4");
        ASSERT_TRUE(t.wait_text(6, 30, "Channel Data Screen")) << t.screen_dump();
        ASSERT_TRUE(cursor_at(CH_ROW, CH_TX));
    }

    // Reads the program's output in slices of 20 ms until the cursor arrives, at most 1000 times
    // with the default timeout. The output is pumped before each comparison, since the cursor
    // position changes only as output is processed.
    bool cursor_at(int row, int col, int timeout_ms = 20000)
    {
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            t.pump(20);
            if (t.cursor_row() == row && t.cursor_col() == col)
                return true;
        }
        // The failure is recorded here, with the screen. Callers wrap the call in ASSERT_TRUE to
        // stop the test as well, and the function cannot be used to check that the cursor is
        // somewhere else.
        ADD_FAILURE() << "cursor at " << t.cursor_row() << "," << t.cursor_col() << ", want "
                      << row << "," << col << "\n"
                      << t.screen_dump();
        return false;
    }

    // The title bar's screen code, which ends at column 74.
    bool title_code(const std::string& code)
    {
        // The start column is worked out from the fixed end: the four characters of "L2-C" start
        // at 75 - 4 = 71 and fill columns 71 to 74.
        return t.wait_text(2, 75 - static_cast<int>(code.size()), code);
    }

    // A message box with text, dismissed with Enter.
    void expect_message(const std::string& text)
    {
        ASSERT_TRUE(t.wait_text_anywhere(text)) << t.screen_dump();
        t.send_key("Enter");
        // Waiting until the text has gone matters when the next value is refused with the same
        // message: the old box would otherwise be taken for the new one.
        ASSERT_TRUE(t.wait_text_gone(text)) << t.screen_dump();
    }

    // The field under the cursor cleared, text typed and the field left with key.
    void enter(const std::string& text, const std::string& key = "Enter")
    {
        // Without clearing, the typed characters would meet the field's old contents. It also
        // gives an empty text a meaning: the field is left blank.
        t.send_key("Ctrl-X");
        t.type(text);
        t.send_key(key);
    }

    // A value refused with message: the cursor stays in the field.
    void refused(const std::string& text, const std::string& message, int row, int col)
    {
        enter(text);
        expect_message(message);
        // A refusal has to hold the cursor, so the next value can be typed straight away without
        // moving back.
        ASSERT_TRUE(cursor_at(row, col)) << "the cursor stays on the field";
    }

    // A value accepted: the cursor moves on to (row, col).
    void accepted(const std::string& text, int row, int col)
    {
        enter(text);
        // The position is that of the next field, not of the one just filled. Where a field is the
        // last on its screen, this is the first field again.
        ASSERT_TRUE(cursor_at(row, col)) << "after " << text;
    }

    void open_tone_table()
    {
        // Valid from the channel data screen only. On the options screen the same key opens the
        // scan options.
        t.send_key("F6");
        ASSERT_TRUE(t.wait_text(6, 32, "Type-K7 Tone Table")) << t.screen_dump();
        ASSERT_TRUE(title_code("L2-C")) << t.screen_dump();
        ASSERT_TRUE(cursor_at(TONE_POWER_UP_ROW, TONE_POWER_UP_COL));
    }

    void open_options()
    {
        t.send_key("F7");
        ASSERT_TRUE(t.wait_text(6, 35, "Radio Options")) << t.screen_dump();
        ASSERT_TRUE(title_code("L2-D")) << t.screen_dump();
        ASSERT_TRUE(cursor_at(CCT_ROW, OPT_COL));
    }

    // From the channel data screen through the options screen's key.
    void open_from_options(const std::string& key, int title_row, int title_col,
                           const std::string& title, const std::string& code)
    {
        // The options screen comes first because the key has another meaning before it is open: F7
        // opens the options from the channel data screen, and the A.N.I. screen from the options.
        open_options();
        t.send_key(key);
        ASSERT_TRUE(t.wait_text(title_row, title_col, title)) << t.screen_dump();
        ASSERT_TRUE(title_code(code)) << t.screen_dump();
    }

    // Back from a screen opened by the options screen, and back from that.
    void back_to_channels()
    {
        t.send_key("Esc");
        ASSERT_TRUE(title_code("L2-D")) << t.screen_dump();
        // The options screen is entered at its first field again, whichever key had left it.
        ASSERT_TRUE(cursor_at(CCT_ROW, OPT_COL));
        t.send_key("Esc");
        ASSERT_TRUE(title_code("L1-B")) << t.screen_dump();
    }

    // Channel 1 in use: 150.0 MHz typed as its transmit frequency.
    void use_channel_1()
    {
        // Leaving with Home puts the cursor back on the first field, where the test started. The
        // frequency is typed at column 5 and waited for at column 15. From then on channel 1 can
        // be named as priority or home channel, which an unused channel cannot.
        enter("150.0", "Home");
        ASSERT_TRUE(t.wait_text(CH_ROW, 15, "150.00000")) << t.screen_dump();
        ASSERT_TRUE(cursor_at(CH_ROW, CH_TX));
    }

    void save_as(const std::string& name)
    {
        // Esc brings up the save window only from the channel data screen, so other screens must
        // be closed first. The name is given without its extension; the file appears as name.QVR.
        t.send_key("Esc");
        ASSERT_TRUE(t.wait_text_anywhere("Save Personality")) << t.screen_dump();
        enter(name, "F1");
        ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
        // The name in the directory listing shows that the file is there before the test reads it.
        ASSERT_TRUE(t.wait_text_anywhere(name)) << t.screen_dump();
    }

    std::vector<uint8_t> file(const std::string& name)
    {
        // The bytes are turned into unsigned values, so that those above 127 do not compare as
        // negative numbers.
        std::string bytes = testutil::read_file(dir / name);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
};

uint16_t u16(const std::vector<uint8_t>& b, size_t at)
{
    // Low byte first: 0x88 followed by 0x13 gives 0x1388, which is 5000.
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

TEST_F(OptionScreens, ToneRangeAndToneDOfATableOutOfQjFormat)
{
    open_tone_table();
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(QJ_ROW, QJ1_COL));
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(QJ_ROW, QJ2_COL));
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(TONE_A_ROW, TONE1_COL));

    const std::string range = "Valid range is 288.5 Hz to 2468.2 Hz";
    refused("288.4", range, TONE_A_ROW, TONE1_COL);
    // 288.5 and 2468.2 are the limits themselves and must be accepted, while the values a tenth
    // outside them are refused just before.
    accepted("288.5", TONE_A_ROW + 1, TONE1_COL);
    refused("2468.3", range, TONE_A_ROW + 1, TONE1_COL);
    accepted("2468.2", TONE_A_ROW + 2, TONE1_COL);
    accepted("", TONE_A_ROW + 3, TONE1_COL);   // empty: not programmed
    accepted("1000", TONE_A_ROW, TONE2_COL);   // tone D of table 1

    // Table 1 out of QJ format: its tone D disappears when the toggle is left.
    t.send_key("Home");
    ASSERT_TRUE(cursor_at(TONE_POWER_UP_ROW, TONE_POWER_UP_COL));
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(QJ_ROW, QJ1_COL));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(QJ_ROW, QJ1_COL, "No ")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(QJ_ROW, QJ2_COL));
    EXPECT_TRUE(t.wait_text(TONE_A_ROW + 3, TONE1_COL, "      ")) << t.screen_dump();
    // The row label stays, because table 2 is still in QJ format and keeps its tone D.
    EXPECT_TRUE(t.wait_text(TONE_A_ROW + 3, 25, "Tone D"));
    t.send_key("Left");
    ASSERT_TRUE(cursor_at(QJ_ROW, QJ1_COL));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(QJ_ROW, QJ1_COL, "Yes")) << t.screen_dump();
    t.send_key("Enter");
    // The tone was only hidden: returning to QJ format shows the value entered before.
    ASSERT_TRUE(t.wait_text(TONE_A_ROW + 3, TONE1_COL, "1000.0")) << t.screen_dump();

    t.send_key("Esc");
    ASSERT_TRUE(title_code("L1-B")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(6, 30, "Channel Data Screen"));
    save_as("TONES");
    std::vector<uint8_t> b = file("TONES.QVR");
    ASSERT_EQ(b.size(), 1288u);
    double tones[4];
    // The four tones of table 1 are 8-byte doubles starting at byte 794, so tone B is at 802.
    // Copying avoids reading doubles from an address that is not aligned for them.
    std::memcpy(tones, b.data() + 794, sizeof tones);
    EXPECT_EQ(tones[0], 288.5);
    EXPECT_EQ(tones[1], 2468.2);
    EXPECT_EQ(tones[2], 0.0);
    EXPECT_EQ(tones[3], 1000.0);
    // 2468.2 is 0x40A34866 66666666 in the file.
    const uint8_t tone_b[8] = {0x66, 0x66, 0x66, 0x66, 0x66, 0x48, 0xA3, 0x40};
    EXPECT_EQ(std::memcmp(b.data() + 802, tone_b, 8), 0);
    // Table 1 was switched back before leaving, so neither table is marked as out of QJ format.
    EXPECT_EQ(b[22], 0);
    EXPECT_EQ(b[23], 0);
}

TEST_F(OptionScreens, TableTwoOutOfQjFormatOffersQuickCallOnItsChannels)
{
    for (int i = 0; i < 8; ++i)
        t.send_key("Enter");
    // The eight keys are sent without waiting in between. This one check confirms that they all
    // arrived and led from the transmit field to the table field.
    ASSERT_TRUE(cursor_at(CH_ROW, CH_TB));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(CH_ROW, CH_TB, "2")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(CH_ROW, CH_IND));
    EXPECT_TRUE(t.wait_text(CH_ROW, CH_SPR, "No ")) << "table 2 is in QJ format yet";

    open_tone_table();
    t.send_key("Enter");
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(QJ_ROW, QJ2_COL));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(QJ_ROW, QJ2_COL, "No ")) << t.screen_dump();
    // The toggle is left with Esc and not with Enter, and the new setting must count all the same.
    t.send_key("Esc");
    ASSERT_TRUE(title_code("L1-B")) << t.screen_dump();

    // Row 1 (table 2): Qck instead of Spr; row 2 (table 1) unchanged.
    ASSERT_TRUE(t.wait_text(CH_ROW, CH_QCK, "No ")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(CH_ROW, CH_SPR, "   "));
    EXPECT_TRUE(t.wait_text(CH_ROW + 1, CH_SPR, "No "));
    EXPECT_TRUE(t.wait_text(CH_ROW + 1, CH_QCK, "   "));
    // Closing the tone table returns the cursor to the channel field it was called from, not to
    // the first field.
    ASSERT_TRUE(cursor_at(CH_ROW, CH_IND));
    t.send_key("Enter");
    t.send_key("Enter");
    EXPECT_TRUE(cursor_at(CH_ROW, CH_QCK)) << "Spr is passed over, Qck reached";
}

TEST_F(OptionScreens, CarrierControlTimerAndTheOscillatorWarning)
{
    open_options();
    // Field help beside the form, window help across the screen.
    t.send_key("F9");
    // The two helps are told apart by position as well as text: this one starts at column 22, the
    // one for the whole window at column 2.
    ASSERT_TRUE(t.wait_text(6, 22, "CARRIER CONTROL TIMER")) << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_gone("CARRIER CONTROL TIMER")) << t.screen_dump();
    t.send_key("Shift-F9");
    ASSERT_TRUE(t.wait_text(6, 2, "RADIO OPTIONS")) << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text(6, 35, "Radio Options")) << t.screen_dump();
    // After both helps the cursor must be back in the field, or the refusals below would type
    // elsewhere.
    ASSERT_TRUE(cursor_at(CCT_ROW, OPT_COL));
    refused("226", "CCT range is 0 to 225 seconds", CCT_ROW, OPT_COL);
    refused("50", "CCT value is not divisable by 15", CCT_ROW, OPT_COL);
    refused("60.5", "Invalid data. Please enter numeric data.", CCT_ROW, OPT_COL);
    accepted("225", ALERT_ROW, OPT_COL);
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(LIGHT_ROW, OPT_COL));
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(REF_ROW, OPT_COL));
    // The field asks for the standard oscillator, while the record flags the alternative one.
    // "Yes" here is therefore a flag of 0, and switching to "No" is what brings the warning.
    EXPECT_TRUE(t.wait_text(REF_ROW, OPT_COL, "Yes"));

    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(REF_ROW, OPT_COL, "No ")) << t.screen_dump();
    t.send_key("Enter");
    expect_message("Alt REF.OSC is selected. Be sure Alt REF.OSC is installed.");
    // The message is a warning and not a refusal: once dismissed, the cursor moves on and the
    // choice stands.
    ASSERT_TRUE(cursor_at(VX_ROW, VX_COL));
    EXPECT_TRUE(t.wait_text(REF_ROW, OPT_COL, "No ")) << "the new value is kept";

    t.send_key("Up");
    ASSERT_TRUE(cursor_at(REF_ROW, OPT_COL));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(REF_ROW, OPT_COL, "Yes")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(VX_ROW, VX_COL)) << "no warning for the standard oscillator";
    EXPECT_TRUE(t.wait_text_gone("Alt REF.OSC")) << t.screen_dump();

    t.send_key("Esc");
    ASSERT_TRUE(title_code("L1-B")) << t.screen_dump();
    save_as("CCT");
    std::vector<uint8_t> b = file("CCT.QVR");
    ASSERT_EQ(b.size(), 1288u);
    // The timer is stored in steps of 15 seconds: 225 / 15 = 15.
    EXPECT_EQ(u16(b, 2), 15);   // 225 s
    EXPECT_EQ(b[1], 0);         // standard oscillator again
}

TEST_F(OptionScreens, AniDelaysEmergencyLinesAndHomeChannel)
{
    open_from_options("F7", 6, 27, "A.N.I. Options Programming", "L3-C");
    ASSERT_TRUE(cursor_at(ANI_CODE_ROW, ANI_COL));
    // A new personality has an ANI code, the emergency function off: its
    // three lines are hidden.
    EXPECT_TRUE(t.wait_text(EMERGENCY_ROW, 22, "Enable Emergency")) << t.screen_dump();
    // The blank stands before the word here and after it in the beep field below. The comparison
    // is exact, so the expected text must follow the field.
    EXPECT_TRUE(t.wait_text(EMERGENCY_ROW, ANI_COL, " No"));
    EXPECT_TRUE(t.wait_text_gone("How many repeat xmits")) << t.screen_dump();

    refused("16384", "Maximum value is 16383", ANI_CODE_ROW, ANI_COL);
    refused("65537", "Maximum value is 16383", ANI_CODE_ROW, ANI_COL);
    accepted("16383", ANI_DELAY_ROW, ANI_COL);
    refused("2100", "Enter value between 0 and 2000", ANI_DELAY_ROW, ANI_COL);
    refused("250", "Enter value in 100 msec steps", ANI_DELAY_ROW, ANI_COL);
    accepted("2000", ANI_END_ROW, ANI_COL);
    // Going back up allows a second value in the same field. 0 replaces the 2000 just accepted and
    // is what the file must hold in the end.
    t.send_key("Up");
    ASSERT_TRUE(cursor_at(ANI_DELAY_ROW, ANI_COL));
    accepted("0", ANI_END_ROW, ANI_COL);
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(ANI_BEEP_ROW, ANI_COL));
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(EMERGENCY_ROW, ANI_COL));

    // Tab shows and hides the three lines at once, the cursor staying put.
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(EMERGENCY_ROW, ANI_COL, "Yes")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(REPEATS_ROW, DETAIL_LABEL_COL, "How many repeat xmits"));
    EXPECT_TRUE(t.wait_text(GAP_ROW, DETAIL_LABEL_COL, "Delay between repeats"));
    EXPECT_TRUE(t.wait_text(EMER_BEEP_ROW, DETAIL_LABEL_COL, "Beep on transmit"));
    EXPECT_TRUE(t.wait_text(EMER_BEEP_ROW, ANI_COL, "No ")) << "cleared while hidden";
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(EMERGENCY_ROW, ANI_COL, " No")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text_gone("How many repeat xmits")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text_gone("Beep on transmit"));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(REPEATS_ROW, DETAIL_LABEL_COL, "How many repeat xmits"));
    // Only the lines below have changed; the cursor is still on the toggle after three presses.
    ASSERT_TRUE(cursor_at(EMERGENCY_ROW, ANI_COL));

    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(REPEATS_ROW, ANI_COL));
    accepted("0", GAP_ROW, ANI_COL);
    // 0 was accepted for the repeats one line above but is refused for the gap.
    refused("0", "Value is not between 1 and 15", GAP_ROW, ANI_COL);
    refused("16", "Value is not between 1 and 15", GAP_ROW, ANI_COL);
    accepted("15", EMER_BEEP_ROW, ANI_COL);
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(HOME_ON_ROW, ANI_COL));

    // Home function: its channel line follows the flag; an unused channel
    // is refused, 0 clears it.
    EXPECT_TRUE(t.wait_text_gone("Home Channel"));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(HOME_ON_ROW, ANI_COL, "Yes")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(HOME_ROW, DETAIL_LABEL_COL, "Home Channel"));
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(HOME_ROW, ANI_COL));
    // No channel has a frequency in this test, so any number from 1 up would be refused. Only 0
    // gets past the field.
    refused("3", "Invalid Home Channel. Try a different channel.", HOME_ROW, ANI_COL);
    // The home channel is the last field, so the cursor goes on to the first.
    accepted("0", ANI_CODE_ROW, ANI_COL);

    // Without an ANI code the emergency function leaves the screen.
    accepted("", ANI_DELAY_ROW, ANI_COL);
    ASSERT_TRUE(t.wait_text_gone("Enable Emergency")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text_gone("How many repeat xmits"));
    t.send_key("Up");
    ASSERT_TRUE(cursor_at(ANI_CODE_ROW, ANI_COL));
    accepted("7", ANI_DELAY_ROW, ANI_COL);
    ASSERT_TRUE(t.wait_text(EMERGENCY_ROW, 22, "Enable Emergency")) << t.screen_dump();
    // The emergency function was hidden but not switched off, so its three lines return together
    // with it.
    ASSERT_TRUE(t.wait_text(REPEATS_ROW, DETAIL_LABEL_COL, "How many repeat xmits"));
    // The home function stays on without a channel: switched off for saving.
    for (int i = 0; i < 7; ++i)
        t.send_key("Enter");
    // Seven steps from the delay: end, end beep, emergency, its three lines and then this toggle.
    // The count holds only while the emergency lines are shown.
    ASSERT_TRUE(cursor_at(HOME_ON_ROW, ANI_COL));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text_gone("Home Channel")) << t.screen_dump();

    back_to_channels();
    save_as("ANI");
    std::vector<uint8_t> b = file("ANI.QVR");
    ASSERT_EQ(b.size(), 1288u);
    // 16 is one past the last channel index, 15, and stands for no channel.
    EXPECT_EQ(b[12], 16);          // home channel cleared
    EXPECT_EQ(b[13], 0);           // home function off
    EXPECT_EQ(b[14], 1);           // emergency on
    EXPECT_EQ(b[15], 0);           // its beep cleared while hidden
    EXPECT_EQ(u16(b, 918), 0);     // delay 0 ms
    EXPECT_EQ(u16(b, 920), 7);     // ANI code
    EXPECT_EQ(u16(b, 922), 0);     // repeats
    // Repeats and gap were entered before the code was cleared and typed again, so hiding them has
    // kept their values. Only the beep is reset by hiding.
    EXPECT_EQ(u16(b, 924), 15);    // gap
}

TEST_F(OptionScreens, ScanModesHangTimesAndThePriorityChannel)
{
    // Gives the priority field one channel it can accept. Channel 2 stays unused and serves as the
    // refused one.
    use_channel_1();
    open_from_options("F6", 8, 34, "Scan Options", "L3-B");
    ASSERT_TRUE(cursor_at(HANG_ROW, SCAN_COL));
    // 20 tenths, the setting of a new personality.
    EXPECT_TRUE(t.wait_text(HANG_ROW, SCAN_COL, "2.0")) << t.screen_dump();

    const std::string hang = "Incorrect Hang Time value. Enter between 0.3 and 5.0 sec";
    refused("0.2", hang, HANG_ROW, SCAN_COL);
    refused("5.1", hang, HANG_ROW, SCAN_COL);
    accepted("0.3", PTT_HANG_ROW, SCAN_COL);
    t.send_key("Up");
    ASSERT_TRUE(cursor_at(HANG_ROW, SCAN_COL));
    accepted("5.0", PTT_HANG_ROW, SCAN_COL);
    t.send_key("Up");
    ASSERT_TRUE(cursor_at(HANG_ROW, SCAN_COL));
    accepted("0.7", PTT_HANG_ROW, SCAN_COL);
    // The cursor is on the row above the first of these, so each Enter must reach exactly the row
    // being counted.
    for (int row = SCAN_VX_ROW; row <= MODE_ROW; ++row) {
        t.send_key("Enter");
        ASSERT_TRUE(cursor_at(row, SCAN_COL));
    }

    // FRONT, FIXED, SELEC, FRONT; the priority field only in fixed mode.
    EXPECT_TRUE(t.wait_text(MODE_ROW, SCAN_COL, "FRONT")) << t.screen_dump();
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(MODE_ROW, SCAN_COL, "FIXED")) << t.screen_dump();
    ASSERT_TRUE(cursor_at(MODE_ROW, SCAN_COL));
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(PRIORITY_ROW, SCAN_COL));
    const std::string bad = "Invalid Priority 1 Channel. Try a different channel.";
    refused("17", bad, PRIORITY_ROW, SCAN_COL);
    refused("2", bad, PRIORITY_ROW, SCAN_COL);   // no receive frequency
    // An empty field means no channel, which fixed mode does not accept when the field is left
    // with Enter.
    refused("", bad, PRIORITY_ROW, SCAN_COL);
    accepted("1", HANG_ROW, SCAN_COL);
    for (int row = PTT_HANG_ROW; row <= MODE_ROW; ++row)
        t.send_key("Enter");
    // Five steps from the first field to the mode, checked once at the end.
    ASSERT_TRUE(cursor_at(MODE_ROW, SCAN_COL));
    EXPECT_TRUE(t.wait_text(PRIORITY_ROW, SCAN_COL, "1 "));

    // Leaving fixed mode drops the priority channel.
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(MODE_ROW, SCAN_COL, "SELEC")) << t.screen_dump();
    // Blank here could mean no more than that the field is hidden. The return to FIXED further
    // down shows that the channel itself is gone.
    EXPECT_TRUE(t.wait_text(PRIORITY_ROW, SCAN_COL, "  "));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(MODE_ROW, SCAN_COL, "FRONT")) << t.screen_dump();
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(MODE_ROW, SCAN_COL, "FIXED")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(PRIORITY_ROW, SCAN_COL, "  ")) << "no priority channel any more";
    // An empty priority field can be left upwards, back to the mode.
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(PRIORITY_ROW, SCAN_COL));
    // Up is let through where Enter would be refused. Otherwise fixed mode could not be left again
    // without a usable channel.
    t.send_key("Up");
    ASSERT_TRUE(cursor_at(MODE_ROW, SCAN_COL));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(MODE_ROW, SCAN_COL, "SELEC")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(HANG_ROW, SCAN_COL)) << "the hidden priority field is passed over";
    accepted("0.7", PTT_HANG_ROW, SCAN_COL);

    back_to_channels();
    save_as("SCAN");
    std::vector<uint8_t> b = file("SCAN.QVR");
    ASSERT_EQ(b.size(), 1288u);
    EXPECT_EQ(b[8], 7);     // 0.7 s in tenths
    EXPECT_EQ(b[9], 2);     // select
    // The channel accepted earlier must not reach the file, since the scan mode saved is no longer
    // fixed.
    EXPECT_EQ(b[10], 16);   // no priority channel
}

TEST_F(OptionScreens, DialingNumbersAndTimes)
{
    open_from_options("F8", 6, 29, "Automatic Dialing Table", "L3-D");
    ASSERT_TRUE(cursor_at(dial_row(1), DIAL_DIGITS));
    const std::string digits = "Invalid data. Valid entries are 0 - 9, * and #";
    refused("91 1", digits, dial_row(1), DIAL_DIGITS);
    refused("9A", digits, dial_row(1), DIAL_DIGITS);
    // Leads from the number to the first of its three times. After the third time the cursor goes
    // to the number of the next location.
    accepted("911*#", dial_row(1), DIAL_START);
    const std::string range = "Valid range is 100 msec to 5000 msec";
    refused("5100", range, dial_row(1), DIAL_START);
    refused("50", range, dial_row(1), DIAL_START);
    refused("150", "Value is not divisable by 100", dial_row(1), DIAL_START);
    refused("", range, dial_row(1), DIAL_START);   // the location has a number
    accepted("100", dial_row(1), DIAL_DIGIT);
    accepted("5000", dial_row(1), DIAL_GAP);
    accepted("300", dial_row(2), DIAL_DIGITS);
    accepted("", dial_row(2), DIAL_START);
    accepted("", dial_row(2), DIAL_DIGIT);   // empty time on an empty location

    back_to_channels();
    save_as("DIAL");
    std::vector<uint8_t> b = file("DIAL.QVR");
    ASSERT_EQ(b.size(), 1288u);
    // One location takes 20 bytes: 14 for the digits, filled up with zeros, and three 16-bit times
    // in milliseconds, low byte first.
    const uint8_t want[20] = {'9', '1', '1', '*', '#', 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0x64, 0x00, 0x88, 0x13, 0x2C, 0x01};   // 100, 5000, 300
    EXPECT_EQ(std::memcmp(b.data() + 858, want, 20), 0);
    // The remaining 40 bytes are the other two locations. Leaving their fields empty must store
    // zeros and nothing left over from the screen.
    for (size_t i = 878; i < 918; ++i)
        EXPECT_EQ(b[i], 0) << i;
}

// Every screen visited, a value set on each of its fields, the personality
// saved and printed: the printout shows them all.
TEST_F(OptionScreens, EveryValueSetReachesThePrintout)
{
    // Needed before the scan and home screens, which accept only a channel in use.
    use_channel_1();

    open_tone_table();
    t.send_key("Tab");   // Power Up Mode: Monitor
    // The trailing blanks are part of the check: nothing of a longer text may remain behind the
    // word.
    ASSERT_TRUE(t.wait_text(TONE_POWER_UP_ROW, TONE_POWER_UP_COL, "Monitor  ")) << t.screen_dump();
    t.send_key("Enter");
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(QJ_ROW, QJ2_COL));
    t.send_key("Tab");   // table 2 not in QJ format
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(TONE_A_ROW, TONE1_COL));
    accepted("288.5", TONE_A_ROW + 1, TONE1_COL);
    accepted("1000", TONE_A_ROW + 2, TONE1_COL);
    accepted("1500.5", TONE_A_ROW + 3, TONE1_COL);
    // From tone D of table 1 the cursor goes to tone A of table 2.
    accepted("2468.2", TONE_A_ROW, TONE2_COL);
    accepted("600", TONE_A_ROW + 1, TONE2_COL);
    accepted("700.5", TONE_A_ROW + 2, TONE2_COL);
    accepted("800", TONE_POWER_UP_ROW, TONE_POWER_UP_COL);   // tone D of table 2 hidden
    t.send_key("Esc");
    ASSERT_TRUE(title_code("L1-B")) << t.screen_dump();

    open_options();
    // 105 seconds are 7 steps of 15. Like the values that follow, it differs from the setting of a
    // new personality, so a printout of untouched settings would not pass.
    accepted("105", ALERT_ROW, OPT_COL);
    t.send_key("Tab");   // audio alert beep: No
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(LIGHT_ROW, OPT_COL));
    t.send_key("Tab");   // backlight: No
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(REF_ROW, OPT_COL));
    t.send_key("Tab");   // alternative oscillator
    t.send_key("Enter");
    expect_message("Alt REF.OSC is selected. Be sure Alt REF.OSC is installed.");
    ASSERT_TRUE(cursor_at(VX_ROW, VX_COL));
    t.send_key("Tab");   // Tonvex automatic
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(POWER_ROW, POWER_COL));
    t.send_key("Tab");   // power button disabled
    ASSERT_TRUE(t.wait_text(POWER_ROW, POWER_COL, "Disabled")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(CCT_ROW, OPT_COL));

    // The options screen is already open, so the key is sent directly. open_from_options would
    // start from the channel data screen.
    t.send_key("F6");
    ASSERT_TRUE(t.wait_text(8, 34, "Scan Options")) << t.screen_dump();
    ASSERT_TRUE(cursor_at(HANG_ROW, SCAN_COL));
    accepted("2.3", PTT_HANG_ROW, SCAN_COL);
    for (int row = SCAN_VX_ROW; row <= MODE_ROW; ++row) {
        // The toggle changed is the one on the row above "row", where the cursor still is. Four
        // passes change rows 11 to 14 and end on the mode, which is left for the next step.
        t.send_key("Tab");   // hang after PTT, scan Tonvex, priority beep: No; Rec CH
        t.send_key("Enter");
        ASSERT_TRUE(cursor_at(row, SCAN_COL));
    }
    t.send_key("Tab");   // FIXED
    ASSERT_TRUE(t.wait_text(MODE_ROW, SCAN_COL, "FIXED")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(PRIORITY_ROW, SCAN_COL));
    accepted("1", HANG_ROW, SCAN_COL);
    t.send_key("Esc");
    ASSERT_TRUE(title_code("L2-D")) << t.screen_dump();

    t.send_key("F7");
    ASSERT_TRUE(t.wait_text(6, 27, "A.N.I. Options Programming")) << t.screen_dump();
    ASSERT_TRUE(cursor_at(ANI_CODE_ROW, ANI_COL));
    accepted("16383", ANI_DELAY_ROW, ANI_COL);
    accepted("2000", ANI_END_ROW, ANI_COL);
    t.send_key("Tab");   // at the end
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(ANI_BEEP_ROW, ANI_COL));
    t.send_key("Tab");   // no end beep
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(EMERGENCY_ROW, ANI_COL));
    // This has to come before the repeats, the gap and the beep, whose fields can be reached only
    // while the function is on.
    t.send_key("Tab");   // emergency on
    ASSERT_TRUE(t.wait_text(REPEATS_ROW, DETAIL_LABEL_COL, "How many repeat xmits"));
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(REPEATS_ROW, ANI_COL));
    accepted("9", GAP_ROW, ANI_COL);
    accepted("12", EMER_BEEP_ROW, ANI_COL);
    t.send_key("Tab");   // beep on transmit
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(HOME_ON_ROW, ANI_COL));
    // The home channel field below appears only with this flag on.
    t.send_key("Tab");   // home function on
    t.send_key("Enter");
    ASSERT_TRUE(cursor_at(HOME_ROW, ANI_COL));
    accepted("1", ANI_CODE_ROW, ANI_COL);
    t.send_key("Esc");
    ASSERT_TRUE(title_code("L2-D")) << t.screen_dump();

    t.send_key("F8");
    ASSERT_TRUE(t.wait_text(6, 29, "Automatic Dialing Table")) << t.screen_dump();
    ASSERT_TRUE(cursor_at(dial_row(1), DIAL_DIGITS));
    accepted("911*#", dial_row(1), DIAL_START);
    accepted("100", dial_row(1), DIAL_DIGIT);
    accepted("5000", dial_row(1), DIAL_GAP);
    accepted("300", dial_row(2), DIAL_DIGITS);
    // Moves down in the same column and leaves location 2 empty, so the printout also has to cope
    // with a gap between two used locations.
    t.send_key("Down");
    ASSERT_TRUE(cursor_at(dial_row(3), DIAL_DIGITS));
    // Thirteen characters, covering every digit, the star and the hash.
    accepted("0123456789*#0", dial_row(3), DIAL_START);
    accepted("200", dial_row(3), DIAL_DIGIT);
    accepted("400", dial_row(3), DIAL_GAP);
    // The last time of location 3 leads back to location 1, so there are three locations.
    accepted("600", dial_row(1), DIAL_DIGITS);
    back_to_channels();

    save_as("ALL");
    testutil::RunOptions in_dir;
    // The program runs in the test's directory, so plain file names are enough for both the
    // personality and the text file.
    in_dir.cwd = dir.path();
    auto run = testutil::run_program(QVRPT, {"ALL.QVR", "ALL.TXT"}, in_dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string out = testutil::read_file(dir / "ALL.TXT");
    // Each text is searched for in the whole printout, so their order is not checked. Spacing and
    // spelling must match what qvrpt prints exactly.
    const char* const shown[] = {
        "Carrier Control Timer (sec): 105",
        "Scan Hang Time (sec)         : 2.3",
        "Audio Alert Beep           : No ",
        "Hang After PTT Release       : No ",
        "Backlight                  : No ",
        "Scan For Tonvex       : No ",
        "Scan Transmit Channel      : Rec CH",
        "Standard Reference OSC     : No ",
        "Beep on receiving Priority 1 : No ",
        "Scan Programming Mode        : Fixed",
        "Tonvex Enable          : Automatic",
        "Priority 1 is Channel   1",
        "A.N.I Code                 : 16383",
        "A.N.I Transmission           : End",
        "A.N.I Delay (msec)         : 2000",
        "A.N.I End Beep               : No",
        "Number of emergency transmission repeats:  9",
        "Gap btween emergency transmission repeats:  12",
        "Beep after emergency transmission repeats:  Yes",
        "Home channel is:  1",
        "Hi/Low Power Button:  Disabled",
        "Power Up Mode : Monitor",
        "QJ Format    Yes           No",
        "Tones A     288.5        600.0",
        "Tones B    1000.0        700.5",
        "Tones C    1500.5        800.0",
        "Tones D    2468.2\n",   // none for table 2, which is not in QJ format
        "911*#",
        " 100   5000    300",
        "0123456789*#0",
        " 200    400    600",
    };
    // EXPECT lets the loop go on after a miss, so one run reports every text that is absent.
    for (const char* text : shown)
        EXPECT_NE(out.find(text), std::string::npos) << "missing: " << text << "\n" << out;
}

}  // namespace
