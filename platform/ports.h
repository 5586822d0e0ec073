// The qvr.ports map: which Linux device stands for COM1, COM2, LPT1 and LPT2.
//
// The file is plain text, one NAME=DEVICE a line; '#' starts a comment,
// blanks around names and values are ignored, and lines that are not one of
// the four names are skipped. It is looked for in the current directory,
// then in the program directory; the first regular file found is used.
// A name the file does not set keeps its default. A file too large to be a
// map is refused whole: then no name has a device.
#pragma once

#include <string>

enum PortName { PORT_COM1 = 0, PORT_COM2 = 1, PORT_LPT1 = 2, PORT_LPT2 = 3, PORT_NAME_COUNT = 4 };

struct PortMap {
    std::string device[PORT_NAME_COUNT];
};

// COM1=/dev/ttyS0, COM2=/dev/ttyS1, LPT1=/dev/lp0, LPT2=/dev/lp1.
PortMap ports_default();

// Applies the lines of a map file's text to map. Any content is accepted:
// lines that do not parse change nothing. When a name appears twice the
// later line wins.
void ports_apply_text(PortMap& map, const std::string& text);

// The defaults, overridden by the first map file found; that file's path
// goes to used_file ("" when none was found).
PortMap ports_load(std::string* used_file = nullptr);

// Why the map file found by the last ports_load was refused; empty when it
// was read.
const std::string& ports_problem();

// The device of one port, from ports_load().
std::string port_device(PortName name);
