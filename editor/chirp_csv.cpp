// The channel list of CHIRP, the open radio programmer: its columns, what a
// row means in the terms of the channel data screen, and back. A row is a
// receive frequency, a duplex and offset that give the transmit frequency,
// a tone mode that says which of the tone and code columns each direction
// uses, the FM or NFM mode and a power level; the rest of its columns the
// radio does not hold.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "common/catalogue.h"
#include "common/tables.h"
#include "common/text.h"
#include "editor/csv_import.h"

namespace {

enum ChirpColumn : uint8_t {
    LOCATION,
    NAME,
    FREQUENCY,
    DUPLEX,
    OFFSET,
    TONE,
    R_TONE_FREQ,
    C_TONE_FREQ,
    DTCS_CODE,
    DTCS_POLARITY,
    RX_DTCS_CODE,
    CROSS_MODE,
    MODE,
    TSTEP,
    SKIP,
    POWER,
    COMMENT,
    URCALL,
    RPT1CALL,
    RPT2CALL,
    DVCODE,
    CHIRP_COLUMN_COUNT
};

// The columns in the format's order, with the warning given once for a
// column whose values the radio does not keep.
struct ChirpColumnRow {
    ChirpColumn id;
    const char* name;
    const char* dropped = nullptr;
};

constexpr const char* NO_D_STAR = "dropped, the radio holds no D-STAR settings";

constexpr ChirpColumnRow chirp_columns[CHIRP_COLUMN_COUNT] = {
    {LOCATION, "Location"},
    {NAME, "Name", "dropped, the radio holds no channel names"},
    {FREQUENCY, "Frequency"},
    {DUPLEX, "Duplex"},
    {OFFSET, "Offset"},
    {TONE, "Tone"},
    {R_TONE_FREQ, "rToneFreq"},
    {C_TONE_FREQ, "cToneFreq"},
    {DTCS_CODE, "DtcsCode"},
    {DTCS_POLARITY, "DtcsPolarity"},
    {RX_DTCS_CODE, "RxDtcsCode"},
    {CROSS_MODE, "CrossMode"},
    {MODE, "Mode", "the radio holds FM and NFM only, other modes are taken as FM"},
    {TSTEP, "TStep", "dropped, the radio's steps are 5 and 6.25 kHz"},
    {SKIP, "Skip", "dropped, the radio has no scan skip per channel"},
    {POWER, "Power"},
    {COMMENT, "Comment", "dropped, the radio holds no comments"},
    {URCALL, "URCALL", NO_D_STAR},
    {RPT1CALL, "RPT1CALL", NO_D_STAR},
    {RPT2CALL, "RPT2CALL", NO_D_STAR},
    {DVCODE, "DVCODE", NO_D_STAR},
};

constexpr bool columns_in_id_order()
{
    for (int i = 0; i < CHIRP_COLUMN_COUNT; ++i)
        if (chirp_columns[i].id != i)
            return false;
    return true;
}
static_assert(columns_in_id_order());

const char* const NOT_A_COLUMN = "dropped, not a column of the format";

const char* name_of(ChirpColumn c)
{
    return chirp_columns[c].name;
}

constexpr int CHIRP_DECIMALS = 6;       // frequencies and offsets in MHz, to the Hz
constexpr double HZ_PER_MHZ = 1e6;
constexpr double HIGHEST_MHZ = 1e6;     // far above any radio: the Hz of a sum fit

// What the format writes in the tone columns a row's mode does not use.
const char* const UNUSED_TONE = "88.5";
const char* const UNUSED_CODE = "023";
const char* const UNUSED_POLARITY = "NN";
const char* const UNUSED_CROSS = "Tone->Tone";

// The Tone column's modes; "Tone" and "DTCS" also name a direction's kind
// in CrossMode.
const char* const MODE_TONE = "Tone";
const char* const MODE_TSQL = "TSQL";
const char* const MODE_DTCS = "DTCS";
const char* const MODE_CROSS = "Cross";
const char* const CROSS_ARROW = "->";

const char* const DUPLEX_SPLIT = "split";   // Offset is the transmit frequency
const char* const DUPLEX_OFF = "off";       // the channel does not transmit

const char* const MODE_FM = "FM";
const char* const MODE_NFM = "NFM";         // the narrow spacing, 12.5 kHz

// The standard tone that the radio's table holds as 69.4 Hz is 69.3 Hz in
// the format's list.
struct ToneName {
    double radio_hz;
    const char* exchanged;
};
constexpr ToneName tone_names[] = {{69.4, "69.3"}};

// The power levels by name: a middle level stands at the middle of the
// range, where the upper half, the radio's higher level, begins.
struct PowerName {
    const char* name;
    bool low;
};
constexpr PowerName power_names[] = {
    {"High", false}, {"Low", true}, {"Hi", false}, {"Lo", true}, {"Mid", false}, {"Medium", false},
};
const char* const POWER_HIGH = power_names[0].name;   // what export writes
const char* const POWER_LOW = power_names[1].name;

// The radio's two rasters as the format's tuning steps (kHz); export gives
// the one of the receive frequency.
const char* const STEP_5K = "5.00";
const char* const STEP_6K25 = "6.25";

// Digits with at most one point, as the editor's fields take a number.
bool decimal(const std::string& text)
{
    bool digit = false;
    int points = 0;
    for (char c : text) {
        digit = digit || (c >= '0' && c <= '9');
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return false;
    }
    return digit && points <= 1;
}

double number(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// Two frequency texts for the same frequency.
bool same_frequency(const std::string& a, const std::string& b)
{
    return a == b || (decimal(a) && decimal(b) && number(a) == number(b));
}

std::string mhz_text(long long hz)
{
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%06lld", hz / 1000000, hz % 1000000);
    return text;
}

// The transmit frequency of a + or - offset, counted in Hz as the format
// gives them; false when the sum is no frequency.
bool offset_transmit(const std::string& rx, char duplex, const std::string& offset,
                     std::string& tx)
{
    double rx_mhz = number(rx), offset_mhz = number(offset);
    if (!(rx_mhz < HIGHEST_MHZ && offset_mhz < HIGHEST_MHZ))
        return false;
    long long hz = std::llround(rx_mhz * HZ_PER_MHZ);
    long long by = std::llround(offset_mhz * HZ_PER_MHZ);
    hz += duplex == '+' ? by : -by;
    if (hz <= 0)
        return false;
    tx = mhz_text(hz);
    return true;
}

// One direction's Tonvex as the format has it: none, a tone ("88.5") or a
// DCS code ("023") with its polarity.
struct Side {
    std::string mode;   // "", MODE_TONE or MODE_DTCS
    std::string value;
    char polarity = 'N';             // N normal, R inverted: a code's only
    const char* column = nullptr;    // the column an imported value came from
};

bool same_side(const Side& a, const Side& b)
{
    return a.mode == b.mode && a.value == b.value && a.polarity == b.polarity;
}

std::string tone_cell(double hz)
{
    for (const ToneName& t : tone_names)
        if (t.radio_hz == hz)
            return t.exchanged;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", hz);
    return text;
}

std::string code_cell(int code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", code);
    return text;
}

Side side_of(uint8_t kind, uint16_t word)
{
    int value = word & TONVEX_VALUE_BITS;
    switch (kind) {
    case TONVEX_TONE:
        return {MODE_TONE, tone_cell(tone_of_value(value))};
    case TONVEX_CODE:
        return {MODE_DTCS, code_cell(code_of_value(value, false))};
    case TONVEX_INVERTED_CODE:
        return {MODE_DTCS, code_cell(code_of_value(value, true)), 'R'};
    default:
        return {};
    }
}

// The side as the channel data screen's Tonvex field takes it.
std::string screen_text(const Side& s)
{
    if (s.mode == MODE_DTCS)
        return (s.polarity == 'R' ? "I" : "") + s.value;
    for (const ToneName& t : tone_names)
        if (s.value == t.exchanged) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", t.radio_hz);
            return text;
        }
    return s.value;
}

// A channel as a row of the format gives it.
struct ChirpChannel {
    std::string rx;
    std::string tx;                       // empty: the channel does not transmit
    const char* tx_column = nullptr;      // the column the transmit frequency came from
    Side tx_side, rx_side;
    bool narrow = false;
    bool low_power = false;
};

bool same_channel(const ChirpChannel& a, const ChirpChannel& b)
{
    return same_frequency(a.rx, b.rx) && same_frequency(a.tx, b.tx) &&
           same_side(a.tx_side, b.tx_side) && same_side(a.rx_side, b.rx_side) &&
           a.narrow == b.narrow && a.low_power == b.low_power;
}

ChirpChannel chirp_channel_of(const ChannelEntry& ch)
{
    ChirpChannel out;
    out.rx = frequency_cell(ch.rx_mhz, CHIRP_DECIMALS);
    if (ch.tx_mhz != 0.0)
        out.tx = frequency_cell(ch.tx_mhz, CHIRP_DECIMALS);
    out.tx_side = side_of(ch.tx_tonvex_kind, ch.tx_tonvex_word);
    out.rx_side = side_of(ch.rx_tonvex_kind, ch.rx_tonvex_word);
    out.narrow = attribute_set(channel_attributes[ATTR_SPACING], ch);
    out.low_power = attribute_set(channel_attributes[ATTR_POWER], ch);
    return out;
}

// --- Export ---------------------------------------------------------------------

void put_transmit(const ChirpChannel& ch, std::vector<std::string>& cells)
{
    cells[DUPLEX] = "";
    cells[OFFSET] = mhz_text(0);
    if (ch.tx.empty()) {
        cells[DUPLEX] = DUPLEX_OFF;
        return;
    }
    if (same_frequency(ch.tx, ch.rx))
        return;
    // An offset when it gives back this very transmit frequency, else split.
    double tx_mhz = number(ch.tx), rx_mhz = number(ch.rx);
    bool counted = tx_mhz > 0.0 && tx_mhz < HIGHEST_MHZ && rx_mhz < HIGHEST_MHZ;
    long long by =
        counted ? std::llround(tx_mhz * HZ_PER_MHZ) - std::llround(rx_mhz * HZ_PER_MHZ) : 0;
    char duplex = by > 0 ? '+' : '-';
    std::string offset = mhz_text(by > 0 ? by : -by), tx;
    if (counted && offset_transmit(ch.rx, duplex, offset, tx) && number(tx) == tx_mhz) {
        cells[DUPLEX] = std::string(1, duplex);
        cells[OFFSET] = offset;
    } else {
        cells[DUPLEX] = DUPLEX_SPLIT;
        cells[OFFSET] = ch.tx;
    }
}

void put_tones(const ChirpChannel& ch, std::vector<std::string>& cells)
{
    const Side& t = ch.tx_side;
    const Side& r = ch.rx_side;
    cells[R_TONE_FREQ] = cells[C_TONE_FREQ] = UNUSED_TONE;
    cells[DTCS_CODE] = cells[RX_DTCS_CODE] = UNUSED_CODE;
    cells[DTCS_POLARITY] = UNUSED_POLARITY;
    cells[CROSS_MODE] = UNUSED_CROSS;
    if (t.mode.empty() && r.mode.empty()) {
        cells[TONE] = "";
    } else if (t.mode == MODE_TONE && r.mode.empty()) {
        cells[TONE] = MODE_TONE;
        cells[R_TONE_FREQ] = t.value;
    } else if (t.mode == MODE_TONE && same_side(t, r)) {
        cells[TONE] = MODE_TSQL;
        cells[R_TONE_FREQ] = cells[C_TONE_FREQ] = t.value;
    } else if (t.mode == MODE_DTCS && r.mode == MODE_DTCS && t.value == r.value) {
        cells[TONE] = MODE_DTCS;
        cells[DTCS_CODE] = cells[RX_DTCS_CODE] = t.value;
        cells[DTCS_POLARITY] = {t.polarity, r.polarity};
    } else {
        cells[TONE] = MODE_CROSS;
        cells[CROSS_MODE] = t.mode + CROSS_ARROW + r.mode;
        if (t.mode == MODE_TONE)
            cells[R_TONE_FREQ] = t.value;
        if (t.mode == MODE_DTCS)
            cells[DTCS_CODE] = t.value;
        if (r.mode == MODE_TONE)
            cells[C_TONE_FREQ] = r.value;
        if (r.mode == MODE_DTCS)
            cells[RX_DTCS_CODE] = r.value;
        cells[DTCS_POLARITY] = {t.polarity, r.polarity};
    }
}

std::vector<std::string> chirp_cells(int c, const ChannelEntry& entry)
{
    ChirpChannel ch = chirp_channel_of(entry);
    std::vector<std::string> cells(CHIRP_COLUMN_COUNT);
    cells[LOCATION] = std::to_string(c + 1);
    cells[FREQUENCY] = ch.rx;
    put_transmit(ch, cells);
    put_tones(ch, cells);
    cells[MODE] = ch.narrow ? MODE_NFM : MODE_FM;
    cells[TSTEP] = entry.rx_step_5k ? STEP_5K : STEP_6K25;
    cells[POWER] = ch.low_power ? POWER_LOW : POWER_HIGH;
    return cells;
}

// --- Import ---------------------------------------------------------------------

const std::vector<std::string>& chirp_column_names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const ChirpColumnRow& c : chirp_columns)
            out.push_back(c.name);
        return out;
    }();
    return names;
}

