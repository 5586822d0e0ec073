// The form engine and the help viewer driven through a terminal: the
// demonstration program runs on a pseudo-terminal, gets real key sequences,
// and the tests read text, colours and the cursor off the emulated screen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>

#include "tests/harness/term_harness.h"
#include "tests/testutil.h"

namespace {

// Screen positions of the demo form's fields (the form window starts on
// screen row 5, column 0) and their PC colours, which the field shows as
// its background while it is edited.
struct Spot {
    int row, col, colour;
};
constexpr Spot name_f{7, 10, 7}, byte_f{7, 30, 3}, word_f{7, 45, 3};
constexpr Spot freq_f{8, 10, 6}, level_f{8, 30, 6}, offset_f{8, 45, 6};
constexpr Spot toggle_f{9, 10, 2}, locked_f{9, 30, 5}, skipped_f{9, 45, 5};
constexpr Spot note_f{10, 10, 7}, percent_f{10, 30, 7};
constexpr int page_row = 16, f4_row = 17, check_row = 18, prompt_row = 19;

std::string numbered_lines(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "Line %02d\n", i);
        text += line;
    }
    return text;
}

class Demo {
public:
    // The help folder is dir/HELP, or the folder of that name given relative
    // to the program's working directory, dir.
    explicit Demo(const std::string& relative_help = "")
    {
        std::string help = dir_ / (relative_help.empty() ? "HELP" : relative_help);
        ::mkdir(help.c_str(), 0755);
        testutil::write_file(help + "/name.hlp", "Name help\nsecond line\n");
        // Window help: a line of 100 characters (two screen lines at the
        // full width of 76) among numbered lines, four pages in all.
        testutil::write_file(help + "/demo.hlp", numbered_lines(1, 4) + "L05 " +
                                                     std::string(96, 'x') + "\n" +
                                                     numbered_lines(6, 40));
        help_ = help;
        testutil::write_file(help + "/freq.hlp", "Frequency help\r\nin DOS lines\r\n");
        term::RunOptions options;
        options.cwd = dir_.path();
        EXPECT_TRUE(t.start(FORM_DEMO, {relative_help.empty() ? help : relative_help,
                                        dir_ / "out.txt"},
                            options));
        EXPECT_TRUE(t.wait_text_anywhere("Form engine demonstration")) << t.screen_dump();
        EXPECT_TRUE(editing(name_f)) << t.screen_dump();
    }

    // Waits until a condition on the screen holds.
    template <class Pred>
    bool wait_for(Pred pred, int timeout_ms = term::default_timeout_ms)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (pred())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            t.pump(50);
        }
    }

    // The field at spot is being edited: shown in reverse, cursor in it.
    bool is_editing(const Spot& s)
    {
        return t.cell(s.row, s.col).bg == term::ansi_of_pc_colour(s.colour) &&
               t.cursor_row() == s.row && t.cursor_col() >= s.col;
    }
    bool editing(const Spot& s) { return wait_for([&] { return is_editing(s); }); }

    bool cursor_at(int row, int col)
    {
        return wait_for([&] { return t.cursor_row() == row && t.cursor_col() == col; });
    }

    bool shows(const Spot& s, const std::string& text) { return t.wait_text(s.row, s.col, text); }

    // Leaves the form with F10 and reads what the program stored.
    std::map<std::string, std::string> finish()
    {
        t.send_key("F10");
        EXPECT_TRUE(t.wait_exit()) << t.screen_dump();
        std::map<std::string, std::string> values;
        std::istringstream in(testutil::read_file(dir_ / "out.txt"));
        std::string line;
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            if (eq != std::string::npos)
                values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return values;
    }

    // Dismisses a waiting message box that shows text.
    bool dismiss(const std::string& text)
    {
        if (!t.wait_text_anywhere(text))
            return false;
        t.send_key("Enter");
        return t.wait_text_gone(text);
    }

    testutil::TempDir dir_;
    std::string help_;
    term::Terminal t;
};

}  // namespace

