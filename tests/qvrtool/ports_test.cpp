// qvrtool ports against a qvrsim pseudo-terminal named in qvr.ports: what it
// reports for a port that can be opened, one that is missing, one locked by
// another process and one this user may not open.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "tests/as_nobody.h"
#include "tests/tools/tool_harness.h"

namespace {

std::string real_path(const std::string& path)
{
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? real : "";
}

// The line of the listing that starts with the device, "" when none does.
std::string line_of(const std::string& out, const std::string& device)
{
    size_t at = out.find("\n" + device + ":");
    if (at == std::string::npos)
        return "";
    size_t end = out.find('\n', at + 1);
    return out.substr(at + 1, end - at - 1);
}

TEST(QvrtoolPorts, ListsTheSimulatorsPortByItsComNameAndSaysWhetherItOpens)
{
    ToolFolder folder;   // COM1 and COM2 at link paths of the folder; COM2 has no radio
    Radio radio(folder, folder.com1());
    std::string pty = real_path(folder.com1());
    ASSERT_FALSE(pty.empty());

    ToolRun r = folder.run("qvrtool", {"ports"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "qvr.ports: " + real_path(folder.path("qvr.ports")) + "\n")) << r.out;
    EXPECT_EQ(line_of(r.out, pty), pty + ": COM1 (qvr.ports: " + folder.com1() + "), can be opened")
        << r.out;
    EXPECT_EQ(line_of(r.out, folder.com2()), folder.com2() + ": COM2, no such device") << r.out;

    ToolRun json = folder.run("qvrtool", {"ports", "--json"});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    EXPECT_TRUE(has(json.out, "{\"device\": \"" + pty + "\", \"stable_name\": null, \"com\": [\"COM1\"], "
                              "\"mapped_as\": \"" + folder.com1() + "\", \"enumerated\": false"))
        << json.out;
    EXPECT_TRUE(has(json.out, "\"status\": \"ok\"")) << json.out;
    EXPECT_TRUE(has(json.out, "\"com\": [\"COM2\"], \"mapped_as\": \"" + folder.com2() + "\"")) << json.out;
    EXPECT_TRUE(has(json.out, "\"status\": \"missing\", \"reason\": \"no such device\"")) << json.out;

    // Locked by another process (this test): busy, the holder named.
    int lock_fd = ::open(folder.com1().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_TRUE(lock_fd >= 0 && ::flock(lock_fd, LOCK_EX | LOCK_NB) == 0);
    ToolRun busy = folder.run("qvrtool", {"ports"});
    ::close(lock_fd);
    EXPECT_EQ(busy.exit_code, 0) << busy.err;
    std::string line = line_of(busy.out, pty);
    EXPECT_TRUE(has(line, "COM1 (qvr.ports: " + folder.com1() + "), busy: in use by ")) << busy.out;
    EXPECT_TRUE(has(line, "(pid " + std::to_string(::getpid()) + "), a lock is held on it")) << busy.out;

    std::string radio_log = radio.log();
    EXPECT_FALSE(radio_contacted(radio_log)) << "listing sends nothing\n" << radio_log;
}

TEST(QvrtoolPorts, DeviceWithoutPermissionNamesTheGroupAndTheFix)
{
    std::string program = std::string(QVR_BIN_DIR) + "/qvrtool";
    ToolFolder folder;
    Radio radio(folder, folder.com1());
    std::string pty = real_path(folder.com1());
    const group* dialout = ::getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no group dialout";
    // The device as a USB adapter's node usually is: root, group dialout, rw-rw----.
    ASSERT_EQ(::chown(pty.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(pty.c_str(), 0660), 0);
    testutil::open_to_everyone(folder.dir());
    std::string skip = testutil::nobody_unavailable(program);
    if (!skip.empty())
        GTEST_SKIP() << skip;

    ToolRun r = folder.run(testutil::SETPRIV, testutil::as_nobody(program, {"ports"}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(line_of(r.out, pty), pty + ": COM1 (qvr.ports: " + folder.com1() +
                                       "), no permission (the device belongs to group dialout)")
        << r.out;
    EXPECT_TRUE(has(r.out, "\n    fix: usermod -aG dialout nobody, then log in again\n")) << r.out;
}

}  // namespace