std::string cell_or_empty(const CsvRow& row, ChirpColumn column)
{
    const std::string* cell = row.cell(name_of(column));
    return cell ? *cell : std::string();
}

// The watts of a Power cell ("5.0W", "5W", "5").
bool watts_of(std::string cell, double& watts)
{
    if (!cell.empty() && (cell.back() == 'W' || cell.back() == 'w'))
        cell.pop_back();
    if (!decimal(cell))
        return false;
    watts = number(cell);
    return true;
}

// The lowest and highest watts of the list's rows: the radio's higher
// level is taken for the upper half of that range.
struct PowerScale {
    double low = 0.0;
    double high = 0.0;
    bool any = false;

    void add(const std::string& cell)
    {
        double w;
        if (!watts_of(cell, w))
            return;
        low = any ? std::min(low, w) : w;
        high = any ? std::max(high, w) : w;
        any = true;
    }
};

bool read_power(const CsvRow& row, const PowerScale& scale, bool& low)
{
    std::string cell = cell_or_empty(row, POWER);
    low = false;
    if (cell.empty())
        return true;
    for (const PowerName& p : power_names)
        if (strcasecmp(cell.c_str(), p.name) == 0) {
            low = p.low;
            return true;
        }
    double watts;
    if (watts_of(cell, watts)) {
        low = watts < (scale.low + scale.high) / 2;
        return true;
    }
    row.problem(name_of(POWER), "a level (High, Mid, Low) or watts (5.0W) expected");
    return false;
}

