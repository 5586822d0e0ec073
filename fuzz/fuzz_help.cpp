// A help file (or printout) of any content, paged with any keys: the help
// viewer's pages without a screen. Every page shows whole lines of plain
// characters, and the paging keeps its place: the page always starts where
// the lines above it end, so paging down and back up returns to the same
// text.
//
// Input: byte 0 bit 0 selects field help (41 columns) instead of the full
// width; byte 1 is the number n of keys (at most 64); the next n bytes are
// the keys; the rest is the file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "screen/help_pages.h"

namespace {

using fuzz::check;

const HelpKey key_choices[] = {HelpKey::page_down, HelpKey::page_up, HelpKey::home,
                               HelpKey::end,       HelpKey::up,      HelpKey::down,
                               HelpKey::other,     HelpKey::page_down};

// The window of the viewer: rows 5..20, columns 20..60 or 0..79.
constexpr int ROWS = 20 - 5 - 2;

// The page where it is; its lines too when lines is given.
void check_page(HelpPages& pages, std::vector<std::string>* lines)
{
    long next = help_layout_page(pages, lines);
    if (lines) {
        check(lines->size() == static_cast<size_t>(pages.rows));
        for (const std::string& line : *lines) {
            check(line.size() == static_cast<size_t>(pages.cells));
            for (char c : line)
                check(c >= 0x20 && c <= 0x7E);
        }
    }
    check(next >= pages.pos + pages.rows);   // every line takes at least one character
    check(pages.line_index >= 0 && pages.line_index % pages.rows == 0);
    long above = 0;
    for (long i = 0; i < pages.line_index; ++i)
        above += pages.line_counts[static_cast<size_t>(i)];
    check(pages.pos == above);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    bool field_help = data[0] & 1;
    size_t keys = data[1] % 65;
    if (keys > size - 2)
        keys = size - 2;
    const uint8_t* key_bytes = data + 2;
    std::string text(reinterpret_cast<const char*>(key_bytes + keys), size - 2 - keys);

    HelpPages pages;
    help_pages_open(pages, text, static_cast<long>(text.size()), ROWS,
                    field_help ? 60 - 20 - 3 : 79 - 0 - 3);
    for (size_t i = 0; i < keys; ++i) {
        HelpKey key = key_choices[key_bytes[i] % 8];
        long before = pages.pos, lines_before = pages.line_index;
        HelpKeyResult result = help_key(pages, key);
        check(!result.leave);
        check(result.beep == (key == HelpKey::other));
        // A key that could not act left the page where it was.
        check(!result.message || pages.pos == before);
        if (key == HelpKey::home && !result.message)
            check(pages.pos == 0 && pages.line_index == 0);
        if (key == HelpKey::end && !result.message)
            check(help_layout_page(pages, nullptr) >= pages.length);   // the last page
        if (pages.pos != before || pages.line_index != lines_before)
            check_page(pages, nullptr);   // (a page that stayed is laid out as before)
    }
    // The page the keys led to, drawn.
    std::vector<std::string> lines;
    check_page(pages, &lines);
    check(help_key(pages, HelpKey::leave).leave);
    return 0;
}
