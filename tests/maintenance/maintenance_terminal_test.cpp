// The maintenance screens of the real qvr on a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/qvr_program.h"
#include "tests/harness/term_harness.h"
#include "tests/maintenance/window.h"

namespace {

using testutil::QvrProgram;

// Each test gets its own program folder and a qvr already running in it with port 1. Tests write
// their files after that start but before they open maintenance, which is when the list has to
// show them. No radio is started, as these screens work on files alone.
class MaintenanceScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvr.write_ovr("QVR", 1, 0);
        ASSERT_TRUE(qvr.start(t)) << t.screen_dump();
    }

    void to_utilities()
    {
        t.send_key("F3");
        ASSERT_TRUE(t.wait_text_anywhere("Maint ")) << t.screen_dump();
    }

    void open_maintenance()
    {
        to_utilities();
        t.send_key("F2");
        ASSERT_TRUE(t.wait_text_anywhere("W A R N I N G")) << t.screen_dump();
        t.send_key("F1");
        ASSERT_TRUE(t.wait_text(ROW + 1, 29, "QVR Maintenance")) << t.screen_dump();
    }

    void write_program_file(const std::string& name, const std::string& bytes)
    {
        testutil::write_file(qvr.program(name), bytes);
    }

    // Edit with a typed name; the message shown is returned after Enter.
    void edit(const std::string& name)
    {
        // Returns as soon as F1 is sent. The caller waits for what follows, either the data screen
        // or a message, and closes it.
        t.send_key("F2");
        ASSERT_TRUE(t.wait_text_anywhere("Change/Edit a File")) << t.screen_dump();
        // Empties the name field first, since the dialog may open with the name of a listed file
        // and typing would add to it.
        t.send_key("Ctrl-X");
        t.type(name);
        t.send_key("F1");
    }

    QvrProgram qvr;
    term::Terminal t;
};

TEST_F(MaintenanceScreen, WarningScreenLeadsOnOnlyWithF1)
{
    to_utilities();
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text_anywhere("- AUTHORIZED SERVICE PERSONNEL ONLY -")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text_anywhere("Press F1 to continue..."));
    t.send_key("F10");
    ASSERT_TRUE(t.wait_text_gone("W A R N I N G")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text_anywhere("Current Personalities"));
    EXPECT_EQ(t.find_text("QVR Maintenance").first, -1);
    EXPECT_TRUE(t.wait_text_anywhere("Maint ")) << "still the utility key set\n" << t.screen_dump();

    // F2 works without another F3 because leaving the warning with F10 kept the utility keys.
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text_anywhere("W A R N I N G")) << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(ROW + 1, 29, "QVR Maintenance")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(ROW + 1, 46, "TRK"));
    // The folder is shown from column 29 on, cut to its first 49 characters, so a long temporary
    // path is compared only that far.
    EXPECT_TRUE(t.wait_text(ROW + 2, 29, qvr.program_dir().substr(0, 49)));
    t.send_key("F10");
    ASSERT_TRUE(t.wait_text_gone("QVR Maintenance")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text_anywhere("Current Personalities"));
    t.send_key("F10");   // Back to the directory keys, then Exit
    t.send_key("F10");
    EXPECT_TRUE(t.wait_exit());
}

TEST_F(MaintenanceScreen, NewRecordOfBand2IsSavedAsSeventyBytes)
{
    open_maintenance();
    t.send_key("F3");
    ASSERT_TRUE(t.wait_text_anywhere("Frequency Range")) << t.screen_dump();
    // The choice starts at band 0, so two steps down reach band 2.
    t.send_key("Down");
    t.send_key("Down");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(ROW + 1, 29, "QVR Tracking Data")) << t.screen_dump();
    // Band 2 values where the screen shows them.
    EXPECT_TRUE(t.wait_text(ROW + 3, 51, "29 ")) << t.screen_dump();
    // Row 4, column 51 holds record byte 0, and row 3 above it byte 2. The bytes expected in the
    // file below therefore start with 33 and have 29 third.
    EXPECT_TRUE(t.wait_text(ROW + 4, 51, "33 ")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(ROW + 5, 68, "254"));
    EXPECT_TRUE(t.wait_text(ROW + 6, 51, "   "));   // 0 is shown empty
    EXPECT_TRUE(t.wait_text(ROW + 11, 71, "67 "));
    EXPECT_TRUE(t.wait_text(ROW + 13, 36, "116"));
    EXPECT_TRUE(t.wait_text(ROW + 14, 22, "122"));
    t.send_key("F10");
    ASSERT_TRUE(t.wait_text_anywhere("Save  File")) << t.screen_dump();
    // Typed in small letters and without an extension; the list and the file on disk have the name
    // in capitals, the file with .TRK.
    t.type("band2");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_gone("Save  File")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(ROW + 4, 3, "BAND2   ")) << "the list shows the new file\n"
                                                     << t.screen_dump();

    // The casts are needed because 255 and 254 don't fit a signed char, and a braced list refuses
    // a constant that would be narrowed.
    std::string expected{33, 29, 29, 25, char(255), char(254), 0, 0, 38, 44, 39, 71, 72, 77,
                         68, 68, 67, 116, 122, char(255)};
    expected.append(50, '\0');
    EXPECT_EQ(testutil::read_file(qvr.program("BAND2.TRK")), expected);
}

