/*
 * Builds the table from port names to Linux devices by laying a map file over the defaults.
 * ports_load stops at the first place where load_file returns true, and the text goes line by line
 * through apply_line. The refusal text is shared: each ports_load clears it, also one made by
 * port_device, so ports_problem speaks of the latest load.
 */
#include "platform/ports.h"

#include "platform/platform.h"

#include <cctype>
#include <vector>

namespace {

const char* const port_names[PORT_NAME_COUNT] = {"COM1", "COM2", "LPT1", "LPT2"};

// A map file holds a few short lines; one larger than this is refused
// whole, never read in part.
constexpr size_t max_map_bytes = 1024 * 1024;

// Why the map file found was refused, empty when it was not.
std::string refusal;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b]))
        ++b;
    while (e > b && is_blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Only a is folded, so b must be upper case. "com1" matches "COM1", while "COM" and "COM12" fail
// the final length test.
bool same_name(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    return i == a.size() && b[i] == '\0';
}

void apply_line(PortMap& map, std::string line)
{
    // The comment goes first: "com2 = /dev/ttyUSB0 # cable" sets COM2 to /dev/ttyUSB0. A device
    // path thus cannot contain '#', but it may contain '=', since only the first one splits.
    size_t hash = line.find('#');
    if (hash != std::string::npos)
        line.erase(hash);
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        return;
    std::string name = trim(line.substr(0, eq));
    std::string device = trim(line.substr(eq + 1));
    // A device path with a NUL byte could not be opened as written.
    if (device.empty() || device.find('\0') != std::string::npos)
        return;
    for (int i = 0; i < PORT_NAME_COUNT; ++i)
        if (same_name(name, port_names[i]))
            map.device[i] = device;
}

bool load_file(const std::string& path, PortMap& map)
{
    std::vector<uint8_t> bytes;
    long length = 0;
    // False sends ports_load on to the next place; true ends the search, even for a refused file.
    if (!file_read(path, bytes, max_map_bytes, &length))
        return false;
    // bytes stops at the limit but length is the full size, which is how a larger file shows.
    // Exactly 1 MiB is still accepted.
    if (static_cast<unsigned long>(length) > max_map_bytes) {
        // Its later lines could map a port: no name keeps its default.
        for (std::string& device : map.device)
            device.clear();
        refusal = "qvr.ports is over 1 MiB: refused.";
        return true;
    }
    ports_apply_text(map, std::string(bytes.begin(), bytes.end()));
    return true;
}

}  // namespace

PortMap ports_default()
{
    PortMap map;
    map.device[PORT_COM1] = "/dev/ttyS0";
    map.device[PORT_COM2] = "/dev/ttyS1";
    map.device[PORT_LPT1] = "/dev/lp0";
    map.device[PORT_LPT2] = "/dev/lp1";
    return map;
}

void ports_apply_text(PortMap& map, const std::string& text)
{
    size_t start = 0;
    // A last line without a line feed puts start at size + 1 and ends the loop. Text that ends in
    // a line feed gives one more, empty line, which changes nothing.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        apply_line(map, text.substr(start, end - start));
        start = end + 1;
    }
}

PortMap ports_load(std::string* used_file)
{
    refusal.clear();
    PortMap map = ports_default();
    std::string used;
    for (const std::string& path : {std::string("qvr.ports"), program_directory() + "/qvr.ports"})
        if (load_file(path, map)) {
            used = path;
            break;
        }
    if (used_file)
        *used_file = used;
    return map;
}

std::string port_device(PortName name)
{
    if (name < 0 || name >= PORT_NAME_COUNT)
        return std::string();
    return ports_load().device[name];
}

const std::string& ports_problem()
{
    return refusal;
}
