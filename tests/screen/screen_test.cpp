// The screen layer seen through a real terminal: the demonstration program
// runs on a pseudo-terminal read by a terminal emulator.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/term_harness.h"

namespace {

using term::Cell;
using term::Terminal;

// Must equal the third argument the demonstration program passes to draw_title. It is 35
// characters long, so centred on column 40 it starts at 40 - 17 = 23.
const char* const title_text = "QVR-610/620 RADIO PROGRAMMING (4.0)";

// Terminal colour indexes.
constexpr int black = 0, red = 1, green = 2, yellow = 3, blue = 4, cyan = 6, white = 7;
// Stands for a cell with no colour set, as the monochrome runs expect it. It is not the same as
// black, so a cell explicitly painted black does not pass for an uncoloured one.
constexpr int no_colour = -1;

// Compares the four properties of one cell with EXPECT, so one call can report several
// differences. A failure is located in this helper, which is why each message carries the cell's
// position. Leaving out the last argument still checks something: the cell must not be reversed.
void expect_colour(Terminal& t, int row, int col, int fg, int bg, bool bold, bool reverse = false) {
    Cell c = t.cell(row, col);
    EXPECT_EQ(c.fg, fg) << "foreground at " << row << "," << col;
    EXPECT_EQ(c.bg, bg) << "background at " << row << "," << col;
    EXPECT_EQ(c.bold, bold) << "bold at " << row << "," << col;
    EXPECT_EQ(c.reverse, reverse) << "reverse at " << row << "," << col;
}

// Sends a key and returns the code the demonstration program echoed for it
// as the n-th key, or -1. The program must still run after the key (end its
// steps with "wait"): a program that ends takes its screen with it.
int key_code(Terminal& t, int n, const std::string& key, bool as_text, int expected) {
    // Text goes out as the bytes given, while a named key such as "Ctrl-Left" is left for the
    // harness to translate.
    if (as_text)
        t.type(key);
    else
        t.send_key(key);
    // The program numbers its keys across all steps, so n has to continue from the previous call.
    // The number in the prefix keeps the echo of an earlier key from being taken for this one.
    std::string prefix = "KEY " + std::to_string(n) + "=0x";
    if (!t.wait_text(18, 0, prefix)) return -1;
    char want[8];
    // The blank after the digits marks the end of the code, as the program clears the rest of the
    // row before it prints. The expected code can have three digits: 0x181 gives "181 ".
    snprintf(want, sizeof want, "%02X ", expected);
    // The result is ignored on purpose. When another code arrives, the wait runs out and the code
    // on the screen is still read and returned, so the caller's comparison shows what came. Three
    // cells are read: "181" is taken whole, and for "1E " strtol stops at the blank.
    t.wait_text(18, static_cast<int>(prefix.size()), want, 2000);  // the rest of the line
    return static_cast<int>(strtol(t.text_at(18, static_cast<int>(prefix.size()), 3).c_str(), nullptr, 16));
}

// Puts a title step and a key bar step ahead of the given steps. These two only place their
// content on the screen image, so the given steps must contain one that refreshes. The label text
// splits at '|' into exactly ten entries, the empty ones being keys without a label.
std::vector<std::string> with_bars(std::vector<std::string> steps) {
    std::vector<std::string> all = {"title:Directory:L0-A",
                                    "keybar: Help | Back |||Progrm||||| Exit "};
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

// --- Title bar and key bar ------------------------------------------------------

TEST(ScreenBars, TitleBarPlacesFramesAndTexts) {
    Terminal t;
    // The mark is printed after the refresh, so once it shows, the bars have been sent as well.
    // The last step keeps the program waiting for a key, because its screen would vanish if it
    // ended.
    ASSERT_TRUE(t.start(SCREEN_DEMO, with_bars({"refresh", "mark:SHOWN", "keys:1"})));
    ASSERT_TRUE(t.wait_text(19, 0, "SHOWN")) << t.screen_dump();
    EXPECT_TRUE(t.has_text_at(2, 23, title_text)) << t.screen_dump();  // 40 - 35/2
    EXPECT_TRUE(t.has_text_at(0, 2, "QVR Radio Shop Systems"));
    EXPECT_TRUE(t.has_text_at(2, 5, "Directory"));
    EXPECT_TRUE(t.has_text_at(2, 71, "L0-A")) << t.row_text(2);  // ends at column 74
    // Three blanks fill columns 75-77, then come the inner frame at 78 and the outer one at 79.
    EXPECT_TRUE(t.has_text_at(2, 75, "   ││"));
    // Outer frame rows 0-4 columns 0-79, inner rows 1-3 columns 1-78.
    EXPECT_EQ(t.cell(0, 0).ch, U'┌');
    EXPECT_EQ(t.cell(0, 1).ch, U'─');
    EXPECT_EQ(t.cell(0, 79).ch, U'┐');
    EXPECT_EQ(t.cell(2, 0).ch, U'│');
    EXPECT_EQ(t.cell(2, 79).ch, U'│');
    EXPECT_EQ(t.cell(4, 0).ch, U'└');
    EXPECT_EQ(t.cell(4, 79).ch, U'┘');
    EXPECT_EQ(t.cell(1, 1).ch, U'┌');
    EXPECT_EQ(t.cell(1, 78).ch, U'┐');
    EXPECT_EQ(t.cell(3, 1).ch, U'└');
    EXPECT_EQ(t.cell(3, 78).ch, U'┘');
    expect_colour(t, 0, 0, green, black, false);   // attribute 2
    expect_colour(t, 4, 40, green, black, false);
    expect_colour(t, 1, 1, black, cyan, false);    // attribute 0x30
    expect_colour(t, 3, 40, black, cyan, false);
    expect_colour(t, 2, 23, white, black, true);   // attribute 15
    expect_colour(t, 0, 2, white, black, true);
    expect_colour(t, 2, 74, white, black, true);
    // The program is still waiting for its key here, so it has to be ended from outside. The
    // signal check confirms that it was running until then and had not left by itself.
    EXPECT_TRUE(t.stop());
    EXPECT_EQ(t.term_signal(), SIGTERM);
}

TEST(ScreenBars, KeyBarShowsNamesLabelsAndHint) {
    Terminal t;
    ASSERT_TRUE(t.start(SCREEN_DEMO, with_bars({"refresh", "keys:1"})));
    ASSERT_TRUE(t.wait_text(24, 15, "Press F9 for field help, Shift F9 for window help")) << t.screen_dump();
    const char* names[10] = {"  F1  ", "  F2  ", "  F3  ", "  F4  ", "  F5  ",
                             "  F6  ", "  F7  ", "  F8  ", "  F9  ", "  F10 "};
    // Mirrors the label list in with_bars and must change with it; nullptr marks a key whose label
    // is empty there.
    const char* labels[10] = {" Help ", " Back ", nullptr, nullptr, "Progrm",
                              nullptr, nullptr, nullptr, nullptr, " Exit "};
    for (int i = 0; i < 10; ++i) {
        // Each key takes six cells and is followed by two free ones: F1 starts at column 1, F2 at
        // 9 and F10 at 1 + 8 * 9 = 73, ending at 78.
        int col = 1 + 8 * i;
        EXPECT_TRUE(t.has_text_at(22, col, names[i])) << "key " << i + 1 << ": " << t.row_text(22);
        expect_colour(t, 22, col, black, cyan, false);
        if (labels[i]) {
            EXPECT_TRUE(t.has_text_at(23, col, labels[i])) << t.row_text(23);
            expect_colour(t, 23, col + 2, black, cyan, false);
        } else {
            // A key without a label must leave six blanks in attribute 0, not a cyan field like
            // the labelled ones.
            EXPECT_TRUE(t.has_text_at(23, col, "      ")) << t.row_text(23);
            expect_colour(t, 23, col, white, black, false);  // attribute 0
        }
    }
    expect_colour(t, 24, 15, white, black, false);  // attribute 7
}

// --- Colours, monochrome rule and frames ----------------------------------------

struct AttrSample {
    int col;     // where the demonstration program prints "Ann"
    int attr;
    // Attributes keep blue in the lowest colour bit and red in the third, terminal indexes the
    // other way round, so the two swap. In 0x1E the background 1 becomes 4 (blue) and the
    // foreground 6 becomes 3 (yellow).
    int fg, bg;  // with colours
    // Follows bit 0x08 of the attribute: set in 0x0F, 0x4F, 0x1E and 0x0E, clear in the other
    // samples.
    bool bold;
    // True for the samples whose background is not black, that is, whose high digit is not 0.
    bool mono_reverse;  // without colours
};

// The samples the demonstration program prints on row 20.
const AttrSample samples[] = {
    {0, 0x07, white, black, false, false},  {5, 0x0F, white, black, true, false},
    {10, 0x4F, white, red, true, true},     {15, 0x30, black, cyan, false, true},
    {20, 0x70, black, white, false, true},  {25, 0x1E, yellow, blue, true, true},
    {30, 0x02, green, black, false, false}, {35, 0x0E, yellow, black, true, false},
};

TEST(ScreenColours, AttributesBecomeColourPairs) {
    Terminal t;
    ASSERT_TRUE(t.start(SCREEN_DEMO, {"attrs", "keys:1"}));
    // This text shows what set_attr returned for 0x4F. With colours the attribute comes back
    // unchanged; the monochrome test expects another value at the same place.
    ASSERT_TRUE(t.wait_text(20, 50, "SET4F=4F")) << t.screen_dump();
    for (const AttrSample& s : samples) {
        char name[8];
        snprintf(name, sizeof name, "A%02X", s.attr);
        EXPECT_TRUE(t.has_text_at(20, s.col, name));
        SCOPED_TRACE(name);
        expect_colour(t, 20, s.col, s.fg, s.bg, s.bold);
    }
}

TEST(ScreenColours, MonochromeShowsBackgroundsAsReverse) {
    Terminal t;
    term::RunOptions mono;
    mono.term = "xterm-mono";
    // The order of the steps matters. A refresh after the box would paint over it, so the samples
    // and bars are shown first. The box starts at row 10 and leaves the samples on row 20 and the
    // title and key bars visible.
    ASSERT_TRUE(t.start(SCREEN_DEMO, with_bars({"attrs", "refresh", "box:1:Mono", "keys:1"}), mono));
    ASSERT_TRUE(t.wait_text(16, 70, "┘")) << t.screen_dump();  // the box comes last
    // Without colours set_attr reports the attribute it really used: 0x4F has a background, so
    // 0x70 takes its place.
    ASSERT_TRUE(t.has_text_at(20, 50, "SET4F=70")) << t.screen_dump();
    for (const AttrSample& s : samples) {
        char name[8];
        snprintf(name, sizeof name, "A%02X", s.attr);
        SCOPED_TRACE(name);
        // 0x70 replaces the whole attribute: no bright part either.
        expect_colour(t, 20, s.col, no_colour, no_colour, s.mono_reverse ? false : s.bold, s.mono_reverse);
    }
    expect_colour(t, 1, 1, no_colour, no_colour, false, true);    // inner title frame 0x30
    expect_colour(t, 0, 0, no_colour, no_colour, false, false);   // outer frame 2
    expect_colour(t, 22, 1, no_colour, no_colour, false, true);   // key name 0x30
    EXPECT_TRUE(t.has_text_at(14, 32, "Please Stand By."));
    expect_colour(t, 10, 10, no_colour, no_colour, false, true);  // box frame 0x4F
    expect_colour(t, 14, 32, no_colour, no_colour, true, false);  // box text 14
}

TEST(ScreenFrames, SingleAndDoubleLines) {
    Terminal t;
    ASSERT_TRUE(t.start(SCREEN_DEMO, {"attrs", "keys:1"}));
    // The program queues the frame window before it refreshes the window with this text, so the
    // frames and the samples go out in one update.
    ASSERT_TRUE(t.wait_text(20, 50, "SET4F")) << t.screen_dump();
    // Single line, attribute 2: rows 5-9, columns 0-20.
    EXPECT_TRUE(t.has_text_at(5, 0, "┌───────────────────┐")) << t.screen_dump();
    EXPECT_TRUE(t.has_text_at(7, 0, "│                   │"));
    EXPECT_TRUE(t.has_text_at(9, 0, "└───────────────────┘"));
    expect_colour(t, 5, 0, green, black, false);
    // Double line, attribute 11: rows 5-9, columns 30-50.
    EXPECT_TRUE(t.has_text_at(5, 30, "╔═══════════════════╗"));
    EXPECT_TRUE(t.has_text_at(7, 30, "║                   ║"));
    EXPECT_TRUE(t.has_text_at(9, 30, "╚═══════════════════╝"));
    // Attribute 11 is 0x0B: the bright bit plus 3, green and blue together, which is cyan. The
    // cell is the lower right corner, so the frame's last column and row are checked too.
    expect_colour(t, 9, 50, cyan, black, true);
}

TEST(ScreenFrames, WithoutAUnicodeLocaleTheTerminalsLineCharactersAreUsed) {
    Terminal t;
    term::RunOptions o;
    o.env = {{"LANG", "C"}, {"LC_ALL", "C"}};
    ASSERT_TRUE(t.start(SCREEN_DEMO, with_bars({"attrs", "mark:SHOWN", "keys:1"}), o));
    ASSERT_TRUE(t.wait_text(19, 0, "SHOWN")) << t.screen_dump();
    // The terminal's own line set has single lines only, so the double frame keeps its place and
    // size but loses its shape. The emulator reports these characters as the same Unicode ones
    // that a UTF-8 run gives.
    EXPECT_TRUE(t.has_text_at(5, 30, "┌───────────────────┐")) << t.screen_dump();  // double as single
    EXPECT_TRUE(t.has_text_at(9, 30, "└───────────────────┘"));
    EXPECT_EQ(t.cell(0, 79).ch, U'┐') << t.screen_dump();
    EXPECT_EQ(t.cell(4, 79).ch, U'┘');
    expect_colour(t, 9, 50, cyan, black, true);
}

// --- Text -------------------------------------------------------------------------

// Personality text is CP437, one cell a byte; names and messages are UTF-8.
TEST(ScreenText, Cp437LettersAsThemselvesNamesAsUtf8ControlsAsOnePlaceholder) {
    // In the CP437 text the escape byte becomes '?', so "[2J" stays as plain text and does not
    // clear the screen. In the name, \xff and the unfinished \xc3 take one '?' each, while the
    // valid pair \xc2\x9b, a control character, takes one for both bytes. The closing '|' shows
    // that no placeholder used more cells than it should.
    const struct {
        const char* locale;
        const char* cp437;   // as row 19 shows "M\x81ller \xc9\xcd\xbb \x1b[2Jx\x7f|"
        const char* name;    // as row 20 shows "j\xc3\xb6rg \xff\xc3 \xc2\x9b|"
        const char* box;
    } cases[] = {
        {"C.UTF-8", "Müller ╔═╗ ?[2Jx?|", "jörg ?? ?|", "Cannot open jörg/ü.QVR"},
        {"C", "M?ller ??? ?[2Jx?|", "j?rg ?? ?|", "Cannot open j?rg/?.QVR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Terminal t;
        term::RunOptions o;
        o.env = {{"LANG", c.locale}, {"LC_ALL", c.locale}};
        ASSERT_TRUE(t.start(SCREEN_DEMO, {"mark:M\x81ller \xc9\xcd\xbb \x1b[2Jx\x7f|",
                                          "name:j\xc3\xb6rg \xff\xc3 \xc2\x9b|",
                                          "box:0:Cannot open j\xc3\xb6rg/\xc3\xbc.QVR"}, o));
        // The box text is centred on the cells it takes.
        std::string box = c.box;
        // The text is 22 cells wide but 24 bytes long in UTF-8. Centring by cells gives 10 + 30 -
        // 11 = 29; centring by bytes would start it at 28 and this wait would fail.
        ASSERT_TRUE(t.wait_text(12, 10 + 30 - 22 / 2, box)) << t.screen_dump();
        EXPECT_TRUE(t.has_text_at(19, 0, c.cp437)) << t.screen_dump();
        EXPECT_TRUE(t.has_text_at(20, 0, c.name)) << t.screen_dump();
        // The box in mode 0 waits for this key, and the program ends after it. Whatever is read
        // from the screen must therefore be read before the key is sent.
        t.send_key("Enter");
        ASSERT_TRUE(t.wait_exit());
    }
}

// --- Message box ----------------------------------------------------------------

struct BoxCase {
    int mode;
    // An empty string is not the same as nullptr: it still counts as a second line and makes the
    // box one row taller.
    const char* second;  // nullptr = none
    const char* prompt;
    // Written out for each mode, because the prompts do not all follow the centring of the text.
    // The 24 characters of mode 0 would be centred at 28 but start at 27.
    int prompt_col;      // screen column
    bool beeps;
};

TEST(MessageBox, EachModeWithAndWithoutSecondLine) {
    const BoxCase cases[] = {
        {0, nullptr, "Press enter to continue.", 27, true},
        {0, "Check the cable", "Press enter to continue.", 27, true},
        {1, nullptr, "Please Stand By.", 32, false},
        {1, "", "Please Stand By.", 32, false},
        {2, nullptr, "Please enter choice.", 32, true},
        {2, "Second line", "Please enter choice.", 32, true},
        {3, nullptr, "Press 'Y' to continue, 'N' to return.", 22, true},
        {3, "File exists", "Press 'Y' to continue, 'N' to return.", 22, true},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.second ? " with second line" : ""));
        std::string step = "box:" + std::to_string(c.mode) + ":Radio not responding";  // 20 characters
        // With an empty second line the step ends in ':', which the program splits into a fourth,
        // empty part and passes on as "". Without the colon it passes nullptr.
        if (c.second) step += std::string(":") + c.second;
        Terminal t;
        // A box that does not wait stays until the mark's refresh.
        std::vector<std::string> steps = {step, "mark:AFTER", "keys:1"};
        // Modes 1 to 3 return at once, and the mark's refresh would then wipe the box before it
        // could be checked. The added wait holds the program between the two; mode 0 waits by
        // itself.
        if (c.mode != 0) steps.insert(steps.begin() + 1, "wait");
        ASSERT_TRUE(t.start(SCREEN_DEMO, steps));
        // A second line takes row 13 and moves the prompt from row 14 to 15 and the lower edge
        // from 16 to 17.
        int bottom = c.second ? 17 : 16;
        int prompt_row = c.second ? 15 : 14;
        ASSERT_TRUE(t.wait_text(prompt_row, c.prompt_col, c.prompt)) << t.screen_dump();
        EXPECT_TRUE(t.has_text_at(12, 30, "Radio not responding")) << t.screen_dump();  // 10 + 30 - 10
        ASSERT_TRUE(t.wait_text(bottom, 70, "┘")) << t.screen_dump();
        if (c.second) {
            EXPECT_TRUE(t.has_text_at(13, 30, c.second));
        }
        if (c.second && !*c.second) {
            // Columns 11 to 69, the 59 cells between the side frames, must be blank for an empty
            // second line.
            EXPECT_EQ(t.text_at(13, 11, 59), std::string(59, ' '));
        }
        // Frame on the edge of rows 10..bottom, columns 10-70, in 0x4F.
        EXPECT_EQ(t.cell(10, 10).ch, U'┌');
        EXPECT_EQ(t.cell(10, 70).ch, U'┐');
        EXPECT_EQ(t.cell(bottom, 10).ch, U'└');
        EXPECT_EQ(t.cell(bottom, 70).ch, U'┘');
        EXPECT_EQ(t.cell(bottom - 1, 70).ch, U'│');
        EXPECT_EQ(t.cell(bottom + 1, 10).ch, U' ');
        expect_colour(t, 10, 10, white, red, true);
        expect_colour(t, bottom, 40, white, red, true);
        expect_colour(t, 12, 30, yellow, black, true);            // attribute 14
        expect_colour(t, prompt_row, c.prompt_col, yellow, black, true);
        // The cursor waits after the prompt (placed once the box is drawn).
        const int cursor_col = c.prompt_col + static_cast<int>(strlen(c.prompt));
        // Polled, because the cursor can reach its final place later than the text and the frame
        // that were waited for above.
        EXPECT_TRUE(t.wait_for([&] {
            return t.cursor_row() == prompt_row && t.cursor_col() == cursor_col;
        })) << "cursor at " << t.cursor_row() << "," << t.cursor_col();
        // Shows that the program really waits with the box up: the step after it has not run yet.
        EXPECT_FALSE(t.has_text_at(19, 0, "AFTER"));
        t.send_key("Enter");
        ASSERT_TRUE(t.wait_text(19, 0, "AFTER")) << t.screen_dump();
        // Counted only after the mark has arrived. The bell was sent before it, so by now it must
        // have been received, and a second bell would be noticed as well.
        EXPECT_EQ(t.bells(), c.beeps ? 1 : 0);
        t.send_key("Enter");
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 0);
    }
}

