/*
 * Compares two personalities by the text their settings print as, and compares a file with a radio
 * by first passing the file through the encoder and decoder.
 */
#include "compare/compare.h"

#include "image/decoder.h"
#include "image/encoder.h"
#include "printer/printout.h"

namespace {

// The personality as the decoder reads it back from an image.
Personality read_back(const RadioImage& image)
{
    Personality p;
    // Fields the decoder does not set stay zero on both sides and so compare equal.
    personality_clear(p);
    decode_image(image, p);
    return p;
}

}  // namespace

std::vector<Difference> personality_differences(const Personality& before,
                                                const Personality& after)
{
    std::vector<PrintedSetting> a = printed_settings(before);
    std::vector<PrintedSetting> b = printed_settings(after);
    std::vector<Difference> out;
    // Both lists name the same settings in the same order.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i].value != b[i].value)
            out.push_back({a[i].name, a[i].value, b[i].value});
    return out;
}

std::string difference_line(const Difference& d)
{
    return d.setting + ": " + d.before + " -> " + d.after;
}

std::vector<Difference> radio_differences(const Personality& file, const RadioImage& read)
{
    // The encoder gets a copy, since the caller's record is const.
    Personality written = file;
    RadioImage image;
    image_clear(image);
    encode_personality(written, image);
    Personality expected = read_back(image);
    Personality held = read_back(read);
    // Taking over the radio's date keeps it from showing up as a difference.
    set_slot_text(expected.last_programmed, slot_text(held.last_programmed));
    return personality_differences(expected, held);
}
