// The busy boxes of the long transfers show how far they have come on the
// free row under their prompt (screen row 15), and nothing of the box
// itself changes. Without a terminal the tools print no progress.
#include <gtest/gtest.h>

#include "tests/tools/tool_harness.h"
#include "tests/harness/term_harness.h"

namespace {

constexpr int TEXT_ROW = 12;
constexpr int PROMPT_ROW = 14;
constexpr int PROGRESS_ROW = 15;
constexpr int TRANSFER_MS = 180000;

struct Stage {
    const char* box_text;
    const char* progress;   // a figure the transfer passes through
};

// Waits for the box and its progress line, then checks that the line is on
// the free row, centred, in the box's text colour, under the box's own rows.
void expect_stage(term::Terminal& t, const Stage& s)
{
    SCOPED_TRACE(s.box_text);
    ASSERT_TRUE(t.wait_text_anywhere(s.box_text, TRANSFER_MS)) << t.screen_dump();
    ASSERT_TRUE(t.wait_text_anywhere(s.progress, TRANSFER_MS)) << t.screen_dump();
    auto at = t.find_text(s.progress);
    EXPECT_EQ(at.first, PROGRESS_ROW) << t.screen_dump();
    int centre = 11 + 29 - static_cast<int>(std::string(s.progress).size()) / 2;
    EXPECT_EQ(at.second, centre) << t.screen_dump();
    term::Cell c = t.cell(PROGRESS_ROW, centre);
    EXPECT_EQ(c.fg, term::ansi_of_pc_colour(14 & 7));
    EXPECT_TRUE(c.bold);
    EXPECT_NE(t.row_text(TEXT_ROW).find(s.box_text), std::string::npos) << t.screen_dump();
    EXPECT_NE(t.row_text(PROMPT_ROW).find("Please Stand By."), std::string::npos)
        << t.screen_dump();
    EXPECT_EQ(t.text_at(16, 10, 1), "\u2514") << t.screen_dump();   // the frame's corner
}

TEST(TransferProgress, WriteShowsRecordsSentThenCharactersReadBack)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1(), {"--line-rate"});
    folder.write_personality("UNIT.QVR", sample_personality());

    term::Terminal t;
    term::RunOptions options;
    options.cwd = folder.dir();
    ASSERT_TRUE(t.start(std::string(QVR_BIN_DIR) + "/qvrwt", {"UNIT.QVR"}, options));
    expect_stage(t, {"Writing radio personality.", "8 of 16 records sent"});
    expect_stage(t, {"verifying the write.", "512 of 1025 characters read"});
    ASSERT_TRUE(t.wait_exit(TRANSFER_MS)) << t.screen_dump();
    EXPECT_EQ(t.exit_code(), 1);
}

TEST(TransferProgress, ReadShowsCharactersReadAndLineModeStaysQuiet)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1(), {"--line-rate"});

    term::Terminal t;
    term::RunOptions options;
    options.cwd = folder.dir();
    ASSERT_TRUE(t.start(std::string(QVR_BIN_DIR) + "/qvrrd", {"NEW.IMG", "/h"}, options));
    expect_stage(t, {"Reading radio personality.", "256 of 1025 characters read"});
    ASSERT_TRUE(t.wait_exit(TRANSFER_MS)) << t.screen_dump();
    EXPECT_EQ(folder.read_file("NEW.IMG").size(), 512u);

    // A script reading the messages gets one line for each of them, once.
    radio.stop();
    Radio fast(folder, folder.com1());
    ToolRun run = folder.run("qvrrd", {"AGAIN.IMG", "/h"}, "y\n");
    EXPECT_EQ(run.err,
              "Beginning radio handshake sequence.\nReading radio personality.\n");
}

}  // namespace
