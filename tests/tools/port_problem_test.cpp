// qvrwt and qvrrd on a port they cannot open: missing, held by another
// program, or not allowed to this user. They say which COM port, which
// device and why, send nothing and end as a failed transfer.
#include <gtest/gtest.h>
#include <sys/file.h>

#include "tests/as_nobody.h"
#include "tests/tools/tool_harness.h"

namespace {

// Runs each tool, in normal and raw mode, against a COM1 that cannot be opened, once for each
// Problem. The problem decides the setup: no radio for missing, a lock held by the test for
// locked, another user for forbidden. One set of checks then covers the message, the exit code,
// the files in the folder and the radio's log.
enum class Problem { missing, locked, forbidden };

TEST(ToolsPortProblem, EachToolNamesThePortAndWhyAndSendsNothing)
{
    const struct {
        const char* program;
        std::vector<std::string> args;
        int exit_code;
    } tools[] = {
        {"qvrwt", {"FLEET.QVR"}, 0},
        {"qvrwt", {"RAW.IMG", "/h"}, 0},
        {"qvrrd", {"BACK.QVR"}, 0},
        {"qvrrd", {"BACK.IMG", "/h"}, 0},
    };
    const struct {
        Problem problem;
        const char* reason;
    } problems[] = {
        {Problem::missing, "no such device"},
        {Problem::locked, "busy"},
        {Problem::forbidden, "no permission"},
    };
    // An empty text means the other user can be used; otherwise it holds the reason why not, which
    // the skip at the end reports.
    std::string skip_forbidden = testutil::nobody_unavailable(std::string(QVR_BIN_DIR) + "/qvrwt");
    for (const auto& tool : tools) {
        for (const auto& p : problems) {
            SCOPED_TRACE(std::string(tool.program) + " " + tool.args[0] + ": " + p.reason);
            // Only this combination is left out, so the missing and locked cases still run on a
            // machine that cannot switch users.
            if (p.problem == Problem::forbidden && !skip_forbidden.empty())
                continue;
            ToolFolder folder;
            folder.write_personality("FLEET.QVR", sample_personality());
            folder.write_file("RAW.IMG", patterned_memory());
            std::vector<uint8_t> fleet = folder.read_file("FLEET.QVR");
            std::unique_ptr<Radio> radio;
            if (p.problem != Problem::missing)
                radio = std::make_unique<Radio>(folder, folder.com1());
            int lock_fd = -1;
            if (p.problem == Problem::locked) {
                // flock locks belong to one opening of a file, so the tool's own opening of the
                // device conflicts with this one. The lock must be held until the tool has ended.
                lock_fd = ::open(folder.com1().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_TRUE(lock_fd >= 0 && ::flock(lock_fd, LOCK_EX | LOCK_NB) == 0);
            }
            ToolRun r;
            if (p.problem == Problem::forbidden) {
                testutil::open_to_everyone(folder.dir());
                r = folder.run(testutil::SETPRIV,
                               testutil::as_nobody(std::string(QVR_BIN_DIR) + "/" + tool.program,
                                                   tool.args));
            } else {
                r = folder.run(tool.program, tool.args);
            }
            if (lock_fd >= 0)
                ::close(lock_fd);

            EXPECT_EQ(r.exit_code, tool.exit_code) << r.err;
            // One line: the box's text, then the port, why and the device
            // (its end: the folder's path may be cut to fit the box).
            std::string expected_start = std::string("Failed to initialize Comm Port. COM1 ") +
                                         p.reason + ": ";
            EXPECT_TRUE(has(r.err, expected_start)) << r.err;
            EXPECT_TRUE(has(r.err, "/com1\n")) << r.err;
            for (const char* later : {"handshake", "Error", "Incorrect radio type.", "Failed to Restore"})
                EXPECT_FALSE(has(r.err, later)) << later << "\n" << r.err;
            // The writer must not have stamped or rewritten its input, and the reader must not
            // leave an empty file behind.
            EXPECT_EQ(folder.read_file("FLEET.QVR"), fleet);
            EXPECT_FALSE(folder.exists("BACK.QVR") || folder.exists("BACK.IMG"));
            if (radio) {
                std::string log = radio->log();
                EXPECT_FALSE(radio_contacted(log) || end_sent(log)) << log;
            }
        }
    }
    if (!skip_forbidden.empty())
        GTEST_SKIP() << "no permission case: " << skip_forbidden;
}

}  // namespace
