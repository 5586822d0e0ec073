// Where the personality's fields sit in the image: the header (bytes 0..31)
// and the 16-byte channel block. Encoder and decoder both read these
// positions; a field's place is written here or in the catalogue and
// nowhere else.
//
// The channel attributes and the settings held as plain bits are rows of the
// catalogue (common/catalogue.h): the encoder puts them, the decoder takes
// them. The others are named positions here that the codec's own steps use.
#pragma once

#include "common/catalogue.h"
#include "common/personality.h"

#include <cstddef>
#include <cstdint>

// --- Header ------------------------------------------------------------------

constexpr ImageBits HEADER_CHANNEL_COUNT = {0, 0, 5};   // channels in use - 1
constexpr ImageBits HEADER_CCT_UNITS = {2, 0, 4};
constexpr int HEADER_PRIORITY_MASK = 3;                  // channels 1..8, 9..16: bytes 3, 4
constexpr ImageBits HEADER_PRIORITY_CHANNEL = {5, 0, 5};
constexpr int HEADER_BYTES_5_6[2] = {5, 6};              // bits 0..3 cleared, bit 4 set
constexpr int HEADER_DATE = 11;                          // "MM/DD/YY" and its NUL
constexpr int HEADER_DATE_CHARS = 8;                     // written
constexpr int HEADER_DATE_MAX = 10;                      // read (the record's slot)
constexpr int HEADER_ANI_WORD = 21;                      // 4 bytes
constexpr int HEADER_ANI_DELAY = 25;                     // whole byte
constexpr int HEADER_EMERGENCY = 27;                     // gap in 4..7, repeats in 0..3

// --- Channel block -------------------------------------------------------------

// The receive half (bytes 0..6) and the transmit half (7..13) start with a
// frequency of 4 bytes and a Tonvex of 2.
constexpr int CHANNEL_RX = 0;
constexpr int CHANNEL_TX = 7;
constexpr int CHANNEL_TONVEX = 4;    // from the start of a half
constexpr int CHANNEL_CHECKSUM = 15;

// A frequency, from its first byte: the synthesiser count's high part in
// byte 1 bits 0..2 and byte 2, its low part in byte 3 bits 1..6.
constexpr ImageBits FREQ_RASTER_6K25 = {0, 7, 1};   // 6.25 kHz raster
constexpr ImageBits FREQ_SPACING_12K5 = {0, 0, 1};
constexpr ImageBits FREQ_HIGH_TOP = {1, 0, 3};
constexpr int FREQ_HIGH_LOW = 2;
constexpr int FREQ_LOW_PART = 3;                     // count's low part << 1
constexpr ImageBits FREQ_NONE = {3, 0, 1};           // no frequency

// A Tonvex, from its first byte: the value's low byte, then in the second
// byte the value's top 4 bits and these.
constexpr ImageBits TONVEX_VALUE_HIGH = {1, 0, 4};
constexpr ImageBits TONVEX_INVERTED_BIT = {1, 4, 1};
constexpr ImageBits TONVEX_STE_BIT = {1, 5, 1};
constexpr ImageBits TONVEX_CODE_BIT = {1, 6, 1};

// Type-K7 bits of a channel, in byte 6.
constexpr ImageBits K7_TABLE_BIT = {6, 4, 1};        // table 2
constexpr ImageBits K7_NOT_QJ_BIT = {6, 7, 1};
constexpr ImageBits K7_QJ_GROUP = {6, 1, 1};         // QJ format
constexpr ImageBits K7_QJ_SUPER = {6, 2, 1};
constexpr ImageBits K7_GROUP = {6, 2, 1};            // not QJ format
constexpr ImageBits K7_QUICK = {6, 3, 1};

// Byte 9 of a Type-K7 tone entry: how many of the six timer periods use
// the count itself (the others the count + 1) in bits 4..7.
constexpr ImageBits TONE_ENTRY_LOW_NIBBLE = {9, 0, 4};
constexpr ImageBits TONE_ENTRY_SHORT_PERIODS = {9, 4, 4};

// The bits at `at` in bytes b (b[at.byte]).
constexpr unsigned get_bits(const uint8_t* b, ImageBits at)
{
    return (b[at.byte] >> at.bit) & ((1u << at.width) - 1);
}

// Sets the bits at `at` in bytes b to the low bits of v.
constexpr void put_bits(uint8_t* b, ImageBits at, unsigned v)
{
    unsigned mask = ((1u << at.width) - 1) << at.bit;
    b[at.byte] = static_cast<uint8_t>((b[at.byte] & ~mask) | ((v << at.bit) & mask));
}

// The bits the image holds of a field's byte v stored as plain bits: a
// flag as 0 or 1 (inverted: 1 when clear), a value as it is (put_bits keeps
// its low bits).
constexpr unsigned stored_bits(unsigned v, uint8_t flag, bool inverted)
{
    return flag ? ((v & flag) != 0) != inverted : v;
}

// The field's byte after taking the bits v from the image: a flag is only
// ever set, into a record that starts cleared.
constexpr uint8_t taken_bits(uint8_t field, unsigned v, uint8_t flag, bool inverted)
{
    if (!flag)
        return static_cast<uint8_t>(v);
    return (v != 0) != inverted ? static_cast<uint8_t>(field | flag) : field;
}
