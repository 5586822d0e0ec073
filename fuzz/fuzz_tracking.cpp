// A tracking data file of any content.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "maintenance/tracking.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::scratch_file("FUZZ.TRK", data, size);
    TrackingRecord r;
    std::memset(&r, 0x5A, sizeof r);
    const char* problem = tracking_file_problem(path, r);
    if ((problem == nullptr) != (size == TRACKING_SIZE))
        __builtin_trap();   // only a 70-byte file is accepted
    const uint8_t* bytes = tracking_bytes(r);
    for (size_t i = 0; i < TRACKING_SIZE; ++i)
        if (bytes[i] != (problem ? 0x5A : data[i]))
            __builtin_trap();   // accepted whole, or the record left alone
    // The values go into a radio image and come back unchanged.
    RadioImage image;
    image_clear(image);
    tracking_to_image(r, image);
    TrackingRecord back;
    std::memset(&back, 0, sizeof back);
    tracking_from_image(image, back);
    if (std::memcmp(&back, &r, TRACKING_VALUE_COUNT) != 0)
        __builtin_trap();
    char text[4] = {};
    std::memcpy(text, data, size < 3 ? size : 3);
    tracking_value_valid(text);
    return 0;
}
