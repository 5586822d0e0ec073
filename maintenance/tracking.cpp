#include "maintenance/tracking.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform.h"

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

void tracking_defaults(int band, TrackingRecord& r)
{
    if (band < 0 || band >= BAND_COUNT)
        return;
    std::memcpy(tracking_bytes(r), FACTORY_TRACKING[band], TRACKING_VALUE_COUNT);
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