bool read_transmit(const CsvRow& row, ChirpChannel& ch)
{
    std::string duplex = cell_or_empty(row, DUPLEX);
    std::string offset = cell_or_empty(row, OFFSET);
    if (duplex.empty()) {
        ch.tx = ch.rx;
        ch.tx_column = name_of(FREQUENCY);
        return true;
    }
    if (duplex == DUPLEX_OFF)
        return true;
    if (duplex != "+" && duplex != "-" && duplex != DUPLEX_SPLIT) {
        row.problem(name_of(DUPLEX), "+, -, split, off or nothing expected");
        return false;
    }
    if (!decimal(offset)) {
        row.problem(name_of(OFFSET), "a frequency in MHz expected");
        return false;
    }
    ch.tx_column = name_of(OFFSET);
    if (duplex == DUPLEX_SPLIT) {
        ch.tx = offset;
        return true;
    }
    // A receive frequency that is no number is refused by its own check.
    if (decimal(ch.rx) && !offset_transmit(ch.rx, duplex[0], offset, ch.tx)) {
        row.problem(name_of(OFFSET), "the offset leaves no transmit frequency");
        return false;
    }
    if (ch.tx.empty())
        ch.tx_column = nullptr;
    return true;
}

bool read_tone(const CsvRow& row, ChirpColumn column, Side& side)
{
    std::string cell = cell_or_empty(row, column);
    if (!decimal(cell)) {
        row.problem(name_of(column), "a tone in Hz expected");
        return false;
    }
    // A tone of the list has one decimal; any other the screen refuses.
    std::string text = tone_cell(number(cell));
    side = {MODE_TONE, number(text) == number(cell) ? text : cell, 'N', name_of(column)};
    return true;
}

