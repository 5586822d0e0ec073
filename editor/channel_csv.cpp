/*
 * Turns the channels of a personality into CSV text and back. On import the text is split into
 * records and the header is mapped to columns; a row that differs from what export would write is
 * typed into a working copy through the checks of the channel screen. Rows and checks report into
 * one shared result, and a problem in it makes the last step leave the caller's personality alone.
 * Both directions of our own format take their column order from the catalogue; CHIRP text goes to
 * functions of its own.
 */
#include "editor/channel_csv.h"

#include <algorithm>
#include <string_view>

#include <csv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/catalogue.h"
#include "common/tables.h"
#include "common/text.h"
#include "editor/csv_import.h"

namespace {

const char* const C_CHANNEL = "channel";

constexpr int QVR_DECIMALS = 5;           // as the editor shows a frequency
constexpr size_t TONVEX_FIELD_WIDTH = 5;  // the screen's Tonvex field

const char* csv_column(ChannelAttributeId id)
{
    return channel_attributes[id].column;
}

// The attributes in the order of their columns.
const std::vector<const ChannelAttribute*>& in_column_order()
{
    // Built once, on first use. Column places count from 1, so place 1 goes to slot 0; every place
    // up to CHANNEL_ATTRIBUTE_COUNT has to be taken once, or a slot stays null and the callers
    // that follow the pointers break.
    static const std::vector<const ChannelAttribute*> order = [] {
        std::vector<const ChannelAttribute*> out(CHANNEL_ATTRIBUTE_COUNT);
        for (const ChannelAttribute& a : channel_attributes)
            out.at(a.column_place - 1) = &a;
        return out;
    }();
    return order;
}

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its
// quotes doubled.
std::string quoted(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string out = "\"";
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// libcsv trims the characters this function calls blank from unquoted fields; answering 0 for all
// of them keeps leading and trailing blanks in the cell.
int no_space(unsigned char)
{
    return 0;
}

void on_field(void* data, size_t length, void* ctx)
{
    static_cast<CsvRecords*>(ctx)->current.emplace_back(static_cast<const char*>(data), length);
}

void on_record(int, void* ctx)
{
    CsvRecords* r = static_cast<CsvRecords*>(ctx);
    r->records.push_back(std::move(r->current));
    r->current.clear();
}

}  // namespace

CsvRecords read_csv_records(const std::string& text)
{
    // Spreadsheets begin a UTF-8 file with a byte-order mark.
    const std::string_view bom = "\xEF\xBB\xBF";
    std::string_view body = text;
    if (body.substr(0, bom.size()) == bom)
        body.remove_prefix(bom.size());
    CsvRecords r;
    csv_parser parser;
    // Strict mode makes a stray quote an error, and CSV_STRICT_FINI makes csv_fini report a quoted
    // field still open at the end of the text.
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_space_func(&parser, no_space);
    size_t used = csv_parse(&parser, body.data(), body.size(), on_field, on_record, &r);
    // csv_parse stops at an error and so returns fewer bytes than it was given; csv_fini delivers
    // a last record that has no line end. The row number is one past the finished records: with
    // the header and one row complete, the message says row 3.
    if (used != body.size() || csv_fini(&parser, on_field, on_record, &r) != 0)
        r.error = "row " + std::to_string(r.records.size() + 1) + ": " +
                  csv_strerror(csv_error(&parser));
    csv_free(&parser);
    // A NUL byte would cut the cell where it stands: refused, not read.
    for (size_t row = 0; row < r.records.size() && r.error.empty(); ++row)
        for (size_t col = 0; col < r.records[row].size(); ++col)
            if (r.records[row][col].find('\0') != std::string::npos) {
                const std::vector<std::string>& header = r.records[0];
                std::string column = row > 0 && col < header.size() ? shown_utf8(header[col])
                                                                    : std::to_string(col + 1);
                r.error = "row " + std::to_string(row + 1) + ", column " + column +
                          ": a NUL byte";
                break;
            }
    return r;
}

// --- What both formats share ------------------------------------------------------

void add_csv_row(std::string& out, const std::vector<std::string>& cells)
{
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i)
            out += ',';
        out += quoted(cells[i]);
    }
    out += "\r\n";
}

