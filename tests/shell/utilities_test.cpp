#include <gtest/gtest.h>

#include "platform/platform.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

TEST(CommPort, PresenceByBaseAddresses)
{
    // Both ports present.
    EXPECT_TRUE(comm_port_present('1', 0x3F8, 0x2F8));
    EXPECT_TRUE(comm_port_present('2', 0x3F8, 0x2F8));
    // Only one port, at 2F8h in the first slot: 1 refused, 2 accepted.
    EXPECT_FALSE(comm_port_present('1', 0x2F8, 0));
    EXPECT_TRUE(comm_port_present('2', 0x2F8, 0));
    // No ports.
    EXPECT_FALSE(comm_port_present('1', 0, 0));
    EXPECT_FALSE(comm_port_present('2', 0, 0));
    // Anything but 1 and 2.
    EXPECT_FALSE(comm_port_present('0', 0x3F8, 0x2F8));
    EXPECT_FALSE(comm_port_present('3', 0x3F8, 0x2F8));
    EXPECT_FALSE(comm_port_present(' ', 0x3F8, 0x2F8));
}

class CreateDirectories : public TempDirTest {};

TEST_F(CreateDirectories, EveryMissingLevel)
{
    create_directories(dir_ + "/NEW/UNITS");
    EXPECT_TRUE(is_directory(dir_ + "/NEW"));
    EXPECT_TRUE(is_directory(dir_ + "/NEW/UNITS"));
    // Relative to the working directory, the first level included.
    create_directories("A/B/C");
    EXPECT_TRUE(is_directory(dir_ + "/A/B/C"));
    // Existing levels and a trailing separator do no harm.
    create_directories(dir_ + "/NEW/UNITS/MORE/");
    EXPECT_TRUE(is_directory(dir_ + "/NEW/UNITS/MORE"));
}
