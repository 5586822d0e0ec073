// The radio vanishes (its simulator killed) at a chosen step of a transfer:
// the tool ends with the message of a broken connection and leaves the
// user's file as the step allows.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/chaos/chaos.h"
#include "tests/sim_process.h"
#include "tests/tools/tool_harness.h"

namespace {

struct VanishCase {
    const char* tool;
    const char* file;
    const char* last_command;   // the radio vanishes once it has received this
    std::vector<const char*> messages;
    bool file_renewed;          // the writer saves its file once the records went out
};

void PrintTo(const VanishCase& c, std::ostream* os)
{
    *os << c.tool << " after " << c.last_command;
}

// One test for each step, so that the steps run side by side.
class RadioVanishes : public ::testing::TestWithParam<VanishCase> {};

TEST_P(RadioVanishes, EveryStepEndsWithTheConnectionMessage)
{
    const VanishCase& c = GetParam();
    SCOPED_TRACE(std::string(c.tool) + " after " + c.last_command);
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Personality old = sample_personality();
    set_slot_text(old.last_programmed, "01/02/03");
    folder.write_personality(c.file, old);
    std::vector<uint8_t> before = folder.read_file(c.file);

    testutil::SimProcess sim;
    ASSERT_TRUE(sim.start({"--link", folder.com1(), "--memory", folder.path("com1.memory"),
                           "--log", folder.path("com1.log"), "--line-rate"},
                          folder.com1(), folder.path("com1.out")));
    // The tool runs in a thread of its own; the radio is killed as soon
    // as its log shows the command.
    ToolRun run;
    RunDays days;
    std::thread tool([&] { run = folder.run(c.tool, {c.file}, "y\n"); });
    bool seen = testutil::wait_for(
        [&] {
            return has(radio_traffic(testutil::read_file(folder.path("com1.log"))),
                       c.last_command);
        },
        120000);
    ::kill(sim.pid, SIGKILL);
    tool.join();
    ASSERT_TRUE(seen) << run.err;

    EXPECT_EQ(run.exit_code, 0) << run.err;   // neither programmed nor saved
    for (const char* m : c.messages)
        EXPECT_TRUE(has(run.err, m)) << "missing: " << m << "\n" << run.err;
    std::vector<uint8_t> after = folder.read_file(c.file);
    if (c.file_renewed) {
        ASSERT_EQ(after.size(), PERSONALITY_SIZE);
        std::string date = slot_text(personality_of(after).last_programmed);
        EXPECT_TRUE(days.holds(date)) << date;
    } else {
        EXPECT_EQ(after, before);
    }
}

const VanishCase vanish_cases[] = {
    {"qvrwt", "UNIT.QVR", "G4100120", {CHECK_CONNECTIONS}, false},
    {"qvrwt", "UNIT.QVR", "G12000", {CHECK_CONNECTIONS}, false},
    {"qvrwt", "UNIT.QVR", "G7", {"Read failed. Check Connection.", "Error in verify."}, true},
    {"qvrrd", "UNIT.QVR", "G7", {"Read failed. Check Connection.", CHECK_CONNECTIONS}, false},
};

INSTANTIATE_TEST_SUITE_P(Steps, RadioVanishes, ::testing::ValuesIn(vanish_cases),
                         [](const ::testing::TestParamInfo<VanishCase>& info) {
                             return std::to_string(info.index) + "_" + info.param.tool;
                         });

}  // namespace
