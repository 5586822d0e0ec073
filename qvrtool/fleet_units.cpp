// The radios of a batch: a units file read, and the rules each radio's
// values follow, as the ANI screen and the text window check them.
#include "qvrtool/fleet_units.h"

#include <cerrno>
#include <set>

#include "common/text.h"
#include "editor/channel_csv.h"
#include "editor/option_checks.h"
#include "platform/platform.h"

namespace {

constexpr size_t TEXT_WIDTH = 34;   // the text window's line
constexpr size_t UNITS_LIMIT = 1 << 20;

}  // namespace

// Applies one radio's values to the template with the ANI screen's rule.
const char* apply_values(Personality& p, const std::string& ani, const std::string* text)
{
    if (text && text->size() > TEXT_WIDTH)
        return "Text longer than 34 characters.";
    if (ani.empty() || ani.find_first_not_of("0123456789") != std::string::npos)
        return "Invalid data. Please enter numeric data.";
    if (const char* problem = ani_code_problem(ani.c_str(), p))
        return problem;
    if (text)
        set_slot_text(p.radio_text[0], *text);
    return nullptr;
}

void units_from_text(const std::string& csv_text, const std::string& file, const Personality& templ,
                     bool saving, std::vector<Unit>& units, std::vector<std::string>& problems)
{
    CsvRecords csv = read_csv_records(csv_text);
    if (!csv.error.empty()) {
        problems.push_back(file + ": " + csv.error);
        return;
    }
    if (csv.records.empty()) {
        problems.push_back(file + ": row 1: no header row");
        return;
    }
    const std::vector<std::string>& header = csv.records[0];
    int unit_col = -1, ani_col = -1, text_col = -1;
    for (size_t i = 0; i < header.size(); ++i) {
        int* col = header[i] == "unit" ? &unit_col : header[i] == "ani" ? &ani_col
                 : header[i] == "text" ? &text_col : nullptr;
        std::string column = file + ": row 1, column " + shown_utf8(header[i]);
        if (!col)
            problems.push_back(column + ": unknown column");
        else if (*col >= 0)
            problems.push_back(column + ": column given twice");
        else
            *col = static_cast<int>(i);
    }
    for (const char* name : {"unit", "ani"})
        if ((name[0] == 'u' ? unit_col : ani_col) < 0)
            problems.push_back(file + ": row 1, column " + name + ": column missing");
    // The radio's image holds no text: a unit's text lives only in its saved
    // personality.
    if (text_col >= 0 && !saving)
        problems.push_back(file + ": row 1, column text: the radio holds no text; "
                                  "--save-units DIR keeps each unit's text in DIR/UNIT.QVR");
    if (!problems.empty())
        return;
    for (size_t r = 1; r < csv.records.size(); ++r) {
        const std::vector<std::string>& rec = csv.records[r];
        std::string row = file + ": row " + std::to_string(r + 1);
        if (rec.size() != header.size()) {
            problems.push_back(row + ": " + std::to_string(rec.size()) + " fields, the header has " +
                               std::to_string(header.size()));
            continue;
        }
        Unit u{rec[unit_col], templ};
        if (u.unit.empty()) {
            problems.push_back(row + ", column unit: a unit is needed");
            continue;
        }
        const std::string* text = text_col >= 0 ? &rec[text_col] : nullptr;
        if (const char* problem = apply_values(u.personality, rec[ani_col], text))
            problems.push_back(row + ", column " +
                               (text && text->size() > TEXT_WIDTH ? "text" : "ani") + ": " + problem);
        else
            units.push_back(u);
    }
    if (units.empty() && problems.empty())
        problems.push_back(file + ": no radio in the list");
}

bool units_from_csv(const std::string& path, const Personality& templ, bool saving,
                    std::vector<Unit>& units, std::vector<std::string>& problems)
{
    std::vector<uint8_t> bytes;
    long length = 0;
    errno = 0;
    if (!file_read(path, bytes, UNITS_LIMIT, &length) || length > static_cast<long>(UNITS_LIMIT)) {
        problems.push_back("cannot read " + path);
        return false;
    }
    units_from_text(std::string(bytes.begin(), bytes.end()), shown_utf8(path), templ, saving, units,
                    problems);
    return true;
}

// Two units of one name or one ANI code would be one radio to the shop.
void refuse_duplicates(const std::vector<Unit>& list, std::vector<std::string>& problems)
{
    std::set<std::string> names;
    std::set<uint16_t> codes;
    for (const Unit& u : list) {
        if (!names.insert(u.unit).second)
            problems.push_back("unit " + shown_utf8(u.unit) + " given twice");
        if (!codes.insert(u.personality.ani_code).second)
            problems.push_back("ANI code " + std::to_string(u.personality.ani_code) +
                               " given twice (unit " + shown_utf8(u.unit) + ")");
    }
}

// A unit saved as DIR/UNIT.QVR names a file: 1 to 8 letters, digits, - or _.
void refuse_unit_names(const std::vector<Unit>& list, std::vector<std::string>& problems)
{
    for (const Unit& u : list)
        if (u.unit.empty() || u.unit.size() > 8 ||
            u.unit.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789-_") != std::string::npos)
            problems.push_back("unit " + shown_utf8(u.unit) +
                               ": not a file name for --save-units (1 to 8 letters, digits, - or _)");
}
