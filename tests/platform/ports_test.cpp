/*
 * Checks how lines of the form NAME=device change a table of default devices, first with text in
 * memory, then through a map file in the current directory. The text cases apply their lines to a
 * default map and compare the entries. The file cases depend on the current directory, which the
 * whole process shares, so they enter a temporary folder before any lookup and go back at the end.
 */
#include <gtest/gtest.h>

#include "tests/testutil.h"
#include "platform/platform.h"
#include "platform/ports.h"

using testutil::TempDir;
using testutil::write_file;

TEST(PortsMap, LinesOfTheMapFile)
{
    // A line splits at its first equals sign, so "COM1=a=b" gives "a=b". Lines with no value, no
    // equals sign or an unknown name leave the defaults.
    struct Case {
        const char* text;
        const char* com1;
        const char* com2;
        const char* lpt1;
    } cases[] = {
        {"", "/dev/ttyS0", "/dev/ttyS1", "/dev/lp0"},
        {"COM1=/dev/ttyUSB0\n", "/dev/ttyUSB0", "/dev/ttyS1", "/dev/lp0"},
        {"  COM2 =  /dev/ttyUSB1  # the cable\r\n", "/dev/ttyS0", "/dev/ttyUSB1", "/dev/lp0"},
        {"# COM1=/dev/none\n\n   \nLPT1=/dev/usb/lp0", "/dev/ttyS0", "/dev/ttyS1", "/dev/usb/lp0"},
        {"com1=/dev/a\nCOM1=/dev/b\n", "/dev/b", "/dev/ttyS1", "/dev/lp0"},   // later wins
        {"COM1=\nCOM2 /dev/x\nCOM3=/dev/y\n=/dev/z\n", "/dev/ttyS0", "/dev/ttyS1", "/dev/lp0"},
        {"COM1=/dev/with space\n", "/dev/with space", "/dev/ttyS1", "/dev/lp0"},
        {"COM1=a=b\n", "a=b", "/dev/ttyS1", "/dev/lp0"},
        {"\x01\xFF\x7F\nCOM2=/dev/q\n\x1A", "/dev/ttyS0", "/dev/q", "/dev/lp0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PortMap map = ports_default();
        ports_apply_text(map, c.text);
        EXPECT_EQ(map.device[PORT_COM1], c.com1);
        EXPECT_EQ(map.device[PORT_COM2], c.com2);
        EXPECT_EQ(map.device[PORT_LPT1], c.lpt1);
        EXPECT_EQ(map.device[PORT_LPT2], "/dev/lp1");
    }
    // Binary junk and a NUL inside a value change nothing.
    PortMap map = ports_default();
    // The length 14 is spelled out because a plain literal would end at the NUL.
    ports_apply_text(map, std::string("COM1=/dev/a\0b\n", 14) + std::string(100000, '\0'));
    EXPECT_EQ(map.device[PORT_COM1], "/dev/ttyS0");
}

TEST(PortsMap, CurrentDirectoryFileIsUsed)
{
    TempDir dir;
    std::string old_cwd = current_directory();
    ASSERT_TRUE(change_directory(dir.path()));
    write_file("QVR.PORTS", "COM2=/dev/ttyACM0\n");   // names are found ignoring case
    EXPECT_EQ(port_device(PORT_COM2), "/dev/ttyACM0");
    EXPECT_EQ(port_device(PORT_COM1), "/dev/ttyS0");
    change_directory(old_cwd);
}

TEST(PortsMap, ALargeMapFileIsReadWholeOrRefusedWhole)
{
    TempDir dir;
    std::string old_cwd = current_directory();
    ASSERT_TRUE(change_directory(dir.path()));
    const std::string comments(100 * 1024, '#');
    // The mapping follows 102400 bytes of comment, so a read cut short would miss it.
    write_file("qvr.ports", comments + "\nCOM1=/dev/ttyUSB7\n");
    EXPECT_EQ(port_device(PORT_COM1), "/dev/ttyUSB7");
    EXPECT_EQ(ports_problem(), "");

    write_file("qvr.ports", std::string(2 * 1024 * 1024, '#') + "\nCOM1=/dev/ttyUSB7\n");
    PortMap map = ports_load();
    for (const std::string& device : map.device)
        EXPECT_EQ(device, "");   // never a default in place of what the file says
    EXPECT_EQ(ports_problem(), "qvr.ports is over 1 MiB: refused.");
    change_directory(old_cwd);
}