TEST(MessageBox, StaysUntilTheNextRefreshAndRestoresWhatWasUnder) {
    Terminal t;
    // The program deletes the window of the "under" step right after showing it, so its text
    // survives only in the screen image of curses. The mark touches row 19 alone, yet its refresh
    // has to bring rows 10-17 back.
    ASSERT_TRUE(t.start(SCREEN_DEMO, {"under", "box:1:Reading radio", "wait", "mark:DONE", "keys:1"}));
    ASSERT_TRUE(t.wait_text(14, 32, "Please Stand By.")) << t.screen_dump();
    // The program now waits for a key; nothing has been refreshed since the box.
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text(19, 0, "DONE")) << t.screen_dump();
    // Refreshing a window elsewhere repaints what lay under the box.
    EXPECT_TRUE(t.wait_text_gone("Please Stand By.")) << t.screen_dump();
    for (int row = 10; row <= 17; ++row) {
        // The row number takes columns 0-8 and the zeros start at 9, so this text crosses the
        // box's left edge at column 10. The colour is checked at column 40, well inside the area
        // the box covered.
        EXPECT_TRUE(t.has_text_at(row, 0, "under-" + std::to_string(row) + " 000")) << t.screen_dump();
        expect_colour(t, row, 40, green, black, false);
    }
}

