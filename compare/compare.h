// Differences between two personalities in the printout's own terms: the
// setting as the printout names it, and both values as it shows them, one
// line each ("channel 3 receive frequency: 155.0250 -> 155.0375").
#pragma once

#include <string>
#include <vector>

#include "common/personality.h"
#include "image/radio_image.h"

struct Difference {
    std::string setting;   // "ANI code", "channel 3 receive frequency", ...
    std::string before;    // value in the first personality, "-" when none is shown
    std::string after;     // value in the second
};

// Every setting whose printed value differs, in the printout's order;
// empty when the two would print the same.
std::vector<Difference> personality_differences(const Personality& before,
                                                const Personality& after);

// "setting: before -> after"
std::string difference_line(const Difference& d);

// What a radio holding `read` has that differs from what programming `file`
// would put there (before: the file's, after: the radio's). Both sides are
// taken as the decoder reads them back, so what a read cannot bring back
// (the radio text, the software revision and version, the monitor function,
// the Tonvex texts as typed, tone D of a table not in QJ format, the channels
// above the last one in use) never counts; neither does the date of the last
// programming, which every write sets to its own day.
std::vector<Difference> radio_differences(const Personality& file, const RadioImage& read);
