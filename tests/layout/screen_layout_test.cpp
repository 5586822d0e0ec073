// The screens of qvr as the user sees them: for each window its rectangle
// (the active double frame), the title bar's screen name and level on entry
// and again on return, every label at its place and the function-key bar.
// The screens are walked as a user reaches them, one program per walk.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/qvr_program.h"
#include "tests/harness/term_harness.h"

namespace {

using testutil::QvrProgram;

// Positions count from the window's top left corner, so a dialog's texts stay valid when only its
// rectangle changes. In a window at 10,20 the text {3, 27} is looked for at screen row 13, column
// 47. The pointer does not own its characters, so the string behind it must outlive the check.
struct Text {
    int row, col;  // inside the window
    const char* text;
};

using Keys = std::array<const char*, 10>;  // F1..F10 labels, nullptr = blank

// Describes one screen completely: the keys that lead to it, the title pair, the window and its
// contents. check() goes through it from top to bottom. open depends on the screen shown before,
// so the same key can lead to different screens at different points of a walk.
struct Screen {
    const char* what;
    std::vector<std::string> open;   // keys that open it from the screen before
    const char* name;                // title pair on entry
    const char* level;
    int top, left, bottom, right;    // the window spans rows top..bottom+1
    std::vector<Text> texts;         // texts[0] tells that the screen is up
    Keys keys;
};

// Every label is exactly six characters wide, padding included, because check() compares it as it
// stands, blanks and all.
const Keys YES_NO = {" Yes  ", "  No  ", nullptr, nullptr, nullptr,
                     nullptr,  nullptr, nullptr, " Help ", " Back "};
const Keys BACK_ONLY = {nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, " Help ", " Back "};
const Keys DIRECTORY_KEYS = {"Setup ", "Change", "Utlity", " New  ", "Progrm",
                             " Read ", nullptr,  nullptr,  " Help ", " Exit "};
const Keys UTILITY_KEYS = {" Port ", "Maint ", " Dir  ", "Histry", "Delete",
                           "Print ", " Ext  ", nullptr,  " Help ", " Back "};
const Keys CHANNEL_KEYS = {" Swap ", nullptr, nullptr, " Text ", "Progrm",
                           " Tone ", "Option", nullptr, " Help ", " Back "};

// The second line is split to leave room for the port number: "to COMM" fills columns 2 to 8, the
// digit stands at 9 and the sentence goes on at 11. Each screen adds its own {9, 9, "1"}.
const std::vector<Text> CONNECTION = {
    {8, 2, "Please be sure the radio is connected"},
    {9, 2, "to COMM"},
    {9, 11, "and that the radio is turned"},
    {10, 2, "on before pressing F1 'Yes'"},
};

// texts is taken by value, so the caller's list stays as it was and can be used again. The added
// texts go to the end, which keeps the first entry first; check() waits for that one before all
// others.
std::vector<Text> with(std::vector<Text> texts, const std::vector<Text>& more)
{
    texts.insert(texts.end(), more.begin(), more.end());
    return texts;
}

// Starts qvr on a terminal in a folder with one personality, UNIT1, and waits for the directory
// screen. Each test is then one walk through the program: every check() opens a screen from the
// one before it and every leave() goes back, so the steps depend on their order.
class ScreenLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::write_file(qvr.work("UNIT1.QVR"), std::string(1288, '\0'));
        qvr.write_ovr("QVR", 1, 0);
        ASSERT_TRUE(qvr.start(t)) << t.screen_dump();
        // The first keys may only be sent once the directory is up. A fatal failure in SetUp also
        // keeps the test body from running.
        ASSERT_TRUE(title("Directory", "L0-A"));
    }

    // Waits until name and level are shown together. The name starts at column 5 and must be
    // followed by a blank, so a longer name with the same beginning does not pass. The level is
    // right-aligned to end at column 74: "L0-A" has four characters and is looked for at 71.
    bool title(const std::string& name, const std::string& level)
    {
        bool shown = t.wait_for([&] {
            return t.text_at(2, 5, static_cast<int>(name.size()) + 1) == name + " " &&
                   t.has_text_at(2, 75 - static_cast<int>(level.size()), level);
        });
        if (!shown)
            ADD_FAILURE() << "title " << name << " / " << level << "\n" << t.screen_dump();
        return shown;
    }

    // Sends the keys one after the other without waiting between them; the caller waits for the
    // screen the last one opens.
    void press(const std::vector<std::string>& keys)
    {
        for (const std::string& k : keys)
            t.send_key(k);
    }

    // Opens s and checks everything it shows.
    void check(const Screen& s)
    {
        // Adds the screen's short name to any failure below, since all screens share these checks.
        SCOPED_TRACE(s.what);
        press(s.open);
        // Needs at least one text in the list; front() on an empty vector is undefined.
        const Text& first = s.texts.front();
        ASSERT_TRUE(t.wait_text(s.top + first.row, s.left + first.col, first.text))
            << t.screen_dump();
        ASSERT_TRUE(title(s.name, s.level));
        // The program may still be drawing: every text is waited for.
        for (const Text& x : s.texts)
            EXPECT_TRUE(t.wait_text(s.top + x.row, s.left + x.col, x.text))
                << "\"" << x.text << "\" at " << x.row << "," << x.col << "\n" << t.screen_dump();
        // The frame's lower edge is one row below bottom: a window given as 5 to 20 has its lower
        // corners in row 21.
        const int bottom = s.bottom + 1;
        const std::pair<int, int> corner[4] = {
            {s.top, s.left}, {s.top, s.right}, {bottom, s.left}, {bottom, s.right}};
        // Same order as corner: top left, top right, bottom left, bottom right. The double line
        // marks the active window, so a window that is only visible behind another does not pass.
        const char32_t double_corner[4] = {U'\u2554', U'\u2557', U'\u255A', U'\u255D'};
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(t.wait_for([&] {
                return t.cell(corner[i].first, corner[i].second).ch == double_corner[i];
            })) << "corner " << corner[i].first << "," << corner[i].second << "\n"
                << t.screen_dump();
        // The labels stand eight columns apart from column 1, so F1 is at 1, F2 at 9 and F10 at
        // 73. A key without a function must show six blanks, which catches a label left over from
        // the screen before.
        for (int i = 0; i < 10; ++i) {
            std::string want = s.keys[i] ? s.keys[i] : "      ";
            EXPECT_TRUE(t.wait_text(23, 1 + 8 * i, want)) << "F" << i + 1 << "\n" << t.screen_dump();
        }
    }

    // Leaves the screen whose first text is gone_text with key and waits
    // for the title pair of the screen it returns to.
    void leave(const std::string& key, const std::string& gone_text, const char* name,
               const char* level)
    {
        // The text has to be gone before the title is checked. Some dialogs have the same title
        // pair as the screen under them, for example those of Maintenance at L3-B, and there the
        // title alone would match while the dialog is still open.
        t.send_key(key);
        ASSERT_TRUE(t.wait_text_gone(gone_text)) << t.screen_dump();
        ASSERT_TRUE(title(name, level));
    }

    QvrProgram qvr;
    term::Terminal t;
};

