/*
 * Turns a terminal's screen into text and holds that text against a stored file, byte for byte.
 * render() writes a header, three grids of 25 rows by 80 columns and a cursor line, with masked
 * cells as '~'. matches() either compares repeated renders with the file until they agree or time
 * runs out, or, in update mode, waits for a still screen and writes the file. Because the header
 * is compared too, calls that share a name must pass the same description and masks.
 */
#include "tests/golden/golden.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#ifndef QVR_GOLDEN_DIR
#error "QVR_GOLDEN_DIR must name the folder of the golden files"
#endif

namespace golden {

namespace {

constexpr int ROWS = 25;
constexpr int COLS = 80;
// In update mode the screen counts as still when two renders this far apart are equal.
constexpr int SETTLE_MS = 500;
constexpr int MATCH_TIMEOUT_MS = 15000;

// Terminal colour index 0-7 as a letter; -1, the terminal's default, '.'.
char colour_letter(int colour)
{
    static const char letters[] = "krgybmcw";
    if (colour == -1)
        return '.';
    if (colour < 0 || colour > 7)
        return '?';   // a colour outside the eight: none of the programs sets one
    return letters[colour];
}

// Leaves '.', '~' and '?' as they are, so a masked cell does not give away its bold or reverse
// bit.
char upper(char letter)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

// The column range is half open: column 39 with width 6 covers 39 to 44. A mask on CURSOR_ROW (-1)
// matches no cell, since rows start at 0.
bool masked(const std::vector<Mask>& masks, int row, int col)
{
    for (const Mask& m : masks)
        if (m.row == row && col >= m.col && col < m.col + m.width)
            return true;
    return false;
}

std::string row_number(int row)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%2d|", row);
    return buf;
}

// U+2500, for example, takes the third branch and becomes the bytes E2 94 80.
void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string golden_path(const std::string& name)
{
    return std::string(QVR_GOLDEN_DIR) + "/" + name + ".screen";
}

// Just the value 1 switches to writing; with the variable unset, empty or different the files are
// compared.
bool updating()
{
    const char* v = std::getenv("QVR_GOLDEN_UPDATE");
    return v && std::strcmp(v, "1") == 0;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines that differ, expected and shown, for a failure message.
std::string differences(const std::string& want, const std::string& got)
{
    std::vector<std::string> a = lines_of(want), b = lines_of(got);
    std::string out;
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        const std::string& x = i < a.size() ? a[i] : "";
        const std::string& y = i < b.size() ? b[i] : "";
        if (x != y)
            out += "line " + std::to_string(i + 1) + "\n  golden: " + x + "\n  screen: " + y + "\n";
    }
    return out;
}

}  // namespace

std::string render(term::Terminal& t, const std::string& what, const std::vector<Mask>& masks)
{
    std::string out = "# " + what + "\n";
    out += "# Written by the golden tests; QVR_GOLDEN_UPDATE=1 ctest --test-dir build-test -R Golden\n"
           "# writes it again from the screen.\n";
    // A cursor mask gets no "masked" line in the header; its reason appears in the cursor line
    // instead. The last one in the list counts.
    const Mask* cursor_mask = nullptr;
    for (const Mask& m : masks) {
        if (m.row == CURSOR_ROW)
            cursor_mask = &m;
        else
            out += "# ~ masked: row " + std::to_string(m.row) + " columns " +
                   std::to_string(m.col) + "-" + std::to_string(m.col + m.width - 1) + " (" +
                   m.what + ")\n";
    }
    out += "text\n";
    for (int r = 0; r < ROWS; ++r) {
        out += row_number(r);
        for (int c = 0; c < COLS; ++c)
            append_utf8(out, masked(masks, r, c) ? U'~' : t.cell(r, c).ch);
        out += "|\n";
    }
    out += "foreground: k r g y b m c w = black red green yellow blue magenta cyan grey, "
           "upper case bold, . the terminal's default\n";
    for (int r = 0; r < ROWS; ++r) {
        out += row_number(r);
        for (int c = 0; c < COLS; ++c) {
            term::Cell cell = t.cell(r, c);
            char letter = colour_letter(cell.fg);
            if (masked(masks, r, c))
                letter = '~';
            out += cell.bold ? upper(letter) : letter;
        }
        out += "|\n";
    }
    out += "background: the same letters, upper case reverse video\n";
    for (int r = 0; r < ROWS; ++r) {
        out += row_number(r);
        for (int c = 0; c < COLS; ++c) {
            term::Cell cell = t.cell(r, c);
            char letter = colour_letter(cell.bg);
            if (masked(masks, r, c))
                letter = '~';
            out += cell.reverse ? upper(letter) : letter;
        }
        out += "|\n";
    }
    // Checked before visibility, so a masked cursor reads the same whether it is shown or hidden.
    if (cursor_mask)
        out += std::string("cursor: ~ (") + cursor_mask->what + ")\n";
    else if (t.cursor_visible())
        out += "cursor: row " + std::to_string(t.cursor_row()) + " column " +
               std::to_string(t.cursor_col()) + "\n";
    else
        out += "cursor: hidden\n";
    return out;
}

::testing::AssertionResult matches(term::Terminal& t, const std::string& name,
                                   const std::string& what, const std::vector<Mask>& masks)
{
    const std::string path = golden_path(name);
    if (updating()) {
        std::string before = render(t, what, masks);
        // There is no time limit here: a cell that goes on changing has to be masked for the loop
        // to end.
        for (;;) {
            t.pump(SETTLE_MS);
            std::string after = render(t, what, masks);
            if (after == before)
                break;
            before = after;
        }
        // A walk may come back to a screen it stopped at: it must be the same.
        static std::map<std::string, std::string> written;
        // emplace keeps an existing entry, so the first screen written under a name in this
        // process is the one later visits are held to.
        auto [at, first] = written.emplace(name, before);
        if (!first && at->second != before)
            return ::testing::AssertionFailure()
                   << name << " was written before with another screen:\n"
                   << differences(at->second, before);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure()
               << "no golden file " << path << " (QVR_GOLDEN_UPDATE=1 writes it)\n"
               << render(t, what, masks);
    std::stringstream want;
    want << in.rdbuf();
    std::string got;
    // got keeps the render of the last check, which the failure message then sets against the
    // file.
    if (t.wait_for([&] { return (got = render(t, what, masks)) == want.str(); }, MATCH_TIMEOUT_MS))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen is not " << path << ":\n"
                                         << differences(want.str(), got);
}

}  // namespace golden
