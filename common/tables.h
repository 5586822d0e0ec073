// Fixed tables that give personality fields their meaning: band splits,
// frequency rasters, crystal frequencies, Tonvex tones and digital codes.
// The order of every table is binding: radio values are positions in them.
#pragma once

#include <cstdint>

struct BandSplit {
    const char* group_label;    // "VHF" / "UHF"
    const char* range_label;    // 11 characters, as the editor shows it
    const char* printout_name;  // as the printout shows it
    double low_mhz;             // inclusive limits
    double high_mhz;
    bool raster_5k;             // 5 kHz raster allowed besides 6.25 kHz
    int32_t crystal_window_hz;
    double rx_offset_mhz;       // receive synthesiser minus receive frequency
};

constexpr int BAND_COUNT = 5;
extern const BandSplit band_splits[BAND_COUNT];

// The band split of an index, or nullptr outside 0..4.
const BandSplit* band_split(int band);

struct BandLabels {
    const char* group;
    const char* range;
    const char* printout;
};

// False (and the limits untouched) for a band outside 0..4.
bool band_limits(int band, double& low_mhz, double& high_mhz);
// Empty labels for a band outside 0..4.
BandLabels band_labels(int band);
// The band's receive offset: the synthesiser runs 45 MHz above a VHF
// receive frequency and 70 MHz below a UHF one. A band outside 0..4 has
// the UHF offset.
double band_rx_offset_mhz(int band);

constexpr double RASTER_5K_MHZ = 0.005;
constexpr double RASTER_6K25_MHZ = 0.00625;

enum Raster { RASTER_NONE = 0, RASTER_5K = 1, RASTER_6K25 = 2 };

bool on_raster(double mhz, double step_mhz);
Raster choose_raster(int band, double mhz);

constexpr int CRYSTAL_COUNT = 39;
extern const double crystal_frequencies[CRYSTAL_COUNT];
bool crystal_hit(int band, double mhz);

constexpr int TONE_COUNT = 50;
extern const double tonvex_tones[TONE_COUNT];
int tone_value(double hz);         // 1..50, 0 when not in the list
double tone_of_value(int value);   // 0.0 outside 1..50

struct DigitalCodeRow {
    int16_t code;                  // octal digits read as decimal: 023 -> 23
    int16_t equivalents[4];        // 0 = empty slot
    int16_t inverse_code;
    int16_t radio_value;
};

constexpr int DIGITAL_CODE_COUNT = 104;
extern const DigitalCodeRow digital_codes[DIGITAL_CODE_COUNT];

int code_value(int code, bool inverted);       // 0 when the code is not valid
int code_of_value(int value, bool inverted);   // 0 when no row has the value
