/*
 * Holds the constant tables for bands, crystals, tones and digital codes, and the lookups that
 * turn a frequency, tone or code into what the radio stores and back. The band lookups go through
 * band_split, which is the one place that checks a band index. Tones are numbered by their
 * position in the table, while digital codes carry their stored value in the row. Nothing here
 * changes at run time, and the pointers handed out refer to static data that callers must not
 * free.
 */
#include "common/tables.h"

#include <cmath>
#include <cstdint>

// The index is the band number kept in a personality, so reordering rows would change the band of
// existing files. The window and offset columns differ between VHF and UHF.
const BandSplit band_splits[BAND_COUNT] = {
    {"VHF", " 136 - 155 ", "VHF 136 - 155", 136.0, 155.0, true, 60000, 45.0},
    {"VHF", "150.8 - 174", "VHF 150.8 - 174", 150.8, 174.0, true, 60000, 45.0},
    {"UHF", " 403 - 440 ", "UHF 403 - 440", 403.0, 440.0, false, 50000, -70.0},
    {"UHF", " 440 - 470 ", "UHF 440 - 470", 440.0, 470.0, false, 50000, -70.0},
    {"UHF", " 470 - 512 ", "UHF 470 - 512", 470.0, 512.0, false, 50000, -70.0},
};

// In MHz and ascending: the first ten entries lie in the VHF splits, the other 29 in the UHF ones.
// crystal_hit searches them all, whatever the band.
const double crystal_frequencies[CRYSTAL_COUNT] = {
    140.05,  143.74,  147.43,  151.11,  154.8,   158.49,  162.17,  163.63,
    169.54,  173.23,  405.475, 409.175, 412.85,  416.55,  420.225, 423.915,
    427.6,   431.295, 434.975, 438.65,  442.24,  445.975, 449.715, 453.4,
    457.09,  460.775, 464.46,  468.145, 471.835, 475.525, 479.205, 482.895,
    486.58,  490.265, 493.95,  497.64,  501.325, 505.01,  508.7,
};

// A tone's stored value is its index plus one: 67.0 is 1, 100.0 is 13 and 254.1 is 50. Inserting a
// tone in the middle would shift the value of all those after it.
const double tonvex_tones[TONE_COUNT] = {
    67.0,  69.4,  71.9,  74.4,  77.0,  79.7,  82.5,  85.4,  88.5,  91.5,
    94.8,  97.4,  100.0, 103.5, 107.2, 110.9, 114.8, 118.8, 123.0, 127.3,
    131.8, 136.5, 141.3, 146.2, 151.4, 156.7, 159.8, 162.2, 165.5, 167.9,
    171.3, 173.8, 177.3, 179.9, 183.5, 186.2, 189.9, 192.8, 196.6, 199.5,
    203.5, 206.5, 210.7, 218.1, 225.7, 229.1, 233.6, 241.8, 250.3, 254.1,
};

