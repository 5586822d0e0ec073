// The radio's fixed values and its 512-byte memory image: channel blocks,
// Type-K7 timing and tone entries, dialing blocks and the alignment areas
// that belong to the radio, with the tracking values in them. The image is a
// plain byte array addressed by offset; the writer's encoder, the reader's
// decoder, the link, maintenance and the simulated radio all use the values
// defined here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/tables.h"

// The type code a radio answers when asked to identify itself; one of the
// older type answers RADIO_TYPE_OLD, which only the writer and the reader
// accept.
constexpr int RADIO_TYPE = 0x21;
constexpr int RADIO_TYPE_OLD = 0x1D;

constexpr size_t IMAGE_SIZE = 512;

struct RadioImage {
    uint8_t bytes[IMAGE_SIZE];
};

static_assert(sizeof(RadioImage) == IMAGE_SIZE);

// --- Map -------------------------------------------------------------------

constexpr int IMAGE_HEADER_SIZE = 32;
constexpr int IMAGE_CHANNEL_BASE = 32;      // channel n at 32 + 16 x (n - 1)
constexpr int IMAGE_CHANNEL_SIZE = 16;
constexpr int IMAGE_DIAL_BASE = 464;        // location i at 464 + 16 x (i - 1)
constexpr int IMAGE_DIAL_SIZE = 16;
constexpr int TONE_ENTRY_SIZE = 10;         // in each 16-byte tone slot

// Per Type-K7 table (0 = table 1, 1 = table 2).
constexpr int K7_TIMING_OFFSET[2] = {304, 384};
constexpr int K7_TIMING_SIZE = 7;
constexpr int K7_TONE_SLOT_BASE[2] = {320, 400};   // tone j at base + 16 x j
constexpr int K7_TONE_SLOT_SIZE = 16;
// Fraction words (u16 little-endian) of tones A..D.
constexpr int K7_FRACTION_OFFSET[2][4] = {{426, 428, 430, 442}, {444, 446, 458, 460}};

// Bytes 2..8 of every programmed tone entry.
constexpr uint8_t TONE_ENTRY_CONSTANT[7] = {0x2C, 0x02, 0x64, 0x00, 0x96, 0x01, 0x28};

// Period of the radio's 3.6864 MHz tone clock in seconds: the double nearest
// 1 / 3686400.
constexpr double TONE_CLOCK_K = 1.0 / 3686400.0;

struct AlignmentArea {
    int offset;
    int length;
};

constexpr int ALIGNMENT_AREA_COUNT = 8;
// The radio's own bytes (factory alignment, tracking data): no personality
// field maps to them, and the writer sends them back as it read them.
extern const AlignmentArea alignment_areas[ALIGNMENT_AREA_COUNT];

// The radio's twenty tracking values (maintenance's tracking record, bytes
// 0..19): where each sits in the image, all inside the alignment areas, and
// the values a radio of each band leaves the factory with.
constexpr int TRACKING_VALUE_COUNT = 20;
extern const uint16_t TRACKING_IMAGE_OFFSET[TRACKING_VALUE_COUNT];
extern const uint8_t FACTORY_TRACKING[BAND_COUNT][TRACKING_VALUE_COUNT];

// A run of bytes of the image, as one record of the link carries it.
struct ImageRecord {
    int address;
    int count;
};

// The six records that carry the tracking values into the radio: together
// they cover exactly the twenty tracking bytes.
constexpr int TRACKING_WRITE_RECORDS = 6;
extern const ImageRecord tracking_write_records[TRACKING_WRITE_RECORDS];

// --- Operations ------------------------------------------------------------

void image_clear(RadioImage& image);

// A radio fresh from the factory or erased: every byte outside the alignment
// areas is 0xFF. Such an image holds no personality: what the reader and
// the converter say of it is RADIO_BLANK_MESSAGE.
bool image_blank(const RadioImage& image);
extern const char* const RADIO_BLANK_MESSAGE;   // "Radio is blank - no personality to read."

// The 16-byte block of channel n (1..16).
uint8_t* image_channel(RadioImage& image, int n);
const uint8_t* image_channel(const RadioImage& image, int n);

// Byte 15 of a channel block: the two's complement of the 8-bit sum of
// bytes 0..14, so that the whole block sums to 0 modulo 256.
uint8_t image_block_checksum(const uint8_t* bytes15);

// The 4-byte ANI identity word of a 14-bit ANI code (bits above 13 are
// dropped), with its fixed pattern and check bits.
void ani_word_pack(unsigned code, uint8_t out[4]);
// The ANI code held in a word; the fixed bits and the check bits are ignored.
unsigned ani_word_unpack(const uint8_t in[4]);
// The six check bits of a 21-bit message.
uint8_t ani_check6(uint32_t message21);

// A synthesiser count N = 64 x B + A: high part B (11 bits), low part A
// (6 bits).
struct SynthCount {
    unsigned high;   // B
    unsigned low;    // A
};
SynthCount synth_count_split(uint32_t count);
uint32_t synth_count_join(SynthCount parts);

// Truncation toward zero of a double into the low 32 bits of its two's
// complement integer, exactly as the mathematical value would give them;
// NaN and infinities give 0. The low 8 or 16 bits of the result are what an
// image byte or word stores. Defined for every input, so values from a file
// of garbage never reach an out-of-range conversion.
uint32_t image_trunc(double x);