std::string frequency_cell(double mhz, int decimals)
{
    char text[40];
    // 155.025 becomes 155.02500, which reads back as the same double and is kept. 155.123456 would
    // become 155.12346, so it is written with 17 significant digits instead, enough for any double
    // to survive the trip.
    std::snprintf(text, sizeof text, "%.*f", decimals, mhz);
    if (std::strtod(text, nullptr) != mhz)
        std::snprintf(text, sizeof text, "%.17g", mhz);
    return text;
}

std::string csv_at(int row, const std::string& column)
{
    return "row " + std::to_string(row) + ", column " + column + ": ";
}

bool blank_record(const std::vector<std::string>& record)
{
    for (const std::string& f : record)
        if (!f.empty())
            return false;
    return true;
}

// Columns are matched by exact name. With a null `unknown` an unrecognised column is a problem;
// otherwise its index is handed to the caller to judge. A repeated column is reported and the
// first one stays in the map.
ColumnMap map_columns(const std::vector<std::string>& header,
                      const std::vector<std::string>& known, ChannelCsvResult& result,
                      std::vector<size_t>* unknown)
{
    ColumnMap column_of;
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string& name = header[i];
        bool is_known = false;
        for (const std::string& k : known)
            is_known = is_known || k == name;
        if (!is_known && unknown)
            unknown->push_back(i);
        else if (!is_known)
            result.problems.push_back(csv_at(1, shown_utf8(name)) + "unknown column");
        else if (!column_of.emplace(name, i).second)
            result.problems.push_back(csv_at(1, name) + "column given twice");
    }
    return column_of;
}

const std::string* CsvRow::cell(const char* column) const
{
    auto it = column_of.find(column);
    // Null means the header lacks the column, which differs from an empty cell. The index comes
    // from the header, so row_complete must have passed for this row before its cells are read.
    return it == column_of.end() ? nullptr : &record[it->second];
}

void CsvRow::problem(const char* column, const std::string& message) const
{
    result.problems.push_back(csv_at(number, column) + message);
}

// tonvex_check refuses text of no known form with a null message, and the wording for that case is
// supplied here.
void CsvRow::refuse(const char* column, const char* message) const
{
    problem(column, message ? message : "Invalid Tonvex Tone/Code");
}

bool row_complete(const CsvRow& row, size_t header_size)
{
    if (row.record.size() == header_size)
        return true;
    row.result.problems.push_back("row " + std::to_string(row.number) + ": " +
                                  std::to_string(row.record.size()) + " fields, the header has " +
                                  std::to_string(header_size));
    return false;
}

ChannelList::ChannelList(const Personality& p, ChannelCsvResult& result)
    : before_(p), result_(result), work_(p)
{
    edit_.personality = &work_;
    edit_.channel_in_use = in_use_;
    band_known_ = band_limits(work_.band, edit_.band_low, edit_.band_high);
}

void ChannelList::keep(int c)
{
    named_[c] = true;
}

// Starts the channel from a default entry, so columns absent from the file do not carry over old
// values. With an unknown band no frequency can be checked: that is reported once, and null is
// returned.
ChannelEdit* ChannelList::type_into(int c)
{
    named_[c] = typed_[c] = true;
    work_.channels[c] = ChannelEntry{};
    if (!band_known_) {
        if (!band_reported_)
            result_.problems.push_back("the personality's band " + std::to_string(work_.band) +
                                       " is not one of 0 to 4");
        band_reported_ = true;
        return nullptr;
    }
    // The checks reach a channel through page and row, so the page has to be set before the rows
    // are loaded and before any cell is typed.
    edit_.page = c / CHANNEL_ROWS;
    load_rows(edit_);
    return &edit_;
}

