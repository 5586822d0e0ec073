// The real qvr on a terminal: start-up and exit, the directory pages, the
// key sets, the Change, Program and Read dialogs and the utilities.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/shell/shell_fixture.h"
#include "tests/harness/term_harness.h"

using Bytes = std::vector<unsigned char>;

namespace {

constexpr int NAME_ROW = 9;   // screen row of the first row of name slots
// Seven slots to a row, 11 columns apart, each eight wide. Ten rows hold the 70 names of a page;
// slot 9, for instance, is at row 10, column 25.
constexpr int SLOT_COLS[7] = {3, 14, 25, 36, 47, 58, 69};

// A path too long for a field of the given width, as it shows it: its end.
std::string end_of(const std::string& path, size_t width)
{
    // The three periods count toward the width: a path of 40 characters in a field of 36 shows
    // "..." and its last 33. width must be at least 3, or the subtraction wraps.
    return path.size() <= width ? path : "..." + path.substr(path.size() - (width - 3));
}

// The screen pads a field with blanks; without them an unused slot reads as an empty string.
std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

// Runs qvr in a terminal whose working directory is the test's own folder. A test writes its
// files, calls start(), sends keys and checks the screen, then ends with quit(). Keys are handled
// some time after they are sent, so a check must first wait for text those keys bring up, or call
// settle() where they bring up none of their own.
class QvrScreen : public TempDirTest {
protected:
    // Files meant for the first listing, and a qvr.ovr to be read, must exist before this call. It
    // returns with the directory keys active and the first page drawn.
    void start()
    {
        term::RunOptions options;
        options.cwd = dir_;
        ASSERT_TRUE(t.start(QVR_BIN_DIR "/qvr", {}, options));
        ASSERT_TRUE(t.wait_text(2, 71, "L0-A")) << t.screen_dump();
        ASSERT_TRUE(t.wait_text(6, 25, "Current Personalities -")) << t.screen_dump();
        settle();
    }
    // Waits for the level code, then looks at the name once. The code is set flush right and ends
    // at column 74: "L0-A" has four characters and starts at 75 - 4 = 71.
    void expect_title(const char* name, const char* level)
    {
        std::string code = level;
        ASSERT_TRUE(t.wait_text(2, 75 - static_cast<int>(code.size()), code)) << t.screen_dump();
        EXPECT_TRUE(t.has_text_at(2, 5, name)) << t.screen_dump();
    }
    void wait_message(const std::string& text)
    {
        ASSERT_TRUE(t.wait_text_anywhere(text)) << t.screen_dump();
    }
    // Leaves a message box and waits until it is gone.
    void dismiss(const std::string& text)
    {
        t.send_key("Enter");
        ASSERT_TRUE(t.wait_text_gone(text)) << t.screen_dump();
    }
    // Goes up one level from the utility keys. On the directory screen itself the same Esc would
    // end the program.
    void back_to_directory()
    {
        t.send_key("Esc");
        expect_title("Directory", "L0-A");
    }
    // Every key sent before has been handled once the utility keys come
    // and go: the titles are drawn after whatever those keys drew.
    void settle()
    {
        // Works from the directory keys alone: with the utility keys active, F3 opens Change Dir
        // instead.
        t.send_key("F3");
        expect_title("Utility", "L1-C");
        back_to_directory();
    }
    // The counterpart of settle() for a test that is at the utility keys and wants to stay there.
    void settle_utility()
    {
        back_to_directory();
        t.send_key("F3");
        expect_title("Utility", "L1-C");
    }
    // One Esc ends the program only from the directory keys, so callers go back there first. A
    // normal end gives exit code 1.
    void quit()
    {
        t.send_key("Esc");
        ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
        EXPECT_EQ(t.exit_code(), 1);
    }
    std::string slot(int i) { return trimmed(t.text_at(NAME_ROW + i / 7, SLOT_COLS[i % 7], 8)); }
    // Reads the screen as it stands, without waiting, and skips blank slots. Call settle() before
    // it when a key may have changed the page.
    std::vector<std::string> page()
    {
        std::vector<std::string> names;
        for (int i = 0; i < 70; ++i)
            if (!slot(i).empty())
                names.push_back(slot(i));
        return names;
    }
    // Waits until the first slot shows name.
    bool wait_first_slot(const std::string& name) { return t.wait_text(NAME_ROW, 3, name); }
    void make_units(int n)
    {
        char name[16];
        for (int i = 0; i < n; ++i) {
            // Three digits keep the names the same length, at most eight characters with room to
            // spare in the buffer.
            std::snprintf(name, sizeof name, "U%03d.QVR", i);
            write_sized(name, 1288);
        }
    }
    bool exists(const std::string& name) { return ::access((dir_ + "/" + name).c_str(), F_OK) == 0; }