TEST(MessageBox, OverlongTextIsCutAtTheFrame) {
    // Replacing five characters by five keeps the length at 70. Centred, the text would begin at
    // 10 + 30 - 35 = 5, outside the box. It is expected to start at column 11 and lose its end: 5
    // + 54 characters fill the 59 cells up to the frame.
    std::string text(70, 'x');
    text.replace(0, 5, "START");
    Terminal t;
    ASSERT_TRUE(t.start(SCREEN_DEMO, {"box:1:" + text, "keys:1"}));
    ASSERT_TRUE(t.wait_text(14, 32, "Please Stand By.")) << t.screen_dump();
    EXPECT_TRUE(t.has_text_at(12, 11, "START" + std::string(54, 'x'))) << t.screen_dump();
    EXPECT_EQ(t.cell(12, 70).ch, U'│');
    EXPECT_EQ(t.cell(12, 71).ch, U' ');
}

TEST(DirectMessageBox, ModesPositionsAndKey) {
    Terminal t;
    // The mode numbers differ from those of message_box: here 1 waits for a key and 0 is the
    // "Stand By" box, there it is the reverse. Only mode 1 makes the program print the key as
    // "DIRECT=".
    ASSERT_TRUE(t.start(SCREEN_DEMO, {"under", "direct:1:Invalid file name:Use letters and digits",
                                      "direct:1:Again", "direct:2:Choose", "direct:0:Busy", "wait",
                                      "mark:END", "keys:1"}));
    ASSERT_TRUE(t.wait_text(15, 24, "Press Enter to Continue.")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(17, 70, "┘")) << t.screen_dump();
    // The halves are rounded down: 60 - 17 = 43 gives 21, and with the left edge at 10 the text
    // starts at column 31.
    EXPECT_TRUE(t.has_text_at(12, 31, "Invalid file name"));     // (60 - 17) / 2 + 10
    EXPECT_TRUE(t.has_text_at(13, 29, "Use letters and digits"));  // (60 - 22) / 2 + 10
    EXPECT_TRUE(t.has_text_at(10, 10, "┌" + std::string() + "─"));
    EXPECT_EQ(t.cell(17, 10).ch, U'└');
    EXPECT_EQ(t.cell(17, 70).ch, U'┘');
    EXPECT_EQ(t.cell(14, 70).ch, U'│');
    EXPECT_EQ(t.cell(14, 40).ch, U' ');  // interior blanked
    expect_colour(t, 14, 40, white, black, false);  // attribute 0
    expect_colour(t, 10, 10, white, red, true);
    expect_colour(t, 12, 31, yellow, black, true);
    t.type("x");  // a plain key comes back as itself
    ASSERT_TRUE(t.wait_text(19, 0, "DIRECT=0x78")) << t.screen_dump();
    // The prompt row is the same as the first box's: the text is waited for.
    EXPECT_TRUE(t.wait_text(12, 37, "Again")) << t.screen_dump();
    // The prompt stays on row 15 although this box has no second line; in message_box it would
    // move up to row 14.
    ASSERT_TRUE(t.wait_text(15, 24, "Press Enter to Continue.")) << t.screen_dump();
    // The direct box reports F1 as 0x3B, whereas read_key gives 0xBA for the same key. The two
    // sets of codes must not be mixed.
    t.send_key("F1");  // an extended key as its scan code
    ASSERT_TRUE(t.wait_text(19, 0, "DIRECT=0x3B")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(15, 30, "Please Stand By.")) << t.screen_dump();
    // Mode 2 returned at once; its prompt was replaced by mode 0's box.
    EXPECT_TRUE(t.has_text_at(12, 38, "Busy"));
    // This key is taken by the "wait" step, as the box in mode 0 does not read one.
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text(19, 0, "END")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text_gone("Please Stand By.")) << t.screen_dump();
    for (int row = 10; row <= 17; ++row)
        EXPECT_TRUE(t.has_text_at(row, 0, "under-" + std::to_string(row))) << t.screen_dump();
}

