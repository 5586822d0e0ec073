/*
 * Builds one list of serial ports from two sources, the libserialport enumeration and the device
 * names configured for COM1 and COM2, and derives warnings about programs that may take a port.
 * Paths are compared after symbolic links are resolved, so a configured link and the device it
 * leads to share one entry. The hint function opens nothing itself: it works on the finished list
 * and on two flags that the brltty and ModemManager checks can supply.
 */
#include "serialports/serial_ports.h"

#include <libserialport.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <unistd.h>

namespace {

const char* const BY_ID_DIR = "/dev/serial/by-id";

const struct {
    PortName name;
    const char* text;
} COM_NAMES[] = {{PORT_COM1, "COM1"}, {PORT_COM2, "COM2"}};

// USB serial adapters that brltty takes for braille displays.
const struct {
    int vendor_id, product_id;
} BRAILLE_CLAIMED[] = {
    {0x1a86, 0x7523},   // CH340
    {0x10c4, 0xea60},   // CP210x
};

// Resolves all symbolic links; "" when the path cannot be resolved, for instance because the
// device is unplugged.
std::string real_path(const std::string& path)
{
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// libserialport returns null for a detail it does not have; that becomes "".
std::string text_of(const char* s)
{
    return s ? std::string(s) : std::string();
}

// The /dev/serial/by-id link that leads to the device, "" when none does.
std::string stable_name_of(const std::string& device)
{
    std::string real = real_path(device);
    DIR* dir = ::opendir(BY_ID_DIR);
    // An unresolved device must stop here: a dangling link also resolves to "" and would otherwise
    // count as a match.
    if (!dir || real.empty()) {
        if (dir)
            ::closedir(dir);
        return std::string();
    }
    std::string found;
    while (const dirent* e = ::readdir(dir)) {
        std::string link = std::string(BY_ID_DIR) + "/" + e->d_name;
        if (e->d_name[0] != '.' && real_path(link) == real) {
            found = link;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

SerialPortInfo from_enumeration(const sp_port* port)
{
    SerialPortInfo info;
    info.enumerated = true;
    info.device = text_of(sp_get_port_name(port));
    info.description = text_of(sp_get_port_description(port));
    // The USB details are asked for only on USB ports; others keep the defaults of usb_id.
    if (sp_get_port_transport(port) == SP_TRANSPORT_USB) {
        info.usb = true;
        sp_get_port_usb_vid_pid(port, &info.usb_id.vendor_id, &info.usb_id.product_id);
        info.usb_id.manufacturer = text_of(sp_get_port_usb_manufacturer(port));
        info.usb_id.product = text_of(sp_get_port_usb_product(port));
        info.usb_id.serial = text_of(sp_get_port_usb_serial(port));
    }
    return info;
}

}  // namespace

std::vector<SerialPortInfo> serial_ports_list(const PortMap& map, std::string& error)
{
    error.clear();
    std::vector<SerialPortInfo> ports;
    sp_port** list = nullptr;
    if (sp_list_ports(&list) == SP_OK) {
        for (sp_port** p = list; *p; ++p)
            ports.push_back(from_enumeration(*p));
        sp_free_port_list(list);
    } else {
        char* message = sp_last_error_message();
        error = message ? message : "the serial ports could not be listed";
        sp_free_error_message(message);
    }
    // Sorted by plain text comparison, so ttyUSB10 comes before ttyUSB2. Entries added below for
    // unlisted COM devices stay at the end.
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.device < b.device; });

    for (const auto& com : COM_NAMES) {
        const std::string& named = map.device[com.name];
        std::string real = real_path(named);
        // Matches by name first, so a path that does not resolve can still be found, then by
        // resolved path: a configured link to /dev/ttyUSB0 finds the entry /dev/ttyUSB0. If COM1
        // and COM2 lead to one device, that entry gets both names.
        auto same = std::find_if(ports.begin(), ports.end(), [&](const SerialPortInfo& p) {
            return p.device == named || (!real.empty() && real_path(p.device) == real);
        });
        if (same == ports.end()) {
            SerialPortInfo info;
            info.device = real.empty() ? named : real;
            ports.push_back(info);
            // push_back may move the elements, so the iterator is taken anew.
            same = ports.end() - 1;
        }
        same->com_names.push_back(com.text);
        // Kept only when the configured name differs from the entry's device; with two such names
        // the first stays.
        if (named != same->device && same->mapped_as.empty())
            same->mapped_as = named;
    }
    // Runs after the COM loop so that the added entries are checked too.
    for (SerialPortInfo& p : ports) {
        p.stable_name = stable_name_of(p.device);
        p.access = port_access_check(p.device);
    }
    return ports;
}

bool braille_claims_adapter(const UsbIdentity& id)
{
    for (const auto& c : BRAILLE_CLAIMED)
        if (c.vendor_id == id.vendor_id && c.product_id == id.product_id)
            return true;
    return false;
}

// One adapter can yield two hints, one per program; ports not on USB yield none.
std::vector<std::string> serial_port_hints(const std::vector<SerialPortInfo>& ports,
                                           bool brltty, bool modem_manager)
{
    std::vector<std::string> hints;
    for (const SerialPortInfo& p : ports) {
        if (!p.usb)
            continue;
        if (brltty && braille_claims_adapter(p.usb_id))
            hints.push_back(p.device + ": brltty is installed and may take this adapter for a "
                                       "braille display; remove brltty if no braille display is used");
        if (modem_manager)
            hints.push_back(p.device + ": ModemManager is running and may probe this port; "
                                       "a udev rule with ID_MM_DEVICE_IGNORE keeps it away (see the README)");
    }
    return hints;
}

bool brltty_installed()
{
    for (const char* path : {"/usr/bin/brltty", "/bin/brltty", "/usr/sbin/brltty", "/sbin/brltty"})
        if (::access(path, F_OK) == 0)
            return true;
    return false;
}

bool modem_manager_running()
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool running = false;
    while (const dirent* e = ::readdir(proc)) {
        // Process directories in /proc are named by number; the rest are skipped.
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        std::ifstream comm(std::string("/proc/") + e->d_name + "/comm");
        std::string name;
        // The kernel cuts comm to 15 characters, which this 12-character name fits. A process that
        // has ended meanwhile fails the read and is passed over.
        if (std::getline(comm, name) && name == "ModemManager") {
            running = true;
            break;
        }
    }
    ::closedir(proc);
    return running;
}
