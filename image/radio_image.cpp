/*
 * Holds the fixed tables for the alignment part of the image and the byte arithmetic that encoder
 * and decoder share. The tables depend on each other: the tracking offsets lie inside the
 * alignment areas, and the write records cover those same offsets. Pack and unpack, and split and
 * join, are inverse pairs, so a change to one side needs the same change on the other.
 */
#include "image/radio_image.h"

#include <cmath>
#include <cstring>

const AlignmentArea alignment_areas[ALIGNMENT_AREA_COUNT] = {
    {288, 16}, {314, 6}, {330, 6}, {346, 6}, {362, 6}, {378, 6}, {394, 6}, {410, 6},
};

// A value's position here is its index. FACTORY_TRACKING has as many columns in a row, so a new
// value needs a place in both.
const uint16_t TRACKING_IMAGE_OFFSET[TRACKING_VALUE_COUNT] = {
    289, 301, 290, 302,             // squelch closing / opening, wide and narrow
    394, 395, 396, 397,             // squelch offset tracking, lower and upper end
    314, 315, 316, 317, 318, 319,   // RF power, lo and hi setting, lower / middle / upper
    362, 363, 364,                  // Tx deviation, lower / middle / upper
    333,                            // reference oscillator adjust
    288,                            // low-voltage cutoff
    365,                            // adjustable squelch offset
};

const uint8_t FACTORY_TRACKING[BAND_COUNT][TRACKING_VALUE_COUNT] = {
    {55, 53, 53, 51, 254, 252, 1, 1, 44, 46, 49, 67, 83, 91, 136, 132, 127, 113, 133, 255},
    {40, 36, 36, 32, 253, 251, 3, 4, 38, 41, 43, 76, 85, 99, 153, 153, 152, 118, 131, 255},
    {33, 29, 29, 25, 255, 254, 0, 0, 38, 44, 39, 71, 72, 77, 68, 68, 67, 116, 122, 255},
    {38, 37, 34, 33, 252, 252, 4, 5, 54, 56, 56, 99, 102, 108, 149, 149, 149, 115, 131, 255},
    {26, 22, 22, 18, 4, 4, 15, 17, 62, 62, 62, 113, 117, 127, 135, 131, 129, 114, 134, 255},
};

// The runs add up to 3 + 2 + 6 + 1 + 4 + 4 = 20 bytes, exactly the offsets of
// TRACKING_IMAGE_OFFSET, each once.
const ImageRecord tracking_write_records[TRACKING_WRITE_RECORDS] = {
    {288, 3}, {301, 2}, {314, 6}, {333, 1}, {362, 4}, {394, 4},
};

void image_clear(RadioImage& image)
{
    std::memset(image.bytes, 0, sizeof image.bytes);
}

const char* const RADIO_BLANK_MESSAGE = "Radio is blank - no personality to read.";

bool image_blank(const RadioImage& image)
{
    for (int i = 0; i < static_cast<int>(IMAGE_SIZE); ++i) {
        bool alignment = false;
        // Alignment bytes are left out of the test, so a radio that holds only those still counts
        // as blank.
        for (const AlignmentArea& area : alignment_areas)
            alignment = alignment || (i >= area.offset && i < area.offset + area.length);
        if (!alignment && image.bytes[i] != 0xFF)
            return false;
    }
    return true;
}

uint8_t* image_channel(RadioImage& image, int n)
{
    // n counts from 1 and is not checked; 0 would point into the bytes before the first block.
    return image.bytes + IMAGE_CHANNEL_BASE + IMAGE_CHANNEL_SIZE * (n - 1);
}

const uint8_t* image_channel(const RadioImage& image, int n)
{
    return image.bytes + IMAGE_CHANNEL_BASE + IMAGE_CHANNEL_SIZE * (n - 1);
}

uint8_t image_block_checksum(const uint8_t* bytes15)
{
    unsigned sum = 0;
    for (int i = 0; i < 15; ++i)
        sum += bytes15[i];
    // Two's complement of the sum, so the block's 16 bytes add up to 0 modulo 256: a sum of 0x1234
    // gives 0xCC, and 0x34 + 0xCC = 0x100. Compute it after the last change to the block.
    return static_cast<uint8_t>(((sum & 0xFF) ^ 0xFF) + 1);
}

uint8_t ani_check6(uint32_t message21)
{
    unsigned r = 0x3F;
    // Bits enter from the top, and the bit shifted out (t) and the one coming in (b) choose the
    // XOR. With a first bit of 0, the register goes from 0x3F to 0x3E, then to 0x2E.
    for (int i = 20; i >= 0; --i) {
        unsigned b = (message21 >> i) & 1;
        unsigned t = (r >> 5) & 1;
        r = ((r << 1) & 0x3F) | b;
        if (t && b)
            r ^= 0x3E;
        else if (b)
            r ^= 0x11;
        else if (t)
            r ^= 0x10;
        else
            r ^= 0x3F;
    }
    return static_cast<uint8_t>(r ^ 0x15);
}

void ani_word_pack(unsigned code, uint8_t out[4])
{
    // Only 14 bits are kept, split over three bytes: 0x2A5C gives 0x72, 0x5C, 0xA0, and
    // ani_word_unpack joins them again.
    unsigned v = code & 0x3FFF;
    out[0] = static_cast<uint8_t>(0x70 | ((v >> 8) & 0x07));
    out[1] = static_cast<uint8_t>(v & 0xFF);
    out[2] = static_cast<uint8_t>(((v >> 11) & 0x07) << 5);
    // Byte 24: bit 7 clear, bit 6 set, bits 0-5 the check over the word's
    // bits from byte 21 bit 2 down to byte 24 bit 6.
    uint32_t message = (uint32_t(out[0] & 0x07) << 18) | (uint32_t(out[1]) << 10) |
                       (uint32_t(out[2]) << 2) | 0x01;
    out[3] = static_cast<uint8_t>(0x40 | ani_check6(message));
}

unsigned ani_word_unpack(const uint8_t in[4])
{
    return (unsigned(in[2] >> 5) << 11) | (unsigned(in[0] & 0x07) << 8) | in[1];
}

SynthCount synth_count_split(uint32_t count)
{
    return {count / 64, count % 64};
}

uint32_t synth_count_join(SynthCount parts)
{
    return 64 * parts.high + parts.low;
}

uint32_t image_trunc(double x)
{
    if (!std::isfinite(x))
        return 0;
    // fmod is exact, so this is the true value modulo 2^32.
    double m = std::fmod(std::trunc(x), 4294967296.0);
    // fmod keeps the sign of its input, and a negative double has no defined conversion to
    // uint32_t. Adding 2^32 wraps it: -1.5 truncates to -1 and gives 4294967295.
    if (m < 0)
        m += 4294967296.0;
    return static_cast<uint32_t>(m);
}