TEST(DirectMessageBox, MonochromeUsesBrightWhite) {
    Terminal t;
    term::RunOptions mono;
    mono.term = "xterm-mono";
    ASSERT_TRUE(t.start(SCREEN_DEMO, {"direct:2:Choose", "keys:1"}, mono));
    ASSERT_TRUE(t.wait_text(15, 28, "Please Enter Choice.")) << t.screen_dump();
    // The frame is bold and not reversed, unlike the frame of message_box, which turns into
    // reverse video without colours.
    expect_colour(t, 10, 10, no_colour, no_colour, true, false);
    expect_colour(t, 12, 37, no_colour, no_colour, true, false);
}

// --- Keys -----------------------------------------------------------------------

struct KeyCase {
    const char* key;
    // What read_key returns: 0 for an ignored key, the character itself for printable ASCII, and
    // 0x100 plus the CP437 byte for other letters. The added 0x100 keeps letters apart from key
    // codes: 0xA1 is Left, but also the CP437 byte of a letter.
    int code;
    bool as_text;  // typed as text instead of a named key
};

TEST(KeyReader, EveryKeyOfTheMapGivesItsCode) {
    const KeyCase cases[] = {
        {"Enter", 0x1E, false},     {"KP-Enter", 0x1E, false},  {"Tab", 0xDE, false},
        {"Shift-Tab", 0xB5, false}, {"Ctrl-O", 0xB5, false},    {"Backspace", 0xAA, false},
        {"Ctrl-H", 0xAA, false},    {"Ctrl-X", 0xAD, false},    {"Ctrl-E", 0xDA, false},
        {"Esc", 0xD8, false},       {"Left", 0xA1, false},      {"Right", 0xA3, false},
        {"Ctrl-Left", 0xA2, false}, {"Ctrl-Right", 0xA4, false}, {"Up", 0xA5, false},
        {"Down", 0xA7, false},      {"Home", 0xAE, false},      {"End", 0xAF, false},
        {"PgUp", 0xB1, false},      {"PgDn", 0xB2, false},      {"Ins", 0xA9, false},
        {"Del", 0xAB, false},       {"F1", 0xBA, false},        {"F2", 0xBB, false},
        {"F3", 0xBC, false},        {"F4", 0xBD, false},        {"F5", 0xBE, false},
        {"F6", 0xBF, false},        {"F7", 0xC0, false},        {"F8", 0xC1, false},
        {"F9", 0xDB, false},        {"F10", 0xD8, false},       {"Shift-F9", 0xE2, false},
        // Printable characters come back as themselves.
        {"a", 'a', true},           {"Z", 'Z', true},           {"+", '+', true},
        {"-", '-', true},           {"~", '~', true},           {" ", ' ', true},
        {"*", '*', true},
        // A letter outside ASCII by its CP437 byte, when the code page has it.
        {"ü", 0x181, true},         {"É", 0x190, true},         {"¢", 0x19B, true},
        {"€", 0, true},             {"\xc2\x9b", 0, true},   // C1: no letter
        // Ignored keys.
        {"Ctrl-Z", 0, false},       {"Ctrl-End", 0, false},     {"Shift-F1", 0, false},
        {"Shift-F8", 0, false},     {"Shift-F10", 0, false},    {"Ctrl-F1", 0, false},
        {"Ctrl-F10", 0, false},     {"F11", 0, false},          {"Alt-x", 0, false},
        {"Ctrl-A", 0, false},       {"\x1c", 0, true},  // Ctrl-\ ends nothing
    };
    // Also sets how many keys the program reads, so a new row in the table needs no other change.
    const int count = static_cast<int>(sizeof cases / sizeof cases[0]);
    Terminal t;
    ASSERT_TRUE(t.start(SCREEN_DEMO, {"mark:READY", "keys:" + std::to_string(count), "wait"}));
    ASSERT_TRUE(t.wait_text(19, 0, "READY"));
    for (int i = 0; i < count; ++i) {
        // Each echo is awaited before the next key is sent; otherwise Esc and the key after it
        // could be read as one escape sequence. Ignored keys are echoed too, as 00, so the
        // numbering stays in step with the table.
        EXPECT_EQ(key_code(t, i + 1, cases[i].key, cases[i].as_text, cases[i].code), cases[i].code)
            << "key " << cases[i].key << "\n" << t.screen_dump();
    }
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 0);
}