// code, equivalent codes, inverse code, radio value
const DigitalCodeRow digital_codes[DIGITAL_CODE_COUNT] = {
    {23, {340, 766, 0, 0}, 47, 19},
    {25, {0, 0, 0, 0}, 244, 21},
    {26, {566, 0, 0, 0}, 464, 22},
    {31, {374, 643, 0, 0}, 627, 25},
    {32, {0, 0, 0, 0}, 51, 26},
    {36, {137, 0, 0, 0}, 172, 30},
    {43, {355, 0, 0, 0}, 445, 35},
    {47, {375, 707, 0, 0}, 23, 39},
    {51, {520, 771, 0, 0}, 32, 41},
    {53, {0, 0, 0, 0}, 452, 43},
    {54, {405, 675, 0, 0}, 413, 44},
    {65, {301, 0, 0, 0}, 271, 53},
    {71, {603, 717, 746, 0}, 306, 57},
    {72, {470, 701, 0, 0}, 245, 58},
    {73, {640, 0, 0, 0}, 506, 59},
    {74, {360, 721, 0, 0}, 174, 60},
    {114, {327, 615, 0, 0}, 712, 76},
    {115, {534, 674, 0, 0}, 152, 77},
    {116, {60, 737, 0, 0}, 754, 48},
    {122, {535, 0, 0, 0}, 225, 82},
    {125, {173, 0, 0, 0}, 365, 85},
    {131, {572, 702, 0, 0}, 364, 89},
    {132, {605, 634, 714, 0}, 546, 90},
    {134, {273, 0, 0, 0}, 223, 92},
    {143, {333, 0, 0, 0}, 412, 99},
    {145, {525, 0, 0, 0}, 274, 101},
    {152, {366, 415, 0, 0}, 115, 106},
    {155, {233, 660, 0, 0}, 731, 109},
    {156, {517, 741, 0, 0}, 265, 110},
    {162, {416, 553, 0, 0}, 503, 114},
    {165, {354, 0, 0, 0}, 251, 117},
    {172, {57, 0, 0, 0}, 36, 122},
    {174, {142, 270, 0, 0}, 74, 98},
    {205, {135, 610, 0, 0}, 263, 93},
    {212, {253, 0, 0, 0}, 356, 138},
    {223, {350, 475, 750, 0}, 134, 147},
    {225, {536, 0, 0, 0}, 122, 149},
    {226, {104, 557, 0, 0}, 411, 68},
    {243, {267, 342, 0, 0}, 351, 163},
    {244, {176, 417, 0, 0}, 25, 126},
    {245, {370, 554, 0, 0}, 72, 165},
    {246, {542, 653, 0, 0}, 523, 166},
    {251, {236, 704, 742, 0}, 165, 158},
    {252, {661, 0, 0, 0}, 462, 170},
    {255, {425, 0, 0, 0}, 446, 173},
    {261, {227, 567, 0, 0}, 732, 151},
    {263, {213, 736, 0, 0}, 205, 139},
    {265, {171, 426, 0, 0}, 156, 121},
    {266, {655, 0, 0, 0}, 454, 182},
    {271, {427, 510, 762, 0}, 65, 185},
    {274, {652, 0, 0, 0}, 145, 188},
    {306, {147, 303, 761, 0}, 71, 103},
    {311, {330, 456, 561, 0}, 664, 201},
    {315, {321, 673, 0, 0}, 423, 205},
    {325, {550, 626, 0, 0}, 526, 213},
    {331, {372, 507, 0, 0}, 465, 217},
    {332, {433, 552, 0, 0}, 455, 218},
    {343, {324, 570, 0, 0}, 532, 212},
    {346, {616, 635, 724, 0}, 612, 230},
    {351, {353, 435, 0, 0}, 243, 233},
    {356, {521, 0, 0, 0}, 212, 238},
    {364, {130, 641, 0, 0}, 131, 88},
    {365, {107, 0, 0, 0}, 125, 71},
    {371, {217, 453, 530, 0}, 734, 143},
    {411, {117, 756, 0, 0}, 226, 79},
    {412, {127, 441, 711, 0}, 143, 87},
    {413, {133, 620, 0, 0}, 54, 91},
    {423, {234, 563, 621, 713}, 315, 156},
    {431, {262, 316, 730, 0}, 723, 178},
    {432, {276, 326, 0, 0}, 516, 190},
    {445, {222, 457, 575, 0}, 43, 146},
    {446, {467, 511, 672, 0}, 255, 294},
    {452, {524, 765, 0, 0}, 53, 298},
    {454, {513, 545, 564, 0}, 266, 300},
    {455, {533, 551, 0, 0}, 332, 301},
    {462, {472, 623, 725, 0}, 252, 306},
    {464, {237, 642, 772, 0}, 26, 159},
    {465, {56, 656, 0, 0}, 331, 46},
    {466, {144, 666, 0, 0}, 662, 100},
    {503, {157, 322, 0, 0}, 162, 111},
    {506, {224, 313, 574, 0}, 73, 148},
    {516, {67, 720, 0, 0}, 432, 55},
    {523, {647, 726, 0, 0}, 246, 339},
    {526, {562, 645, 0, 0}, 325, 342},
    {532, {161, 345, 0, 0}, 343, 113},
    {546, {317, 614, 751, 0}, 132, 207},
    {565, {307, 362, 0, 0}, 703, 199},
    {606, {153, 630, 0, 0}, 631, 107},
    {612, {254, 314, 706, 0}, 346, 172},
    {624, {75, 501, 0, 0}, 632, 61},
    {627, {37, 560, 0, 0}, 31, 31},
    {631, {231, 504, 636, 745}, 606, 153},
    {632, {123, 657, 0, 0}, 624, 83},
    {654, {163, 460, 607, 0}, 743, 115},
    {662, {363, 436, 443, 444}, 466, 243},
    {664, {344, 471, 715, 0}, 311, 228},
    {703, {150, 256, 0, 0}, 565, 104},
    {712, {136, 502, 0, 0}, 114, 94},
    {723, {235, 611, 671, 0}, 431, 157},
    {731, {447, 473, 474, 744}, 155, 295},
    {732, {164, 207, 0, 0}, 261, 116},
    {734, {66, 0, 0, 0}, 371, 54},
    {743, {312, 515, 663, 0}, 654, 202},
    {754, {76, 203, 0, 0}, 116, 62},
};

