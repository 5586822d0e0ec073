#include "common/tool_config.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/platform.h"

int read_port_config()
{
    std::vector<uint8_t> bytes;
    if (!file_read("qvr.ovr", bytes, 6))
        return 0;
    // A file cut before byte 4 holds no port; the main program would write
    // such a port as 1, so it counts as COM1 like a missing file.
    if (bytes.size() < 5)
        return 0;
    return bytes[4] == 1 ? 0 : 1;
}

bool raw_mode_argument(const char* arg)
{
    return arg && (std::strcmp(arg, "/h") == 0 || std::strcmp(arg, "/H") == 0);
}