bool read_code(const CsvRow& row, ChirpColumn column, char polarity, Side& side)
{
    std::string cell = cell_or_empty(row, column);
    if (cell.size() > 3 || cell.find_first_not_of("0123456789") != std::string::npos ||
        cell.empty()) {
        row.problem(name_of(column), "a code of three digits expected");
        return false;
    }
    side = {MODE_DTCS, code_cell(std::atoi(cell.c_str())), polarity, name_of(column)};
    return true;
}

// The two letters of DtcsPolarity, transmit then receive.
bool read_polarity(const CsvRow& row, char& tx, char& rx)
{
    const std::string* cell = row.cell(name_of(DTCS_POLARITY));
    std::string p = cell ? *cell : UNUSED_POLARITY;
    auto letter = [](char c) { return c == 'N' || c == 'R'; };
    if (p.size() != 2 || !letter(p[0]) || !letter(p[1])) {
        row.problem(name_of(DTCS_POLARITY), "NN, NR, RN or RR expected");
        return false;
    }
    tx = p[0];
    rx = p[1];
    return true;
}

// One direction of a cross mode: "", "Tone" or "DTCS" with its column.
bool read_cross_side(const CsvRow& row, const std::string& mode, ChirpColumn tone,
                     ChirpColumn code, char polarity, Side& side)
{
    if (mode.empty())
        return true;
    return mode == MODE_TONE ? read_tone(row, tone, side)
                             : read_code(row, code, polarity, side);
}

