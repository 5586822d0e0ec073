// The printout of a personality: a plain-text report of every setting, as
// printed by qvrpt onto a printer, the screen or a file.
#pragma once

#include <string>
#include <vector>

#include "common/personality.h"

// The full report of a personality; path_arg is printed as the file name.
// Any 1288 bytes print: strings are cut at their slot's end, values are
// printed as stored.
std::string personality_report(const char* path_arg, const Personality& p);

// One setting as the report names and shows it, without its padding: what
// a comparison of two personalities lists.
struct PrintedSetting {
    std::string name;    // "ANI code", "channel 3 receive frequency", ...
    std::string value;   // "-" when the report shows nothing for it
};

// Every setting of the report, in the report's order; the list has the
// same names in the same order for every personality.
std::vector<PrintedSetting> printed_settings(const Personality& p);

// The two lines printed instead of the report for a file of another length.
std::string invalid_personality_report(const char* path_arg);

// The program: qvrpt [--pdf] personality [output]. The output is a PDF of
// the report (report_pdf.h) with --pdf or when its name ends in ".pdf" in
// any case, else the text. Returns the exit status: 0 when
// the report (or the invalid-file lines, or nothing for a file that cannot
// be opened) was written, 1 when the output could not be written, 2 for a
// missing argument.
int printout_main(int argc, char** argv);
