// demo.sh checks the terminal before it builds anything: on one smaller than
// 80 x 25 (that does not resize itself) or without a terminal it says what
// to do in one line and ends with status 1.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/term_harness.h"

namespace {

const std::string DEMO = std::string(QVR_SOURCE_DIR) + "/demo.sh";

TEST(DemoTerminal, TooSmallSaysWhatToDoAndBuildsNothing)
{
    const struct {
        int rows, cols;
    } sizes[] = {{24, 80}, {25, 79}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.cols) + " x " + std::to_string(s.rows));
        term::Terminal t;
        term::RunOptions options;
        options.rows = s.rows;
        options.cols = s.cols;
        ASSERT_TRUE(t.start("/bin/bash", {DEMO}, options));
        ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
        EXPECT_EQ(t.exit_code(), 1);
        const std::string said = "this terminal has " + std::to_string(s.cols) + " x " +
                                 std::to_string(s.rows) + " characters";
        EXPECT_NE(t.find_text(said).first, -1) << t.screen_dump();
        EXPECT_EQ(t.find_text("Building").first, -1) << t.screen_dump();
    }
}

TEST(DemoTerminal, WithoutATerminalSaysSo)
{
    term::PipeRun run = term::run_piped("/bin/bash", {DEMO}, "");
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.exit_code(), 1);
    EXPECT_EQ(run.err, "demo.sh: run it in a terminal of at least 80 x 25 characters.\n");
    EXPECT_EQ(run.out, "");
}

}  // namespace
