// The channels of a personality as CSV (RFC 4180): a header row naming the
// columns, then one channel a row, in one of two formats: ours, with every
// attribute of a channel, or the channel list of CHIRP, the open radio
// programmer, that other programs read and write too. Import types every
// cell of a changed row through the channel data screen's checks, so a row
// is accepted exactly when the screen would take it; a row that is what
// export writes for the personality's channel leaves that channel as it is.
#pragma once

#include <optional>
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

enum class CsvFormat : uint8_t {
    QVR,     // channel,tx_mhz,rx_mhz,...: the columns of the catalogue
    CHIRP,   // Location,Name,Frequency,Duplex,Offset,Tone,...
};

// The columns of our format in the order export writes them.
extern const std::vector<std::string> CHANNEL_CSV_COLUMNS;

// The channels in use of p as CSV text (CR LF line ends).
std::string channels_csv(const Personality& p, CsvFormat format = CsvFormat::QVR);

struct ChannelCsvResult {
    std::vector<std::string> problems;   // "row 3, column rx_mhz: Incorrect channel spacing."
    std::vector<std::string> warnings;   // accepted, as the screen accepts them with a message,
                                         // or a column whose values the radio does not keep
};

// Replaces the channels of p by those of the CSV text, in `format` or, when
// none is given, in the one its header shows (CHIRP's starts with
// Location). Ours puts a row into the channel it numbers; CHIRP's rows go
// to the channels their Locations number when all are 1 to 16, else to
// channels 1, 2, ... in Location order. A channel no row names is left
// out of use. When any row is refused p is left as it was and every
// problem is listed; rows are numbered as in a spreadsheet, the header
// being row 1.
ChannelCsvResult import_channels_csv(Personality& p, const std::string& csv,
                                     std::optional<CsvFormat> format = std::nullopt);