    term::Terminal t;
};

TEST_F(QvrScreen, FirstStartInEmptyFolder)
{
    start();
    expect_title("Directory", "L0-A");
    EXPECT_TRUE(t.wait_text(6, 49, "QVR")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(7, 25, dir_)) << t.screen_dump();
    EXPECT_TRUE(page().empty());
    EXPECT_TRUE(t.wait_text(20, 3, "Use the cursor keys to select personality")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(23, 9, "Change")) << t.screen_dump();
    // The file was not there before, so the start itself wrote it, with the default extension and
    // port.
    EXPECT_EQ(read_file("qvr.ovr"), (Bytes{'Q', 'V', 'R', 0x00, 0x01, 0x00}));
    // PgUp on the first page reads the directory again.
    write_sized("LATE.QVR", 1288);
    t.send_key("PgUp");
    settle();
    EXPECT_EQ(page(), std::vector<std::string>{"LATE"});
    quit();
    EXPECT_EQ(read_file("qvr.ovr"), (Bytes{'Q', 'V', 'R', 0x00, 0x01, 0x00}));
}

TEST_F(QvrScreen, SeventyFilesPageOverlapping)
{
    make_units(70);
    start();
    auto first = page();
    ASSERT_EQ(first.size(), 70u) << t.screen_dump();
    t.send_key("PgDn");
    settle();
    // The second page begins with the 70th name, the last of the first page, and there are no
    // further names to fill it.
    EXPECT_EQ(page(), std::vector<std::string>{first.back()});
    // A short page does not move.
    t.send_key("PgDn");
    settle();
    EXPECT_EQ(page(), std::vector<std::string>{first.back()});
    t.send_key("PgUp");
    settle();
    // The folder has not changed, so going back must show the same names in the same slots.
    EXPECT_EQ(page(), first);
    quit();
}

TEST_F(QvrScreen, PagesStartAtOneSeventyAndOneThirtyNine)
{
    make_units(139);
    start();
    auto p1 = page();
    ASSERT_EQ(p1.size(), 70u);
    t.send_key("PgDn");
    settle();
    auto p2 = page();
    ASSERT_EQ(p2.size(), 70u) << t.screen_dump();
    EXPECT_EQ(p2.front(), p1.back());
    t.send_key("PgDn");
    settle();
    // Pages step by 69: 1, 70, 139. Position 139 is the last file, already seen at the end of page
    // two.
    EXPECT_EQ(page(), std::vector<std::string>{p2.back()});
    std::set<std::string> all(p1.begin(), p1.end());
    all.insert(p2.begin(), p2.end());
    EXPECT_EQ(all.size(), 139u);
    quit();
}

TEST_F(QvrScreen, DotFileIsNotShown)
{
    write_sized(".HIDDEN.QVR", 1288);
    write_sized("SEEN.QVR", 1288);
    start();
    EXPECT_EQ(page(), std::vector<std::string>{"SEEN"});
    // find_text gives a row of -1 when the text is nowhere on the screen.
    EXPECT_EQ(t.find_text("HIDDEN").first, -1);
    quit();
}

TEST_F(QvrScreen, UnprintableBytesOfNamesShowAsPlaceholders)
{
    write_sized("A\nB.QVR", 1288);
    // Sent to the terminal as it is, ESC [ 2 J would clear the screen; only its ESC byte becomes a
    // placeholder.
    write_sized("C\x1b[2J.QVR", 1288);
    write_sized(".SEEN.QVR.123456.new", 1288);   // left by a killed save
    start();
    std::vector<std::string> names = page();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"A?B", "C?[2J"}))
        << t.screen_dump();
    // Both names sit in the first slot row, so the row above and the two below must look alike. A
    // newline let through would have disturbed one of them.
    for (int row : {NAME_ROW - 1, NAME_ROW + 1})
        EXPECT_EQ(t.row_text(row), t.row_text(NAME_ROW + 2)) << t.screen_dump();
    quit();
}

