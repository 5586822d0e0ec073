// A channel list from a spreadsheet, of any content: import-csv either
// refuses it and leaves the personality as it was, or takes it, and then
// the channels exported again import to the same channels.
#include <cstdint>
#include <cstring>
#include <string>

#include "editor/channel_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Personality p;
    personality_new(p, 1);
    Personality before = p;
    ChannelCsvResult r =
        import_channels_csv(p, std::string(reinterpret_cast<const char*>(data), size));
    if (!r.problems.empty()) {
        if (std::memcmp(&p, &before, sizeof p) != 0)
            __builtin_trap();   // a refused list changes nothing
        return 0;
    }
    Personality again;
    personality_new(again, 1);
    if (!import_channels_csv(again, channels_csv(p)).problems.empty())
        __builtin_trap();   // what was accepted exports to a list that is accepted
    if (std::memcmp(again.channels, p.channels, sizeof p.channels) != 0)
        __builtin_trap();
    return 0;
}
