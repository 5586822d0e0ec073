// Test program for the screen layer: runs the steps given as arguments and
// shows what happens, so that the tests can drive the layer through a real
// terminal. Not installed.
//
//   screen_demo [--tool] step...
//   title:NAME:CODE        draw the title bar (shown at the next refresh)
//   keybar:L1|...|L10      draw the key bar with these labels
//   refresh                show what was placed on the screen image
//   box:MODE:TEXT[:LINE2]  message box in attribute 14 ("box:1:T:" = empty line 2)
//   direct:MODE:TEXT[:LINE2]  direct message box; mode 1 prints "DIRECT=0xNN"
//   fkey:N=VALUE           what function key N (1-10) gives from now on (hexadecimal)
//   keys:N                 echo the codes of N keys as "KEY i=0xNN" on row 18
//   wait                   read one key, show nothing
//   mark:TEXT              print TEXT on row 19 and refresh (personality text, CP437)
//   name:TEXT              print TEXT on row 20 as a name (UTF-8) and refresh
//   attrs                  sample attributes on row 20 and frames on rows 5-9
//   beep                   ring the bell
//   under                  text on rows 10-17, where the message boxes go
//   early:TEXT             (first step only) a message box before the screen starts
#include <curses.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screen/screen.h"

namespace {

WINDOW* echo_window = nullptr;  // rows 18-21
WINDOW* frame_window = nullptr; // rows 5-9

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

void show(int row, const char* text) {
    if (echo_window) {
        wmove(echo_window, row, 0);
        wclrtoeol(echo_window);
        print_at(echo_window, 7, row, 0, "%s", text);
        wrefresh(echo_window);
    } else {
        printf("%s\n", text);
        fflush(stdout);
    }
}

void attrs() {
    static const int samples[] = {0x07, 0x0F, 0x4F, 0x30, 0x70, 0x1E, 0x02, 0x0E};
    int col = 0;
    for (int a : samples) {
        print_at(echo_window, a, 2, col, "A%02X", a);
        col += 5;
    }
    int set = set_attr(echo_window, 0x4F);
    set_attr(echo_window, 0);
    print_at(echo_window, 7, 2, 50, "SET4F=%02X", set);
    draw_frame(frame_window, 2, FRAME_SINGLE, 0, 4, 0, 20);
    draw_frame(frame_window, 11, FRAME_DOUBLE, 0, 4, 30, 50);
    wnoutrefresh(frame_window);
    wrefresh(echo_window);
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool tool = argc > 1 && strcmp(argv[1], "--tool") == 0;
    if (tool) first = 2;
    if (first < argc && strncmp(argv[first], "early:", 6) == 0) {
        int r = message_box(14, argv[first] + 6, BOX_WAIT, nullptr);
        printf("EARLY=%d\n", r);
        ++first;
    }
    if (!(tool ? screen_start_tool() : screen_start())) return 3;
    echo_window = open_window_rect(18, 21, 0, 79);
    frame_window = open_window_rect(5, 9, 0, 79);
    int key_count = 0;
    FunctionKeys keys = STANDARD_KEYS;
    for (int i = first; i < argc; ++i) {
        std::string step = argv[i];
        std::vector<std::string> p = split(step, ':');
        const std::string& what = p[0];
        if (what == "title" && p.size() == 3) {
            draw_title(title_window, "QVR Radio Shop Systems", "QVR-610/620 RADIO PROGRAMMING (4.0)",
                       p[1].c_str(), p[2].c_str());
        } else if (what == "keybar" && p.size() == 2) {
            std::vector<std::string> l = split(p[1], '|');
            l.resize(10);
            const char* labels[10];
            for (int k = 0; k < 10; ++k) labels[k] = l[k].c_str();
            draw_key_bar(labels);
        } else if (what == "refresh") {
            doupdate();
        } else if ((what == "box" || what == "direct") && p.size() >= 3) {
            int mode = atoi(p[1].c_str());
            const char* second = p.size() >= 4 ? p[3].c_str() : nullptr;
            if (what == "box") {
                int r = message_box(14, p[2].c_str(), mode, second);
                if (!echo_window) printf("BOX=%d\n", r);
            } else {
                int key = direct_message_box(mode, p[2].c_str(), second);
                if (mode == 1) {
                    char out[32];
                    snprintf(out, sizeof out, "DIRECT=0x%02X", key);
                    show(1, out);
                }
            }
        } else if (what == "fkey" && p.size() == 2) {
            std::vector<std::string> kv = split(p[1], '=');
            keys.code[(atoi(kv[0].c_str()) - 1) % 10] =
                static_cast<unsigned char>(strtol(kv[1].c_str(), nullptr, 16));
        } else if (what == "keys" && p.size() == 2) {
            for (int n = atoi(p[1].c_str()); n > 0; --n) {
                int code = read_key(keys);
                char out[32];
                snprintf(out, sizeof out, "KEY %d=0x%02X", ++key_count, code);
                show(0, out);
            }
        } else if (what == "wait") {
            read_key(keys);
        } else if (what == "mark" && p.size() == 2) {
            show(1, p[1].c_str());
        } else if (what == "name" && p.size() == 2) {
            print_name(echo_window, 7, 2, 0, p[1].c_str());
            wrefresh(echo_window);
        } else if (what == "attrs" && echo_window) {
            attrs();
        } else if (what == "under") {
            WINDOW* w = open_window_rect(10, 17, 0, 79);
            for (int r = 0; r < 8; ++r) print_at(w, 2, r, 0, "under-%d %070d", 10 + r, 0);
            wrefresh(w);
            delwin(w);
        } else if (what == "beep") {
            screen_beep();
        } else {
            screen_stop();
            fprintf(stderr, "screen_demo: bad step \"%s\"\n", step.c_str());
            return 2;
        }
    }
    if (echo_window) delwin(echo_window);
    if (frame_window) delwin(frame_window);
    screen_stop();
    return 0;
}