// Folder and file names are Linux names: UTF-8 shows as itself, a byte of
// no UTF-8 (a Latin-1 name) as one placeholder; a name is edited by whole
// letters.
TEST_F(QvrScreen, NamesShowAsUtf8AndAreEditedByLetters)
{
    const std::string folder = "j\u00f6rg";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    write_sized(folder + "/M\u00dcLLER.QVR", 1288);
    // 0xF6 is a letter in Latin-1 but never occurs in UTF-8, so it shows as one '?'.
    write_sized(folder + "/J\xf6RG.QVR", 1288);
    write_file(folder + "/qvr.ports", {'C', 'O', 'M', '1', '=', 'g', 0xC3, 0xA4, 't', '\n'});
    term::RunOptions options;
    options.cwd = dir_ + "/" + folder;
    ASSERT_TRUE(t.start(QVR_BIN_DIR "/qvr", {}, options));
    // start() cannot be used, as it runs qvr in dir_ itself. The blank after the path makes sure
    // nothing follows it, as it would if a two-byte letter took two columns.
    ASSERT_TRUE(t.wait_text(7, 25, dir_ + "/" + folder + " ")) << t.screen_dump();
    settle();
    std::vector<std::string> names = page();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"M\u00dcLLER", "J?RG"}))
        << t.screen_dump();

    // The Change dialog gets the selected name; Backspace after the second
    // letter takes the whole of it.
    if (names[0] != "M\u00dcLLER")
        t.send_key("Right");
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text(13, 47, "M\u00dcLLER  ")) << t.screen_dump();
    // Two steps pass M and the two-byte letter, three bytes in all. After Backspace the cursor is
    // behind M, at 47 + 1 = 48.
    t.send_key("Right");
    t.send_key("Right");
    t.send_key("Backspace");
    EXPECT_TRUE(t.wait_text(13, 47, "MLLER   ")) << t.screen_dump();
    EXPECT_TRUE(t.wait_for([&] { return t.cursor_row() == 13 && t.cursor_col() == 48; }))
        << t.cursor_row() << "," << t.cursor_col();
    // F2 leaves the dialog without using the edited text; opened again, it shows the selected name
    // in full.
    t.send_key("F2");
    expect_title("Directory", "L0-A");
    // A letter typed over one of two bytes takes its place whole; a letter
    // outside ASCII is not typed into a name.
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text(13, 47, "M\u00dcLLER  ")) << t.screen_dump();
    t.send_key("Right");
    // The U replaces the letter under the cursor, and the second letter is ignored. The cursor
    // therefore moves one place, from 48 to 49.
    t.type("U\u00dc");
    EXPECT_TRUE(t.wait_text(13, 47, "MULLER  ")) << t.screen_dump();
    EXPECT_TRUE(t.wait_for([&] { return t.cursor_row() == 13 && t.cursor_col() == 49; }))
        << t.cursor_row() << "," << t.cursor_col();
    t.send_key("F2");
    expect_title("Directory", "L0-A");

    // A device of qvr.ports, in the Port dialog.
    t.send_key("F3");
    expect_title("Utility", "L1-C");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Communications Port Setup")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text_anywhere("COM1 g\u00e4t  ")) << t.screen_dump();
    t.send_key("F2");
    back_to_directory();
    quit();
}