// open is empty because the program starts on this screen. The texts are used again for the
// utility keys, which leave the same window in place.
const Screen DIRECTORY = {"directory", {}, "Directory", "L0-A", 5, 0, 20, 79,
                          {{1, 25, "Current Personalities -"},
                           {1, 49, "QVR"},
                           {4, 3, "UNIT1"},
                           {15, 3, "Use the cursor keys to select personality"}},
                          DIRECTORY_KEYS};

TEST_F(ScreenLayout, DirectoryDialogsAndUtilities)
{
    check(DIRECTORY);

    // The selected file's name is already filled in, so UNIT1 is expected beside the prompt
    // without anything being typed.
    check({"change", {"F2"}, "Change Radio", "L1-B", 10, 20, 17, 60,
           {{1, 10, "Change/Edit a File"},
            {3, 6, "File to be edited:"},
            {3, 27, "UNIT1"},
            {5, 6, "Are you sure:  Yes - Press F1"},
            {6, 21, "No  - Press F2"}},
           YES_NO});
    leave("Esc", "Change/Edit a File", "Directory", "L0-A");

    check({"program", {"F5"}, "Program Radio", "L1-D", 9, 20, 19, 60,
           with({{1, 12, "Program Radio"},
                 {3, 4, "Selected Filename:"},
                 {3, 24, "UNIT1"},
                 {5, 4, "Are you sure:  Yes - Press F1"},
                 {6, 19, "No  - Press F2"},
                 {9, 9, "1"}},
                CONNECTION),
           YES_NO});
    leave("Esc", "Selected Filename:", "Directory", "L0-A");

    // Unlike the program dialog this one has no file name to expect, only the prompt for one; the
    // port number again stands in the gap of the connection text.
    check({"read", {"F6"}, "Read Radio", "L1-E", 9, 20, 19, 60,
           with({{1, 10, "Read Radio into File"},
                 {3, 6, "Enter Filename:"},
                 {5, 6, "Are you sure:  Yes - Press F1"},
                 {6, 21, "No  - Press F2"},
                 {9, 9, "1"}},
                CONNECTION),
           YES_NO});
    leave("Esc", "Read Radio into File", "Directory", "L0-A");

    check({"setup", {"F1"}, "Setup", "L1-A", 5, 20, 20, 60,
           {{1, 13, "Frequency Range"},
            {6, 9, "VHF -"},
            {6, 17, " 136 - 155 "},
            {7, 17, "150.8 - 174"},
            {9, 9, "UHF -"},
            {9, 17, " 403 - 440 "},
            {10, 17, " 440 - 470 "},
            {11, 17, " 470 - 512 "},
            {15, 3, "Select frequency band split"}},
           BACK_ONLY});
    leave("Esc", "Frequency Range", "Directory", "L0-A");

    // F3 opens no new window: only the title pair and the key bar change over the directory list.
    // The first text is therefore there from the start, and it is the wait for the title that
    // shows the key has taken effect.
    check({"utility keys", {"F3"}, "Utility", "L1-C", 5, 0, 20, 79, DIRECTORY.texts,
           UTILITY_KEYS});

    // From here on the keys have their Utility meaning: F1 opens the port dialog, where on the
    // directory screen it opened Setup.
    check({"port", {"F1"}, "Port", "L2-G", 9, 20, 19, 60,
           {{1, 8, "Communications Port Setup"},
            {3, 14, "COMM Port"},
            {3, 25, "1"},
            {5, 6, "Are you sure?  Yes - Press F1"},
            {6, 22, "No - Press F2"},
            {8, 3, "COM1 ..."},
            {9, 3, "COM2 ..."},
            {10, 3, "Enter the COMM Port ID"}},
           YES_NO});
    leave("Esc", "Communications Port Setup", "Utility", "L1-C");

    // At most 36 characters of the path are expected, so a long folder name is checked only by its
    // beginning. The string made by substr() lives until the whole check() call is over, so its
    // pointer stays valid during the check.
    check({"change directory", {"F3"}, "Change Dir", "L2-H", 9, 20, 17, 60,
           {{1, 12, "Change Directory"},
            {3, 3, qvr.work_dir().substr(0, 36).c_str()},
            {5, 5, "Are you sure?  Yes - Press F1"},
            {6, 20, "No  - Press F2"},
            {8, 3, "Enter desired directory"}},
           YES_NO});
    leave("Esc", "Change Directory", "Utility", "L1-C");

    check({"delete", {"F5"}, "Delete", "L2-I", 9, 20, 17, 60,
           {{1, 13, "Delete File"},
            {3, 5, "Delete the file"},
            {3, 23, "UNIT1"},
            {5, 3, "Are you sure?   Yes - Press F1"},
            {6, 19, "No  - Press F2"}},
           YES_NO});
    leave("Esc", "Delete File", "Utility", "L1-C");

    check({"print", {"F6"}, "Print", "L2-J", 5, 20, 20, 60,
           {{1, 12, "Print Personality"},
            {3, 4, "Personality:"},
            {3, 18, "UNIT1"},
            {4, 6, "Output to:"},
            {4, 18, "Printer"},
            {8, 5, "Printer No:"},
            {8, 18, "1"},
            {9, 11, "1 - LPT1     3 - COM1"},
            {10, 11, "2 - LPT2     4 - COM2"},
            {12, 4, "Are you sure?  Yes - Press F1"},
            {13, 20, "No - Press F2"},
            {15, 3, "Press TAB to toggle, F9 for help"}},
           YES_NO});
    leave("Esc", "Print Personality", "Utility", "L1-C");

    check({"change extension", {"F7"}, "Change Ext", "L2-K", 9, 20, 17, 60,
           {{1, 12, "Change Extension"},
            {3, 4, "Enter file name extension -"},
            {3, 34, "QVR"},
            {5, 4, "Are you sure?  Yes - Press F1"},
            {6, 19, "No  - Press F2"},
            {8, 3, "Enter desired extension"}},
           YES_NO});
    leave("Esc", "Change Extension", "Utility", "L1-C");

    // check() is used here and not leave(), because going back from the utility keys makes no text
    // disappear; the key bar and the title tell the difference.
    check({"directory keys again", {"Esc"}, "Directory", "L0-A", 5, 0, 20, 79, DIRECTORY.texts,
           DIRECTORY_KEYS});
}

