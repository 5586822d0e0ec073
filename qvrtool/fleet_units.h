// The radios of a batch (qvrtool fleet): the units file's rows and the
// rules each radio's values follow, checked before any radio is touched.
#pragma once

#include <string>
#include <vector>

#include "common/personality.h"

// One radio of the batch and what it gets.
struct Unit {
    std::string unit;   // the shop's number of the radio
    Personality personality;
};

// The template with one radio's ANI code and, when given, its first text
// line; nullptr, or the screen's message when a value is refused.
const char* apply_values(Personality& p, const std::string& ani, const std::string* text);

// The units of a units file's text, a CSV with the columns unit, ani and
// optionally text (only when saving, which keeps it). Each refused row or
// column is one line of problems, led by file (the file as messages show
// it).
void units_from_text(const std::string& csv_text, const std::string& file, const Personality& templ,
                     bool saving, std::vector<Unit>& units, std::vector<std::string>& problems);

// The units of --units FILE.csv, as units_from_text reads them; false when
// the file cannot be read at all (problems[0] says which, errno why).
bool units_from_csv(const std::string& path, const Personality& templ, bool saving,
                    std::vector<Unit>& units, std::vector<std::string>& problems);

// Two units of one name or one ANI code, each a problem.
void refuse_duplicates(const std::vector<Unit>& list, std::vector<std::string>& problems);

// Units that cannot name their file DIR/UNIT.QVR, each a problem.
void refuse_unit_names(const std::vector<Unit>& list, std::vector<std::string>& problems);