TEST_F(QvrScreen, ChangeDialog)
{
    // One byte short of the 1288 a personality file has, enough to be refused by its size.
    write_sized("SHORT.QVR", 1287);
    write_sized("GOOD.QVR", 1288);
    start();
    // Select SHORT, wherever the directory put it.
    int index = page()[0] == "SHORT" ? 0 : 1;
    if (index == 1)
        t.send_key("Right");
    t.send_key("F2");
    expect_title("Change Radio", "L1-B");
    ASSERT_TRUE(t.wait_text(11, 30, "Change/Edit a File")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(13, 47, "SHORT   ")) << t.screen_dump();
    // The name comes from the selected slot, so F1 tries SHORT without any typing.
    t.send_key("F1");
    wait_message("File is not correct type.");
    dismiss("File is not correct type.");

    // Ctrl-X empties the field; without it the new name would be typed over the old one and leave
    // its tail behind.
    t.send_key("Ctrl-X");
    t.type("NOPE");
    t.send_key("F1");
    wait_message("File does not exist.");
    dismiss("File does not exist.");

    // A read-only file cannot be opened for editing either.
    ::chmod((dir_ + "/GOOD.QVR").c_str(), 0444);
    t.send_key("Ctrl-X");
    t.type("GOOD");
    t.send_key("F1");
    wait_message("File does not exist.");
    dismiss("File does not exist.");

    t.send_key("F2");
    expect_title("Directory", "L0-A");
    ASSERT_TRUE(t.wait_text_gone("Change/Edit a File")) << t.screen_dump();
    quit();
}

TEST_F(QvrScreen, ProgramAndReadShowThePortByTheCardRules)
{
    // The fifth byte is the port, here 2, which the Program dialog shows as COMM2.
    write_file("qvr.ovr", {'Q', 'V', 'R', 0x00, 0x02, 0x03});
    write_sized("UNIT1.QVR", 1288);
    start();
    t.send_key("F5");
    expect_title("Program Radio", "L1-D");
    ASSERT_TRUE(t.wait_text(17, 22, "Please be sure the radio is connected")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(18, 22, "to COMM2 and that the radio is turned")) << t.screen_dump();
    // Program takes over the selected name, while Read below starts with an empty field, since it
    // names a file to be made.
    EXPECT_TRUE(t.wait_text(12, 44, "UNIT1")) << t.screen_dump();
    t.send_key("F2");
    expect_title("Directory", "L0-A");

    t.send_key("F6");
    expect_title("Read Radio", "L1-E");
    // Without card.ovr, Read shows COMM1 although qvr.ovr says 2.
    ASSERT_TRUE(t.wait_text(18, 22, "to COMM1 and that the radio is turned")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(12, 46, "        ")) << t.screen_dump();
    t.send_key("F1");
    wait_message("Must specify a file name");
    dismiss("Must specify a file name");
    // A name the directory could not list as typed is refused before the
    // reader runs.
    t.type("BAD.NAME");
    t.send_key("F1");
    wait_message("Multiple periods not allowed");
    dismiss("Multiple periods not allowed");
    t.send_key("Ctrl-X");
    t.type("new1");   // typed in upper case
    ASSERT_TRUE(t.wait_text(12, 46, "NEW1")) << t.screen_dump();
    // Leaving with Esc does not lose the name: the next F6 shows NEW1 again.
    t.send_key("Esc");
    expect_title("Directory", "L0-A");

    // With card.ovr both show its port, and qvr.ovr takes it over.
    write_file("card.ovr", {'Q', 'V', 'R', 0x00, 0x01, 0x00});
    t.send_key("F6");
    ASSERT_TRUE(t.wait_text(18, 22, "to COMM1")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(12, 46, "NEW1")) << t.screen_dump();   // the name of the last use
    t.send_key("F2");
    expect_title("Directory", "L0-A");
    t.send_key("F5");
    // This dialog showed COMM2 before card.ovr appeared; the file is looked at while qvr runs, not
    // just at the start.
    ASSERT_TRUE(t.wait_text(18, 22, "to COMM1")) << t.screen_dump();
    t.send_key("F2");
    expect_title("Directory", "L0-A");
    quit();
    // Only the port byte was taken over from card.ovr; the last byte keeps its 3, where card.ovr
    // has 0.
    EXPECT_EQ(read_file("qvr.ovr"), (Bytes{'Q', 'V', 'R', 0x00, 0x01, 0x03}));
}

