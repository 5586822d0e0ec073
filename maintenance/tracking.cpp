#include "maintenance/tracking.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform.h"

const uint16_t TRACKING_IMAGE_OFFSET[TRACKING_VALUE_COUNT] = {
    289, 301, 290, 302,             // squelch closing / opening, wide and narrow
    394, 395, 396, 397,             // squelch offset tracking, lower and upper end
    314, 315, 316, 317, 318, 319,   // RF power, lo and hi setting, lower / middle / upper
    362, 363, 364,                  // Tx deviation, lower / middle / upper
    333,                            // reference oscillator adjust
    288,                            // low-voltage cutoff
    365,                            // adjustable squelch offset
};

void tracking_from_image(const RadioImage& image, TrackingRecord& r)
{
    uint8_t* bytes = tracking_bytes(r);
    for (int i = 0; i < TRACKING_VALUE_COUNT; ++i)
        bytes[i] = image.bytes[TRACKING_IMAGE_OFFSET[i]];
}

void tracking_to_image(const TrackingRecord& r, RadioImage& image)
{
    const uint8_t* bytes = tracking_bytes(r);
    for (int i = 0; i < TRACKING_VALUE_COUNT; ++i)
        image.bytes[TRACKING_IMAGE_OFFSET[i]] = bytes[i];
}

namespace {

const uint8_t BAND_DEFAULTS[TRACKING_BAND_COUNT][TRACKING_VALUE_COUNT] = {
    {55, 53, 53, 51, 254, 252, 1, 1, 44, 46, 49, 67, 83, 91, 136, 132, 127, 113, 133, 255},
    {40, 36, 36, 32, 253, 251, 3, 4, 38, 41, 43, 76, 85, 99, 153, 153, 152, 118, 131, 255},
    {33, 29, 29, 25, 255, 254, 0, 0, 38, 44, 39, 71, 72, 77, 68, 68, 67, 116, 122, 255},
    {38, 37, 34, 33, 252, 252, 4, 5, 54, 56, 56, 99, 102, 108, 149, 149, 149, 115, 131, 255},
    {26, 22, 22, 18, 4, 4, 15, 17, 62, 62, 62, 113, 117, 127, 135, 131, 129, 114, 134, 255},
};

}  // namespace

void tracking_defaults(int band, TrackingRecord& r)
{
    if (band < 0 || band >= TRACKING_BAND_COUNT)
        return;
    std::memcpy(tracking_bytes(r), BAND_DEFAULTS[band], TRACKING_VALUE_COUNT);
}

const char* tracking_file_problem(const std::string& path, TrackingRecord& r)
{
    std::vector<uint8_t> bytes;
    long length = -1;
    if (!file_read(path, bytes, TRACKING_SIZE, &length))
        return errno == EIO || errno == EINVAL ? "Could not read file." : "File does not exist.";
    if (bytes.empty())
        return "Could not read file.";
    // A refused file leaves the record as it was, so that nothing of it can
    // reach a later save.
    if (length != TRACKING_SIZE || bytes.size() != TRACKING_SIZE)
        return "File is not correct type.";
    std::memcpy(tracking_bytes(r), bytes.data(), TRACKING_SIZE);
    return nullptr;
}

bool tracking_value_valid(const char* text)
{
    // Blanks around the digits only; a point or a blank between digits
    // would store something other than what the field shows.
    const char* p = text;
    while (*p == ' ')
        ++p;
    long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 255)
            return false;
    }
    while (*p == ' ')
        ++p;
    return *p == '\0';
}