bool read_tonvex(const CsvRow& row, ChirpChannel& ch)
{
    std::string mode = cell_or_empty(row, TONE);
    char tx_polarity = 'N', rx_polarity = 'N';
    if (mode.empty())
        return true;
    if (mode == MODE_TONE)
        return read_tone(row, R_TONE_FREQ, ch.tx_side);
    if (mode == MODE_TSQL) {
        bool ok = read_tone(row, C_TONE_FREQ, ch.tx_side);
        ch.rx_side = ch.tx_side;
        return ok;
    }
    if (mode == MODE_DTCS)
        return read_polarity(row, tx_polarity, rx_polarity) &&
               read_code(row, DTCS_CODE, tx_polarity, ch.tx_side) &&
               read_code(row, DTCS_CODE, rx_polarity, ch.rx_side);
    if (mode == "TSQL-R" || mode == "DTCS-R") {
        row.problem(name_of(TONE), "the radio has no reverse tone squelch");
        return false;
    }
    if (mode != MODE_CROSS) {
        row.problem(name_of(TONE), "nothing, Tone, TSQL, DTCS or Cross expected");
        return false;
    }
    std::string cross = cell_or_empty(row, CROSS_MODE);
    size_t arrow = cross.find(CROSS_ARROW);
    bool arrowed = arrow != std::string::npos;
    std::string tx = arrowed ? cross.substr(0, arrow) : "";
    std::string rx = arrowed ? cross.substr(arrow + std::strlen(CROSS_ARROW)) : "";
    auto kind = [](const std::string& k) { return k.empty() || k == MODE_TONE || k == MODE_DTCS; };
    if (!arrowed || !kind(tx) || !kind(rx) || (tx.empty() && rx.empty())) {
        row.problem(name_of(CROSS_MODE),
                    "Tone->Tone, Tone->DTCS, DTCS->Tone, DTCS->DTCS, ->Tone, ->DTCS, Tone-> or "
                    "DTCS-> expected");
        return false;
    }
    if ((tx == MODE_DTCS || rx == MODE_DTCS) && !read_polarity(row, tx_polarity, rx_polarity))
        return false;
    bool tx_ok = read_cross_side(row, tx, R_TONE_FREQ, DTCS_CODE, tx_polarity, ch.tx_side);
    bool rx_ok = read_cross_side(row, rx, C_TONE_FREQ, RX_DTCS_CODE, rx_polarity, ch.rx_side);
    return tx_ok && rx_ok;
}