TEST_F(QvrScreen, ATerminalMadeSmallerAndLargerAgainIsRedrawnWhole)
{
    write_sized("UNIT1.QVR", 1288);
    start();
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text_anywhere("Change/Edit a File")) << t.screen_dump();
    // Rows come first: 20 rows of 60 columns, too small for a screen of 25 by 80.
    t.resize(20, 60);
    // qvr draws its screen again; it does not fit, so what shows is no matter.
    std::string small = t.screen_dump();
    // Gives qvr time to react to the small size before the next change. The result is not checked,
    // because nothing on the small screen matters.
    t.wait_for([&] { return t.screen_dump() != small; });
    t.resize(25, 80);
    // Title bar, main frame, the dialog and the key bar, out to the last column.
    ASSERT_TRUE(t.wait_text(2, 71, "L1-B")) << t.screen_dump();
    // Columns count from 0, so 79 is the last of 80. These are the lower right corners of two
    // frames, drawn again out to the edge.
    EXPECT_TRUE(t.wait_text(4, 79, "\u2518")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(21, 79, "\u2518")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(13, 47, "UNIT1")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(23, 74, "Back")) << t.screen_dump();
    t.send_key("F2");   // the dialog still takes its keys
    ASSERT_TRUE(t.wait_text_gone("Change/Edit a File")) << t.screen_dump();
    quit();
}

TEST_F(QvrScreen, DeleteOnlyPersonalitySizedFiles)
{
    write_sized("SMALL.QVR", 1000);
    write_sized("REAL.QVR", 1288);
    write_sized("KEEP.QVR", 1288);
    ::chmod((dir_ + "/KEEP.QVR").c_str(), 0444);
    start();
    t.send_key("F3");
    expect_title("Utility", "L1-C");
    t.send_key("F5");
    expect_title("Delete", "L2-I");
    ASSERT_TRUE(t.wait_text(10, 33, "Delete File")) << t.screen_dump();

    t.send_key("Ctrl-X");
    // Typed in lower case, it still finds SMALL.QVR: the message that follows is about the type,
    // not a missing file.
    t.type("small");
    t.send_key("F1");
    wait_message("Press 'Y' to Delete, 'N' to quit.");
    // Either case answers the question. The size is checked only after the answer, so even a file
    // of the wrong size gets the question first.
    t.type("y");
    wait_message("File is not correct type.");
    dismiss("File is not correct type.");
    EXPECT_TRUE(exists("SMALL.QVR"));

    t.send_key("Ctrl-X");
    t.type("KEEP");
    t.send_key("F1");
    wait_message("Press 'Y' to Delete, 'N' to quit.");
    // Linux lets a read-only file be removed if its folder is writable, so this refusal comes from
    // qvr itself.
    t.type("Y");
    wait_message("Could not delete file.");
    dismiss("Could not delete file.");
    EXPECT_TRUE(exists("KEEP.QVR"));

    t.send_key("Ctrl-X");
    t.type("REAL");
    t.send_key("F1");
    wait_message("Press 'Y' to Delete, 'N' to quit.");
    t.type("n");   // back to the dialog, nothing deleted
    ASSERT_TRUE(t.wait_text_gone("Press 'Y' to Delete")) << t.screen_dump();
    EXPECT_TRUE(exists("REAL.QVR"));
    // After the 'n' the name is still in the field, so F1 asks about REAL again with nothing
    // retyped.
    t.send_key("F1");
    wait_message("Press 'Y' to Delete, 'N' to quit.");
    t.type("Y");
    expect_title("Utility", "L1-C");
    // The title alone does not show that the directory behind it was listed again; going out and
    // back makes sure of that before page() reads it.
    settle_utility();
    EXPECT_FALSE(exists("REAL.QVR"));
    std::vector<std::string> shown = page();
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()),
              (std::set<std::string>{"SMALL", "KEEP"}));
    back_to_directory();
    quit();
}

