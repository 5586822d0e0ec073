// qvrwt and qvrrd on a terminal: their message boxes on the screen, keys
// typed at them, and the terminal left as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "common/sha256.h"
#include "screen/handed_screen.h"
#include "tests/harness/term_harness.h"
#include "tests/tools/tool_harness.h"

namespace {

// A radio transfer at the protocol's pace takes a quarter of a minute;
// leave room for a loaded machine.
constexpr int TRANSFER_MS = 180000;

// The message box (a window at screen row 10, column 10) puts its text on
// screen row 12, centred on column 40, and its prompt on row 14.
int text_column(const std::string& text)
{
    // Column 10 of the window plus half its width gives the centre, 40. "Incorrect radio type."
    // has 21 characters, 21 / 2 is 10, so it starts at column 30. The cast keeps the sum signed.
    return 10 + 30 - static_cast<int>(text.size()) / 2;
}

bool start_tool(term::Terminal& t, const ToolFolder& folder, const std::string& tool,
                const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env = {})
{
    term::RunOptions options;
    // The tool starts in the test's folder, so the plain file names in args are found there.
    options.cwd = folder.dir();
    options.env = env;
    return t.start(std::string(QVR_BIN_DIR) + "/" + tool, args, options);
}

// The screen image qvr hands to the tool it runs: a blank 25 x 80 screen
// with a marker on row 2.
const std::string UNDER_THE_BOX = "qvr's screen, under the tool's box";

std::string handed_image()
{
    HandedScreen image{25, 80, std::vector<ScreenCell>(25 * 80)};
    // The cells run row by row: row 2, column 5 is index 2 * 80 + 5 = 165. The marker is plain
    // ASCII, one cell a character, and lies above the box, which starts at row 10, so the box
    // cannot hide it.
    for (size_t i = 0; i < UNDER_THE_BOX.size(); ++i)
        image.cells[2 * 80 + 5 + i] = {static_cast<char32_t>(UNDER_THE_BOX[i]), SCREEN_CELL_BOLD,
                                       7};
    return handed_screen_bytes(image);
}

TEST(WriterOnTerminal, AsksAboutTheOscillatorThenProgramsTheRadio)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1());
    Personality p = sample_personality();
    // This field makes the writer ask its question; without it the wait below would run out.
    p.alt_ref_osc = 1;
    folder.write_personality("FLEET.QVR", p);

    term::Terminal t;
    RunDays days;
    ASSERT_TRUE(start_tool(t, folder, "qvrwt", {"FLEET.QVR"}));
    const std::string question = "Is Alt. REF.OSC installed? Press 'Y' if yes or 'N' to abort";
    ASSERT_TRUE(t.wait_text(12, text_column(question), question)) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(14, 10 + 22, "Please Stand By.")) << t.screen_dump();
    // On a terminal the key alone answers, with no Enter after it as line mode needs.
    t.type("y");
    ASSERT_TRUE(t.wait_text_anywhere("Writing radio personality.", TRANSFER_MS)) << t.screen_dump();
    // The confirmation shows in the box, and goes without a key.
    const std::string done = "Radio programmed and verified.";
    // No key is sent between this wait and the exit, which proves that the confirmation does not
    // hold the tool up.
    ASSERT_TRUE(t.wait_text(12, text_column(done), done, TRANSFER_MS)) << t.screen_dump();
    ASSERT_TRUE(t.wait_exit(TRANSFER_MS)) << t.screen_dump();
    EXPECT_EQ(t.exit_code(), 1);
    EXPECT_TRUE(t.tty_sane());

    Personality saved = personality_of(folder.read_file("FLEET.QVR"));
    std::string date = slot_text(saved.last_programmed);
    // The writer stamps the day into the file as well as the radio. It may be any day the test ran
    // on, so a run across midnight still passes.
    EXPECT_TRUE(days.holds(date)) << date;
    std::vector<uint8_t> memory = radio.memory();
    // The size is checked first because the iterators below reach to byte 19. The date takes bytes
    // 11 to 18, eight characters.
    ASSERT_EQ(memory.size(), 512u);
    EXPECT_EQ(std::string(memory.begin() + 11, memory.begin() + 19), date);
}