// What a row gives, its format's problems going to the result.
bool read_row(const CsvRow& row, const PowerScale& scale, ChirpChannel& ch)
{
    ch.rx = cell_or_empty(row, FREQUENCY);
    bool transmit = read_transmit(row, ch);
    bool tonvex = read_tonvex(row, ch);
    bool power = read_power(row, scale, ch.low_power);
    ch.narrow = cell_or_empty(row, MODE) == MODE_NFM;
    return transmit && tonvex && power;
}

// Whether a cell of a column with a `dropped` warning holds what the radio
// does not keep: a mode other than FM and NFM, a step the radio has not,
// any value of the other columns.
bool value_dropped(ChirpColumn column, const std::string& cell)
{
    if (cell.empty())
        return false;
    if (column == MODE)
        return cell != MODE_FM && cell != MODE_NFM;
    if (column == TSTEP)
        return !(decimal(cell) &&
                 (number(cell) == number(STEP_5K) || number(cell) == number(STEP_6K25)));
    return true;
}

// A changed row typed into channel c as the screen takes it.
void type_row(ChannelEdit& e, int c, const ChirpChannel& plan, const CsvRow& row)
{
    size_t problems_before = row.result.problems.size();
    bool receives = type_frequency(e, c, true, plan.rx, row, name_of(FREQUENCY));
    // A transmit frequency that is the receive one is refused with it.
    if (plan.tx_column && (receives || plan.tx_column != name_of(FREQUENCY)))
        type_frequency(e, c, false, plan.tx, row, plan.tx_column);
    const char* tx_column = plan.tx_side.column ? plan.tx_side.column : name_of(TONE);
    const char* rx_column = plan.rx_side.column ? plan.rx_side.column : name_of(TONE);
    bool tx_taken = type_tonvex(e, c, false, screen_text(plan.tx_side), row, tx_column);
    // A value both directions take from one cell is refused once.
    if (tx_taken || rx_column != tx_column)
        type_tonvex(e, c, true, screen_text(plan.rx_side), row, rx_column);
    ChannelEntry& ch = e.personality->channels[c];
    set_attribute(channel_attributes[ATTR_SPACING], ch, plan.narrow);
    set_attribute(channel_attributes[ATTR_POWER], ch, plan.low_power);
    load_rows(e);   // a digital code forces STE on, as on the screen
    // Only a cross mode gives a code in one direction alone.
    Verdict ste = ste_check(e, c % CHANNEL_ROWS);
    if (ste.message)
        row.result.warnings.push_back(csv_at(row.number, name_of(CROSS_MODE)) + ste.message);
    if (row.result.problems.size() == problems_before)
        check_receives(ch, row, name_of(FREQUENCY));
}

// A row that holds a channel, and the channel it goes to.
struct ListRow {
    size_t record;
    long location;
    int channel;
};