TEST(KeyReader, EscFollowsTheF10EntryAndTheFunctionKeysGivenTakeEffect) {
    Terminal t;
    // F10 to the form's F10 slot, F1 to yes, F2 to no.
    ASSERT_TRUE(t.start(SCREEN_DEMO, {"fkey:10=C3", "fkey:1=DC", "fkey:2=DD", "mark:READY", "keys:6", "wait"}));
    ASSERT_TRUE(t.wait_text(19, 0, "READY"));
    // Esc has no entry of its own: it gives whatever F10 gives, 0xD8 in the standard keys and 0xC3
    // here.
    EXPECT_EQ(key_code(t, 1, "Esc", false, 0xC3), 0xC3);
    EXPECT_EQ(key_code(t, 2, "F10", false, 0xC3), 0xC3);
    EXPECT_EQ(key_code(t, 3, "F1", false, 0xDC), 0xDC);
    EXPECT_EQ(key_code(t, 4, "F2", false, 0xDD), 0xDD);
    // Plain characters and function keys that were not given a new code must stay as they were.
    // These calls complete the six keys the program was told to read.
    EXPECT_EQ(key_code(t, 5, "+", true, '+'), '+');
    EXPECT_EQ(key_code(t, 6, "F3", false, 0xBC), 0xBC);
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_exit());
}