void ChannelList::finish(Personality& p)
{
    // The screen's rules of a page change its other rows too (busy lock-out
    // without a receive Tonvex, STE with a code): only typed channels keep
    // what the typing left.
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (!typed_[c])
            work_.channels[c] = named_[c] || !channel_used(before_, c) ? before_.channels[c]
                                                                        : ChannelEntry{};
    if (result_.problems.empty()) {
        // personality_problem returns pointers to fixed texts, so comparing pointers tells whether
        // the same rule was already broken before the import; such a problem does not block it.
        const char* problem = personality_problem(work_);
        if (problem && problem != personality_problem(before_))
            result_.problems.push_back(problem);
    }
    // All or nothing: one problem is enough to leave p untouched, and warnings about rows that
    // were not taken in are dropped.
    if (result_.problems.empty())
        p = work_;
    else
        result_.warnings.clear();
}

bool type_frequency(ChannelEdit& e, int c, bool receive, const std::string& text,
                    const CsvRow& row, const char* column)
{
    int screen_row = c % CHANNEL_ROWS;
    // The check takes the number from the shown field and uses the text for its characters, so the
    // field must be filled first. Empty text gives 0, which clears the frequency.
    ChannelRow& shown = e.rows[screen_row];
    (receive ? shown.rx_shown : shown.tx_shown) = std::strtod(text.c_str(), nullptr);
    Verdict v = receive ? rx_freq_check(e, screen_row, text.c_str(), false)
                        : tx_freq_check(e, screen_row, text.c_str(), false);
    if (!v.accept)
        row.refuse(column, v.message);
    return v.accept;
}

bool type_tonvex(ChannelEdit& e, int c, bool receive, const std::string& text,
                 const CsvRow& row, const char* column)
{
    // The field holds 6 bytes, five characters and the terminator, so longer text is refused here
    // before it is put into the field.
    if (text.size() > TONVEX_FIELD_WIDTH) {
        row.refuse(column, nullptr);
        return false;
    }
    ChannelRow& shown = e.rows[c % CHANNEL_ROWS];
    char(&field)[6] = receive ? shown.rx_tonvex_shown : shown.tx_tonvex_shown;
    set_slot_text(field, text);
    Verdict v = tonvex_check(e, c % CHANNEL_ROWS, receive, field);
    if (!v.accept)
        row.refuse(column, v.message);
    return v.accept;
}

void check_receives(const ChannelEntry& ch, const CsvRow& row, const char* column)
{
    if (ch.rx_mhz == 0.0)
        row.refuse(column, ch.tx_mhz > 0.0
                               ? "Invalid TX/RX frequency pair. Please enter RX frequency."
                               : "A channel in the list needs its receive frequency.");
}

// --- Our format ------------------------------------------------------------------