// The rows with a frequency, each with the channel it goes to; false when
// any is refused.
bool place_rows(const CsvRecords& parsed, const ColumnMap& column_of, ChannelCsvResult& result,
                std::vector<ListRow>& rows)
{
    const std::vector<std::string>& header = parsed.records[0];
    bool placed = true;
    std::set<long> locations;
    for (size_t r = 1; r < parsed.records.size(); ++r) {
        CsvRow row{parsed.records[r], column_of, static_cast<int>(r) + 1, result};
        if (blank_record(row.record))
            continue;
        if (!row_complete(row, header.size())) {
            placed = false;
            continue;
        }
        if (row.cell(name_of(FREQUENCY))->empty())
            continue;   // an empty memory
        const std::string& text = *row.cell(name_of(LOCATION));
        char* end = nullptr;
        long location = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || location < 0) {
            row.problem(name_of(LOCATION), "a whole number expected");
            placed = false;
            continue;
        }
        if (!locations.insert(location).second) {
            row.problem(name_of(LOCATION), "Location given twice.");
            placed = false;
            continue;
        }
        rows.push_back({r, location, 0});
    }
    if (rows.size() > CHANNEL_COUNT) {
        result.problems.push_back(std::to_string(rows.size()) +
                                  " rows hold a frequency; the radio has 16 channels");
        return false;
    }
    bool numbered = std::all_of(rows.begin(), rows.end(), [](const ListRow& l) {
        return l.location >= 1 && l.location <= CHANNEL_COUNT;
    });
    std::vector<ListRow*> order;
    for (ListRow& l : rows)
        order.push_back(&l);
    std::sort(order.begin(), order.end(),
              [](const ListRow* a, const ListRow* b) { return a->location < b->location; });
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->channel =
            numbered ? static_cast<int>(order[i]->location) - 1 : static_cast<int>(i);
    return placed;
}

}  // namespace

std::string chirp_csv(const Personality& p)
{
    std::string out;
    add_csv_row(out, chirp_column_names());
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (channel_used(p, c))
            add_csv_row(out, chirp_cells(c, p.channels[c]));
    return out;
}

void import_chirp_rows(const CsvRecords& parsed, ChannelList& list, ChannelCsvResult& result)
{
    const std::vector<std::string>& header = parsed.records[0];
    std::vector<size_t> unknown;
    ColumnMap column_of = map_columns(header, chirp_column_names(), result, &unknown);
    bool complete = true;
    for (ChirpColumn required : {LOCATION, FREQUENCY})
        if (!column_of.count(name_of(required))) {
            result.problems.push_back(csv_at(1, name_of(required)) + "column missing");
            complete = false;
        }
    std::vector<ListRow> rows;
    if (!complete || !place_rows(parsed, column_of, result, rows))
        return;

    PowerScale scale;
    if (auto power = column_of.find(name_of(POWER)); power != column_of.end())
        for (const ListRow& l : rows)
            scale.add(parsed.records[l.record][power->second]);

    // The columns, by their place in the header, with values the radio
    // does not keep.
    std::vector<const char*> dropped(header.size(), nullptr);
    for (const ListRow& l : rows) {
        CsvRow row{parsed.records[l.record], column_of, static_cast<int>(l.record) + 1, result};
        ChirpChannel plan;
        if (read_row(row, scale, plan)) {
            int c = l.channel;
            if (channel_used(list.before(), c) &&
                same_channel(plan, chirp_channel_of(list.before().channels[c])))
                list.keep(c);
            else if (ChannelEdit* e = list.type_into(c))
                type_row(*e, c, plan, row);
        }
        for (const ChirpColumnRow& col : chirp_columns)
            if (col.dropped && value_dropped(col.id, cell_or_empty(row, col.id)))
                dropped[column_of.at(col.name)] = col.dropped;
        for (size_t i : unknown)
            if (!row.record[i].empty())
                dropped[i] = NOT_A_COLUMN;
    }
    for (size_t i = 0; i < header.size(); ++i)
        if (dropped[i])
            result.warnings.push_back("column " + shown_utf8(header[i]) + ": " +
                                      dropped[i]);
}