TEST(KeyReader, ToolModeEchoesAndReadsEnterAsLineFeed) {
    Terminal t;
    ASSERT_TRUE(t.start(SCREEN_DEMO, {"--tool", "title:X:Y", "refresh", "box:3:Overwrite the radio?", "keys:3", "wait"}));
    ASSERT_TRUE(t.wait_text(14, 22, "Press 'Y' to continue, 'N' to return.")) << t.screen_dump();
    EXPECT_FALSE(t.has_text_at(0, 0, "┌"));  // the tools have no title bar
    EXPECT_EQ(key_code(t, 1, "y", true, 'y'), 'y');
    EXPECT_EQ(key_code(t, 2, "Enter", false, 0), 0);  // carriage return read as a line feed: ignored
    EXPECT_EQ(key_code(t, 3, "F1", false, 0xBA), 0xBA) << t.screen_dump();
    // Enter counts as an ignored key in tool mode, but it still ends the "wait" step, which takes
    // whatever code read_key returns.
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 0);
    EXPECT_TRUE(t.tty_sane());
}

// --- The harness itself -----------------------------------------------------------

TEST(Harness, RepeatSequencesAreExpandedUpToTheMargin) {
    // The doubled backslashes pass the escapes on as text, and printf turns them into control
    // bytes itself.
    Terminal t;
    // 'a', 'q' and 77 repeats fill columns 0-78; 'j' takes the last column.
    // A repeat gives the character again as the current character set shows it.
    ASSERT_TRUE(t.start("/usr/bin/printf", {"aq\\033[77bj\\r\\nx\\033(0q\\033[3bk\\033(B\\033[1bEND"}));
    ASSERT_TRUE(t.wait_exit());
    EXPECT_TRUE(t.has_text_at(0, 0, "aq" + std::string(77, 'q') + "j")) << t.screen_dump();
    // The 'q' and its three repeats give four line cells, and 'k' gives the corner. After the
    // switch back to ASCII the repeat shows a plain 'k': what is repeated is the character sent,
    // not the shape it had.
    EXPECT_TRUE(t.has_text_at(1, 0, "x────┐kEND")) << t.screen_dump();
}

