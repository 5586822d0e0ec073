// Golden screens of the radio tools: the boxes of qvrwt and qvrrd on a
// terminal of their own, against a simulated radio.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/golden/golden.h"
#include "tests/harness/term_harness.h"
#include "tests/tools/tool_harness.h"

namespace {

using golden::Mask;

constexpr int TRANSFER_MS = 180000;

// The row under a busy box's prompt, where a transfer counts its records or
// characters, and the cursor at its end.
const std::vector<Mask> COUNTING = {{15, 11, 59, "the progress, which counts on"},
                                    {golden::CURSOR_ROW, 0, 0, "it follows the progress"}};

class GoldenTools : public ::testing::Test {
protected:
    void start(const std::string& tool, const std::string& file)
    {
        term::RunOptions options;
        options.cwd = folder.dir();
        ASSERT_TRUE(t.start(std::string(QVR_BIN_DIR) + "/" + tool, {file}, options));
    }

    // Waits for the box with text and compares the screen with its golden.
    void box(const std::string& name, const std::string& what, const std::string& text,
             const std::vector<Mask>& masks = {})
    {
        bool reached = t.wait_text_anywhere(text, TRANSFER_MS);
        EXPECT_TRUE(golden::matches(t, name, what, masks));
        ASSERT_TRUE(reached) << "\"" << text << "\" is not shown";
    }

    void expect_exit(int code)
    {
        ASSERT_TRUE(t.wait_exit(TRANSFER_MS)) << t.screen_dump();
        EXPECT_EQ(t.exit_code(), code);
    }

    ToolFolder folder;
    term::Terminal t;
};

TEST_F(GoldenTools, WriterAsksWritesAndConfirms)
{
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1());
    Personality p = sample_personality();
    p.alt_ref_osc = 1;
    folder.write_personality("FLEET.QVR", p);
    start("qvrwt", "FLEET.QVR");
    box("qvrwt-question", "qvrwt: the question of a personality for the other oscillator",
        "Is Alt. REF.OSC installed?");
    t.type("y");
    box("qvrwt-writing", "qvrwt: writing the personality", "Writing radio personality.",
        COUNTING);
    box("qvrwt-done", "qvrwt: the radio programmed", "Radio programmed and verified.");
    expect_exit(1);
}

TEST_F(GoldenTools, WriterOfTheWrongRadio)
{
    Radio radio(folder, folder.com1(), {"--wrong-type"});
    folder.write_personality("FLEET.QVR", sample_personality());
    start("qvrwt", "FLEET.QVR");
    box("qvrwt-wrong-radio", "qvrwt: a radio of another type", "Incorrect radio type.");
    t.send_key("Enter");
    expect_exit(0);
}

TEST_F(GoldenTools, WriterWithoutItsPort)
{
    testutil::write_file(folder.path("qvr.ports"), "COM1=/dev/qvr-golden/com1\n");
    folder.write_personality("FLEET.QVR", sample_personality());
    start("qvrwt", "FLEET.QVR");
    box("qvrwt-no-port", "qvrwt: a port that is not there", "Failed to initialize Comm Port.");
    t.send_key("Enter");
    expect_exit(0);
}

TEST_F(GoldenTools, ReaderAsksReadsAndFails)
{
    Radio radio(folder, folder.com1(), {"--cut-readback", "100"});
    folder.write_file("UNIT.QVR", std::vector<uint8_t>(1288, 0x44));
    start("qvrrd", "UNIT.QVR");
    box("qvrrd-question", "qvrrd: the question of a file that exists", "File exists.");
    t.type("y");
    box("qvrrd-reading", "qvrrd: reading the radio", "Reading radio personality.", COUNTING);
    box("qvrrd-read-failed", "qvrrd: a read that broke off", "Read failed. Check Connection.");
    t.send_key("Enter");
    box("qvrrd-check-connections", "qvrrd: the link's message after a failure",
        "Error - Check Connections.");
    t.send_key("Enter");
    expect_exit(0);
}

}  // namespace
