// The radio's tracking data: twenty alignment values that live in the radio's
// memory image and that no personality carries, kept on disk as 70-byte
// tracking files (extension "TRK") in the program directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/radio_image.h"

constexpr int TRACKING_SIZE = 70;   // bytes of a record and of its file
constexpr const char* TRACKING_EXTENSION = "TRK";

// One tracking file in memory. The reserved bytes are 0 in a new record;
// nothing shows or changes them, and a loaded record writes them back as read.
struct TrackingRecord {
    uint8_t sq_close_wide;
    uint8_t sq_close_narrow;
    uint8_t sq_open_wide;
    uint8_t sq_open_narrow;
    uint8_t sq_track_low_wide;
    uint8_t sq_track_low_narrow;
    uint8_t sq_track_high_wide;
    uint8_t sq_track_high_narrow;
    uint8_t power_lo_low;
    uint8_t power_lo_mid;
    uint8_t power_lo_high;
    uint8_t power_hi_low;
    uint8_t power_hi_mid;
    uint8_t power_hi_high;
    uint8_t tx_dev_low;
    uint8_t tx_dev_mid;
    uint8_t tx_dev_high;
    uint8_t ref_osc_adjust;
    uint8_t low_voltage_cutoff;
    uint8_t adj_squelch_offset;
    uint8_t reserved[TRACKING_SIZE - TRACKING_VALUE_COUNT];
};
static_assert(sizeof(TrackingRecord) == TRACKING_SIZE);

// Record byte i as an array element (0..69).
inline uint8_t* tracking_bytes(TrackingRecord& r) { return reinterpret_cast<uint8_t*>(&r); }
inline const uint8_t* tracking_bytes(const TrackingRecord& r)
{
    return reinterpret_cast<const uint8_t*>(&r);
}

// Copies the twenty values out of / into a radio image; nothing else of the
// image or the record is touched.
void tracking_from_image(const RadioImage& image, TrackingRecord& r);
void tracking_to_image(const TrackingRecord& r, RadioImage& image);

// The factory starting values of a band (0..4) into bytes 0..19. A band
// outside 0..4 leaves the record as it is.
void tracking_defaults(int band, TrackingRecord& r);

// Reads a tracking file. Returns nullptr when it was accepted (and r holds
// it), else the message that names the problem; r is then unchanged.
const char* tracking_file_problem(const std::string& path, TrackingRecord& r);

// The value fields' rule: empty, or a decimal number below 256.
bool tracking_value_valid(const char* text);