// --- Start, refusal and termination ----------------------------------------------

TEST(ScreenStart, RefusesASmallTerminalAndLeavesItClean) {
    // Each size is one short in a single direction, so rows and columns are tested separately.
    const int sizes[][2] = {{24, 80}, {25, 79}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[1]) + " x " + std::to_string(size[0]));
        term::RunOptions o;
        o.rows = size[0];
        o.cols = size[1];
        Terminal t;
        ASSERT_TRUE(t.start(SCREEN_DEMO, {"title:X:Y", "refresh", "keys:1"}, o));
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 3);
        // The message names columns before rows, the opposite of the order in the table.
        std::string message = "The screen needs at least 80 x 25 characters; this terminal has " +
                              std::to_string(size[1]) + " x " + std::to_string(size[0]) + ".";
        EXPECT_TRUE(t.has_text_at(0, 0, message)) << t.screen_dump();
        EXPECT_EQ(t.row_text(1).find_first_not_of(' '), std::string::npos) << t.screen_dump();
        EXPECT_TRUE(t.tty_sane());
        EXPECT_FALSE(t.alt_screen());
        EXPECT_TRUE(t.cursor_visible());
    }
}

TEST(ScreenStart, RefusesATerminalTypeThatCannotRunTheScreen) {
    // Three different causes with a message each. An empty TERM must be reported as not set, not
    // as an unknown type with an empty name.
    struct {
        const char* term;
        const char* message;
    } cases[] = {
        {"dumb", "The screen cannot run: terminal type \"dumb\" cannot move the cursor."},
        {"no-such-terminal", "The screen cannot run: unknown terminal type \"no-such-terminal\" (TERM)."},
        {"", "The screen cannot run: TERM is not set."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        term::RunOptions o;
        o.term = c.term;
        Terminal t;
        ASSERT_TRUE(t.start(SCREEN_DEMO, {"title:X:Y", "refresh", "keys:1"}, o));
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 3);
        EXPECT_TRUE(t.has_text_at(0, 0, c.message)) << t.screen_dump();
        EXPECT_EQ(t.row_text(1).find_first_not_of(' '), std::string::npos) << t.screen_dump();
        EXPECT_TRUE(t.tty_sane());
    }
}

TEST(ScreenStart, MainProgramWithoutTerminalSaysWhatItNeeds) {
    term::PipeRun r = term::run_piped(SCREEN_DEMO, {"keys:1"}, "");
    EXPECT_EQ(r.exit_code(), 3);
    // The refusal goes to the error output with exit code 3, and nothing may reach the standard
    // output.
    EXPECT_EQ(r.err, "The screen needs a terminal of at least 80 x 25 characters.\n");
    EXPECT_EQ(r.out, "");
}

