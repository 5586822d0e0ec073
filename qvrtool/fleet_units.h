// The units of a batch of radios, each with its own ANI code (and first
// text line): from a range or a CSV list, every unit's values checked with
// the ANI screen's rules before any radio is touched. qvrtool fleet and
// qvrtool fleet-job create read them; a bench checks a job's units from the
// server with the same rules.
#pragma once

#include <string>
#include <vector>

#include "common/personality.h"

namespace CLI {
class App;
class Option;
}

// One radio of the batch and what it gets.
struct Unit {
    std::string unit;   // the shop's number of the radio
    std::string ani;    // its ANI code as given (decimal)
    std::string text;   // its first text line (when the list has a text column)
    Personality personality;
};

struct UnitsOptions {
    std::string units_file, ani_from, save_dir;
    int count = 0;
};

// Applies one radio's values to the template with the ANI screen's rule
// (text nullptr: the text line is left): nullptr, else the screen's message.
const char* apply_unit_values(Personality& p, const std::string& ani, const std::string* text);

// A unit saved as DIR/UNIT.QVR names a file: 1 to 8 letters, digits, - or _.
void refuse_unit_names(const std::vector<Unit>& list, std::vector<std::string>& problems);

// The batch's units from the options, every one checked: 0 when they may be
// programmed; 1 when some are refused (each problem told on standard error,
// then "no radio was programmed"); 2 for bad usage or a list that cannot be
// read. with_text tells whether the list has a text column.
int read_units(const UnitsOptions& o, const Personality& templ, std::vector<Unit>& list,
               bool& with_text);

// The options that name a batch's units (--ani-from and --count, --units,
// --save-units) and --backup, on a command: the options added.
std::vector<CLI::Option*> add_units_options(CLI::App* cmd, UnitsOptions& o, bool& backup);