TEST(FormEngine, StartsOnFirstFieldAfterLabelsAndWrapsAround)
{
    Demo d;
    EXPECT_TRUE(d.cursor_at(name_f.row, name_f.col));
    EXPECT_TRUE(d.t.wait_text(prompt_row, 3, "Type a name (BAD is refused)"));

    d.t.send_key("End");   // the last visitable field
    ASSERT_TRUE(d.editing(percent_f)) << d.t.screen_dump();
    EXPECT_TRUE(d.t.wait_text(prompt_row, 3, "                            "));
    d.t.send_key("Ctrl-Right");
    d.t.send_key("Right");   // at the end of the text: leaves, wraps to the first
    ASSERT_TRUE(d.editing(name_f)) << d.t.screen_dump();
    d.t.send_key("Left");    // at position 0 of the first field: wraps to the last
    ASSERT_TRUE(d.editing(percent_f)) << d.t.screen_dump();
    d.t.send_key("Enter");   // Enter on the last field wraps too
    ASSERT_TRUE(d.editing(name_f));

    // Left and Right inside the text only move the cursor.
    d.t.send_key("Right");
    d.t.send_key("Right");
    d.t.send_key("Left");
    d.t.type("q");
    EXPECT_TRUE(d.shows(name_f, "AQC     "));
    EXPECT_TRUE(d.is_editing(name_f));

    d.t.send_key("Home");   // Home and End change fields
    d.t.send_key("End");
    ASSERT_TRUE(d.editing(percent_f));
    d.t.send_key("Home");
    ASSERT_TRUE(d.editing(name_f));

    // SKIP is never visited, RO is: Right from the locked field goes to the note.
    d.t.send_key("Down");
    d.t.send_key("Down");
    ASSERT_TRUE(d.editing(toggle_f));
    d.t.send_key("Right");
    ASSERT_TRUE(d.editing(locked_f));
    d.t.type("zz");
    d.t.send_key("Right");
    ASSERT_TRUE(d.editing(note_f)) << d.t.screen_dump();
    EXPECT_TRUE(d.shows(locked_f, "LOCKED"));
    EXPECT_TRUE(d.shows(skipped_f, "SKIPME"));
    d.t.send_key("Left");
    ASSERT_TRUE(d.editing(locked_f));
    d.t.send_key("Left");   // RO: Left leaves at once
    ASSERT_TRUE(d.editing(toggle_f));
    EXPECT_EQ(d.finish()["name"], "AQC");
}

TEST(FormEngine, UpAndDownKeepTheColumn)
{
    Demo d;
    d.t.send_key("Enter");
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(word_f));
    d.t.send_key("Down");
    ASSERT_TRUE(d.editing(offset_f));
    d.t.send_key("Down");   // column 45 of that row is SKIP: the field left of it
    ASSERT_TRUE(d.editing(locked_f)) << d.t.screen_dump();
    d.t.send_key("Down");
    ASSERT_TRUE(d.editing(percent_f));
    d.t.send_key("Down");   // from the last row to the first, at the remembered column
    ASSERT_TRUE(d.editing(word_f)) << d.t.screen_dump();

    d.t.send_key("Down");
    d.t.send_key("Down");
    ASSERT_TRUE(d.editing(locked_f));
    d.t.send_key("Up");
    ASSERT_TRUE(d.editing(offset_f));
    d.t.send_key("Up");     // down and up again: back at the start column
    ASSERT_TRUE(d.editing(word_f));
    d.t.send_key("Up");     // from the first row to the last
    ASSERT_TRUE(d.editing(percent_f)) << d.t.screen_dump();

    d.t.send_key("Home");
    ASSERT_TRUE(d.editing(name_f));
    d.t.send_key("Down");
    ASSERT_TRUE(d.editing(freq_f));
    d.t.send_key("Up");
    ASSERT_TRUE(d.editing(name_f));
}

