// A radio image of any content (what a radio, or a raw image file, may
// deliver): decoding it into a personality and printing that.
#include <cstdint>
#include <cstring>

#include "image/decoder.h"
#include "common/personality.h"
#include "printer/printout.h"
#include "image/radio_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RadioImage image;
    image_clear(image);
    std::memcpy(image.bytes, data, size < IMAGE_SIZE ? size : IMAGE_SIZE);
    Personality p;
    personality_clear(p);
    decode_image(image, p);
    // Whatever follows the image is taken as the software level text the
    // radio reported.
    if (size > IMAGE_SIZE) {
        char level[4] = {};
        std::memcpy(level, data + IMAGE_SIZE, size - IMAGE_SIZE < 3 ? size - IMAGE_SIZE : 3);
        decode_software_level(level, p);
    }
    // The decoded record prints like any file of the suite: every text slot
    // holds its terminator.
    if (p.last_programmed[sizeof p.last_programmed - 1] != '\0' ||
        p.radio_software[sizeof p.radio_software - 1] != '\0')
        __builtin_trap();
    for (const ChannelEntry& ch : p.channels)
        if (ch.tx_tonvex_text[sizeof ch.tx_tonvex_text - 1] != '\0' ||
            ch.rx_tonvex_text[sizeof ch.rx_tonvex_text - 1] != '\0')
            __builtin_trap();
    personality_report("RADIO.QVR", p);
    return 0;
}
