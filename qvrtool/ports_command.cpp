// qvrtool ports: the serial ports of this machine, which COM name qvr.ports
// gives each, and whether this user can open it now (and if not, why).
#include <CLI/CLI.hpp>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ports.h"
#include "qvrtool/commands.h"
#include "common/text.h"
#include "serialports/serial_ports.h"

namespace {

// The status word of each problem, as --json writes it.
const char* status_word(PortProblem problem)
{
    // With no default, a compiler can warn when a new PortProblem is left out. PORT_FAILED leaves
    // the switch and shares "error" with a value not listed here.
    switch (problem) {
    case PORT_USABLE: return "ok";
    case PORT_MISSING: return "missing";
    case PORT_NO_PERMISSION: return "no-permission";
    case PORT_BUSY: return "busy";
    case PORT_NOT_TERMINAL: return "not-terminal";
    case PORT_FAILED: break;
    }
    return "error";
}

std::string hex4(int id)
{
    // The mask keeps 16 bits, so the text is four digits and fits the buffer: 1027 gives "0403".
    char text[8];
    std::snprintf(text, sizeof text, "%04x", id & 0xFFFF);
    return text;
}

std::string joined(const std::vector<std::string>& items, const char* separator)
{
    std::string text;
    // The separator goes in front of an item once the text has something in it, so none trails and
    // an empty list gives an empty string.
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

// One line for people: device names, USB strings and paths come from
// outside, so no control byte of theirs reaches the terminal.
void say(const std::string& line)
{
    std::printf("%s\n", shown_utf8(line).c_str());
}

void print_text(const std::string& map_file, const std::vector<SerialPortInfo>& ports,
                const std::vector<std::string>& hints)
{
    say("qvr.ports: " + (map_file.empty() ? std::string("none found, the defaults apply") : map_file));
    for (const SerialPortInfo& p : ports) {
        std::string head = p.device + ":";
        // The head ends in a comma when COM names are known, as in "/dev/ttyUSB0: COM1," before
        // the access detail; with no names the detail follows the colon.
        if (!p.com_names.empty())
            head += " " + joined(p.com_names, " and ") +
                    (p.mapped_as.empty() ? "" : " (qvr.ports: " + p.mapped_as + ")") + ",";
        say(head + " " + port_access_detail(p.access));
        if (!p.stable_name.empty())
            say("    stable name: " + p.stable_name);
        if (p.usb) {
            std::string usb = "USB " + hex4(p.usb_id.vendor_id) + ":" + hex4(p.usb_id.product_id);
            // A device may lack either string; an empty one is skipped so that no stray comma
            // appears.
            for (const std::string& part : {p.usb_id.manufacturer, p.usb_id.product})
                if (!part.empty())
                    usb += ", " + part;
            if (!p.usb_id.serial.empty())
                usb += ", serial " + p.usb_id.serial;
            say("    " + usb);
        } else if (!p.description.empty() && p.device != "/dev/" + p.description) {
            // Shown only when it adds something: "ttyS0" for /dev/ttyS0 repeats the device and is
            // dropped.
            say("    " + p.description);
        }
        std::string fix = port_access_fix(p.access);
        if (!fix.empty())
            say("    fix: " + fix);
    }
    for (const std::string& h : hints)
        say("hint: " + h);
}

void print_json(const std::string& map_file, const std::vector<SerialPortInfo>& ports,
                const std::vector<std::string>& hints)
{
    // The JSON is put together by hand as one string. Text values go through json_string, while
    // null, true and false are written bare. A missing map file or stable name is null, but an
    // empty description or fix stays an empty string.
    std::string out = "{\"map_file\": " + (map_file.empty() ? std::string("null") : json_string(map_file)) +
                      ",\n \"ports\": [";
    for (size_t i = 0; i < ports.size(); ++i) {
        const SerialPortInfo& p = ports[i];
        // Each name is quoted before joining, giving ["COM1", "COM3"]; without names the array is
        // [].
        std::vector<std::string> com;
        for (const std::string& c : p.com_names)
            com.push_back(json_string(c));
        // The comma comes before each port but the first, since JSON allows none after the last.
        // mapped_as falls back to the device name.
        out += std::string(i ? ",\n" : "\n") + "  {\"device\": " + json_string(p.device) +
               ", \"stable_name\": " + (p.stable_name.empty() ? "null" : json_string(p.stable_name)) +
               ", \"com\": [" + joined(com, ", ") + "]" +
               ", \"mapped_as\": " + json_string(p.mapped_as.empty() ? p.device : p.mapped_as) +
               ", \"enumerated\": " + (p.enumerated ? "true" : "false") +
               ", \"description\": " + json_string(p.description) + ", \"usb\": ";
        // The ids are strings of four hex digits, as JSON has no hex numbers; a port that is not
        // USB gets null.
        if (p.usb)
            out += "{\"vendor_id\": " + json_string(hex4(p.usb_id.vendor_id)) +
                   ", \"product_id\": " + json_string(hex4(p.usb_id.product_id)) +
                   ", \"manufacturer\": " + json_string(p.usb_id.manufacturer) +
                   ", \"product\": " + json_string(p.usb_id.product) +
                   ", \"serial\": " + json_string(p.usb_id.serial) + "}";
        else
            out += "null";
        out += std::string(", \"status\": ") + json_string(status_word(p.access.problem)) +
               ", \"reason\": " + json_string(port_access_detail(p.access)) +
               ", \"group\": " + json_string(p.access.group) +
               ", \"holder\": " + json_string(p.access.holder) +
               ", \"locked\": " + (p.access.locked ? "true" : "false") +
               ", \"fix\": " + json_string(port_access_fix(p.access)) + "}";
    }
    std::vector<std::string> quoted;
    for (const std::string& h : hints)
        quoted.push_back(json_string(h));
    out += "\n ],\n \"hints\": [" + joined(quoted, ", ") + "]}\n";
    std::fputs(out.c_str(), stdout);
}

}  // namespace

void add_ports_command(CLI::App& app, int& exit_code)
{
    CLI::App* cmd = app.add_subcommand(
        "ports", "List the serial ports, their COM names in qvr.ports, and whether they can be opened");
    // Static because the flag is written during parsing, after this function has returned.
    static bool json = false;
    cmd->add_flag("--json", json, "Write the list as JSON");
    cmd->callback([&exit_code] {
        std::string map_file;
        PortMap map = ports_load(&map_file);
        // realpath needs a buffer of PATH_MAX bytes. If it fails, the path stays as ports_load
        // gave it.
        char real[PATH_MAX];
        if (!map_file.empty() && ::realpath(map_file.c_str(), real))
            map_file = real;
        std::string error;
        std::vector<SerialPortInfo> ports = serial_ports_list(map, error);
        std::vector<std::string> hints =
            serial_port_hints(ports, brltty_installed(), modem_manager_running());
        if (json)
            print_json(map_file, ports, hints);
        else
            print_text(map_file, ports, hints);
        // Reported last, so the ports that were found are still printed, with exit code 2.
        if (!error.empty()) {
            std::fprintf(stderr, "qvrtool ports: the system's list of serial ports failed: %s\n",
                         shown_utf8(error).c_str());
            exit_code = 2;
        }
    });
}
