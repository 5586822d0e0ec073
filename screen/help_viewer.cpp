// The help viewer: reads a plain text file whole and pages through it in a
// framed window, with the paging rules of the engine's help keys.
#include "screen/help_viewer.h"

#include <algorithm>
#include <vector>

#include "platform/platform.h"

std::string help_dir;

namespace {

const char* const help_labels[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, " Back "};

// A form without fields; its columns are set for each display.
Form help_form = {
    .window = nullptr, .host_window = nullptr, .top = 5, .left = 0, .bottom = 20, .right = 79,
    .field_count = 0, .key_labels = help_labels, .key_handlers = nullptr, .fields = nullptr,
    .help_file = nullptr, .page_proc = nullptr,
};

// The text of the file being shown, followed by zero bytes: as long as the
// file on disk plus 500. Past its end the text reads as zero bytes, shown as
// blanks, so a page never reads outside it.
std::vector<char> help_text;
long text_pos = 0;     // offset of the page's first character
long line_index = 0;   // screen lines above the page
// Characters consumed by each screen line from the start of the text, for
// paging backwards; grows with the file.
std::vector<long> line_counts;

char text_at(long pos)
{
    return pos >= 0 && pos < static_cast<long>(help_text.size()) ? help_text[pos] : '\0';
}

}  // namespace

void error_beep_message(const char* text)
{
    screen_beep();
    form_activate(&help_form, nullptr);
    message_box(14, text, BOX_WAIT, nullptr);
    form_activate(nullptr, &help_form);
}

long help_render_page(WINDOW* window, int l, int w, long length)
{
    const int cells = w - 3;
    long consumed = 0;
    for (int r = 1; r <= l - 2; ++r) {
        wmove(window, r, 2);
        long count = 0;
        for (int c = 0; c < cells; ++c) {
            bool beyond = text_pos >= length;
            char ch = text_at(text_pos++);
            ++count;
            if (ch == '\n') {
                for (; c < cells; ++c)
                    waddch(window, ' ');
                break;
            }
            // Zero bytes (the text's tail) and control characters show as
            // blanks; so do bytes outside plain ASCII, which the terminal
            // would not show as one cell each.
            bool plain = ch >= 0x20 && ch <= 0x7E;
            waddch(window, beyond || !plain ? ' ' : static_cast<chtype>(ch));
        }
        size_t slot = static_cast<size_t>(line_index + r - 1);
        if (line_counts.size() <= slot)
            line_counts.resize(slot + 1);
        line_counts[slot] = count;
        consumed += count;
    }
    return consumed;
}

int help_page(Form* form, long length)
{
    WINDOW* window = form->window;
    const int l = form->bottom - form->top;
    const int w = form->right - form->left;
    text_pos = 0;
    line_index = 0;
    for (;;) {
        set_attr(window, 14);
        long page_start = text_pos;
        long next_pos = page_start + help_render_page(window, l, w, length);
        text_pos = page_start;
        set_attr(window, 0);
        print_at(window, 3, l, 2, "Active: [F10-Back]%s%s", text_pos > 0 ? " [PgUp]" : "       ",
                 next_pos <= length ? " [PgDn]" : "       ");
        wrefresh(window);

        switch (read_key()) {
        case K_PGDN:
            if (next_pos >= length) {
                error_beep_message("Cannot page down");
            } else {
                text_pos = next_pos;
                line_index += l - 2;
            }
            break;
        case K_PGUP:
            if (line_index == 0) {
                error_beep_message("Cannot page up");
            } else {
                for (int k = 0; k < l - 2 && line_index > 0; ++k) {
                    --line_index;
                    text_pos -= line_counts[static_cast<size_t>(line_index)];
                }
            }
            break;
        case K_HOME:
            if (line_index == 0)
                error_beep_message("Start of help reached.");
            else
                text_pos = line_index = 0;
            break;
        case K_END:
            if (next_pos >= length) {
                error_beep_message("End of help reached.");
            } else {
                // Render page after page to record their line counts.
                while (next_pos < length) {
                    text_pos = next_pos;
                    line_index += l - 2;
                    long start = text_pos;
                    next_pos = start + help_render_page(window, l, w, length);
                    text_pos = start;
                }
            }
            break;
        case K_UP:
            error_beep_message("Cannot cursor up");
            break;
        case K_DOWN:
            error_beep_message("Cannot cursor down");
            break;
        case K_BACK:
        case K_F10:
            return 1;
        default:
            screen_beep();
            break;
        }
    }
}

int help_show(WINDOW*, const char* name, int code)
{
    if (!name || !*name) {
        message_box(14, "Sorry, Help not available.", BOX_WAIT, nullptr);
        return 0;
    }
    std::string path = help_dir;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;

    std::string text;
    long length = file_length(path);
    if (length < 0 || !text_read(path, text)) {
        std::string n = name;
        bool help_file = n.size() >= 3 && n.compare(n.size() - 3, 3, "hlp") == 0;
        message_box(14, help_file ? "Sorry, Help not available." : "Could not display file.",
                    BOX_WAIT, nullptr);
        return 0;
    }
    help_text.assign(static_cast<size_t>(length) + 500, '\0');
    std::copy_n(text.begin(), std::min(text.size(), help_text.size()), help_text.begin());

    WINDOW* saved = newwin(LINES, COLS, 0, 0);
    if (saved)
        overwrite(newscr, saved);
    if (code == K_FIELD_HELP) {
        help_form.left = 20;
        help_form.right = 60;
    } else {
        help_form.left = 0;
        help_form.right = 79;
    }
    if (form_open(&help_form)) {
        form_activate(nullptr, &help_form);
        help_page(&help_form, length);
        form_close(&help_form);
    }
    if (saved) {
        place_window(saved);
        delwin(saved);
    }
    help_text.clear();
    help_text.shrink_to_fit();
    line_counts.clear();
    return 1;
}
