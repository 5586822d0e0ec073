// The hints about services that take serial adapters, and the reasons and
// fixes a listing shows for a port that cannot be opened.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "serialports/serial_ports.h"

namespace {

// Sets only the device name and the USB fields, so whatever hints a port gets must come from
// these.
SerialPortInfo usb_port(const std::string& device, int vendor, int product)
{
    SerialPortInfo p;
    p.device = device;
    p.usb = true;
    p.usb_id.vendor_id = vendor;
    p.usb_id.product_id = product;
    return p;
}

TEST(SerialPortHints, OnlyForAdaptersAServiceIsLikelyToTake)
{
    // The plain port never has its USB fields filled in, and no row below expects a hint for
    // /dev/ttyS0.
    SerialPortInfo native;
    native.device = "/dev/ttyS0";
    std::vector<SerialPortInfo> ports = {native, usb_port("/dev/ttyUSB0", 0x1a86, 0x7523),
                                         usb_port("/dev/ttyUSB1", 0x10c4, 0xea60),
                                         usb_port("/dev/ttyUSB2", 0x0403, 0x6001)};
    // With brltty, the 0403:6001 adapter on ttyUSB2 gets no hint; with ModemManager all three USB
    // adapters do. Hints follow the order of the ports.
    const struct {
        bool brltty, modem_manager;
        std::vector<std::string> starts;   // each hint's device, in order
    } cases[] = {
        {false, false, {}},
        {true, false, {"/dev/ttyUSB0: brltty", "/dev/ttyUSB1: brltty"}},
        {false, true, {"/dev/ttyUSB0: ModemManager", "/dev/ttyUSB1: ModemManager", "/dev/ttyUSB2: ModemManager"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.brltty) + std::to_string(c.modem_manager));
        std::vector<std::string> hints = serial_port_hints(ports, c.brltty, c.modem_manager);
        // Must stop the test on a mismatch, since the loop indexes starts by the number of hints.
        ASSERT_EQ(hints.size(), c.starts.size());
        for (size_t i = 0; i < hints.size(); ++i) {
            // rfind with position 0 can match only at the very start, so this tests the prefix and
            // leaves the rest of the wording free.
            EXPECT_EQ(hints[i].rfind(c.starts[i], 0), 0u) << hints[i];
            EXPECT_EQ(hints[i].find('\n'), std::string::npos);
        }
    }
}

TEST(PortAccessText, ReasonDetailAndFix)
{
    const passwd* pw = ::getpwuid(::getuid());
    // The fix names the user running the tests, so the expected text is built at run time; a uid
    // without a passwd entry appears as its number.
    std::string user = pw ? pw->pw_name : std::to_string(::getuid());
    PortAccess group_missing;
    group_missing.problem = PORT_NO_PERMISSION;
    group_missing.group = "dialout";
    // Differs from group_missing in one flag: the reason and detail stay the same and only the fix
    // changes.
    PortAccess member = group_missing;
    member.member_of_group = true;
    PortAccess no_group;
    no_group.problem = PORT_NO_PERMISSION;
    PortAccess held;
    held.problem = PORT_BUSY;
    held.holder = "minicom (pid 812)";
    held.locked = true;
    // Busy with neither a holder nor a lock is what yields the "exclusive mode" wording.
    PortAccess exclusive;
    exclusive.problem = PORT_BUSY;
    PortAccess failed;
    failed.problem = PORT_FAILED;
    failed.error = "Input/output error";
    const struct {
        PortAccess access;
        const char* reason;
        std::string detail, fix;
    } cases[] = {
        {group_missing, "no permission", "no permission (the device belongs to group dialout)",
         "usermod -aG dialout " + user + ", then log in again"},
        {member, "no permission", "no permission (the device belongs to group dialout)",
         "log in again: " + user + " is in group dialout but this session is not yet"},
        {no_group, "no permission", "no permission", ""},
        {held, "busy", "busy: in use by minicom (pid 812), a lock is held on it", ""},
        {exclusive, "busy", "busy, held in exclusive mode", ""},
        {failed, "Input/output error", "Input/output error", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        EXPECT_EQ(port_access_reason(c.access), c.reason);
        EXPECT_EQ(port_access_detail(c.access), c.detail);
        EXPECT_EQ(port_access_fix(c.access), c.fix);
    }
}

}  // namespace
