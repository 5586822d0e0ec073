// A qvr.ports file of any content.
#include <cstdint>
#include <string>

#include "platform/ports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PortMap map = ports_default();
    ports_apply_text(map, std::string(reinterpret_cast<const char*>(data), size));
    // Every port keeps a device path that can be opened as written: not
    // empty, no NUL, no line end, no blanks around it.
    for (const std::string& device : map.device) {
        if (device.empty() || device.find('\0') != std::string::npos ||
            device.find('\n') != std::string::npos || device.front() == ' ' ||
            device.back() == ' ' || device.find('#') != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
