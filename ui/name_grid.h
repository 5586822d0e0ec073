// The name grids of the main program: the personality directory (names in
// the order the directory returns them, pages overlapping by one name,
// 1-based positions) and the tracking file list (names sorted, pages that do
// not overlap, 0-based positions).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct Form;

// One name slot of a grid: up to 8 characters and a NUL.
using NameSlot = char[9];

constexpr int NAME_PAGE_SIZE = 70;
constexpr int NAME_FIRST_SLOT = 3;   // field index of the first name slot

struct DirectoryPage {
    int count = 0;           // names placed on the current page
    int first = 0;           // position of the first name on the page
    int page_size = NAME_PAGE_SIZE;
    int first_slot = NAME_FIRST_SLOT;
    int last_slot = 73;
    std::string dir;
    std::string ext;
    std::string pattern;     // dir + "/*." + ext
    std::vector<DirEntry> entries;   // the folder as listed when it was entered
};

// dir + "/*." + ext, without doubling a trailing "/".
std::string name_pattern(const std::string& dir, const std::string& ext);

// The entries of pattern's directory matching its name part, in the order
// the directory returns them; a name part "*." matches the names without a
// period. Empty when the directory cannot be read.
std::vector<DirEntry> list_directory_entries(const std::string& pattern);

// Places the names (without extension, at most 8 characters) of entries
// from 1-based position first on into at most max slots. Every entry counts
// as a position; entries whose names begin with a period are not placed.
// Returns the number of names placed. Costs the page, not the folder.
int directory_page(NameSlot* slots, int first, int max, const std::vector<DirEntry>& entries);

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

// One page turn of the personality directory: p.first moved by move (see
// personality_page_first), then the page from p.entries into slots (at
// least p.page_size of them); p.count is the number placed. A page key with
// no page to go to (PgUp on the first page, PgDn on a short last one) lists
// p.pattern again first: the way to see files made meanwhile.
void turn_directory_page(DirectoryPage& p, PageMove move, NameSlot* slots);

// Marks the slots from..to (field indexes) of a grid's form as never
// visited or reachable.
void set_slots_skipped(Form* form, int from, int to, bool skipped);
