/*
 * Creates, loads and saves the packed configuration record as one raw block of bytes, and judges
 * from receive frequencies which channels are in use.
 */
#include "common/personality.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform.h"

void personality_clear(Personality& p)
{
    std::memset(&p, 0, sizeof p);
}

void personality_new(Personality& p, int band)
{
    // Clearing first leaves every field not set below, reserved bytes included, at zero.
    personality_clear(p);
    p.option_bits = OPT_AUDIO_ALERT_BEEP;
    p.cct_units = 4;
    p.backlight = 1;
    p.hang_after_ptt = 1;
    p.scan_tonvex = 1;
    p.scan_hang_tenths = 20;
    p.priority_channel = NO_CHANNEL;
    p.spare_channel = NO_CHANNEL;
    p.home_channel = NO_CHANNEL;
    p.emergency_beep = 1;
    p.ani_end_beep = 1;
    p.priority_beep = 1;
    p.band = static_cast<uint8_t>(band);
    p.ani_delay_units = 3;
    p.ani_code = 12345;
    p.emergency_repeats = 1;
    p.emergency_gap_s = 1;
}

PersonalityLoad personality_load(const std::string& path, Personality& p)
{
    std::vector<uint8_t> bytes;
    long length = 0;
    if (!file_read(path, bytes, PERSONALITY_SIZE, &length))
        // A pipe or device is there, but is no personality file.
        return errno == EINVAL ? PERSONALITY_WRONG_LENGTH : PERSONALITY_CANNOT_OPEN;
    // The memcpy below reads the full record size, so the vector must really hold that many bytes.
    if (length != static_cast<long>(PERSONALITY_SIZE) || bytes.size() != PERSONALITY_SIZE)
        return PERSONALITY_WRONG_LENGTH;
    std::memcpy(&p, bytes.data(), PERSONALITY_SIZE);
    return PERSONALITY_LOADED;
}

bool personality_save(const std::string& path, const Personality& p)
{
    return file_save_atomic(path, &p, sizeof p);
}

bool channel_used(const Personality& p, int channel)
{
    // The range test comes before the indexing, so NO_CHANNEL (16) gives false instead of reading
    // past the array.
    return channel >= 0 && channel < CHANNEL_COUNT && p.channels[channel].rx_mhz > 0.0;
}

int channel_count(const Personality& p)
{
    // The search runs from the top, so gaps still count: channels 1 and 5 in use give 5.
    for (int ch = CHANNEL_COUNT - 1; ch > 0; --ch)
        if (channel_used(p, ch))
            return ch + 1;
    return 1;
}