TEST_F(ScreenLayout, MaintenanceScreens)
{
    // Two keys in a row: F3 brings up the utility keys and F2 then opens Maintenance, which shows
    // this warning first and goes on only with F1.
    check({"warning", {"F3", "F2"}, "Maintenance", "L3-B", 5, 0, 20, 79,
           {{2, 22, "*"},
            {5, 18, "This program modifies critical data areas"},
            {6, 18, "within the radio's personality.  Improper"},
            {7, 18, "handling could result in an inoperative or"},
            {8, 18, "malfunctioning radio.  Use extreme care."},
            {11, 19, "- AUTHORIZED SERVICE PERSONNEL ONLY -"},
            {15, 27, "Press F1 to continue..."}},
           {"Contin", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            " Exit "}});

    // The path needs a variable of its own because grid keeps only a pointer to it. A temporary
    // would be gone at the end of grid's declaration, before check(grid) reads it.
    const std::string tracking_dir = qvr.program_dir().substr(0, 49);
    const Screen grid = {"maintenance", {"F1"}, "Maintenance", "L3-B", 5, 0, 20, 79,
                         {{1, 29, "QVR Maintenance"},
                          {1, 46, "TRK"},
                          {2, 29, tracking_dir.c_str()},
                          {15, 3, "Use the cursor keys to select a file."}},
                         {nullptr, " Edit ", " New  ", nullptr, "Write ", " Read ", nullptr,
                          nullptr, " Help ", " Exit "}};
    check(grid);

    // The dialogs opened from this grid keep its title pair, so on the way back only the vanished
    // text shows that one has closed.
    check({"edit", {"F2"}, "Maintenance", "L3-B", 10, 20, 17, 60,
           {{1, 10, "Change/Edit a File"},
            {3, 6, "File to be edited:"},
            {5, 6, "Are you sure:  Yes - Press F1"},
            {6, 21, "No  - Press F2"}},
           YES_NO});
    leave("Esc", "Change/Edit a File", "Maintenance", "L3-B");

    check({"program tracking data", {"F5"}, "Maintenance", "L3-B", 9, 20, 19, 60,
           with({{1, 10, "Program Tracking Data"},
                 {3, 4, "Selected Filename:"},
                 {5, 4, "Are you sure:  Yes - Press F1"},
                 {6, 19, "No  - Press F2"},
                 {9, 9, "1"}},
                CONNECTION),
           YES_NO});
    leave("Esc", "Program Tracking Data", "Maintenance", "L3-B");

    // These are the texts of the Setup screen of the other walk, with the same title pair. Only F1
    // differs: here it is "Contin" and leads on to the tracking data, where Setup leaves it blank.
    check({"band of a new record", {"F3"}, "Setup", "L1-A", 5, 20, 20, 60,
           {{1, 13, "Frequency Range"},
            {6, 9, "VHF -"},
            {6, 17, " 136 - 155 "},
            {7, 17, "150.8 - 174"},
            {9, 9, "UHF -"},
            {9, 17, " 403 - 440 "},
            {10, 17, " 440 - 470 "},
            {11, 17, " 470 - 512 "},
            {15, 3, "Select frequency band split"}},
           {"Contin", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, " Help ",
            " Back "}});

    // The numbers are expected with blanks up to three characters, as in "53 " or "1  ", so a
    // digit left behind in a field would be noticed. They hold for the band that is selected when
    // F1 is pressed without moving the cursor.
    check({"tracking data", {"F1"}, "Maintenance", "L3-B", 5, 0, 20, 79,
           {{1, 29, "QVR Tracking Data"},
            {2, 46, "Wide Bandwidth"},
            {2, 62, "Narrow Bandwidth"},
            {3, 5, "Squelch Opening Level (Middle of Band)"},
            {4, 5, "Squelch Closing Level (Middle of Band)"},
            {5, 5, "Squelch Offset Tracking (Lower End of Band)"},
            {6, 5, "Squelch Offset Tracking (Upper End of Band)"},
            {8, 39, "Lower End"},
            {8, 51, "Middle of Band"},
            {8, 68, "Upper End"},
            {9, 5, "RF Power Level (Lo power setting)"},
            {10, 5, "RF Power Level (Hi power setting)"},
            {11, 5, "Tx Deviation (Wideband mode)"},
            {13, 2, "Ref. Oscillator Frequency Adjust"},
            {13, 45, "Adjustable Squelch Offset"},
            {14, 2, "Low Voltage Cutoff"},
            // Band 0 defaults in their fields.
            {3, 51, "53 "}, {3, 68, "51 "}, {4, 51, "55 "}, {4, 68, "53 "},
            {5, 51, "254"}, {5, 68, "252"}, {6, 51, "1  "}, {6, 68, "1  "},
            {9, 42, "44 "}, {9, 56, "46 "}, {9, 71, "49 "},
            {10, 42, "67 "}, {10, 56, "83 "}, {10, 71, "91 "},
            {11, 42, "136"}, {11, 56, "132"}, {11, 71, "127"},
            {13, 36, "113"}, {13, 72, "255"}, {14, 22, "133"},
            {15, 3, "Enter the squelch opening value (0-255)"}},
           BACK_ONLY});

    // Esc does not leave the tracking data at once but asks about saving first. F2, "No", then
    // returns to the file grid.
    check({"save file", {"Esc"}, "Maintenance", "L3-B", 8, 20, 17, 60,
           {{1, 13, "Save  File"},
            {4, 7, "File to be saved:"},
            {6, 6, "Are you sure?  Yes - Press F1"},
            {7, 21, "No  - Press F2"}},
           YES_NO});
    leave("F2", "Save  File", "Maintenance", "L3-B");
    leave("Esc", "QVR Maintenance", "Utility", "L1-C");
}