TEST(ScreenStart, SignalsRestoreTheTerminal) {
    struct {
        int sig;
        const char* key;  // sent from the keyboard instead of kill()
    } cases[] = {{SIGTERM, nullptr}, {SIGHUP, nullptr}, {SIGINT, nullptr}, {SIGINT, "Ctrl-C"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.key ? " from the keyboard" : ""));
        Terminal t;
        ASSERT_TRUE(t.start(SCREEN_DEMO, with_bars({"refresh", "keys:100"})));
        ASSERT_TRUE(t.wait_text(2, 23, title_text)) << t.screen_dump();
        // Confirms that the program has changed the terminal. Without this, the checks after its
        // end would also pass if there had been nothing to restore.
        EXPECT_TRUE(t.alt_screen());
        EXPECT_FALSE(t.tty_sane());
        if (c.key)
            t.send_key(c.key);
        else
            t.signal(c.sig);
        ASSERT_TRUE(t.wait_exit());
        // The program must die of the signal itself after restoring the terminal, so its parent
        // sees the true cause and not an ordinary exit code.
        EXPECT_EQ(t.term_signal(), c.sig);
        EXPECT_TRUE(t.tty_sane());
        EXPECT_FALSE(t.alt_screen());
        EXPECT_TRUE(t.cursor_visible());
    }
}

TEST(ScreenStart, ToolsShowTheirBoxOnAnyTerminalItFitsAndElseUseLines) {
    term::RunOptions o;
    // One row fewer than the main program accepts, but enough for the tool's box.
    o.rows = 24;
    Terminal t;
    ASSERT_TRUE(t.start(SCREEN_DEMO, {"--tool", "box:1:Reading radio", "wait"}, o));
    ASSERT_TRUE(t.wait_text(16, 70, "┘")) << t.screen_dump();
    EXPECT_TRUE(t.has_text_at(14, 32, "Please Stand By."));
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_exit());

    // A box that would not fit, or a terminal that cannot place it: lines.
    struct {
        // 17 rows are 0 to 16, which would just hold this box; one with a second line reaches row
        // 17. Line mode is expected even so.
        int rows;
        const char* term;
    } line_cases[] = {{17, "xterm-256color"}, {25, "dumb"}, {25, "no-such-terminal"}};
    for (const auto& c : line_cases) {
        SCOPED_TRACE(c.term);
        o.rows = c.rows;
        o.term = c.term;
        Terminal lines;
        ASSERT_TRUE(lines.start(SCREEN_DEMO, {"--tool", "box:1:Reading radio", "wait"}, o));
        ASSERT_TRUE(lines.wait_text(0, 0, "Reading radio")) << lines.screen_dump();
        // Checked while the program is still running: in line mode the terminal's settings must
        // not be touched at all.
        EXPECT_TRUE(lines.tty_sane());
        // The terminal is in its normal mode, where the carriage return arrives as a line end and
        // completes the line the "wait" step reads.
        lines.type("\r");
        ASSERT_TRUE(lines.wait_exit());
        EXPECT_EQ(lines.exit_code(), 0);
    }
}

// --- Line mode of the tools ------------------------------------------------------

TEST(LineMode, MessageBoxesPrintOneLineAndKeysComeFromInput) {
    term::PipeRun r = term::run_piped(
        SCREEN_DEMO,
        {"--tool", "title:X:Y", "box:1:Reading radio", "box:0:Radio not responding:Check the cable",
         "box:3:Overwrite?:", "keys:4"},
        "any\nYes\n\n\x1b\n");
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    // Messages go to the error output, apart from the results on the standard output. A second
    // line is joined with a blank, an empty one adds nothing, and the title step prints nothing.
    EXPECT_EQ(r.err, "Reading radio\nRadio not responding Check the cable\nOverwrite?\n");
    // The wait box took the first line; the keys are the first characters of
    // the next lines, an empty line is an ignored Enter, then the end of the
    // input answers 'N'.
    EXPECT_EQ(r.out, "BOX=1\nBOX=1\nBOX=1\nKEY 1=0x59\nKEY 2=0x00\nKEY 3=0xD8\nKEY 4=0x4E\n");
}

TEST(LineMode, AMessageBeforeTheScreenStartsIsNotLost) {
    term::PipeRun r = term::run_piped(SCREEN_DEMO, {"--tool", "early:Cannot read qvr.ovr"}, "");
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_EQ(r.err, "Cannot read qvr.ovr\n");
    // Before the screen is started message_box returns 0, against 1 in the runs above, yet the
    // text has been printed all the same.
    EXPECT_EQ(r.out, "EARLY=0\n");
}

TEST(LineMode, WaitBoxGoesOnAtEndOfInput) {
    // With no input at all, neither box may hang: each prints its line and goes on. The key read
    // after them gives 0x4E, 'N', so a question left without an answer counts as refused.
    term::PipeRun r = term::run_piped(SCREEN_DEMO, {"--tool", "box:0:Done", "box:0:Again", "keys:1"}, "");
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_EQ(r.err, "Done\nAgain\n");
    EXPECT_EQ(r.out, "BOX=1\nBOX=1\nKEY 1=0x4E\n");
}

}  // namespace
