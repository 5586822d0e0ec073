// The state qvr's screens share, and its two small configuration files. The
// one instance is qvr's own (app/): it hands it to the directory screen,
// which hands it to the screens it opens; nothing here holds one.
#pragma once

#include <cstdint>
#include <string>

#include "common/personality.h"

// The whole content of qvr.ovr (and of the optional card.ovr): 6 bytes.
#pragma pack(push, 1)
struct PortConfig {
    char extension[4];   // personality file extension, NUL-terminated, at most 3 characters
    uint8_t comm_port;   // 1 = COM1, 2 = COM2; 0 is written as 1
    uint8_t band;        // band split index 0..4 last used
};
#pragma pack(pop)
static_assert(sizeof(PortConfig) == 6);

constexpr const char* CONFIG_FILE = "qvr.ovr";
constexpr const char* CARD_FILE = "card.ovr";

struct ShellState {
    std::string program_dir;      // directory of the running program, no trailing "/"
    std::string help_dir;         // program_dir + "/HELP"
    std::string current_dir;      // directory whose personalities are listed
    PortConfig config{};          // the 6 bytes last read from qvr.ovr or card.ovr
    char extension[4] = "QVR";    // live personality file extension
    uint16_t shown_comm_port = 1; // port shown in the Read dialog and the editor's Program dialog
    uint16_t band = 0;            // band split index 0..4
    uint16_t new_personality = 1; // 0 only while the Change dialog edits a file
    char personality_name[9] = {};
    Personality personality{};
    uint16_t channel_in_use[CHANNEL_COUNT] = {};
};

// Reads qvr.ovr from the current directory into config, extension,
// shown_comm_port and band. A file that cannot be opened for reading and
// writing (missing, read-only) gives the defaults, and the file is then
// written at once. A band outside 0..4 counts as band 0.
void load_config(ShellState& s);

// Writes qvr.ovr from config, extension and band (one outside 0..4 as 0:
// the file never holds an invalid band). Nothing is written (and
// nothing shown) when the file cannot be created or is read-only.
void save_config(ShellState& s);

// Reads card.ovr into config and shows its port; without the file the shown
// port is 1 and config stays as it was.
void read_card_port(ShellState& s);
