// The screen image qvr hands to a radio tool it runs, so that the tool shows
// qvr's screen under its own boxes: a file of this layout, written by qvr,
// which gives the tool its name with its length and SHA-256; the tool checks
// them and the file whole before one cell of it is drawn. No curses here.
//
//   "QVR screen 1\n"                       13 bytes
//   rows, columns                          2 bytes each, little-endian
//   rows x columns cells, row by row       8 bytes each:
//     character (Unicode), attributes (SCREEN_CELL_*), colour pair, 0
//                                          4 + 2 + 1 + 1 bytes, little-endian
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ScreenCell::attrs
constexpr uint16_t SCREEN_CELL_BOLD = 0x01;
constexpr uint16_t SCREEN_CELL_REVERSE = 0x02;
constexpr uint16_t SCREEN_CELL_LINE_DRAWING = 0x04;   // the terminal's own line characters
constexpr uint16_t SCREEN_CELL_ATTRS = 0x07;          // every bit a cell may have

// Colour pairs the screen layer uses: 8 backgrounds x 8 foregrounds.
constexpr int SCREEN_COLOUR_PAIRS = 64;

// The largest terminal an image is kept for.
constexpr int HANDED_SCREEN_MAX_ROWS = 500;
constexpr int HANDED_SCREEN_MAX_COLS = 1000;

struct ScreenCell {
    char32_t ch = U' ';   // one column wide, printable
    uint16_t attrs = 0;
    uint8_t pair = 0;
};

struct HandedScreen {
    int rows = 0;
    int cols = 0;
    std::vector<ScreenCell> cells;   // rows x cols, row by row
};

// Whether a cell is one the tool may draw: a printable character (no control
// character, no surrogate, nothing past Unicode; with LINE_DRAWING an ASCII
// letter of the terminal's line set), known attributes, a pair of the layer.
bool screen_cell_valid(const ScreenCell& cell);

// The length of the file of an image of rows x cols.
size_t handed_screen_length(int rows, int cols);

// The file's bytes. Cells that are not valid are written as '?'.
std::string handed_screen_bytes(const HandedScreen& screen);

// The image of a file's bytes, when every part checks: the SHA-256 qvr gave
// (lower-case hex), the heading, a size within the limits, the length that
// size gives and every cell. False, and `screen` untouched, otherwise.
bool handed_screen_read(std::string_view bytes, const std::string& sha256, HandedScreen& screen);