TEST_F(ScreenLayout, EditorScreens)
{
    // Both views of the channel screen share these texts, and with() adds the columns at the right
    // that differ. The eight channels take rows 6 to 13, so checking "1 " and "8 " covers both
    // ends of the list.
    const std::vector<Text> heading = {
        {1, 30, "Channel Data Screen"},
        {2, 39, "VHF"},
        {2, 44, " 136 - 155 "},
        {4, 11, "Frequency"},
        {4, 27, "Tonvex"},
        {4, 44, "Chan Options"},
        {5, 2, "Ch Tx        Rx         Tx     Rx     Pw STE DTMF ANI Bsy"},
        {6, 2, "1 "},
        {13, 2, "8 "},
        {15, 3, "Enter transmit frequency in Mhz"}};
    check({"decode view", {"F4"}, "New", "L1-B", 5, 0, 20, 79,
           with(heading, {{4, 61, "Type-K7 Decodes"},
                          {5, 60, "Tb"},
                          {5, 63, "Ind"},
                          {5, 67, "Grp"},
                          {5, 71, "Spr"},
                          {5, 75, "Qck"}}),
           CHANNEL_KEYS});
    // F1 swaps only the right-hand columns, and title, frame and keys stay the same. The first
    // text is visible in both views, so it is the wait for each single text that lets the swap
    // finish.
    check({"crystal view", {"F1"}, "New", "L1-B", 5, 0, 20, 79,
           with(heading, {{4, 60, "Rx   Tx"},
                          {5, 60, "Xtal"},
                          {5, 65, "Xtal"},
                          {5, 70, "Spac"},
                          {6, 60, "No "},
                          {6, 65, "No "},
                          {6, 70, "25  "}}),
           CHANNEL_KEYS});
    // Swaps back to the decode view. The row is written as window top 5 plus row 4 inside it,
    // because this call takes screen positions.
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(5 + 4, 61, "Type-K7 Decodes")) << t.screen_dump();

    check({"text window", {"F4"}, "Change Radio", "L2-B", 5, 20, 20, 58,
           {{1, 14, "Text Window"},
            {3, 2, "Last Date Programmed:"},
            {4, 2, "Software Revision:"},
            {6, 9, "User Defined Text:"},
            {15, 3, "Enter notes or comments"}},
           BACK_ONLY});
    leave("Esc", "Last Date Programmed:", "New", "L1-B");

    // The connection text stands one row higher here than in the program dialog of the directory,
    // at rows 7 to 9 and not 8 to 10, so CONNECTION cannot be used and the lines are written out.
    check({"program radio", {"F5"}, "Program Radio", "L2-B", 9, 20, 19, 60,
           {{1, 13, "Program Radio"},
            {4, 5, "Are you sure: Yes - Press F1"},
            {5, 19, "No  - Press F2"},
            {7, 2, "Please be sure the radio is connected"},
            {8, 2, "to COMM"},
            {8, 9, "1"},
            {8, 11, "and that the radio is turned"},
            {9, 2, "on before pressing F1 'Yes'"}},
           YES_NO});
    // The question is used as the text to vanish because "Program Radio" appears twice, in the
    // dialog and in the title bar.
    leave("Esc", "Are you sure: Yes - Press F1", "New", "L1-B");

    check({"tone table", {"F6"}, "Change Radio", "L2-C", 5, 20, 20, 60,
           {{1, 12, "Type-K7 Tone Table"},
            {3, 9, "Power Up Mode"},
            {3, 24, "Selective"},
            {6, 18, "Table 1"},
            {6, 28, "Table 2"},
            {8, 5, "QJ Format?"},
            {8, 20, "Yes"},
            {8, 30, "Yes"},
            {10, 5, "Tone A"},
            {11, 5, "Tone B"},
            {12, 5, "Tone C"},
            {13, 5, "Tone D"},
            {15, 3, "Press TAB to toggle, F9 for help"}},
           BACK_ONLY});
    leave("Esc", "Type-K7 Tone Table", "New", "L1-B");

    // The timer's field has nothing beside it up to the frame.
    const Screen options = {"radio options", {"F7"}, "Change Radio", "L2-D", 5, 17, 20, 62,
                            {{1, 18, "Radio Options"},
                             {3, 7, "Carrier Control Timer"},
                             {3, 36, "60       "},
                             {4, 7, "Audio Alert Beep"},
                             {5, 7, "Backlight"},
                             {7, 7, "Standard REF. OSC."},
                             {8, 7, "Tonvex Enable"},
                             {8, 33, "Manual"},
                             {10, 7, "Hi/Low Power Button"},
                             {10, 31, " Enabled"},
                             {15, 3, "Enter in 15 second increments"}},
                            {nullptr, nullptr, nullptr, nullptr, nullptr, " SCAN ", " ANI  ",
                             " DTMF ", " Help ", " Back "}};
    // The timer's text is "60" and seven blanks, nine characters from column 36 to 44. The right
    // frame is at 62 - 17 = 45, so the whole rest of the row is covered. The screen stays open for
    // the three dialogs that follow.
    check(options);

    // Opened over the radio options, and so are the next two dialogs; each leave() must come back
    // to L2-D before the next key is sent, as F6, F7 and F8 have these meanings only there.
    check({"scan options", {"F6"}, "Change Radio", "L3-B", 7, 17, 17, 62,
           {{1, 17, "Scan Options"},
            {3, 5, "Scan Hang Time (seconds)"},
            {3, 36, "2.0"},
            {4, 5, "Hang after PTT Release"},
            {5, 5, "Scan for Tonvex"},
            {6, 5, "Transmit Channel in Scan"},
            {7, 5, "Beep on Receiving Priority 1"},
            {8, 5, "Scan Programming Mode"},
            {8, 36, "FRONT"},
            {9, 10, "Priority 1 is Channel"},
            {10, 3, "Enter Hang Time value in .1 sec increments"}},
           BACK_ONLY});
    leave("Esc", "Scan Programming Mode", "Change Radio", "L2-D");

    check({"ani options", {"F7"}, "Change Radio", "L3-C", 5, 14, 20, 65,
           {{1, 13, "A.N.I. Options Programming  "},
            {3, 8, "A.N.I. Code"},
            {4, 8, "PTT A.N.I. Delay (msec)"},
            {4, 38, "300 "},
            {5, 8, "PTT A.N.I. Transmission"},
            {5, 38, "Front"},
            {6, 8, "PTT A.N.I. End Beep"},
            {13, 8, "Home Function Active"},
            {13, 38, " No"},
            {15, 3, "Enter A.N.I. code"}},
           BACK_ONLY});
    leave("Esc", "PTT A.N.I. Transmission", "Change Radio", "L2-D");

    check({"dialing table", {"F8"}, "Change Radio", "L3-D", 5, 15, 17, 66,
           {{1, 14, "Automatic Dialing Table"},
            {4, 3, "Location    Number       Start   Digit   Gap "},
            {5, 29, "Gap   Length  Length"},
            {7, 6, "1"},
            {9, 6, "2"},
            {11, 6, "3"},
            {12, 3, "Enter digits to be stored (0 to 9)"}},
           BACK_ONLY});
    leave("Esc", "Automatic Dialing Table", "Change Radio", "L2-D");
    // With the last dialog closed, this steps from the options back to the channel screen, which
    // the save question below needs as its starting point.
    leave("Esc", "Radio Options", "New", "L1-B");

    // Esc on the channel screen asks before the new personality is given up. The name field is
    // expected as "New" filled with blanks to eight characters, and the folder is compared by its
    // first 42 characters at most.
    check({"save personality", {"Esc"}, "New", "L1-B", 7, 15, 19, 65,
           {{1, 15, "  Save Personality"},
            {4, 4, qvr.work_dir().substr(0, 42).c_str()},
            {6, 16, "File Name:"},
            {6, 28, "New     "},
            {8, 14, "Exit with save:  Press F1"},
            {9, 11, "Exit without save:  Press F2"},
            {10, 21, "No Exit:  Press F10"},
            {12, 3, "Enter the name of the file"}},
           YES_NO});
    // F2 leaves without saving, and the walk ends on the directory screen where it began.
    leave("F2", "Exit with save:  Press F1", "Directory", "L0-A");
}

}  // namespace
