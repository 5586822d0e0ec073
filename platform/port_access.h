// Opening a serial device for the radio cable, and telling why it cannot be
// opened: missing, no permission (with the group that would give it),
// busy (with the program that holds it, where /proc tells), or no terminal.
#pragma once

#include <string>

enum PortProblem {
    PORT_USABLE,          // opened, locked and released again
    PORT_MISSING,         // no such device
    PORT_NO_PERMISSION,   // this user may not open it for reading and writing
    PORT_BUSY,            // another program holds it
    PORT_NOT_TERMINAL,    // exists, but is no serial (terminal) device
    PORT_FAILED,          // any other error of the system
};

struct PortAccess {
    PortProblem problem = PORT_USABLE;
    // PORT_NO_PERMISSION: the group that owns the device when that group may
    // read and write it ("dialout"), else empty; whether this user is listed
    // in that group already (then only a new login is missing).
    std::string group;
    bool member_of_group = false;
    // PORT_BUSY: the program holding the port ("minicom (pid 812)"), empty
    // when /proc does not tell; whether it holds a lock on it (else the
    // device is in exclusive mode).
    std::string holder;
    bool locked = false;
    // PORT_FAILED: the system's text for the error.
    std::string error;
};

// Opens the device as the radio link uses it: read and write, no
// controlling terminal, non-blocking, then an advisory lock and the
// terminal's exclusive mode, so that two programs never share a port.
// Returns the descriptor, or -1 with `why` telling the reason.
int port_open_exclusive(const std::string& device, PortAccess& why);
// Gives up exclusive mode and the lock and closes the descriptor.
void port_release(int fd);

// Whether this user can open the device now, and if not why: opens it as
// port_open_exclusive does and releases it at once.
PortAccess port_access_check(const std::string& device);

// Why an open or a lock failed with the system's error err.
PortAccess port_access_of_error(const std::string& device, int err);

// A short reason: "can be opened", "no such device", "no permission",
// "busy", "not a serial port", or the system's error text.
std::string port_access_reason(const PortAccess& access);
// The reason in full, for listings: the short reason, then the holder and
// the lock for a busy port.
std::string port_access_detail(const PortAccess& access);
// What the user can do about it, "" when there is nothing to say: for a
// group that gives access, "usermod -aG GROUP USER, then log in again" (or
// only the new login for a member).
std::string port_access_fix(const PortAccess& access);
