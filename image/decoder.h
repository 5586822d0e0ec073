// Decoding a radio image into a personality, and the radio software version
// of a software level.
#pragma once

#include "common/personality.h"
#include "image/radio_image.h"

// Text shown for a Tonvex value that neither the tone list nor the code table
// holds; no valid Tonvex text looks like it.
constexpr const char* UNKNOWN_TONVEX_TEXT = "?";

// Sets the fields the image holds; the personality must have been cleared
// (personality_clear), so every other field stays 0. Never fails.
void decode_image(const RadioImage& image, Personality& p);

// The steps, in the order decode_image runs them: the channels set the
// k7_not_qj flags that the tone tables read.
void decode_header(const RadioImage& image, Personality& p);
void decode_channels(const RadioImage& image, Personality& p);
void decode_k7_tones(const RadioImage& image, int table, Personality& p);   // table 0 or 1

// The radio software version of a software level given as decimal text
// ("16" -> "5.8A"), or nullptr when the level is not one of the known ones.
const char* radio_software_of_level(const char* level);

// Stores the version of the level in radio_software; an unknown level
// leaves the field as it is.
void decode_software_level(const char* level, Personality& p);
