// Encoding a personality into the radio image the writer sends.
#pragma once

#include "common/personality.h"
#include "image/radio_image.h"

#include <string>

// Fills the image from the personality. The image must hold zeros outside
// the alignment areas; no alignment-area byte is written, and every bit not
// named by the layout keeps its value. A Type-K7 table not in QJ format
// gets tone B in place of tone D. Returns 1.
int encode_personality(const Personality& p, RadioImage& image);

// What programming a radio makes of the record, for the file saved once
// the radio has it: the date of programming (date, "MM/DD/YY") and, for
// each Type-K7 table not in QJ format, tone D as the copy of tone B that
// the radio holds.
void stamp_for_programming(Personality& p, const std::string& date);

// The steps, in the order encode_personality runs them.
void encode_header(const Personality& p, int count, RadioImage& image);
void encode_channels(const Personality& p, int count, RadioImage& image);
void encode_k7_timing(const Personality& p, int table, RadioImage& image);   // table 0 or 1
void encode_k7_tones(const Personality& p, int table, RadioImage& image);