TEST(FormEngine, TypingOverwriteInsertAndDeleting)
{
    Demo d;
    d.t.type("x");   // overwrite, made upper case
    ASSERT_TRUE(d.shows(name_f, "XBC     "));
    d.t.send_key("Ins");
    d.t.type("y");
    ASSERT_TRUE(d.shows(name_f, "XYBC    "));
    d.t.type("1234z");   // the field is full after 4: z is dropped
    ASSERT_TRUE(d.shows(name_f, "XY1234BC"));
    d.t.send_key("Ins");
    d.t.send_key("Ctrl-Right");
    d.t.type("q");       // at the width nothing is taken
    d.t.send_key("Backspace");
    ASSERT_TRUE(d.shows(name_f, "XY1234B "));
    d.t.send_key("Ctrl-Left");
    d.t.send_key("Del");
    ASSERT_TRUE(d.shows(name_f, "Y1234B  "));
    d.t.send_key("Right");
    d.t.send_key("Right");
    d.t.send_key("Backspace");
    ASSERT_TRUE(d.shows(name_f, "Y234B   "));
    d.t.type("5");
    ASSERT_TRUE(d.shows(name_f, "Y534B   "));
    d.t.send_key("Ctrl-Right");
    d.t.send_key("Del");   // at the end of the text nothing changes
    d.t.send_key("Backspace");
    ASSERT_TRUE(d.shows(name_f, "Y534    "));
    d.t.send_key("Ctrl-X");
    ASSERT_TRUE(d.shows(name_f, "        "));
    d.t.send_key("Backspace");   // nothing before the cursor
    d.t.type("ok ");
    ASSERT_TRUE(d.shows(name_f, "OK      "));
    d.t.send_key("Enter");       // trailing blank trimmed
    ASSERT_TRUE(d.editing(byte_f));
    EXPECT_TRUE(d.shows(name_f, "OK      "));
    // At rest the field has its own colour (bright white on black).
    EXPECT_TRUE(d.t.cell(name_f.row, name_f.col).bold);
    EXPECT_EQ(d.t.cell(name_f.row, name_f.col).fg, term::ansi_of_pc_colour(7));
    EXPECT_EQ(d.finish()["name"], "OK");
}

TEST(FormEngine, NumericFieldsTakeDigitsOnlyAndStoreByType)
{
    Demo d;
    // Zero values show empty; doubles and floats show "%f" cut to the width.
    EXPECT_TRUE(d.shows(byte_f, "   "));
    EXPECT_TRUE(d.shows(word_f, "     "));
    EXPECT_TRUE(d.shows(offset_f, "      "));
    EXPECT_TRUE(d.shows(freq_f, "851.012500"));
    EXPECT_TRUE(d.shows(level_f, "12.50000 "));

    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(byte_f));
    int bells = d.t.bells();
    d.t.type("a-1x2");
    ASSERT_TRUE(d.shows(byte_f, "12 "));
    EXPECT_TRUE(d.wait_for([&] { return d.t.bells() >= bells + 3; })) << d.t.bells() - bells;
    d.t.send_key("Enter");
    d.t.type("65535");
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(freq_f));
    d.t.send_key("Ctrl-X");   // an empty field stores 0
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(level_f));
    d.t.send_key("Ctrl-X");
    d.t.type("7.25");
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(offset_f));
    d.t.type("12.5");          // conversion stops at the '.'
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(toggle_f));
    auto v = d.finish();
    EXPECT_EQ(v["byte"], "12");
    EXPECT_EQ(v["word"], "65535");
    EXPECT_EQ(v["frequency"], "0.0000");
    EXPECT_EQ(v["level"], "7.250");
    EXPECT_EQ(v["offset"], "12");
}

TEST(FormEngine, ToggleFlipsWithTabAndIgnoresTyping)
{
    Demo d;
    d.t.send_key("Down");
    d.t.send_key("Down");
    ASSERT_TRUE(d.editing(toggle_f));
    EXPECT_TRUE(d.t.wait_text(prompt_row, 3, "Press TAB to toggle, F9 for help"));
    EXPECT_TRUE(d.shows(toggle_f, "Yes"));
    d.t.send_key("Tab");
    ASSERT_TRUE(d.shows(toggle_f, "No "));
    d.t.type("yes");
    d.t.send_key("Shift-Tab");
    ASSERT_TRUE(d.shows(toggle_f, "Yes"));
    d.t.send_key("Tab");
    ASSERT_TRUE(d.shows(toggle_f, "No "));
    EXPECT_TRUE(d.is_editing(toggle_f));
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(locked_f));
    // The toggle's prompt is blanked when it is left.
    EXPECT_TRUE(d.t.wait_text(prompt_row, 3, std::string(32, ' ')));
    EXPECT_EQ(d.finish()["options"], "00");
}

