// What the radio tools (and the main program's tracking transfers) take
// from their surroundings: the COMM port from byte 4 (comm_port) of qvr.ovr
// in the current directory, and the raw-image switch of the command line.
// Only that byte of qvr.ovr is used here; the main program owns the rest.
#pragma once

// port_index of the radio link (0 = COM1, 1 = COM2): 0 when qvr.ovr cannot
// be read or is too short to hold byte 4; otherwise 0 when byte 4 is 1 and
// 1 for any other value (2 = COM2, and every value that is not a port).
int read_port_config();

// "/h" or "/H" selects raw-image mode; anything else, or none, does not.
bool raw_mode_argument(const char* arg);
