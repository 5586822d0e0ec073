// A channel list from a spreadsheet or another radio programmer, of any
// content: import-csv either refuses it and leaves the personality as it
// was, or takes it; then the channels exported again in our format import
// into a new personality to the same channels, exported in CHIRP's they
// import back into the personality unchanged, and into a new one to a
// personality that exports to the same list.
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

    std::string chirp = channels_csv(p, CsvFormat::CHIRP);
    Personality same = p;
    if (!import_channels_csv(same, chirp).problems.empty() ||
        std::memcmp(&same, &p, sizeof p) != 0)
        __builtin_trap();   // the list of its own channels changes nothing
    Personality fresh;
    personality_new(fresh, 1);
    if (!import_channels_csv(fresh, chirp).problems.empty() ||
        channels_csv(fresh, CsvFormat::CHIRP) != chirp)
        __builtin_trap();
    return 0;
}