TEST_F(QvrScreen, ChangeDirectoryCreatesNestedFolders)
{
    start();
    // The first F3 brings the utility keys, the second opens Change Dir. Both may be sent at once,
    // since keys are handled in order.
    t.send_key("F3");
    t.send_key("F3");
    expect_title("Change Dir", "L2-H");
    ASSERT_TRUE(t.wait_text(12, 23, dir_)) << t.screen_dump();
    t.send_key("Ctrl-X");
    // Neither NEW nor UNITS exists, so one 'Y' has to create both levels.
    std::string target = dir_ + "/NEW/UNITS";
    t.type(target);
    t.send_key("F1");
    wait_message("Dir doesn't exist, Press 'Y' to create, 'N' to continue.");
    t.type("x");   // only Y and N answer
    t.type("Y");
    expect_title("Utility", "L1-C");
    ASSERT_TRUE(t.wait_text(7, 25, target)) << t.screen_dump();
    struct stat st;
    EXPECT_EQ(::stat(target.c_str(), &st), 0);
    back_to_directory();
    quit();
    // The settings file follows the working directory.
    EXPECT_EQ(::stat((target + "/qvr.ovr").c_str(), &st), 0);
}

TEST_F(QvrScreen, ChangeDirectoryKeepsALongDirectoryTheFieldShowsCutShort)
{
    std::string deep = dir_;
    for (const char* part : {"radios", "customer", "fleet123", "portable"}) {
        deep += std::string("/") + part;
        ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    }
    // The field is 36 wide; a shorter path would be shown whole and the test would prove nothing.
    ASSERT_GT(deep.size(), 36u);
    // write_sized takes a name relative to dir_, so dir_ and the slash after it are cut off.
    write_sized(deep.substr(dir_.size() + 1) + "/UNIT1.QVR", 1288);
    term::RunOptions options;
    options.cwd = deep;
    ASSERT_TRUE(t.start(QVR_BIN_DIR "/qvr", {}, options));
    ASSERT_TRUE(t.wait_text(2, 71, "L0-A")) << t.screen_dump();
    ASSERT_TRUE(wait_first_slot("UNIT1")) << t.screen_dump();
    t.send_key("F3");
    t.send_key("F3");
    expect_title("Change Dir", "L2-H");
    // The field shows the end of the directory; the directory header too.
    ASSERT_TRUE(t.wait_text(12, 23, end_of(deep, 36))) << t.screen_dump();
    EXPECT_TRUE(t.has_text_at(7, 25, end_of(deep, 27))) << t.screen_dump();
    // F1 on the text as shown stays in the directory: no folder is made of
    // what it shows.
    t.send_key("F1");
    expect_title("Utility", "L1-C");
    // The question would come up if the shortened text were taken for a path of its own.
    EXPECT_EQ(t.find_text("Dir doesn't exist").first, -1) << t.screen_dump();
    EXPECT_TRUE(wait_first_slot("UNIT1")) << t.screen_dump();
    // Neither the working directory of qvr nor that of the test may have gained a folder named
    // "...".
    EXPECT_NE(::access((deep + "/...").c_str(), F_OK), 0);
    EXPECT_NE(::access("...", F_OK), 0);
    back_to_directory();
    quit();
}

