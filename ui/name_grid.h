// The name grids of the main program: the personality directory (names in
// the order the directory returns them, pages overlapping by one name,
// 1-based positions) and the tracking file list (names sorted, pages that do
// not overlap, 0-based positions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Form;

// One name slot of a grid: up to 8 characters and a NUL.
using NameSlot = char[9];

constexpr int NAME_PAGE_SIZE = 70;
constexpr int NAME_FIRST_SLOT = 3;   // field index of the first name slot

struct DirectoryPage {
    int16_t count = 0;       // names placed on the current page
    int16_t first = 0;       // position of the first name on the page
    int16_t page_size = NAME_PAGE_SIZE;
    int16_t first_slot = NAME_FIRST_SLOT;
    int16_t last_slot = 73;
    std::string dir;
    std::string ext;
    std::string pattern;     // dir + "/*." + ext
};

// dir + "/*." + ext, without doubling a trailing "/".
std::string name_pattern(const std::string& dir, const std::string& ext);

// Places the names (without extension, at most 8 characters) of the entries
// matching pattern, from 1-based position first on, into at most max slots.
// Every matching entry counts as a position; entries whose names begin with
// a period are not placed. A pattern "*." matches the names without a
// period. Returns the number of names placed; 0 when the directory cannot
// be read.
int read_directory_page(NameSlot* slots, int first, int max, const std::string& pattern);

// Names (cut at their first period) of the regular files matching pattern,
// in ascending byte order; equal names keep the order they were found in.
std::vector<std::string> collect_sorted_names(const std::string& pattern);

enum PageMove { PAGE_STAY, PAGE_UP, PAGE_DOWN };

// New first position of the personality directory: PgDn moves on by page_size - 1 only from a full page, PgUp
// moves back by page_size - 1, never below 1.
int personality_page_first(int first, int count, int page_size, PageMove move);

// Moves the tracking list's first position; false when the page cannot
// move (the screen stays as it is).
bool tracking_page_first(int& first, int total, int page_size, PageMove move);

// The page move a key asks for: PgDn, PgUp, or none.
PageMove page_move_of(int key);

// Marks the slots from..to (field indexes) of a grid's form as never
// visited or reachable.
void set_slots_skipped(Form* form, int from, int to, bool skipped);