namespace {

// Truncation toward zero into 32 bits; values that do not fit give false.
bool to_int32(double v, int32_t& out)
{
    // Casting a double that does not fit is undefined, so the range is tested first. The bounds
    // are exclusive and one beyond the limits, because 2147483647.9 still truncates to a valid
    // value. The negated form also rejects NaN.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

const DigitalCodeRow* row_of_code(int code)
{
    // Compares the main code only; a number listed merely as an equivalent is not found here.
    for (const DigitalCodeRow& row : digital_codes)
        if (row.code == code)
            return &row;
    return nullptr;
}

}  // namespace

const BandSplit* band_split(int band)
{
    return band >= 0 && band < BAND_COUNT ? &band_splits[band] : nullptr;
}

double band_rx_offset_mhz(int band)
{
    const BandSplit* b = band_split(band);
    // The last row is a UHF split, which supplies the offset of -70 MHz for an invalid band.
    return b ? b->rx_offset_mhz : band_splits[BAND_COUNT - 1].rx_offset_mhz;
}

bool band_limits(int band, double& low_mhz, double& high_mhz)
{
    const BandSplit* b = band_split(band);
    if (!b)
        return false;
    low_mhz = b->low_mhz;
    high_mhz = b->high_mhz;
    return true;
}

BandLabels band_labels(int band)
{
    const BandSplit* b = band_split(band);
    if (!b)
        return {"", "", ""};
    return {b->group_label, b->range_label, b->printout_name};
}

bool on_raster(double mhz, double step_mhz)
{
    // The division rarely comes out exact, so a tolerance of 2e-11 steps applies on both sides of
    // a whole number. A quotient of 31004.999999999996 has a fraction that reaches 1 once the
    // tolerance is added, so w becomes 31005 and the test passes. 155.0125 MHz on the 5 kHz raster
    // gives 31002.5, leaves 0.5 and fails; on 6.25 kHz it gives 24802 and passes.
    double x = mhz / step_mhz;
    double w;
    double r = std::modf(x, &w);
    r = std::fabs(r) + 2e-11;
    w = std::fabs(w);
    if (r >= 1.0) {
        r -= 1.0;
        w += 1.0;
    }
    return std::fabs(x) - w <= 2e-11;
}

Raster choose_raster(int band, double mhz)
{
    const BandSplit* b = band_split(band);
    if (!b)
        return RASTER_NONE;
    // The order decides for frequencies on both rasters: 155.025 MHz is 31005 steps of 5 kHz and
    // 24804 of 6.25 kHz, and gets 5 kHz in a VHF band. Band limits are not checked here.
    if (b->raster_5k && on_raster(mhz, RASTER_5K_MHZ))
        return RASTER_5K;
    if (on_raster(mhz, RASTER_6K25_MHZ))
        return RASTER_6K25;
    return RASTER_NONE;
}

bool crystal_hit(int band, double mhz)
{
    const BandSplit* b = band_split(band);
    int32_t f;
    // Works in whole hertz, adding 0.5 so that truncation rounds to the nearest. The band pointer
    // is tested first because the loop uses it.
    if (!b || !to_int32(mhz * 1000000.0 + 0.5, f))
        return false;
    // The window extends only upward from each crystal and includes both ends. In VHF, 154.8 MHz
    // covers 154800000 to 154860000 Hz, so 154.85 MHz hits and 154.79 MHz does not. The table
    // values all fit 32 bits, so the conversion results need no check.
    for (double c : crystal_frequencies) {
        int32_t low = 0, high = 0;
        to_int32(c * 1000000.0 + 0.5, low);
        to_int32(c * 1000000.0 + (b->crystal_window_hz + 0.5), high);
        if (low <= f && f <= high)
            return true;
    }
    return false;
}

int tone_value(double hz)
{
    // The comparison is exact, so only the very double listed in the table is found; a tone
    // reached by arithmetic may miss.
    for (int i = 0; i < TONE_COUNT; ++i)
        if (tonvex_tones[i] == hz)
            return i + 1;
    return 0;
}

double tone_of_value(int value)
{
    return value >= 1 && value <= TONE_COUNT ? tonvex_tones[value - 1] : 0.0;
}

int code_value(int code, bool inverted)
{
    // The number 0 marks an empty equivalent slot, so it is never a code.
    if (code == 0)
        return 0;
    const DigitalCodeRow* row = row_of_code(code);
    if (!row) {
        // Equivalents are tried only when no row has the number as its main code, and the first
        // row listing it wins. Code 340 is found in row 23 and so gives 19.
        for (const DigitalCodeRow& r : digital_codes) {
            for (int16_t eq : r.equivalents)
                if (eq == code)
                    row = &r;
            if (row)
                break;
        }
    }
    if (!row)
        return 0;
    if (!inverted)
        return row->radio_value;
    // The inverse must itself be a main code. For code 23 it is 47, whose value 39 is returned.
    const DigitalCodeRow* inverse = row_of_code(row->inverse_code);
    return inverse ? inverse->radio_value : 0;
}

int code_of_value(int value, bool inverted)
{
    // The result is the main code, so an equivalent does not survive a round trip: 340 is stored
    // as 19 and comes back as 23. For inverted codes the matching row is the inverse one: value 39
    // finds row 47, whose inverse is 23.
    for (const DigitalCodeRow& row : digital_codes)
        if (row.radio_value == value)
            return inverted ? row.inverse_code : row.code;
    return 0;
}