TEST_F(QvrScreen, ChangeDirectoryRelativeListsThatFolder)
{
    ASSERT_EQ(::mkdir((dir_ + "/SUB").c_str(), 0755), 0);
    write_sized("SUB/INSIDE.QVR", 1288);
    // Lies outside SUB, so a list that still showed the old folder could not pass for the new one.
    write_sized("OUTSIDE.QVR", 1288);
    start();
    t.send_key("F3");
    t.send_key("F3");
    expect_title("Change Dir", "L2-H");
    t.send_key("Ctrl-X");
    t.type("SUB");
    t.send_key("F1");
    expect_title("Utility", "L1-C");
    // The header shows the full path, though only "SUB" was typed: a relative name is joined to
    // the current directory.
    ASSERT_TRUE(t.wait_text(7, 25, end_of(dir_ + "/SUB", 27))) << t.screen_dump();
    ASSERT_TRUE(wait_first_slot("INSIDE")) << t.screen_dump();
    // Refused texts keep the dialog open with their message.
    t.send_key("F3");
    t.send_key("Ctrl-X");
    // An empty part between two slashes makes the path invalid, and it is refused without the
    // offer to create it.
    t.type("OLD//DIR");
    t.send_key("F1");
    wait_message("Invalid path specified.");
    dismiss("Invalid path specified.");
    t.send_key("Ctrl-X");
    t.type("MISSING");
    t.send_key("F1");
    wait_message("Dir doesn't exist");
    t.type("n");
    ASSERT_TRUE(t.wait_text_gone("Dir doesn't exist")) << t.screen_dump();
    t.send_key("F2");
    expect_title("Utility", "L1-C");
    // The current directory is now SUB, so a relative MISSING would have been created there.
    EXPECT_FALSE(exists("SUB/MISSING"));
    back_to_directory();
    quit();
}

TEST_F(QvrScreen, EmptyExtensionListsNamesWithoutExtension)
{
    write_sized("PLAIN", 1288);
    write_sized("UNIT.QVR", 1288);
    start();
    ASSERT_TRUE(wait_first_slot("UNIT")) << t.screen_dump();
    t.send_key("F3");
    t.send_key("F7");
    expect_title("Change Ext", "L2-K");
    t.send_key("Ctrl-X");
    // A refused extension leaves the dialog open, so the next Ctrl-X still acts on its field.
    t.type("q-r");
    t.send_key("F1");
    wait_message("Invalid extension specified.");
    dismiss("Invalid extension specified.");
    t.send_key("Ctrl-X");
    // F1 on an empty field is accepted and means names with no extension.
    t.send_key("F1");
    expect_title("Utility", "L1-C");
    ASSERT_TRUE(wait_first_slot("PLAIN")) << t.screen_dump();
    settle_utility();
    EXPECT_EQ(page(), std::vector<std::string>{"PLAIN"});
    EXPECT_TRUE(t.wait_text(6, 49, "   ")) << t.screen_dump();
    back_to_directory();
    quit();
    // The bytes that held the letters of the extension are now zero; the port byte is still 1.
    EXPECT_EQ(read_file("qvr.ovr"), (Bytes{0x00, 0x00, 0x00, 0x00, 0x01, 0x00}));
}

TEST_F(QvrScreen, PortRefusesAbsentDeviceAndSavesAfterNo)
{
    // COM2 is a real terminal device, COM1 names nothing.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    // A slave terminal can be opened only once it is granted and unlocked. It lasts while the
    // master is open, so master is closed at the very end.
    ASSERT_EQ(::unlockpt(master), 0);
    std::string slave = ::ptsname(master);
    // One line for each COM name, with the device after the equals sign.
    std::string ports = "COM1=" + dir_ + "/nothing\nCOM2=" + slave + "\n";
    write_file("qvr.ports", Bytes(ports.begin(), ports.end()));
    write_file("qvr.ovr", {'Q', 'V', 'R', 0x00, 0x01, 0x02});
    // qvr.ovr is removed once qvr has read it, so finding it again later proves that the dialog
    // wrote it.
    start();
    ::unlink((dir_ + "/qvr.ovr").c_str());

    t.send_key("F3");
    t.send_key("F1");
    expect_title("Port", "L2-G");
    ASSERT_TRUE(t.wait_text(12, 45, "1")) << t.screen_dump();
    // Each COM name's device, and whether it is there (a long path shows
    // its end).
    std::string com1 = "COM1 ..." + (dir_ + "/nothing").substr((dir_ + "/nothing").size() - 12) +
                       "  no such device";
    EXPECT_TRUE(t.wait_text(17, 23, com1)) << com1 << "\n" << t.screen_dump();
    EXPECT_TRUE(t.wait_text(18, 23, "COM2 " + slave + "  present")) << t.screen_dump();
    // Port 1 comes from the settings and was never typed, yet F1 refuses it because its device is
    // absent.
    t.send_key("F1");
    wait_message("  Invalid port entered");
    dismiss("Invalid port entered");
    t.send_key("F2");
    expect_title("Utility", "L1-C");
    // Written at once, though nothing changed.
    EXPECT_EQ(read_file("qvr.ovr"), (Bytes{'Q', 'V', 'R', 0x00, 0x01, 0x02}));

    t.send_key("F1");
    expect_title("Port", "L2-G");
    t.send_key("Ctrl-X");
    // qvr.ports gives no device for COM3, so 3 is refused like the absent COM1.
    t.type("3");
    t.send_key("F1");
    wait_message("  Invalid port entered");
    dismiss("Invalid port entered");
    t.send_key("Ctrl-X");
    t.type("2");
    t.send_key("F1");
    expect_title("Utility", "L1-C");
    // Only the port byte changes, from 1 to 2; the byte after it keeps its value.
    EXPECT_EQ(read_file("qvr.ovr"), (Bytes{'Q', 'V', 'R', 0x00, 0x02, 0x02}));
    back_to_directory();
    quit();
    ::close(master);
}

