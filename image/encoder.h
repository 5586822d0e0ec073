// Encoding a personality into the radio image the writer sends.
#pragma once

#include "common/personality.h"
#include "image/radio_image.h"

// Fills the image from the personality. The image must hold zeros outside
// the alignment areas; no alignment-area byte is written, and every bit not
// named by the layout keeps its value. For each Type-K7 table not in QJ
// format, tone D of the personality becomes a copy of tone B. Returns 1.
int encode_personality(Personality& p, RadioImage& image);

// The steps, in the order encode_personality runs them.
void encode_header(const Personality& p, int count, RadioImage& image);
void encode_channels(const Personality& p, int count, RadioImage& image);
void encode_k7_timing(Personality& p, int table, RadioImage& image);   // table 0 or 1
void encode_k7_tones(const Personality& p, int table, RadioImage& image);
