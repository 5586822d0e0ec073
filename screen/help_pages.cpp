// The help viewer's paging rules, those of the engine's help keys.
#include "screen/help_pages.h"

#include <algorithm>
#include <cstring>

void help_pages_open(HelpPages& pages, const std::string& text, long length, int rows, int cells)
{
    pages.text.assign(static_cast<size_t>(length) + 500, '\0');
    std::copy_n(text.begin(), std::min(text.size(), pages.text.size()), pages.text.begin());
    pages.length = length;
    pages.rows = rows;
    pages.cells = cells;
    pages.pos = 0;
    pages.line_index = 0;
    pages.line_counts.clear();
}

long help_layout_page(HelpPages& pages, std::vector<std::string>* lines)
{
    const long cells = std::max(pages.cells, 0);
    if (lines)
        lines->assign(static_cast<size_t>(std::max(pages.rows, 0)),
                      std::string(static_cast<size_t>(cells), ' '));
    const char* text = pages.text.data();
    const long size = static_cast<long>(pages.text.size());
    // What a line may show: the file, not the zero bytes after it.
    const long shown = std::min(pages.length, size);
    long pos = pages.pos;
    for (int r = 0; r < pages.rows; ++r) {
        // A line takes up to cells characters, through its line feed.
        long scan_end = std::min(pos + cells, size);
        const char* feed =
            pos < scan_end
                ? static_cast<const char*>(std::memchr(text + pos, '\n', static_cast<size_t>(scan_end - pos)))
                : nullptr;
        long count = feed ? feed - (text + pos) + 1 : cells;
        if (lines) {
            // Control characters and bytes outside plain ASCII, which the
            // terminal would not show as one cell each, stay blank.
            char* out = (*lines)[static_cast<size_t>(r)].data();
            long end = std::min(feed ? pos + count - 1 : pos + count, shown);
            for (long p = pos; p < end; ++p)
                if (text[p] >= 0x20 && text[p] <= 0x7E)
                    out[p - pos] = text[p];
        }
        pos += count;
        size_t slot = static_cast<size_t>(pages.line_index + r);
        if (pages.line_counts.size() <= slot)
            pages.line_counts.resize(slot + 1);
        pages.line_counts[slot] = count;
    }
    return pos;
}

HelpKeyResult help_key(HelpPages& pages, HelpKey key)
{
    HelpKeyResult result;
    // Where the page ends, for the keys that go past it.
    long next = key == HelpKey::page_down || key == HelpKey::end
                    ? help_layout_page(pages, nullptr)
                    : 0;
    switch (key) {
    case HelpKey::page_down:
        if (next >= pages.length) {
            result.message = "Cannot page down";
        } else {
            pages.pos = next;
            pages.line_index += pages.rows;
        }
        break;
    case HelpKey::page_up:
        if (pages.line_index == 0) {
            result.message = "Cannot page up";
        } else {
            for (int k = 0; k < pages.rows && pages.line_index > 0; ++k) {
                --pages.line_index;
                pages.pos -= pages.line_counts[static_cast<size_t>(pages.line_index)];
            }
        }
        break;
    case HelpKey::home:
        if (pages.line_index == 0)
            result.message = "Start of help reached.";
        else
            pages.pos = pages.line_index = 0;
        break;
    case HelpKey::end:
        if (next >= pages.length) {
            result.message = "End of help reached.";
        } else {
            // Lay out page after page to record their line counts.
            while (next < pages.length) {
                pages.pos = next;
                pages.line_index += pages.rows;
                next = help_layout_page(pages, nullptr);
            }
        }
        break;
    case HelpKey::up:
        result.message = "Cannot cursor up";
        break;
    case HelpKey::down:
        result.message = "Cannot cursor down";
        break;
    case HelpKey::leave:
        result.leave = true;
        break;
    case HelpKey::other:
        result.beep = true;
        break;
    }
    return result;
}
