/*
 * Lists a directory by pattern and pages the names for two grids with different paging rules. For
 * the personality grid, turn_directory_page works from the listing held in DirectoryPage and
 * refills the caller's slots, so a turn that moves reads no directory. For the tracking grid,
 * collect_sorted_names returns the whole sorted list and tracking_page_first only moves an index
 * into it.
 */
#include "ui/name_grid.h"

#include <algorithm>

#include "platform/platform.h"
#include "screen/form.h"

namespace {

bool listing_matches(const std::string& pattern, const std::string& name)
{
    // With "*." the period is stripped, so README is tested against "*" while A.QVR is refused for
    // having one.
    if (pattern.size() >= 1 && pattern.back() == '.')
        return name.find('.') == std::string::npos &&
               name_matches(pattern.substr(0, pattern.size() - 1), name);
    return name_matches(pattern, name);
}

std::string stem(const std::string& name, size_t max)
{
    return name.substr(0, std::min(name.find('.'), max));
}

}  // namespace

std::string name_pattern(const std::string& dir, const std::string& ext)
{
    std::string p = dir;
    if (p.empty() || p.back() != '/')
        p += '/';
    return p + "*." + ext;
}

std::vector<DirEntry> list_directory_entries(const std::string& pattern)
{
    std::vector<DirEntry> all;
    std::vector<DirEntry> entries;
    if (!directory_list(path_dir(pattern), "*", all))
        return entries;
    std::string names = path_name(pattern);
    for (DirEntry& e : all)
        if (listing_matches(names, e.name))
            entries.push_back(std::move(e));
    return entries;
}

int directory_page(NameSlot* slots, int first, int max, const std::vector<DirEntry>& entries)
{
    size_t position = first <= 0 ? 0 : static_cast<size_t>(first - 1);
    int placed = 0;
    for (; position < entries.size() && placed < max; ++position) {
        const DirEntry& e = entries[position];
        if (e.hidden)
            continue;
        std::string name = stem(e.name, sizeof(NameSlot) - 1);
        // Clearing all nine bytes first leaves a NUL at the end, since the name takes at most
        // eight.
        std::fill(std::begin(slots[placed]), std::end(slots[placed]), '\0');
        std::copy(name.begin(), name.end(), slots[placed]);
        ++placed;
    }
    return placed;
}

std::vector<std::string> collect_sorted_names(const std::string& pattern)
{
    std::vector<std::string> names;
    for (const DirEntry& e : list_directory_entries(pattern))
        if (!e.is_directory && !e.hidden)
            names.push_back(stem(e.name, 13));
    std::stable_sort(names.begin(), names.end());
    return names;
}

int personality_page_first(int first, int count, int page_size, PageMove move)
{
    // With a page of 70, PgDn from 1 goes to 70 and PgUp from 70 back to 1; a count below 70 means
    // the entries ran out.
    if (move == PAGE_DOWN && count >= page_size)
        first = first + page_size - 1;
    if (move == PAGE_UP) {
        first = first + 1 - page_size;
        if (first <= 0)
            first = 1;
    }
    return first;
}

bool tracking_page_first(int& first, int total, int page_size, PageMove move)
{
    if (move == PAGE_DOWN) {
        // With 140 names and pages of 70, first 0 moves to 70, but 70 stays because 140 is not
        // below the total.
        if (first + page_size >= total)
            return false;
        first += page_size;
    } else if (move == PAGE_UP) {
        if (first < page_size)
            return false;
        first -= page_size;
    }
    return true;
}

void turn_directory_page(DirectoryPage& p, PageMove move, NameSlot* slots)
{
    // p.count must still be that of the page being left, as it decides whether PgDn may move.
    int first = personality_page_first(p.first, p.count, p.page_size, move);
    if (move != PAGE_STAY && first == p.first)
        p.entries = list_directory_entries(p.pattern);
    p.first = first;
    p.count = directory_page(slots, p.first, p.page_size, p.entries);
}

PageMove page_move_of(int key)
{
    if (key == K_PGDN)
        return PAGE_DOWN;
    if (key == K_PGUP)
        return PAGE_UP;
    return PAGE_STAY;
}

// Marks the slots from..to (field indexes) as never visited or reachable.
void set_slots_skipped(Form* form, int from, int to, bool skipped)
{
    // A range reaching past the form's last field is cut at field_count.
    for (int i = from; i <= to && i < form->field_count; ++i) {
        if (skipped)
            form->fields[i]->flags |= FIELD_SKIP;
        else
            form->fields[i]->flags &= static_cast<uint16_t>(~FIELD_SKIP);
    }
}