TEST(FormEngine, RefusingValidatorKeepsTheFieldAsTyped)
{
    Demo d;
    d.t.send_key("Ctrl-X");
    d.t.type("bad");
    d.t.send_key("Enter");
    ASSERT_TRUE(d.dismiss("Name refused")) << d.t.screen_dump();
    ASSERT_TRUE(d.editing(name_f));
    EXPECT_TRUE(d.shows(name_f, "BAD     "));
    EXPECT_TRUE(d.cursor_at(name_f.row, name_f.col));
    EXPECT_TRUE(d.t.wait_text(check_row, 2, "Checked field 2 key 30 "));
    // Neither a page procedure nor a handler's 0xD8 gets past it.
    d.t.send_key("PgDn");
    ASSERT_TRUE(d.dismiss("Name refused"));
    d.t.send_key("F3");
    ASSERT_TRUE(d.dismiss("Name refused"));
    EXPECT_TRUE(d.t.wait_text(check_row, 2, "Checked field 2 key -40 "));
    EXPECT_TRUE(d.editing(name_f));
    EXPECT_FALSE(d.t.has_text_at(page_row, 2, "Page call"));
    d.t.type("g");   // the cursor is at the start
    ASSERT_TRUE(d.shows(name_f, "GAD     "));
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(byte_f));
    EXPECT_EQ(d.finish()["name"], "GAD");
}

TEST(FormEngine, FunctionKeyCheckAndHandlers)
{
    Demo d;
    // Without FKEYCHECK the handler runs at once, with the field's text.
    d.t.send_key("F4");
    ASSERT_TRUE(d.t.wait_text(f4_row, 2, "F4 run 1 key BD field 2: [ABC]"));
    EXPECT_FALSE(d.t.has_text_at(check_row, 2, "Checked"));
    EXPECT_TRUE(d.editing(name_f));

    // With FKEYCHECK a refusal keeps the user in the field, cursor at the end.
    d.t.send_key("End");
    d.t.send_key("Left");
    ASSERT_TRUE(d.editing(note_f));
    d.t.type("NO");
    d.t.send_key("F4");
    ASSERT_TRUE(d.t.wait_text(check_row, 2, "Checked field 11 key -67 "));
    d.t.type("T");
    ASSERT_TRUE(d.shows(note_f, "NOT       "));
    EXPECT_FALSE(d.t.has_text_at(f4_row, 2, "F4 run 2"));
    d.t.send_key("F4");
    ASSERT_TRUE(d.t.wait_text(f4_row, 2, "F4 run 2 key BD field 11: [NOT]"));
    EXPECT_TRUE(d.editing(note_f));
    // The handler leaves the cursor at the start of the field.
    d.t.type("X");
    ASSERT_TRUE(d.shows(note_f, "XOT       "));

    // A handler returning 0xD8 ends the form when the validator accepts it.
    d.t.send_key("Home");
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(byte_f));
    d.t.send_key("F3");
    ASSERT_TRUE(d.t.wait_exit()) << d.t.screen_dump();
    std::string out = testutil::read_file(d.dir_ / "out.txt");
    EXPECT_NE(out.find("code=D8\n"), std::string::npos) << out;
    EXPECT_NE(out.find("note=XOT\n"), std::string::npos) << out;
    EXPECT_NE(out.find("f4=2\n"), std::string::npos) << out;
}

TEST(FormEngine, HandlerOpensASubFormAndTheFormComesBack)
{
    Demo d;
    d.t.send_key("F2");
    ASSERT_TRUE(d.t.wait_text(9, 32, "Sub-form")) << d.t.screen_dump();
    // The calling form is shown inactive (single frame), the sub-form active.
    EXPECT_TRUE(d.t.wait_text(5, 0, "┌"));
    EXPECT_TRUE(d.t.wait_text(8, 30, "╔"));
    EXPECT_TRUE(d.t.wait_text(23, 73, " Back "));
    d.t.send_key("PgDn");   // the sub-form has no page procedure: nothing happens
    d.t.type("ab");
    d.t.send_key("Enter");
    d.t.type("12");
    d.t.send_key("F10");
    ASSERT_TRUE(d.t.wait_text(23, 73, " Exit ")) << d.t.screen_dump();
    ASSERT_TRUE(d.editing(name_f)) << d.t.screen_dump();
    EXPECT_TRUE(d.t.wait_text(5, 0, "╔"));
    EXPECT_TRUE(d.t.wait_text_gone("Sub-form")) << d.t.screen_dump();
    EXPECT_TRUE(d.shows(byte_f, "   "));   // the calling form is drawn again
    EXPECT_EQ(d.finish()["sub"], "ab 12");
}