namespace {

// The cells export writes for channel c of p, in the order of the columns.
std::vector<std::string> channel_cells(const Personality& p, int c)
{
    const ChannelEntry& ch = p.channels[c];
    std::vector<std::string> cells = {std::to_string(c + 1)};
    for (const ChannelAttribute* a : in_column_order())
        cells.push_back(a->mhz      ? frequency_cell(a->mhz(ch), QVR_DECIMALS)
                        : a->tonvex ? shown_cp437(slot_text(ch.*a->tonvex))
                                    : attribute_text(*a, ch));
    return cells;
}

// Whether the row is, column for column, what export writes for channel c.
bool unchanged(const CsvRow& row, const Personality& p, int c)
{
    std::vector<std::string> cells = channel_cells(p, c);
    for (size_t i = 0; i < cells.size(); ++i) {
        // Cell i belongs to column i because both lists start with the channel number and then
        // follow in_column_order. The comparison is on text: 155.025 where export writes 155.02500
        // counts as a change and is typed through the checks.
        const std::string* cell = row.cell(CHANNEL_CSV_COLUMNS[i].c_str());
        if (!cell || *cell != cells[i])
            return false;
    }
    return true;
}

// One channel's decode option checked alone (the rules of the screen look
// at every channel; this names the channel and the option that breaks one).
const char* decode_problem_of(const Personality& p, int c, uint8_t ChannelEntry::*option)
{
    // The copy keeps its tone tables and the table choice of its channels, but at most one decode
    // option stays on, so a message can come from channel c alone.
    Personality alone = p;
    for (int other = 0; other < CHANNEL_COUNT; ++other) {
        ChannelEntry& ch = alone.channels[other];
        bool keep = other == c && ch.*option;
        ch.k7_individual = ch.k7_group = ch.k7_super = ch.k7_quick = 0;
        ch.busy_lockout = 0;   // the busy column's own check reports that conflict
        if (keep)
            ch.*option = 1;
    }
    return k7_decode_problem(alone);
}

// The channel index a row names, or -1 when the number is refused.
int channel_of(const CsvRow& row, const ChannelList& list)
{
    const std::string& number_text = *row.cell(C_CHANNEL);
    char* end = nullptr;
    long number = std::strtol(number_text.c_str(), &end, 10);
    // Trailing text such as 3x leaves end short of the terminator, and a number too large for long
    // comes back as LONG_MAX, which the upper limit refuses.
    if (number_text.empty() || *end != '\0' || number < 1 || number > CHANNEL_COUNT) {
        row.refuse(C_CHANNEL, "Invalid channel number (1 to 16).");
        return -1;
    }
    int c = static_cast<int>(number) - 1;
    if (list.named(c)) {
        row.refuse(C_CHANNEL, "Channel given twice.");
        return -1;
    }
    return c;
}

// The frequency and Tonvex cells typed into the screen's fields in their
// order.
void type_fields(ChannelEdit& e, int c, const CsvRow& row)
{
    // Transmit goes first because its check copies the frequency to an empty receive side. Without
    // an rx_mhz column, 155.0250 therefore serves both ways; with one, its cell then overrides the
    // copy, and an empty cell sets receive back to 0 for check_receives to refuse. The Tonvex pair
    // below follows the same order.
    for (ChannelAttributeId id : {ATTR_TX_MHZ, ATTR_RX_MHZ})
        if (const std::string* t = row.cell(csv_column(id)))
            type_frequency(e, c, id == ATTR_RX_MHZ, *t, row, csv_column(id));
    for (ChannelAttributeId id : {ATTR_TX_TONVEX, ATTR_RX_TONVEX})
        if (const std::string* t = row.cell(csv_column(id)))
            type_tonvex(e, c, id == ATTR_RX_TONVEX, *t, row, csv_column(id));
}

void set_toggles(ChannelEntry& ch, const CsvRow& row)
{
    for (const ChannelAttribute* a : in_column_order()) {
        const std::string* value = row.cell(a->column);
        // Attributes without a field are not switches, and an absent column leaves the value the
        // channel has.
        if (!a->field || !value)
            continue;
        if (*value != a->on && *value != a->off) {
            row.problem(a->column, std::string(a->on) + " or " + a->off + " expected");
            continue;
        }
        set_attribute(*a, ch, *value == a->on);
    }
}

// The screen's checks of the channel's options once all its cells are in.
void check_options(ChannelEdit& e, int c, const CsvRow& row)
{
    int screen_row = c % CHANNEL_ROWS;
    const ChannelEntry& ch = e.personality->channels[c];
    // This has to run before load_rows, whose busy_rule clears the lock-out when there is no
    // receive Tonvex; afterwards the conflict could no longer be seen.
    if (ch.busy_lockout && tonvex_text_none(ch.rx_tonvex_text))
        row.refuse(csv_column(ATTR_BUSY), "Busy lock-out needs a receive Tonvex.");
    load_rows(e);   // a digital code forces STE on, as on the screen
    Verdict ste = ste_check(e, screen_row);
    if (ste.message)
        row.result.warnings.push_back(csv_at(row.number, csv_column(ATTR_STE)) + ste.message);
    Verdict ani = ani_check(e, screen_row);
    if (!ani.accept)
        row.refuse(csv_column(ATTR_ANI), ani.message);
    Verdict busy = busy_check(e, screen_row);
    if (!busy.accept)
        row.refuse(csv_column(ATTR_BUSY), busy.message);
    for (ChannelAttributeId decode : {ATTR_INDIVIDUAL, ATTR_SUPER, ATTR_QUICK, ATTR_GROUP}) {
        const ChannelAttribute& a = channel_attributes[decode];
        if (const char* message = decode_problem_of(*e.personality, c, a.field))
            row.refuse(a.column, message);
    }
}

// One changed row typed into channel c.
void type_row(ChannelEdit& e, int c, const CsvRow& row)
{
    size_t problems_before = row.result.problems.size();
    type_fields(e, c, row);
    ChannelEntry& ch = e.personality->channels[c];
    set_toggles(ch, row);
    check_options(e, c, row);
    // Skipped when the row already has a problem: a refused transmit cell can leave the receive
    // frequency at 0, and a second message would only echo the first.
    if (row.result.problems.size() == problems_before)
        check_receives(ch, row, csv_column(ATTR_RX_MHZ));
}

}  // namespace

