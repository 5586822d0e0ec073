// What the two channel list formats share inside editor_rules: CSV lines,
// the rows of a list with their messages, the personality a list is read
// into, and the screen's fields a changed row is typed through.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "editor/channel_csv.h"
#include "editor/channel_rules.h"

// One CSV line: RFC 4180 quoting, CR LF at the end.
void add_csv_row(std::string& out, const std::vector<std::string>& cells);

// A frequency with `decimals` digits after the point when that text reads
// back as the same value, else with every digit needed.
std::string frequency_cell(double mhz, int decimals);

// "row 3, column rx_mhz: "
std::string csv_at(int row, const std::string& column);

// True when every field of the record is empty.
bool blank_record(const std::vector<std::string>& record);

using ColumnMap = std::map<std::string, size_t>;

// The header's columns by name. A repeated name is a problem; a name not in
// `known` is one too, or, when `unknown` is given, its place is added there.
ColumnMap map_columns(const std::vector<std::string>& header,
                      const std::vector<std::string>& known, ChannelCsvResult& result,
                      std::vector<size_t>* unknown);

// One data row of the text, its problems going to `result`.
struct CsvRow {
    const std::vector<std::string>& record;
    const ColumnMap& column_of;
    int number;   // as in a spreadsheet, the header being row 1
    ChannelCsvResult& result;

    // The cell of a column, nullptr when the header has no such column.
    const std::string* cell(const char* column) const;
    void problem(const char* column, const std::string& message) const;
    // A refusal of the screen's checks; nullptr is their silent refusal.
    void refuse(const char* column, const char* message) const;
};

// False, with the problem, when the row has not as many fields as the header.
bool row_complete(const CsvRow& row, size_t header_size);

// The personality a list is read into. Each channel the list names is kept
// as the personality has it (its row did not change it) or emptied and
// typed in again; a channel the list does not name is cleared when it was
// in use and left as it is when not.
class ChannelList {
public:
    ChannelList(const Personality& p, ChannelCsvResult& result);

    const Personality& before() const { return before_; }
    bool named(int c) const { return named_[c]; }

    // Channel c as the personality has it.
    void keep(int c);
    // Channel c emptied, its page on the rows; nullptr (reported once)
    // when the personality's band is none the screen knows.
    ChannelEdit* type_into(int c);
    // The personality's checks over the new channels (a problem the
    // personality had already is not the list's); p takes the channels when
    // nothing was refused, and the warnings are dropped when something was.
    void finish(Personality& p);

private:
    const Personality& before_;
    ChannelCsvResult& result_;
    Personality work_;
    uint16_t in_use_[CHANNEL_COUNT] = {};
    ChannelEdit edit_{};
    bool named_[CHANNEL_COUNT] = {};
    bool typed_[CHANNEL_COUNT] = {};
    bool band_known_;
    bool band_reported_ = false;
};

// A frequency or Tonvex text typed into a field of channel c (on the rows of
// its page) and checked as the screen checks it; a refusal names the row and
// the column. True when accepted.
bool type_frequency(ChannelEdit& e, int c, bool receive, const std::string& text,
                    const CsvRow& row, const char* column);
bool type_tonvex(ChannelEdit& e, int c, bool receive, const std::string& text,
                 const CsvRow& row, const char* column);

// A channel that passed its checks must receive: the list would lose it.
void check_receives(const ChannelEntry& ch, const CsvRow& row, const char* column);

// Each format's rows read into the list (the header is records[0]).
void import_qvr_rows(const CsvRecords& parsed, ChannelList& list, ChannelCsvResult& result);
void import_chirp_rows(const CsvRecords& parsed, ChannelList& list, ChannelCsvResult& result);

// The channels in use of p in the CHIRP format.
std::string chirp_csv(const Personality& p);
