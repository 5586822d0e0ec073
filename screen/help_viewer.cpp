// The help viewer: reads a plain text file whole and pages through it in a
// framed window, with the paging rules of the engine's help keys.
#include "screen/help_viewer.h"

#include <curses.h>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screen/help_pages.h"

// When empty, a name is opened just as given.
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

// The pages of the file being shown.
HelpPages pages;

HelpKey help_key_of(int key)
{
    switch (key) {
    case K_PGDN: return HelpKey::page_down;
    case K_PGUP: return HelpKey::page_up;
    case K_HOME: return HelpKey::home;
    case K_END: return HelpKey::end;
    case K_UP: return HelpKey::up;
    case K_DOWN: return HelpKey::down;
    case K_BACK: return HelpKey::leave;
    default: return HelpKey::other;
    }
}

}  // namespace

void error_beep_message(const char* text)
{
    screen_beep();
    form_activate(&help_form, nullptr);
    // Returns after a key, with the box still on the display; the refresh in help_page's next pass
    // paints over it at the latest.
    message_box(MESSAGE_ATTR, text, BOX_WAIT, nullptr);
    form_activate(nullptr, &help_form);
}

int help_page(Form* form)
{
    WINDOW* window = form->window;
    const int l = form->bottom - form->top;
    std::vector<std::string> lines;
    for (;;) {
        set_attr(window, 14);
        // Besides filling lines, this records how many characters each line took, which paging up
        // later subtracts to find its way back.
        long next = help_layout_page(pages, &lines);
        // Each line is padded with blanks to the full width, so it overwrites the previous page
        // without an erase.
        for (size_t r = 0; r < lines.size(); ++r)
            mvwaddstr(window, static_cast<int>(r) + 1, 2, lines[r].c_str());
        set_attr(window, 0);
        // The blanks are as wide as the marker they replace, so an old marker is wiped and the
        // text keeps its width.
        print_at(window, 3, l, 2, "Active: [F10-Back]%s%s", pages.pos > 0 ? " [PgUp]" : "       ",
                 next <= pages.length ? " [PgDn]" : "       ");
        wrefresh(window);

        HelpKeyResult result = help_key(pages, help_key_of(read_key()));
        if (result.leave)
            return 1;
        if (result.message)
            error_beep_message(result.message);
        else if (result.beep)
            screen_beep();
    }
}

int help_show(WINDOW*, const char* name, int code)
{
    if (!name || !*name) {
        message_box(MESSAGE_ATTR, "Sorry, Help not available.", BOX_WAIT, nullptr);
        return 0;
    }
    std::string path = help_dir;
    // An empty folder gets no slash, which would turn the name into a path from the root.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;

    std::string text;
    long length = file_length(path);
    if (length < 0 || !text_read(path, text)) {
        std::string n = name;
        // Only the last three letters count: "field.hlp" gives the help message, "report.txt" the
        // other one.
        bool help_file = n.size() >= 3 && n.compare(n.size() - 3, 3, "hlp") == 0;
        message_box(MESSAGE_ATTR, help_file ? "Sorry, Help not available." : "Could not display file.",
                    BOX_WAIT, nullptr);
        return 0;
    }
    // Copies the pending screen image before the form draws over it. Without this window the help
    // still runs, but nothing is put back afterwards.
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
    // The columns must be set by now, as the line width comes from them: 79 - 0 - 3 = 76
    // characters, or 60 - 20 - 3 = 37 for field help. The page has 20 - 5 - 2 = 13 lines.
    help_pages_open(pages, text, length, help_form.bottom - help_form.top - 2,
                    help_form.right - help_form.left - 3);
    if (form_open(&help_form)) {
        form_activate(nullptr, &help_form);
        help_page(&help_form);
        form_close(&help_form);
    }
    if (saved) {
        // Only queues the old image; it reaches the display with the next update.
        place_window(saved);
        delwin(saved);
    }
    // Frees the text, which would otherwise stay in memory until another file is shown.
    pages = HelpPages();
    return 1;
}
