/*
 * Builds the list of units for a batch, each a copy of the template personality with its own ANI
 * code. read_units takes them from a CSV file or a numbered range, and both ways put the values
 * through apply_unit_values. Problems gather as messages in one vector, so a single run can report
 * several bad rows. Duplicates are looked for once the list is built, because that check reads the
 * code out of each personality. A refused batch can leave the list partly filled, so it is for use
 * only when read_units returns 0.
 */
#include "qvrtool/fleet_units.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>

#include "common/text.h"
#include "editor/channel_csv.h"
#include "editor/option_checks.h"
#include "platform/platform.h"

namespace {

// The refusal in apply_unit_values spells out 34, so the two must change together.
constexpr size_t TEXT_WIDTH = 34;   // the text window's line
constexpr size_t UNITS_LIMIT = 1 << 20;

}  // namespace

// Applies one radio's values to the template with the ANI screen's rule.
const char* apply_unit_values(Personality& p, const std::string& ani, const std::string* text)
{
    // Both values are checked before the text is stored, so a refused one leaves radio_text as it
    // was.
    if (text && text->size() > TEXT_WIDTH)
        return "Text longer than 34 characters.";
    // Signs, blanks and an empty string stop here, so ani_code_problem gets digits only.
    if (ani.empty() || ani.find_first_not_of("0123456789") != std::string::npos)
        return "Invalid data. Please enter numeric data.";
    if (const char* problem = ani_code_problem(ani.c_str(), p))
        return problem;
    if (text)
        set_slot_text(p.radio_text[0], *text);
    return nullptr;
}

