#include "editor/channel_csv.h"

#include <csv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "common/catalogue.h"
#include "common/tables.h"
#include "editor/channel_rules.h"

namespace {

const char* const C_CHANNEL = "channel";

constexpr size_t TONVEX_FIELD_WIDTH = 5;   // the screen's Tonvex field

const char* csv_column(ChannelAttributeId id)
{
    return channel_attributes[id].column;
}

// The attributes in the order of their columns.
const std::vector<const ChannelAttribute*>& in_column_order()
{
    static const std::vector<const ChannelAttribute*> order = [] {
        std::vector<const ChannelAttribute*> out(CHANNEL_ATTRIBUTE_COUNT);
        for (const ChannelAttribute& a : channel_attributes)
            out.at(a.column_place - 1) = &a;
        return out;
    }();
    return order;
}

// A frequency as the editor shows it (five decimals) when that text reads
// back as the same value, else with every digit needed.
std::string frequency_cell(double mhz)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.5f", mhz);
    if (std::strtod(text, nullptr) != mhz)
        std::snprintf(text, sizeof text, "%.17g", mhz);
    return text;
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

void add_row(std::string& out, const std::vector<std::string>& cells)
{
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i)
            out += ',';
        out += quoted(cells[i]);
    }
    out += "\r\n";
}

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
    CsvRecords r;
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_space_func(&parser, no_space);
    size_t used = csv_parse(&parser, text.data(), text.size(), on_field, on_record, &r);
    if (used != text.size() || csv_fini(&parser, on_field, on_record, &r) != 0)
        r.error = "row " + std::to_string(r.records.size() + 1) + ": " +
                  csv_strerror(csv_error(&parser));
    csv_free(&parser);
    return r;
}

namespace {

std::string at(int row, const std::string& column)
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

// One channel's decode option checked alone (the rules of the screen look
// at every channel; this names the channel and the option that breaks one).
const char* decode_problem_of(const Personality& p, int c, uint8_t ChannelEntry::*option)
{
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

using ColumnMap = std::map<std::string, size_t>;

// The header's columns by name; unknown and repeated names are problems.
ColumnMap map_columns(const std::vector<std::string>& header, ChannelCsvResult& result)
{
    ColumnMap column_of;
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string& name = header[i];
        bool known = false;
        for (const std::string& c : CHANNEL_CSV_COLUMNS)
            known = known || c == name;
        if (!known)
            result.problems.push_back(at(1, name) + "unknown column");
        else if (!column_of.emplace(name, i).second)
            result.problems.push_back(at(1, name) + "column given twice");
    }
    return column_of;
}

// One data row of the text, its problems going to `result`.
struct CsvRow {
    const std::vector<std::string>& record;
    const ColumnMap& column_of;
    int number;   // as in a spreadsheet, the header being row 1
    ChannelCsvResult& result;