TEST(WriterOnTerminal, WrongRadioWaitsForAKeyAndChangesNothing)
{
    ToolFolder folder;
    Radio radio(folder, folder.com1(), {"--wrong-type"});
    Personality p = sample_personality();
    folder.write_personality("FLEET.QVR", p);

    term::Terminal t;
    ASSERT_TRUE(start_tool(t, folder, "qvrwt", {"FLEET.QVR"}));
    const std::string message = "Incorrect radio type.";
    ASSERT_TRUE(t.wait_text(12, text_column(message), message, TRANSFER_MS)) << t.screen_dump();
    // Column 27 is written out because text_column() would give 28 for these 24 characters.
    EXPECT_TRUE(t.wait_text(14, 10 + 17, "Press enter to continue.")) << t.screen_dump();
    // An error box, unlike the confirmation, stays until a key is pressed, so the tool must still
    // be running here.
    EXPECT_TRUE(t.running());
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_exit(TRANSFER_MS)) << t.screen_dump();
    EXPECT_EQ(t.exit_code(), 0);
    EXPECT_TRUE(t.tty_sane());
    // The file must be as written before the run: a failed transfer may not leave a new date in
    // it.
    EXPECT_EQ(std::memcmp(folder.read_file("FLEET.QVR").data(), &p, 1288), 0);
    EXPECT_TRUE(end_sent(radio.log()));
}

// No radio is started, as the tool must stop before it needs one. The exit code is 2, apart from
// the 0 of a transfer that was refused or failed.
TEST(WriterOnTerminal, MissingFileIsReportedOnTheRestoredTerminal)
{
    ToolFolder folder;
    term::Terminal t;
    ASSERT_TRUE(start_tool(t, folder, "qvrwt", {"NONE.QVR"}));
    ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
    EXPECT_EQ(t.exit_code(), 2);
    EXPECT_NE(t.find_text(" File does not exist - Cannot Continue.").first, -1) << t.screen_dump();
    EXPECT_TRUE(t.tty_sane());
}

// qvr's screen shows under the writer's box only from the image qvr handed
// over (its length and SHA-256 beside its name) and that checks whole; an
// empty, cut, noisy or changed one, or one without its hash, leaves the
// writer on a cleared screen, asking as ever, and the transfer goes on.
TEST(WriterOnTerminal, HandedScreenIsShownOnlyWhenItChecks)
{
    const std::string good = handed_image();
    std::string flipped = good;
    // Changes one bit and keeps the length, so the size alone cannot tell this image from the good
    // one; the hash must.
    flipped[2 * 80 * 8 + 200] ^= 0x20;
    std::string noise(good.size(), '\0');
    // A fixed pattern, the same in each run and as long as the good image. The cast keeps the low
    // eight bits: i = 7 gives 270, stored as 14.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>(i * 37 + 11);
    const struct {
        const char* name;
        std::string bytes;
        bool shown;
    } cases[] = {
        {"whole", good, true},
        {"empty", "", false},
        {"cut short", good.substr(0, good.size() / 2), false},
        {"one byte changed", flipped, false},
        {"noise", noise, false},
        {"two bytes more", good + "\x88\x88", false},
    };
    ToolFolder folder;
    Personality p = sample_personality();
    p.alt_ref_osc = 1;
    folder.write_personality("FLEET.QVR", p);
    const std::string question = "Is Alt. REF.OSC installed? Press 'Y' if yes or 'N' to abort";
    // Size and hash are those of the good image in every case, and only the bytes in the file
    // change. So each bad case is a file that does not match what was announced.
    const std::vector<std::pair<std::string, std::string>> handed = {
        {"QVR_SCREEN", folder.path("screen")},
        {"QVR_SCREEN_SIZE", std::to_string(good.size())},
        {"QVR_SCREEN_SHA256", sha256_hex(good.data(), good.size())}};
    // Takes the first two entries, so the hash must stay last in handed.
    const std::vector<std::pair<std::string, std::string>> without_hash = {handed[0], handed[1]};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case: the radio of the case before is gone by then, which frees the
        // folder's first port.
        Radio radio(folder, folder.com1());
        testutil::write_file(folder.path("screen"), c.bytes);
        term::Terminal t;
        ASSERT_TRUE(start_tool(t, folder, "qvrwt", {"FLEET.QVR"}, handed));
        ASSERT_TRUE(t.wait_text(12, text_column(question), question)) << t.screen_dump();
        // Looked at only after the question has appeared, when the tool has finished with the
        // screen behind its box.
        EXPECT_EQ(t.has_text_at(2, 5, UNDER_THE_BOX), c.shown) << t.screen_dump();
        // Refusing ends each case without a transfer, which would take a quarter of a minute, and
        // leaves FLEET.QVR fit for the next one.
        t.type("n");
        ASSERT_TRUE(t.wait_exit(TRANSFER_MS)) << t.screen_dump();
        EXPECT_EQ(t.exit_code(), 0);
        EXPECT_TRUE(t.tty_sane());
    }
    {
        // The block ends this radio before the last one is started on the same port.
        SCOPED_TRACE("whole, without its hash");
        Radio radio(folder, folder.com1());
        testutil::write_file(folder.path("screen"), good);
        term::Terminal t;
        ASSERT_TRUE(start_tool(t, folder, "qvrwt", {"FLEET.QVR"}, without_hash));
        ASSERT_TRUE(t.wait_text(12, text_column(question), question)) << t.screen_dump();
        EXPECT_FALSE(t.has_text_at(2, 5, UNDER_THE_BOX)) << t.screen_dump();
        t.type("n");
        ASSERT_TRUE(t.wait_exit(TRANSFER_MS)) << t.screen_dump();
        EXPECT_EQ(t.exit_code(), 0);
        EXPECT_TRUE(t.tty_sane());
    }

    // With a changed image the radio is programmed as without one.
    Radio radio(folder, folder.com1());
    // The cases above stop at the question; this one goes through the whole transfer, to show that
    // a rejected image spoils nothing later on.
    testutil::write_file(folder.path("screen"), flipped);
    term::Terminal t;
    ASSERT_TRUE(start_tool(t, folder, "qvrwt", {"FLEET.QVR"}, handed));
    ASSERT_TRUE(t.wait_text(12, text_column(question), question)) << t.screen_dump();
    t.type("y");
    const std::string done = "Radio programmed and verified.";
    ASSERT_TRUE(t.wait_text(12, text_column(done), done, TRANSFER_MS)) << t.screen_dump();
    ASSERT_TRUE(t.wait_exit(TRANSFER_MS)) << t.screen_dump();
    EXPECT_EQ(t.exit_code(), 1);
}