TEST(FormEngine, EachFormReadsItsOwnFunctionKeys)
{
    Demo d;
    d.t.send_key("F2");
    ASSERT_TRUE(d.t.wait_text(9, 32, "Sub-form")) << d.t.screen_dump();
    d.t.send_key("F1");   // the sub-form's F1 is Yes, which ends it
    ASSERT_TRUE(d.t.wait_text(15, 2, "Sub ended DC")) << d.t.screen_dump();
    ASSERT_TRUE(d.editing(name_f));
    d.t.send_key("F1");   // the demo form's own F1 again: its empty slot
    d.t.send_key("F2");
    ASSERT_TRUE(d.t.wait_text(9, 32, "Sub-form")) << d.t.screen_dump();
    d.t.send_key("Esc");
    ASSERT_TRUE(d.t.wait_text(15, 2, "Sub ended D8")) << d.t.screen_dump();
    ASSERT_TRUE(d.editing(name_f));
    EXPECT_EQ(d.finish()["code"], "D8");
}

TEST(FormEngine, HiddenFieldsShowAsBlanksAreNotVisitedAndTheRedrawLeavesNoTail)
{
    Demo d;
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(byte_f));
    d.t.type("5");
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(word_f));
    d.t.send_key("F6");
    ASSERT_TRUE(d.shows(byte_f, "   ")) << d.t.screen_dump();
    EXPECT_TRUE(d.t.wait_text(11, 2, "         "));   // the rate label
    EXPECT_TRUE(d.shows(percent_f, "short       "));
    d.t.send_key("Home");
    ASSERT_TRUE(d.editing(name_f));
    d.t.send_key("Enter");   // past the hidden field
    ASSERT_TRUE(d.editing(word_f)) << d.t.screen_dump();
    d.t.send_key("F6");
    ASSERT_TRUE(d.shows(byte_f, "5  ")) << d.t.screen_dump();
    EXPECT_TRUE(d.t.wait_text(11, 2, "Rate %d%%"));
    d.t.send_key("Home");
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(byte_f));
    auto v = d.finish();
    EXPECT_EQ(v["byte"], "5");
    // The validators counted each field they checked in the form's context:
    // the name left three times, the byte twice (the last by F10).
    EXPECT_EQ(v["checks"], "5");
}

TEST(FormEngine, MisusedCallsReportTheirErrors)
{
    Demo d;
    d.t.send_key("F5");
    ASSERT_TRUE(d.dismiss("OPEN: NULL Pointer ERROR")) << d.t.screen_dump();
    ASSERT_TRUE(d.dismiss("Close: NULL Pointer ERROR"));
    ASSERT_TRUE(d.dismiss("Get: NULL Pointer ERROR"));
    ASSERT_TRUE(d.dismiss("Could not display file."));
    ASSERT_TRUE(d.editing(name_f));
    EXPECT_EQ(d.finish()["code"], "D8");   // the form still works and ends
}

TEST(FormEngine, PageProcedureRestartsAtTheFirstField)
{
    Demo d;
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(byte_f));
    d.t.type("5 ");
    d.t.send_key("PgDn");
    ASSERT_TRUE(d.t.wait_text(page_row, 2, "Page call 1 key B2 field 3: [5]"));
    ASSERT_TRUE(d.editing(name_f)) << d.t.screen_dump();
    d.t.send_key("End");
    d.t.send_key("Left");
    d.t.send_key("Left");
    d.t.send_key("Left");
    ASSERT_TRUE(d.editing(toggle_f));
    d.t.send_key("PgUp");   // a toggle is not stored but still asks the page procedure
    ASSERT_TRUE(d.t.wait_text(page_row, 2, "Page call 2 key B1 field 8: [Yes]"));
    ASSERT_TRUE(d.editing(name_f));
    auto v = d.finish();
    EXPECT_EQ(v["byte"], "5");
    EXPECT_EQ(v["pages"], "2");
}

TEST(FormEngine, PercentSignsShowLiterally)
{
    Demo d;
    EXPECT_TRUE(d.shows(percent_f, "50% %d %s"));
    EXPECT_TRUE(d.t.wait_text(11, 2, "Rate %d%%"));
    d.t.send_key("End");
    d.t.send_key("Left");
    ASSERT_TRUE(d.editing(note_f));
    EXPECT_TRUE(d.t.wait_text(prompt_row, 3, "A note: 100% literal"));
}