// There are five bands, 0 to 4. Record byte 0 tells which was taken: 26 for band 4 and 55 for band
// 0.
TEST_F(MaintenanceScreen, BandChoiceWrapsBothWays)
{
    open_maintenance();
    t.send_key("F3");
    ASSERT_TRUE(t.wait_text_anywhere("Frequency Range")) << t.screen_dump();
    t.send_key("Up");   // band 0 -> band 4
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(ROW + 1, 29, "QVR Tracking Data")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(ROW + 4, 51, "26 ")) << t.screen_dump();   // band 4
    t.send_key("F10");
    ASSERT_TRUE(t.wait_text_anywhere("Save  File"));
    t.send_key("F2");   // leave without saving
    ASSERT_TRUE(t.wait_text_gone("Save  File"));

    t.send_key("F3");
    ASSERT_TRUE(t.wait_text_anywhere("Frequency Range")) << t.screen_dump();
    t.send_key("Down");   // band 4 stays chosen; one more wraps to band 0
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(ROW + 1, 29, "QVR Tracking Data")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(ROW + 4, 51, "55 ")) << t.screen_dump();   // band 0
}

TEST_F(MaintenanceScreen, WrongFilesAreRefusedWithTheirMessage)
{
    // One byte less and one byte more than the 70 of a proper file, to test both sides of the
    // limit. An empty file gets a message of its own, not the one for a wrong length.
    write_program_file("SHORT.TRK", std::string(69, '\1'));
    write_program_file("LONG.TRK", std::string(71, '\1'));
    write_program_file("EMPTY.TRK", "");
    open_maintenance();
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"SHORT", "File is not correct type."},
        {"LONG", "File is not correct type."},
        {"EMPTY", "Could not read file."},
        {"NONE", "File does not exist."},
    };
    for (const Case& c : cases) {
        edit(c.name);
        ASSERT_TRUE(t.wait_text_anywhere(c.message)) << c.name << "\n" << t.screen_dump();
        t.send_key("Enter");
        ASSERT_TRUE(t.wait_text_gone(c.message)) << t.screen_dump();
        // The Edit dialog closes together with the message, so the next round can open it again
        // with F2 from the file list.
        ASSERT_TRUE(t.wait_text_gone("Change/Edit a File")) << t.screen_dump();
        EXPECT_EQ(t.find_text("QVR Tracking Data").first, -1) << c.name;
    }
}

