#include "ui/shell_state.h"

#include <cstring>
#include <vector>

#include "common/tables.h"
#include "platform/platform.h"

namespace {

// Copies the bytes that could be read over the front of config: a short file
// leaves the rest as it was. Only a regular file counts, and one too short
// to hold the extension counts as missing.
bool read_config_file(const char* name, PortConfig& config, bool need_write)
{
    // Opened for reading and writing: a read-only file does not count.
    if (need_write && file_read_only(name))
        return false;
    std::vector<uint8_t> bytes;
    if (!file_read(name, bytes, sizeof(PortConfig)) || bytes.size() < sizeof config.extension)
        return false;
    std::memcpy(&config, bytes.data(), bytes.size());
    return true;
}

// A band no band split has counts as band 0: it would leave Setup and every
// new personality without a band.
uint16_t valid_band(int band)
{
    return band >= 0 && band < BAND_COUNT ? static_cast<uint16_t>(band) : 0;
}

}  // namespace

void load_config(ShellState& s)
{
    if (read_config_file(CONFIG_FILE, s.config, true)) {
        s.band = valid_band(s.config.band);
        s.shown_comm_port = s.config.comm_port;
        size_t n = 0;
        while (n < 3 && s.config.extension[n] != '\0')
            ++n;
        std::memset(s.extension, 0, sizeof s.extension);
        std::memcpy(s.extension, s.config.extension, n);
        return;
    }
    s.band = 0;
    s.shown_comm_port = 1;
    s.config.comm_port = 1;
    set_slot_text(s.extension, "QVR");
    save_config(s);
}

void save_config(ShellState& s)
{
    if (s.config.comm_port == 0)
        s.config.comm_port = 1;
    std::memcpy(s.config.extension, s.extension, sizeof s.extension);
    s.config.band = static_cast<uint8_t>(valid_band(s.band));
    if (file_read_only(CONFIG_FILE))
        return;
    file_save_atomic(CONFIG_FILE, &s.config, sizeof s.config);
}

void read_card_port(ShellState& s)
{
    if (read_config_file(CARD_FILE, s.config, false))
        s.shown_comm_port = s.config.comm_port;
    else
        s.shown_comm_port = 1;
}