TEST(HelpViewer, FieldHelpWindowHelpAndMissingHelp)
{
    Demo d;
    d.t.send_key("F9");   // field help: 41 columns at 20..60
    ASSERT_TRUE(d.t.wait_text(6, 22, "Name help")) << d.t.screen_dump();
    EXPECT_TRUE(d.t.wait_text(7, 22, "second line"));
    EXPECT_TRUE(d.t.wait_text(5, 20, "╔"));
    EXPECT_TRUE(d.t.wait_text(5, 60, "╗"));
    EXPECT_TRUE(d.t.wait_text(21, 60, "╝"));
    // Shorter than a page: neither [PgUp] nor [PgDn].
    EXPECT_TRUE(d.t.wait_text(20, 22, "Active: [F10-Back]" + std::string(14, ' ')));
    EXPECT_EQ(d.t.cell(20, 22).fg, term::ansi_of_pc_colour(3));
    EXPECT_EQ(d.t.cell(6, 22).fg, term::ansi_of_pc_colour(6));   // yellow: brown, bright
    EXPECT_TRUE(d.t.wait_text(23, 73, " Back "));
    EXPECT_TRUE(d.t.wait_text(5, 0, "┌"));   // the form is inactive meanwhile
    d.t.send_key("Esc");
    ASSERT_TRUE(d.t.wait_text_gone("Name help"));
    ASSERT_TRUE(d.editing(name_f));
    EXPECT_TRUE(d.cursor_at(name_f.row, name_f.col));
    EXPECT_TRUE(d.t.wait_text(23, 73, " Exit "));

    // Carriage returns are dropped in reading.
    d.t.send_key("Down");
    ASSERT_TRUE(d.editing(freq_f));
    d.t.send_key("F9");
    ASSERT_TRUE(d.t.wait_text(6, 22, "Frequency help   "));
    EXPECT_TRUE(d.t.wait_text(7, 22, "in DOS lines   "));
    d.t.send_key("F10");
    ASSERT_TRUE(d.t.wait_text_gone("Frequency help"));

    // A field without a help file of its own opens the window help.
    d.t.send_key("Enter");
    ASSERT_TRUE(d.editing(level_f));
    d.t.send_key("F9");
    ASSERT_TRUE(d.t.wait_text(6, 2, "Line 01"));
    EXPECT_TRUE(d.t.wait_text(5, 0, "╔"));
    EXPECT_TRUE(d.t.wait_text(5, 79, "╗"));
    d.t.send_key("F10");
    ASSERT_TRUE(d.t.wait_text_gone("Line 01"));
    d.t.send_key("Shift-F9");
    ASSERT_TRUE(d.t.wait_text(6, 2, "Line 01"));
    d.t.send_key("F10");
    ASSERT_TRUE(d.t.wait_text_gone("Line 01"));

    // A help file that is missing.
    d.t.send_key("Down");
    ASSERT_TRUE(d.editing(locked_f));
    d.t.send_key("Left");
    ASSERT_TRUE(d.editing(toggle_f));
    d.t.send_key("F9");
    ASSERT_TRUE(d.dismiss("Sorry, Help not available."));
    EXPECT_TRUE(d.editing(toggle_f));
    EXPECT_EQ(d.finish()["code"], "D8");
}

