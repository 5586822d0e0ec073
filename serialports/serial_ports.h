// The serial ports of this machine as a user meets them: each device found
// by the system's port enumeration or named in qvr.ports, its stable
// /dev/serial/by-id name, what USB says it is, which COM name qvr.ports
// gives it, and whether this user can open it now. Services that are known
// to take such ports get a one-line hint.
#pragma once

#include "platform/port_access.h"
#include "platform/ports.h"

#include <string>
#include <vector>

struct UsbIdentity {
    int vendor_id = 0;
    int product_id = 0;
    std::string manufacturer;
    std::string product;
    std::string serial;
};

struct SerialPortInfo {
    std::string device;        // the device node ("/dev/ttyUSB0"), or the name qvr.ports gives
    std::string stable_name;   // its /dev/serial/by-id/ link, "" when there is none
    std::string description;   // the enumeration's description, "" for a port only qvr.ports names
    bool usb = false;
    UsbIdentity usb_id;
    std::vector<std::string> com_names;   // "COM1", "COM2": the names qvr.ports maps to it
    std::string mapped_as;                // the device as qvr.ports writes it, when not `device`
    bool enumerated = false;              // found by the enumeration (a pseudo-terminal is not)
    PortAccess access;
};

// The ports found by the enumeration (by device name), then those that the
// COM names of the map name and that the enumeration did not find (a
// missing device, a simulator's pseudo-terminal). `error` receives the
// enumeration's failure, if any; the map's ports are listed regardless.
std::vector<SerialPortInfo> serial_ports_list(const PortMap& map, std::string& error);

// USB adapters that brltty claims for braille displays (vendor, product).
bool braille_claims_adapter(const UsbIdentity& id);

// One-line hints about services likely to take the listed ports.
std::vector<std::string> serial_port_hints(const std::vector<SerialPortInfo>& ports,
                                           bool brltty_installed, bool modem_manager_running);
// Whether brltty is installed here, and whether ModemManager runs now.
bool brltty_installed();
bool modem_manager_running();
