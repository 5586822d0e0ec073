// The channels of a personality as CSV (RFC 4180): a header row naming the
// columns, then one channel a row. Export writes every column for the
// channels in use; import takes the columns in any order, refuses unknown
// ones by name, and types every cell through the channel data screen's
// checks, so a row is accepted exactly when the screen would take it.
#pragma once

#include <string>
#include <vector>

#include "common/personality.h"

// The records of an RFC 4180 text (libcsv, strict, blanks kept as part of
// a field; empty lines give no record). `error` names the row of a text
// that is not RFC 4180, and the records are then incomplete.
struct CsvRecords {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> current;   // the record being read
    std::string error;
};
CsvRecords read_csv_records(const std::string& text);

// The columns in the order export writes them.
extern const std::vector<std::string> CHANNEL_CSV_COLUMNS;

// The channels in use of p as CSV text (CRLF line ends).
std::string channels_csv(const Personality& p);

struct ChannelCsvResult {
    std::vector<std::string> problems;   // "row 3, column rx_mhz: Incorrect channel spacing."
    std::vector<std::string> warnings;   // accepted, as the screen accepts them with a message
};

// Replaces all channels of p by those of the CSV text. When any row is
// refused p is left as it was and every problem is listed; rows are
// numbered as in a spreadsheet, the header being row 1.
ChannelCsvResult import_channels_csv(Personality& p, const std::string& csv);