TEST(HelpViewer, PagingAndItsMessages)
{
    Demo d;
    d.t.send_key("Shift-F9");
    ASSERT_TRUE(d.t.wait_text(6, 2, "Line 01"));
    // Rows 6..18 hold the 13 text lines; the long line takes two of them.
    EXPECT_TRUE(d.t.wait_text(10, 2, "L05 " + std::string(72, 'x')));
    EXPECT_TRUE(d.t.wait_text(11, 2, std::string(24, 'x') + "  "));
    EXPECT_TRUE(d.t.wait_text(12, 2, "Line 06"));
    EXPECT_TRUE(d.t.wait_text(18, 2, "Line 12"));
    EXPECT_TRUE(d.t.wait_text(20, 2, "Active: [F10-Back]        [PgDn]"));

    for (auto [key, message] : {std::pair{"PgUp", "Cannot page up"},
                                {"Home", "Start of help reached."},
                                {"Up", "Cannot cursor up"},
                                {"Down", "Cannot cursor down"}}) {
        int bells = d.t.bells();
        d.t.send_key(key);
        ASSERT_TRUE(d.dismiss(message)) << key << "\n" << d.t.screen_dump();
        EXPECT_GT(d.t.bells(), bells) << key;
        EXPECT_TRUE(d.t.wait_text(6, 2, "Line 01"));
    }

    d.t.send_key("PgDn");
    ASSERT_TRUE(d.t.wait_text(6, 2, "Line 13")) << d.t.screen_dump();
    EXPECT_TRUE(d.t.wait_text(20, 2, "Active: [F10-Back] [PgUp] [PgDn]"));
    d.t.send_key("PgUp");   // exactly back to the first page
    ASSERT_TRUE(d.t.wait_text(6, 2, "Line 01")) << d.t.screen_dump();
    EXPECT_TRUE(d.t.wait_text(18, 2, "Line 12"));
    EXPECT_TRUE(d.t.wait_text(20, 2, "Active: [F10-Back]        [PgDn]"));

    d.t.send_key("End");    // pages 2, 3 and the last, 4
    ASSERT_TRUE(d.t.wait_text(6, 2, "Line 39")) << d.t.screen_dump();
    EXPECT_TRUE(d.t.wait_text(7, 2, "Line 40"));
    EXPECT_TRUE(d.t.wait_text(8, 2, std::string(76, ' ')));
    EXPECT_TRUE(d.t.wait_text(20, 2, "Active: [F10-Back] [PgUp]       "));
    d.t.send_key("PgDn");
    ASSERT_TRUE(d.dismiss("Cannot page down"));
    d.t.send_key("End");
    ASSERT_TRUE(d.dismiss("End of help reached."));
    d.t.send_key("PgUp");
    ASSERT_TRUE(d.t.wait_text(6, 2, "Line 26")) << d.t.screen_dump();
    d.t.send_key("Home");
    ASSERT_TRUE(d.t.wait_text(6, 2, "Line 01"));
    d.t.send_key("Esc");
    ASSERT_TRUE(d.t.wait_text_gone("Line 01"));
    ASSERT_TRUE(d.editing(name_f));
}

TEST(HelpViewer, LongFileWithWindowHelpOfManyPages)
{
    // Many screen lines: the line table grows; paging to the end and all the
    // way back returns to the first page.
    Demo d;
    testutil::write_file(d.help_ + "/demo.hlp", numbered_lines(1, 99) + numbered_lines(1, 99) +
                                                     numbered_lines(1, 99));
    d.t.send_key("Shift-F9");
    ASSERT_TRUE(d.t.wait_text(6, 2, "Line 01"));
    d.t.send_key("End");
    // 297 lines: the last page starts at screen line 286 (22 x 13), "Line 89".
    ASSERT_TRUE(d.t.wait_text(6, 2, "Line 89")) << d.t.screen_dump();
    EXPECT_TRUE(d.t.wait_text(16, 2, "Line 99"));
    for (int i = 0; i < 22; ++i)
        d.t.send_key("PgUp");
    ASSERT_TRUE(d.t.wait_text(20, 2, "Active: [F10-Back]        [PgDn]")) << d.t.screen_dump();
    EXPECT_TRUE(d.t.wait_text(6, 2, "Line 01"));
    d.t.send_key("F10");
    ASSERT_TRUE(d.editing(name_f));
}

TEST(HelpViewer, TextWithoutLineFeedsPagesIntoTheBlankTail)
{
    // 1000 characters in one line: the first page takes 13 x 76 of them, the
    // second the last 12 and then blanks, never reading past the text.
    Demo d;
    testutil::write_file(d.help_ + "/demo.hlp", std::string(1000, 'y'));
    d.t.send_key("Shift-F9");
    ASSERT_TRUE(d.t.wait_text(18, 2, std::string(76, 'y')));
    EXPECT_TRUE(d.t.wait_text(20, 2, "Active: [F10-Back]        [PgDn]"));
    d.t.send_key("PgDn");
    ASSERT_TRUE(d.t.wait_text(6, 2, std::string(12, 'y') + std::string(64, ' ')))
        << d.t.screen_dump();
    EXPECT_TRUE(d.t.wait_text(18, 2, std::string(76, ' ')));
    EXPECT_TRUE(d.t.wait_text(20, 2, "Active: [F10-Back] [PgUp]       "));
    d.t.send_key("PgDn");
    ASSERT_TRUE(d.dismiss("Cannot page down"));
    d.t.send_key("F10");
    ASSERT_TRUE(d.editing(name_f));
}

TEST(HelpViewer, HelpFolderOfThreeCharactersGetsItsSeparator)
{
    Demo d("HLP");
    d.t.send_key("F9");
    ASSERT_TRUE(d.t.wait_text(6, 22, "Name help")) << d.t.screen_dump();
    d.t.send_key("F10");
    ASSERT_TRUE(d.editing(name_f));
}