const std::vector<std::string> CHANNEL_CSV_COLUMNS = [] {
    std::vector<std::string> out = {C_CHANNEL};
    for (const ChannelAttribute* a : in_column_order())
        out.push_back(a->column);
    return out;
}();

void import_qvr_rows(const CsvRecords& parsed, ChannelList& list, ChannelCsvResult& result)
{
    const std::vector<std::string>& header = parsed.records[0];
    ColumnMap column_of = map_columns(header, CHANNEL_CSV_COLUMNS, result, nullptr);
    // The rows are still checked after an unknown column, so that one run
    // lists everything to mend.
    if (!column_of.count(C_CHANNEL)) {
        result.problems.push_back(csv_at(1, C_CHANNEL) + "column missing");
        return;
    }
    for (size_t r = 1; r < parsed.records.size(); ++r) {
        CsvRow row{parsed.records[r], column_of, static_cast<int>(r) + 1, result};
        // The blank test comes first, so a line of bare commas is skipped whatever its length.
        if (blank_record(row.record) || !row_complete(row, header.size()))
            continue;
        int c = channel_of(row, list);
        if (c < 0)
            continue;
        // An untouched row bypasses the cell checks, so a channel that would fail them can still
        // be exported and taken back.
        if (unchanged(row, list.before(), c))
            list.keep(c);
        else if (ChannelEdit* e = list.type_into(c))
            type_row(*e, c, row);
    }
}

std::string channels_csv(const Personality& p, CsvFormat format)
{
    if (format == CsvFormat::CHIRP)
        return chirp_csv(p);
    std::string out;
    add_csv_row(out, CHANNEL_CSV_COLUMNS);
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (channel_used(p, c))
            add_csv_row(out, channel_cells(p, c));
    return out;
}

ChannelCsvResult import_channels_csv(Personality& p, const std::string& csv,
                                     std::optional<CsvFormat> format)
{
    ChannelCsvResult result;
    CsvRecords parsed = read_csv_records(csv);
    if (!parsed.error.empty()) {
        result.problems.push_back(parsed.error);
        return result;
    }
    if (parsed.records.empty()) {
        result.problems.push_back("row 1: no header row");
        return result;
    }
    // A header alone would empty every channel in use: refused. (A
    // personality without channels exports just the header, and takes it
    // back unchanged.)
    bool no_rows = std::all_of(parsed.records.begin() + 1, parsed.records.end(), blank_record);
    bool any_used = false;
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        any_used = any_used || channel_used(p, c);
    if (no_rows && any_used) {
        result.problems.push_back("no channel rows: nothing imported");
        return result;
    }
    const std::vector<std::string>& header = parsed.records[0];
    if (!format)
        format = !header.empty() && header[0] == "Location" ? CsvFormat::CHIRP : CsvFormat::QVR;
    // The list works on a copy and shares result, so a problem noted while mapping columns also
    // stops finish from writing p.
    ChannelList list(p, result);
    if (*format == CsvFormat::CHIRP)
        import_chirp_rows(parsed, list, result);
    else
        import_qvr_rows(parsed, list, result);
    list.finish(p);
    return result;
}