TEST_F(MaintenanceScreen, EditKeepsReservedBytesAndRangeIsChecked)
{
    // Byte i holds i + 1, so no byte is 0 and one that was cleared or moved shows. Bytes 20 to 69
    // have no field on the screen and must survive the edit as they are.
    std::string bytes;
    for (int i = 0; i < 70; ++i)
        bytes += static_cast<char>(i + 1);
    write_program_file("UNIT7.TRK", bytes);
    open_maintenance();
    ASSERT_TRUE(t.wait_text(ROW + 4, 3, "UNIT7")) << t.screen_dump();
    edit("UNIT7");
    ASSERT_TRUE(t.wait_text(ROW + 1, 29, "QVR Tracking Data")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(ROW + 3, 51, "3  ")) << t.screen_dump();   // record byte 2
    // The first field: 256 is refused and the cursor stays.
    t.send_key("Ctrl-X");
    t.type("256");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_anywhere("Valid range is 0 to 255")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_gone("Valid range is 0 to 255"));
    // The refused 256 is still in the field and has to be cleared before 200 is typed.
    t.send_key("Ctrl-X");
    t.type("200");
    t.send_key("Enter");
    // F1 and F2, Yes and No of the Edit dialog, do nothing on this screen.
    t.send_key("F1");
    t.send_key("F2");
    // Enter after 200 moved the cursor to the second field, which is record byte 3 at row 3,
    // column 68.
    t.send_key("Ctrl-X");   // the second field left empty stores 0
    t.send_key("F10");
    ASSERT_TRUE(t.wait_text_anywhere("Save  File")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(8 + 4, 20 + 26, "UNIT7")) << t.screen_dump();
    // F10 goes back to the values, while F2 in this dialog would leave the screen without saving.
    t.send_key("F10");   // No Exit: back on the screen with the values kept
    ASSERT_TRUE(t.wait_text_gone("Save  File"));
    EXPECT_TRUE(t.wait_text(ROW + 3, 51, "200")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(ROW + 3, 68, "   "));
    t.send_key("F10");
    ASSERT_TRUE(t.wait_text_anywhere("Save  File"));
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("File exists. Press 'Y' to overwrite, 'N' to quit."))
        << t.screen_dump();
    t.type("y");
    ASSERT_TRUE(t.wait_text_gone("Save  File")) << t.screen_dump();

    // Only the two edited fields differ: byte 2 is now 200 and byte 3 is 0.
    std::string expected = bytes;
    expected[2] = char(200);
    expected[3] = 0;
    EXPECT_EQ(testutil::read_file(qvr.program("UNIT7.TRK")), expected);
}

TEST_F(MaintenanceScreen, SaveRefusesANameWithABlank)
{
    open_maintenance();
    t.send_key("F3");
    ASSERT_TRUE(t.wait_text_anywhere("Frequency Range"));
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(ROW + 1, 29, "QVR Tracking Data")) << t.screen_dump();
    t.send_key("F10");
    ASSERT_TRUE(t.wait_text_anywhere("Save  File"));
    // The blank stands inside the name, so neither "A B.TRK" nor a name cut at the blank, "A.TRK",
    // may appear.
    t.type("A B");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Invalid file name.")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_gone("Invalid file name."));
    EXPECT_TRUE(t.wait_text_anywhere("Save  File"));
    for (const std::string& name : qvr.help_names())
        EXPECT_EQ(name.find(".TRK"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(qvr.program("A B.TRK")));
    EXPECT_FALSE(std::filesystem::exists(qvr.program("A.TRK")));
}

TEST_F(MaintenanceScreen, FilesAreListedSortedAndPagedBySeventy)
{
    // Written out of order so that the sorting shows. Names fill a row from left to right, 11
    // columns apart and padded to eight characters; the fourth place must stay blank.
    write_program_file("MIKE.TRK", std::string(70, '\0'));
    write_program_file("ALPHA.TRK", std::string(70, '\0'));
    write_program_file("ZULU.TRK", std::string(70, '\0'));
    open_maintenance();
    EXPECT_TRUE(t.wait_text(ROW + 4, 3, "ALPHA   ")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(ROW + 4, 14, "MIKE    "));
    EXPECT_TRUE(t.wait_text(ROW + 4, 25, "ZULU    "));
    EXPECT_TRUE(t.wait_text(ROW + 4, 36, "        "));
}

TEST_F(MaintenanceScreen, HundredFortyFilesPageAtSeventy)
{
    // Exactly two full pages. The three digits make the order by name the same as the order by
    // number.
    for (int i = 0; i < 140; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%03d.TRK", i);
        write_program_file(name, std::string(70, '\0'));
    }
    open_maintenance();
    ASSERT_TRUE(t.wait_text(ROW + 4, 3, "T000")) << t.screen_dump();
    // A page has 10 rows, 4 to 13, of 7 names, at columns 3 to 69. The last place is thus the 70th
    // name, T069, and the next page starts with T070.
    EXPECT_TRUE(t.wait_text(ROW + 13, 69, "T069")) << t.screen_dump();
    t.send_key("PgDn");
    ASSERT_TRUE(t.wait_text(ROW + 4, 3, "T070")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(ROW + 13, 69, "T139"));
    t.send_key("PgDn");   // no further page
    // A single PgUp must reach T000. Had the second PgDn opened an empty third page, this key
    // would only lead back to T070.
    t.send_key("PgUp");
    ASSERT_TRUE(t.wait_text(ROW + 4, 3, "T000")) << t.screen_dump();
}

}  // namespace