TEST_F(QvrScreen, ReadOnlyConfigGivesDefaultsAndStays)
{
    // Differs from the defaults in both extension and port, so the screen tells which were used:
    // QVR and COMM1 are the defaults, DAT and COMM2 would come from this file.
    const Bytes stored{'D', 'A', 'T', 0x00, 0x02, 0x03};
    write_file("qvr.ovr", stored);
    ::chmod((dir_ + "/qvr.ovr").c_str(), 0444);
    write_sized("UNIT.QVR", 1288);
    // Would be the name listed if the stored extension were in force.
    write_sized("OTHER.DAT", 1288);
    start();
    EXPECT_TRUE(t.wait_text(6, 49, "QVR")) << t.screen_dump();
    ASSERT_TRUE(wait_first_slot("UNIT")) << t.screen_dump();
    t.send_key("F5");
    ASSERT_TRUE(t.wait_text(18, 22, "to COMM1")) << t.screen_dump();
    t.send_key("F2");
    expect_title("Directory", "L0-A");
    quit();
    // Leaving the program must not write the defaults over the stored bytes.
    EXPECT_EQ(read_file("qvr.ovr"), stored);
}

TEST_F(QvrScreen, HelpFollowsTheKeySet)
{
    start();
    // F9 explains the personality name field; Shift-F9 explains the keys now active, so its text
    // changes with the key set.
    t.send_key("F9");
    ASSERT_TRUE(t.wait_text_anywhere("PERSONALITY NAME")) << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_gone("PERSONALITY NAME")) << t.screen_dump();
    t.send_key("Shift-F9");
    ASSERT_TRUE(t.wait_text_anywhere("PERSONALITY DIRECTORY")) << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_gone("PERSONALITY DIRECTORY")) << t.screen_dump();
    t.send_key("F3");
    expect_title("Utility", "L1-C");
    t.send_key("Shift-F9");
    ASSERT_TRUE(t.wait_text_anywhere("UTILITY KEYS")) << t.screen_dump();
    // Esc leaves the help, not the utility keys.
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_gone("UTILITY KEYS")) << t.screen_dump();
    // Its first Esc must lead to the directory, which holds only if the Esc before it closed the
    // help and nothing more.
    settle_utility();
    back_to_directory();
    quit();
}

TEST_F(QvrScreen, WithoutTerminalEndsAtOnce)
{
    term::RunOptions options;
    options.cwd = dir_;
    // Input and output are pipes here, not a terminal.
    term::PipeRun run = term::run_piped(QVR_BIN_DIR "/qvr", {}, "", options);
    ASSERT_TRUE(run.exited());
    // The code is 0, unlike the 1 of a session ended with Esc. The reason goes to the error
    // output, and no settings file is written.
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_FALSE(run.err.empty());
    EXPECT_FALSE(exists("qvr.ovr"));
}
