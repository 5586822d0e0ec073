/*
 * Shows the tracking files page by page in the grid's name slots. list_tracking_files sets up the
 * shared page state and has to run first; page_tracking_files then collects the names again on
 * each call and refills the slots.
 */
#include "maintenance/tracking_list.h"

#include <vector>

#include "common/personality.h"
#include "ui/name_grid.h"

namespace {

DirectoryPage tracking_page;

}  // namespace

void list_tracking_files(Form* form, const std::string& dir, const std::string& ext)
{
    DirectoryPage& p = tracking_page;
    p.dir = dir;
    p.ext = ext;
    p.pattern = name_pattern(dir, ext);
    p.page_size = NAME_PAGE_SIZE;
    p.first = 0;
    p.first_slot = NAME_FIRST_SLOT;
    p.last_slot = 72;
    page_tracking_files(nullptr, 0, form, 0);
}

int page_tracking_files(char*, int key, Form* form, int)
{
    DirectoryPage& p = tracking_page;
    std::vector<std::string> names = collect_sorted_names(p.pattern);
    int first = p.first;
    if (!tracking_page_first(first, static_cast<int>(names.size()), p.page_size, page_move_of(key)))
        return 0;
    p.first = first;
    form_clear(form);
    int placed = 0;
    for (size_t i = static_cast<size_t>(p.first); i < names.size() && placed < p.page_size; ++i) {
        set_slot_text(form->fields[p.first_slot + placed]->buffer, names[i].substr(0, 8));
        ++placed;
    }
    if (placed == 0)
        placed = 1;
    // All slots after the first are freed before the unused ones are skipped, since the page
    // before may have held fewer names. The first stays reachable even in an empty list.
    set_slots_skipped(form, p.first_slot + 1, p.last_slot, false);
    set_slots_skipped(form, p.first_slot + placed, p.last_slot, true);
    form_load(form);
    form_draw(form);
    return 1;
}