namespace {

// The units of --units FILE.csv: columns unit, ani and optionally text.
// False when the file cannot be read (problems[0] names it).
bool units_from_csv(const std::string& path, const Personality& templ, bool saving,
                    std::vector<Unit>& units, std::vector<std::string>& problems, bool& with_text)
{
    std::vector<uint8_t> bytes;
    long length = 0;
    // Cleared so that read_units sees only an errno set from here on; if it is still 0, the
    // message speaks of the file's size or kind instead.
    errno = 0;
    if (!file_read(path, bytes, UNITS_LIMIT, &length) || length > static_cast<long>(UNITS_LIMIT)) {
        problems.push_back("cannot read " + path);
        return false;
    }
    CsvRecords csv = read_csv_records(std::string(bytes.begin(), bytes.end()));
    // The file was read, so the result is true even with problems: they exit with 1, an unreadable
    // file with 2.
    if (!csv.error.empty()) {
        problems.push_back(path + ": " + csv.error);
        return true;
    }
    if (csv.records.empty()) {
        problems.push_back(path + ": row 1: no header row");
        return true;
    }
    const std::vector<std::string>& header = csv.records[0];
    // -1 marks a column not yet seen, which is how a repeated name and a missing one are both
    // noticed. The columns may come in any order.
    int unit_col = -1, ani_col = -1, text_col = -1;
    for (size_t i = 0; i < header.size(); ++i) {
        int* col = header[i] == "unit" ? &unit_col : header[i] == "ani" ? &ani_col
                 : header[i] == "text" ? &text_col : nullptr;
        if (!col)
            problems.push_back(path + ": row 1, column " + header[i] + ": unknown column");
        else if (*col >= 0)
            problems.push_back(path + ": row 1, column " + header[i] + ": column given twice");
        else
            *col = static_cast<int>(i);
    }
    for (const char* name : {"unit", "ani"})
        if ((name[0] == 'u' ? unit_col : ani_col) < 0)
            problems.push_back(path + ": row 1, column " + name + ": column missing");
    // The radio's image holds no text: a unit's text lives only in its saved
    // personality.
    if (text_col >= 0 && !saving)
        problems.push_back(path + ": row 1, column text: the radio holds no text; "
                                  "--save-units DIR keeps each unit's text in DIR/UNIT.QVR");
    // A bad header ends the work here: below, unit_col and ani_col index each record and must not
    // be -1.
    if (!problems.empty())
        return true;
    with_text = text_col >= 0;
    for (size_t r = 1; r < csv.records.size(); ++r) {
        const std::vector<std::string>& rec = csv.records[r];
        // Rows count from 1 with the header as row 1, so records[1] is reported as row 2.
        std::string row = path + ": row " + std::to_string(r + 1);
        // A short record would be indexed past its end below, so its length is compared with the
        // header's first.
        if (rec.size() != header.size()) {
            problems.push_back(row + ": " + std::to_string(rec.size()) + " fields, the header has " +
                               std::to_string(header.size()));
            continue;
        }
        Unit u{rec[unit_col], rec[ani_col], text_col >= 0 ? rec[text_col] : "", templ};
        if (u.unit.empty()) {
            problems.push_back(row + ", column unit: a unit is needed");
            continue;
        }
        const std::string* text = text_col >= 0 ? &rec[text_col] : nullptr;
        // apply_unit_values looks at the text's length before the ANI code, so with a text over 34
        // the message is about the text, and otherwise about the code.
        if (const char* problem = apply_unit_values(u.personality, rec[ani_col], text))
            problems.push_back(row + ", column " +
                               (text && text->size() > TEXT_WIDTH ? "text" : "ani") + ": " + problem);
        else
            units.push_back(u);
    }
    if (units.empty() && problems.empty())
        problems.push_back(path + ": no radio in the list");
    return true;
}

// The units of --ani-from N --count C: decimal ANI codes, as the ANI screen
// reads them; the range is checked at its ends.
void units_from_range(const UnitsOptions& o, const Personality& templ, std::vector<Unit>& list,
                      std::vector<std::string>& problems)
{
    long long from = 0;
    const char* end = o.ani_from.data() + o.ani_from.size();
    auto [at, ec] = std::from_chars(o.ani_from.data(), end, from, 10);
    // The whole text must be one number: "12a" stops before end, a value too large for long long
    // sets ec, and "-5" parses but is below 0.
    if (o.ani_from.empty() || ec != std::errc() || at != end || from < 0) {
        problems.push_back("ANI code " + shown_utf8(o.ani_from) +
                           ": Invalid data. Please enter numeric data.");
        return;
    }
    // The first code is checked before the last is counted, so that the
    // sum cannot overflow.
    for (int end = 0; end < 2; ++end) {
        // With a start of 100 and a count of 5 the ends are 100 and 104, each tried on a copy of
        // the template.
        Personality p = templ;
        std::string text = std::to_string(end == 0 ? from : from + o.count - 1);
        if (const char* problem = apply_unit_values(p, text, nullptr)) {
            problems.push_back("ANI code " + text + ": " + problem);
            return;
        }
    }
    // Units are named by their codes without leading zeros: from "0012", a count of 3 gives units
    // 12, 13 and 14.
    for (int k = 0; k < o.count; ++k) {
        Unit u{std::to_string(from + k), std::to_string(from + k), "", templ};
        apply_unit_values(u.personality, u.ani, nullptr);
        list.push_back(u);
    }
}

// Two units of one name or one ANI code would be one radio to the shop.
void refuse_duplicates(const std::vector<Unit>& list, std::vector<std::string>& problems)
{
    // insert tells by .second whether the value was new. Codes are compared as the numbers in the
    // personality, not as the text in ani.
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

}  // namespace

void refuse_unit_names(const std::vector<Unit>& list, std::vector<std::string>& problems)
{
    for (const Unit& u : list)
        if (u.unit.empty() || u.unit.size() > 8 ||
            u.unit.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789-_") != std::string::npos)
            problems.push_back("unit " + shown_utf8(u.unit) +
                               ": not a file name for --save-units (1 to 8 letters, digits, - or _)");
}

int read_units(const UnitsOptions& o, const Personality& templ, std::vector<Unit>& list,
               bool& with_text)
{
    std::vector<std::string> problems;
    with_text = false;
    if (!o.units_file.empty()) {
        if (!units_from_csv(o.units_file, templ, !o.save_dir.empty(), list, problems, with_text)) {
            std::fprintf(stderr, "qvrtool: %s: %s\n", shown_utf8(problems[0]).c_str(),
                         errno ? std::strerror(errno) : "larger than 1 MiB, or not a regular file");
            return 2;
        }
    } else {
        units_from_range(o, templ, list, problems);
    }
    // Runs even after earlier problems, on the units that passed, so that duplicates are reported
    // in the same run.
    refuse_duplicates(list, problems);
    if (!o.save_dir.empty()) {
        refuse_unit_names(list, problems);
        if (!is_directory(o.save_dir))
            problems.push_back(shown_utf8(o.save_dir) + ": no such folder for --save-units");
    }
    if (!problems.empty()) {
        for (const std::string& p : problems)
            std::fprintf(stderr, "%s\n", p.c_str());
        return 1;
    }
    return 0;
}

std::vector<CLI::Option*> add_units_options(CLI::App* cmd, UnitsOptions& o, bool& backup)
{
    // o and backup are bound by reference and filled in when cmd is parsed, so they must live
    // until then. The returned pointers belong to cmd.
    CLI::Option* from =
        cmd->add_option("--ani-from", o.ani_from, "ANI code of the first radio (decimal)");
    CLI::Option* count =
        cmd->add_option("--count", o.count, "number of radios (with --ani-from)")
            ->check(CLI::Range(1, 10000));
    CLI::Option* units = cmd->add_option(
        "--units", o.units_file, "CSV of the radios: columns unit, ani and optionally text");
    // Each of the two needs the other, so a range has both a start and a length; --units excludes
    // --ani-from and with it --count.
    from->needs(count);
    count->needs(from);
    units->excludes(from);
    CLI::Option* keep = cmd->add_flag(
        "--backup", backup, "read each radio's whole image first and keep it in the history");
    CLI::Option* save = cmd->add_option(
        "--save-units", o.save_dir,
        "save each unit's personality (with its ANI code and text) as DIR/UNIT.QVR");
    return {from, count, units, keep, save};
}
