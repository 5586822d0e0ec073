// A personality file of any content: loading it, printing it and encoding
// it into a radio image (what qvrpt and qvrwt do with a file they are given).
#include <cstdint>
#include <cstring>

#include "image/encoder.h"
#include "fuzz/fuzz_support.h"
#include "common/personality.h"
#include "printer/printout.h"
#include "image/radio_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::scratch_file("FUZZ.QVR", data, size);
    Personality p;
    personality_clear(p);
    PersonalityLoad loaded = personality_load(path, p);
    if ((loaded == PERSONALITY_LOADED) != (size == PERSONALITY_SIZE))
        __builtin_trap();   // only a file of exactly 1288 bytes is a personality
    if (loaded != PERSONALITY_LOADED) {
        invalid_personality_report(path.c_str());
        return 0;
    }
    if (std::memcmp(&p, data, PERSONALITY_SIZE) != 0)
        __builtin_trap();
    std::string report = personality_report(path.c_str(), p);
    if (report.empty() || report.back() != '\f')
        __builtin_trap();   // every report ends with its form feed

    // The writer encodes the record around the radio's alignment areas,
    // which must come out untouched whatever the record holds.
    RadioImage image;
    image_clear(image);
    for (const AlignmentArea& area : alignment_areas)
        std::memset(image.bytes + area.offset, 0xA5, area.length);
    encode_personality(p, image);
    for (const AlignmentArea& area : alignment_areas)
        for (int i = 0; i < area.length; ++i)
            if (image.bytes[area.offset + i] != 0xA5)
                __builtin_trap();
    return 0;
}
