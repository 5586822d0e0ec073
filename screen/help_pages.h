// The help viewer's pages apart from the screen: how a text is cut into
// lines and pages, and where the viewer's keys lead. No curses here; the
// viewer (help_viewer.h) draws the lines and reads the keys.
#pragma once

#include <string>
#include <vector>

// The keys the viewer acts on; any other key only beeps.
enum class HelpKey { page_down, page_up, home, end, up, down, leave, other };

struct HelpPages {
    // The text, followed by zero bytes: 500 more than the file's length.
    // Past its end the text reads as zero bytes, so a page never reads
    // outside it.
    std::vector<char> text;
    long length = 0;     // the file's length
    int rows = 0;        // text lines of a page
    int cells = 0;       // characters of a line
    long pos = 0;        // offset of the page's first character
    long line_index = 0; // lines above the page
    // Characters consumed by each line from the start of the text, for
    // paging backwards; grows as pages are laid out.
    std::vector<long> line_counts;
};

// Pages of rows lines of cells characters over text, a file of length
// bytes (text may be shorter or longer), at the first page.
void help_pages_open(HelpPages& pages, const std::string& text, long length, int rows, int cells);

// Lays out the page at pos: rows lines of cells printable ASCII characters
// each. A line ends at a line feed or when full; zero bytes, control
// characters, bytes outside plain ASCII and everything past the length show
// as blanks. Records the lines' counts; returns the offset after the page.
// lines may be null (the counts only).
long help_layout_page(HelpPages& pages, std::vector<std::string>* lines);

// What a key did: the viewer ends, or the message of a key that cannot act
// here ("Cannot page down"), or only a beep; else the page moved.
struct HelpKeyResult {
    bool leave = false;
    const char* message = nullptr;
    bool beep = false;
};

// Acts on a key at the current page.
HelpKeyResult help_key(HelpPages& pages, HelpKey key);