TEST(ReaderOnTerminal, OverwriteQuestionTakesOnlyYOrN)
{
    ToolFolder folder;
    Radio radio(folder, folder.com1());
    std::vector<uint8_t> old(1288, 0x44);
    folder.write_file("UNIT.QVR", old);

    term::Terminal t;
    ASSERT_TRUE(start_tool(t, folder, "qvrrd", {"UNIT.QVR"}));
    const std::string question = "File exists. Press 'Y' to overwrite, 'N' to quit. ";
    ASSERT_TRUE(t.wait_text(12, text_column(question), question)) << t.screen_dump();
    t.type("q");
    t.send_key("Enter");
    // Gives the tool time to act on q and Enter; without the wait it could pass as running only
    // because it had not read them yet.
    t.pump(200);
    EXPECT_TRUE(t.running());
    t.type("n");
    ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
    EXPECT_EQ(t.exit_code(), 0);
    EXPECT_TRUE(t.tty_sane());
    EXPECT_EQ(folder.read_file("UNIT.QVR"), old);
    EXPECT_FALSE(radio_contacted(radio.log()));
}

// The file is new, so there is no question, and no key is sent: a completed read has to end by
// itself. Level 9 must give the name 5.5B, as it does in line mode.
TEST(ReaderOnTerminal, ReadsTheRadioIntoANewFile)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1(), {"--level", "9"});
    term::Terminal t;
    ASSERT_TRUE(start_tool(t, folder, "qvrrd", {"UNIT.QVR"}));
    ASSERT_TRUE(t.wait_exit(TRANSFER_MS)) << t.screen_dump();
    EXPECT_EQ(t.exit_code(), 1);
    EXPECT_TRUE(t.tty_sane());
    std::vector<uint8_t> file = folder.read_file("UNIT.QVR");
    ASSERT_EQ(file.size(), 1288u);
    EXPECT_EQ(slot_text(personality_of(file).radio_software), "5.5B");
    EXPECT_TRUE(end_sent(radio.log()));
}

TEST(ReaderOnTerminal, CutReadBackShowsBothMessagesAndKeepsTheFile)
{
    ToolFolder folder;
    Radio radio(folder, folder.com1(), {"--cut-readback", "100"});
    std::vector<uint8_t> old(1288, 0x44);
    folder.write_file("UNIT.QVR", old);

    term::Terminal t;
    ASSERT_TRUE(start_tool(t, folder, "qvrrd", {"UNIT.QVR"}));
    ASSERT_TRUE(t.wait_text_anywhere("File exists.")) << t.screen_dump();
    // The upper-case key must be taken as well as the lower-case one.
    t.type("Y");
    const std::string read_failed = "Read failed. Check Connection.";
    ASSERT_TRUE(t.wait_text(12, text_column(read_failed), read_failed, TRANSFER_MS))
        << t.screen_dump();
    // Each message has a box of its own at the same place, so the second shows only once Enter has
    // dismissed the first.
    t.send_key("Enter");
    const std::string link = "Error - Check Connections. Recycle power on radio.";
    ASSERT_TRUE(t.wait_text(12, text_column(link), link, TRANSFER_MS)) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_exit(TRANSFER_MS)) << t.screen_dump();
    EXPECT_EQ(t.exit_code(), 0);
    EXPECT_TRUE(t.tty_sane());
    // Y was pressed, but the read broke off, so the old bytes must still be there.
    EXPECT_EQ(folder.read_file("UNIT.QVR"), old);
}

}  // namespace