    // The cell of a column, nullptr when the header has no such column.
    const std::string* cell(const char* column) const
    {
        auto it = column_of.find(column);
        return it == column_of.end() ? nullptr : &record[it->second];
    }
    void problem(const char* column, const std::string& message) const
    {
        result.problems.push_back(at(number, column) + message);
    }
    void refuse(const char* column, const char* message) const
    {
        problem(column, message ? message : "Invalid Tonvex Tone/Code");
    }
};

// The channel index a row names, or -1 when the number is refused.
int channel_of(const CsvRow& row, bool (&given)[CHANNEL_COUNT])
{
    const std::string& number_text = *row.cell(C_CHANNEL);
    char* end = nullptr;
    long number = std::strtol(number_text.c_str(), &end, 10);
    if (number_text.empty() || *end != '\0' || number < 1 || number > CHANNEL_COUNT) {
        row.refuse(C_CHANNEL, "Invalid channel number (1 to 16).");
        return -1;
    }
    int c = static_cast<int>(number) - 1;
    if (given[c]) {
        row.refuse(C_CHANNEL, "Channel given twice.");
        return -1;
    }
    given[c] = true;
    return c;
}

// The frequency and Tonvex cells typed into the screen's fields in their
// order.
void type_fields(ChannelEdit& e, int screen_row, const CsvRow& row)
{
    ChannelRow& shown = e.rows[screen_row];
    if (const std::string* t = row.cell(csv_column(ATTR_TX_MHZ))) {
        shown.tx_shown = std::strtod(t->c_str(), nullptr);
        Verdict v = tx_freq_check(e, screen_row, t->c_str(), false);
        if (!v.accept)
            row.refuse(csv_column(ATTR_TX_MHZ), v.message);
    }
    if (const std::string* t = row.cell(csv_column(ATTR_RX_MHZ))) {
        shown.rx_shown = std::strtod(t->c_str(), nullptr);
        Verdict v = rx_freq_check(e, screen_row, t->c_str(), false);
        if (!v.accept)
            row.refuse(csv_column(ATTR_RX_MHZ), v.message);
    }
    for (bool receive : {false, true}) {
        const char* name = csv_column(receive ? ATTR_RX_TONVEX : ATTR_TX_TONVEX);
        const std::string* t = row.cell(name);
        if (!t)
            continue;
        if (t->size() > TONVEX_FIELD_WIDTH) {
            row.refuse(name, "Invalid Tonvex Tone/Code");
            continue;
        }
        char(&text)[6] = receive ? shown.rx_tonvex_shown : shown.tx_tonvex_shown;
        set_slot_text(text, *t);
        Verdict v = tonvex_check(e, screen_row, receive, text);
        if (!v.accept)
            row.refuse(name, v.message);
    }
}

void set_toggles(ChannelEntry& ch, const CsvRow& row)
{
    for (const ChannelAttribute* a : in_column_order()) {
        const std::string* value = row.cell(a->column);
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
    if (ch.busy_lockout && tonvex_text_none(ch.rx_tonvex_text))
        row.refuse(csv_column(ATTR_BUSY), "Busy lock-out needs a receive Tonvex.");
    load_rows(e);   // a digital code forces STE on, as on the screen
    Verdict ste = ste_check(e, screen_row);
    if (ste.message)
        row.result.warnings.push_back(at(row.number, csv_column(ATTR_STE)) + ste.message);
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

// One data row typed into channel c of the personality `e` edits.
void import_row(ChannelEdit& e, int c, const CsvRow& row)
{
    size_t problems_before = row.result.problems.size();
    e.page = c / CHANNEL_ROWS;
    load_rows(e);
    type_fields(e, c % CHANNEL_ROWS, row);
    ChannelEntry& ch = e.personality->channels[c];
    set_toggles(ch, row);
    check_options(e, c, row);
    // A channel without a receive frequency is not in use: the list
    // would lose it.
    if (row.result.problems.size() == problems_before && ch.rx_mhz == 0.0)
        row.refuse(csv_column(ATTR_RX_MHZ),
                   ch.tx_mhz > 0.0 ? "Invalid TX/RX frequency pair. Please enter RX frequency."
                                   : "A channel in the list needs its receive frequency.");
}

}  // namespace

const std::vector<std::string> CHANNEL_CSV_COLUMNS = [] {
    std::vector<std::string> out = {C_CHANNEL};
    for (const ChannelAttribute* a : in_column_order())
        out.push_back(a->column);
    return out;
}();

std::string channels_csv(const Personality& p)
{
    std::string out;
    add_row(out, CHANNEL_CSV_COLUMNS);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        if (!channel_used(p, c))
            continue;
        const ChannelEntry& ch = p.channels[c];
        std::vector<std::string> cells = {std::to_string(c + 1)};
        for (const ChannelAttribute* a : in_column_order())
            cells.push_back(a->mhz      ? frequency_cell(a->mhz(ch))
                            : a->tonvex ? slot_text(ch.*a->tonvex)
                                        : attribute_text(*a, ch));
        add_row(out, cells);
    }
    return out;
}

ChannelCsvResult import_channels_csv(Personality& p, const std::string& csv)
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
    const std::vector<std::string>& header = parsed.records[0];
    ColumnMap column_of = map_columns(header, result);
    // The rows are still checked after an unknown column, so that one run
    // lists everything to mend.
    if (!column_of.count(C_CHANNEL)) {
        result.problems.push_back(at(1, C_CHANNEL) + "column missing");
        return result;
    }

    Personality work = p;
    for (ChannelEntry& ch : work.channels)
        ch = ChannelEntry{};
    uint16_t in_use[CHANNEL_COUNT] = {};
    ChannelEdit e{};
    e.personality = &work;
    e.channel_in_use = in_use;
    if (!band_limits(work.band, e.band_low, e.band_high)) {
        result.problems.push_back("the personality's band " + std::to_string(work.band) +
                                  " is not one of 0 to 4");
        return result;
    }

    bool given[CHANNEL_COUNT] = {};
    for (size_t r = 1; r < parsed.records.size(); ++r) {
        const std::vector<std::string>& record = parsed.records[r];
        CsvRow row{record, column_of, static_cast<int>(r) + 1, result};
        if (blank_record(record))
            continue;
        if (record.size() != header.size()) {
            result.problems.push_back("row " + std::to_string(row.number) + ": " +
                                      std::to_string(record.size()) + " fields, the header has " +
                                      std::to_string(header.size()));
            continue;
        }
        int c = channel_of(row, given);
        if (c >= 0)
            import_row(e, c, row);
    }
    if (result.problems.empty()) {
        if (const char* message = personality_problem(work))
            result.problems.push_back(message);
    }
    if (result.problems.empty())
        p = work;
    else
        result.warnings.clear();
    return result;
}
