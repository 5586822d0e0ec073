// A help file (or printout) of any content, paged with any keys: the help
// viewer on a real curses screen whose terminal is a pseudo-terminal that
// nobody looks at. Keys are pushed into curses' input queue. Slow beside
// fuzz_help, which fuzzes the pages without a screen: this one covers the
// drawing, the message boxes and the screen put back.
//
// Input: byte 0 bit 0 selects field help (41 columns) instead of the full
// width; byte 1 is the number n of keys (at most 64); the next n bytes are
// the keys; the rest is the file.
#include <curses.h>
#include <cstdint>
#include <cstdlib>
#include <pty.h>
#include <thread>
#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "screen/help_viewer.h"
#include "screen/screen.h"

namespace {

// Output of curses is read off the terminal and dropped, so that it never
// blocks on a full pseudo-terminal.
void start_screen_once()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    int master = -1, slave = -1;
    struct winsize size = {25, 80, 0, 0};
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        std::abort();
    std::thread([master] {
        char buf[4096];
        while (::read(master, buf, sizeof buf) > 0) {
        }
    }).detach();
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::setenv("TERM", "xterm", 1);
    if (!screen_start())
        std::abort();
    help_dir = fuzz::scratch_dir();
}

const int key_choices[] = {KEY_NPAGE, KEY_PPAGE, KEY_HOME, KEY_END,
                           KEY_UP,    KEY_DOWN,  'x',      KEY_NPAGE};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    start_screen_once();
    bool field_help = data[0] & 1;
    size_t keys = data[1] % 65;
    if (keys > size - 2)
        keys = size - 2;
    const uint8_t* key_bytes = data + 2;
    const uint8_t* text = key_bytes + keys;
    size_t text_size = size - 2 - keys;
    fuzz::scratch_file("fuzz.hlp", text, text_size);

    // The queue gives back the last key pushed first. F10 leaves the viewer;
    // the spare ones answer a message box still waiting.
    flushinp();
    for (int i = 0; i < 3; ++i)
        ungetch(KEY_F(10));
    for (size_t i = keys; i-- > 0;)
        ungetch(key_choices[key_bytes[i] % 8]);
    if (help_show(nullptr, "fuzz.hlp", field_help ? K_FIELD_HELP : K_WINDOW_HELP) != 1)
        __builtin_trap();   // the file exists: it is always shown
    return 0;
}
