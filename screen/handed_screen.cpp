/*
 * Turns a screen image into one block of bytes and back, without touching curses or the disk. Both
 * directions share one cell test: the writer swaps a failing cell for '?', while the reader
 * refuses the whole image because of one. The writer does not compare the number of cells with
 * rows times columns, so the caller must keep them equal or the reader's length check fails.
 */
#include "screen/handed_screen.h"

#include <utility>

#include "common/sha256.h"

namespace {

constexpr std::string_view HEADING = "QVR screen 1\n";
constexpr size_t CELL_BYTES = 8;

void put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads without a bounds check: the caller first makes sure that at + bytes lies within the input.
uint64_t get(std::string_view in, size_t at, int bytes)
{
    uint64_t value = 0;
    // The cast through unsigned char keeps a byte such as 0xFF from being sign-extended over the
    // higher bytes.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

}  // namespace

size_t handed_screen_length(int rows, int cols)
{
    // For 25 x 80 this is 13 + 4 + 2000 * 8 = 16017 bytes.
    return HEADING.size() + 4 + static_cast<size_t>(rows) * static_cast<size_t>(cols) * CELL_BYTES;
}

bool screen_cell_valid(const ScreenCell& cell)
{
    char32_t c = cell.ch;
    bool printable = (c >= 0x20 && c <= 0x7E) ||
                     (c >= 0xA0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF));
    bool line_set = !(cell.attrs & SCREEN_CELL_LINE_DRAWING) || (c >= 0x20 && c <= 0x7E);
    return printable && line_set && (cell.attrs & ~SCREEN_CELL_ATTRS) == 0 &&
           cell.pair < SCREEN_COLOUR_PAIRS;
}

std::string handed_screen_bytes(const HandedScreen& screen)
{
    std::string out(HEADING);
    put(out, static_cast<uint64_t>(screen.rows), 2);
    put(out, static_cast<uint64_t>(screen.cols), 2);
    for (const ScreenCell& cell : screen.cells) {
        ScreenCell shown = screen_cell_valid(cell) ? cell : ScreenCell{U'?', 0, 0};
        put(out, shown.ch, 4);
        put(out, shown.attrs, 2);
        put(out, shown.pair, 1);
        put(out, 0, 1);
    }
    return out;
}

bool handed_screen_read(std::string_view bytes, const std::string& sha256, HandedScreen& screen)
{
    size_t head = HEADING.size() + 4;
    if (sha256_hex(bytes.data(), bytes.size()) != sha256 || bytes.size() < head ||
        bytes.substr(0, HEADING.size()) != HEADING)
        return false;
    int rows = static_cast<int>(get(bytes, HEADING.size(), 2));
    int cols = static_cast<int>(get(bytes, HEADING.size() + 2, 2));
    // Checked before the allocation below, which therefore never exceeds 500 * 1000 cells.
    if (rows < 1 || rows > HANDED_SCREEN_MAX_ROWS || cols < 1 || cols > HANDED_SCREEN_MAX_COLS)
        return false;
    size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    if (bytes.size() != handed_screen_length(rows, cols))
        return false;
    std::vector<ScreenCell> cells(count);
    for (size_t i = 0; i < count; ++i) {
        size_t at = head + i * CELL_BYTES;
        ScreenCell& cell = cells[i];
        cell.ch = static_cast<char32_t>(get(bytes, at, 4));
        cell.attrs = static_cast<uint16_t>(get(bytes, at + 4, 2));
        cell.pair = static_cast<uint8_t>(get(bytes, at + 6, 1));
        // The cell's last byte must be zero, as the writer leaves it.
        if (!screen_cell_valid(cell) || get(bytes, at + 7, 1) != 0)
            return false;
    }
    screen = {rows, cols, std::move(cells)};
    return true;
}
