#include "screen/screen.h"

#include <array>
#include <clocale>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <sys/stat.h>

#include <curses.h>

#include "common/sha256.h"
#include "common/text.h"
#include "platform/platform.h"
#include "platform/terminate.h"
#include "screen/handed_screen.h"
#include "screen/terminal_type.h"

WINDOW* title_window = nullptr;
WINDOW* key_bar_window = nullptr;

namespace {

enum class Mode { off, curses, line };

Mode mode = Mode::off;
SCREEN* curses_screen = nullptr;
WINDOW* save_window = nullptr;  // what lies under a message box
bool colour = false;            // false: the monochrome rule applies
bool unicode = false;           // the locale can show Unicode: lines and letters
int code_ctrl_left = -1;        // key codes curses gives the modified keys
int code_ctrl_right = -1;
int code_ctrl_end = -1;

// Set by SIGWINCH. The program keeps its own handler so that curses never
// resizes its windows: a terminal made smaller and then larger again would
// leave them cut off. The screen stays 80 x 25 and is repainted whole.
volatile sig_atomic_t terminal_resized = 0;

void note_resize(int) { terminal_resized = 1; }

// The screen image handed to a child program (screen/handed_screen.h): a
// file named by the first variable while the child runs, its length and
// SHA-256 in the other two.
constexpr const char* HANDED_SCREEN_VARIABLE = "QVR_SCREEN";
constexpr const char* HANDED_SCREEN_SIZE = "QVR_SCREEN_SIZE";
constexpr const char* HANDED_SCREEN_SHA256 = "QVR_SCREEN_SHA256";
std::string handed_screen;   // its path, "" when none

// What the terminal shows now, cell by cell.
HandedScreen shown_screen() {
    HandedScreen image{LINES, COLS, {}};
    for (int r = 0; r < LINES; ++r)
        for (int c = 0; c < COLS; ++c) {
            cchar_t cc;
            wchar_t wch[CCHARW_MAX + 1] = {};
            attr_t a = 0;
            short pair = 0;
            if (mvwin_wch(curscr, r, c, &cc) == ERR ||
                getcchar(&cc, wch, &a, &pair, nullptr) == ERR || wcwidth(wch[0]) != 1)
                wch[0] = L'?';
            uint16_t attrs = ((a & A_BOLD) ? SCREEN_CELL_BOLD : 0) |
                             ((a & A_REVERSE) ? SCREEN_CELL_REVERSE : 0) |
                             ((a & A_ALTCHARSET) ? SCREEN_CELL_LINE_DRAWING : 0);
            image.cells.push_back({static_cast<char32_t>(wch[0]), attrs,
                                   static_cast<uint8_t>(pair > 0 ? pair : 0)});
        }
    return image;
}

// The image written to a new file of TMPDIR and read back: handed over only
// when the file holds every byte of it (a full disk can leave a file short
// while the write seemed to succeed). Otherwise the child runs without one.
void hand_screen() {
    handed_screen.clear();
    const char* tmp = getenv("TMPDIR");
    std::string bytes = handed_screen_bytes(shown_screen());
    std::string path;
    // What the screen shows is the user's own: no one else may open it.
    int fd = file_create_unique(tmp && *tmp ? tmp : "/tmp", "qvr-screen-", "", path, 0600);
    if (fd < 0) return;
    temp_file_hold(path);
    std::vector<uint8_t> back;
    bool written = file_write_and_close(fd, bytes.data(), bytes.size()) &&
                   file_read(path, back, bytes.size() + 1) && back.size() == bytes.size() &&
                   memcmp(back.data(), bytes.data(), bytes.size()) == 0;
    if (!written) {
        file_delete(path);
        temp_file_release(path);
        return;
    }
    handed_screen = path;
    setenv(HANDED_SCREEN_VARIABLE, path.c_str(), 1);
    setenv(HANDED_SCREEN_SIZE, std::to_string(bytes.size()).c_str(), 1);
    setenv(HANDED_SCREEN_SHA256, sha256_hex(bytes.data(), bytes.size()).c_str(), 1);
}

void remove_handed_screen() {
    unsetenv(HANDED_SCREEN_VARIABLE);
    unsetenv(HANDED_SCREEN_SIZE);
    unsetenv(HANDED_SCREEN_SHA256);
    if (handed_screen.empty()) return;
    file_delete(handed_screen);
    temp_file_release(handed_screen);
    handed_screen.clear();
}

// A radio tool started from qvr shows qvr's screen under its box: the image
// qvr handed over, when it is a regular file of this user of the length and
// SHA-256 qvr gave, and checks whole. Anything else leaves the tool's screen
// cleared.
void show_handed_screen() {
    const char* path = getenv(HANDED_SCREEN_VARIABLE);
    const char* size = getenv(HANDED_SCREEN_SIZE);
    const char* sha256 = getenv(HANDED_SCREEN_SHA256);
    struct stat st;
    if (path == nullptr || size == nullptr || sha256 == nullptr || lstat(path, &st) != 0 ||
        !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        std::to_string(st.st_size) != size)
        return;
    std::vector<uint8_t> bytes;
    size_t most = handed_screen_length(HANDED_SCREEN_MAX_ROWS, HANDED_SCREEN_MAX_COLS);
    HandedScreen image;
    if (!file_read(path, bytes, most) ||
        !handed_screen_read({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, sha256,
                            image))
        return;
    WINDOW* w = newwin(LINES, COLS, 0, 0);
    if (w == nullptr) return;
    for (int r = 0; r < image.rows && r < LINES; ++r)
        for (int c = 0; c < image.cols && c < COLS; ++c) {
            const ScreenCell& cell = image.cells[static_cast<size_t>(r) * image.cols + c];
            wchar_t wch[2] = {static_cast<wchar_t>(cell.ch), 0};
            if (wcwidth(wch[0]) != 1) wch[0] = L'?';
            attr_t a = ((cell.attrs & SCREEN_CELL_BOLD) ? A_BOLD : 0) |
                       ((cell.attrs & SCREEN_CELL_REVERSE) ? A_REVERSE : 0) |
                       ((cell.attrs & SCREEN_CELL_LINE_DRAWING) ? A_ALTCHARSET : 0);
            cchar_t shown;
            setcchar(&shown, wch, a, cell.pair < COLOR_PAIRS ? cell.pair : 0, nullptr);
            mvwadd_wch(w, r, c, &shown);
        }
    wnoutrefresh(w);
    doupdate();
    delwin(w);
}

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;

// PC colour order to curses colour numbers.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The engine code of each plain control character and of each extended
// scan code but the function keys (the two share the table); 0 = the key is
// ignored.
constexpr std::array<unsigned char, 256> key_map = [] {
    std::array<unsigned char, 256> map{};
    map[0x0D] = K_ENTER;
    map[0x09] = K_TAB;
    map[SCAN_SHIFT_TAB] = K_SHIFT_TAB;  // also plain Ctrl-O
    map[0x08] = K_BACKSPACE;
    map[0x18] = K_CLEAR;
    map[0x7F] = K_CLEAR;
    map[0x05] = K_CTRL_E;
    map[SCAN_LEFT] = K_LEFT;
    map[SCAN_RIGHT] = K_RIGHT;
    map[SCAN_CTRL_LEFT] = K_CTRL_LEFT;
    map[SCAN_CTRL_RIGHT] = K_CTRL_RIGHT;
    map[SCAN_UP] = K_UP;
    map[SCAN_DOWN] = K_DOWN;
    map[SCAN_HOME] = K_HOME;
    map[SCAN_END] = K_END;
    map[SCAN_PGUP] = K_PGUP;
    map[SCAN_PGDN] = K_PGDN;
    map[SCAN_INS] = K_INS;
    map[SCAN_DEL] = K_DEL;
    map[SCAN_SHIFT_F1 + 8] = K_WINDOW_HELP;
    return map;
}();

// A key as the PC keyboard gives it: a plain character, or an extended key's
// scan code. code < 0: a key the PC keyboard does not have.
struct PcKey {
    bool extended;
    int code;
};

PcKey pc_key_from_curses(int ch) {
    if (ch >= KEY_F(1) && ch <= KEY_F(10)) return {true, SCAN_F1 + (ch - KEY_F(1))};
    if (ch == KEY_F(11) || ch == KEY_F(12)) return {true, 133 + (ch - KEY_F(11))};
    if (ch >= KEY_F(13) && ch <= KEY_F(22)) return {true, SCAN_SHIFT_F1 + (ch - KEY_F(13))};
    if (ch >= KEY_F(25) && ch <= KEY_F(34)) return {true, SCAN_CTRL_F1 + (ch - KEY_F(25))};
    switch (ch) {
    case KEY_UP: return {true, SCAN_UP};
    case KEY_DOWN: return {true, SCAN_DOWN};
    case KEY_LEFT: return {true, SCAN_LEFT};
    case KEY_RIGHT: return {true, SCAN_RIGHT};
    case KEY_HOME: case KEY_A1: return {true, SCAN_HOME};
    case KEY_END: case KEY_C1: return {true, SCAN_END};
    case KEY_PPAGE: case KEY_A3: return {true, SCAN_PGUP};
    case KEY_NPAGE: case KEY_C3: return {true, SCAN_PGDN};
    case KEY_IC: return {true, SCAN_INS};
    case KEY_DC: return {true, SCAN_DEL};
    case KEY_BTAB: return {true, SCAN_SHIFT_TAB};
    case KEY_ENTER: return {false, 0x0D};
    // The terminal's Backspace key is the PC's Backspace, never Ctrl-Backspace.
    case KEY_BACKSPACE: case 0x7F: return {false, 0x08};
    default: break;
    }
    if (ch == code_ctrl_left) return {true, SCAN_CTRL_LEFT};
    if (ch == code_ctrl_right) return {true, SCAN_CTRL_RIGHT};
    if (ch == code_ctrl_end) return {true, SCAN_CTRL_END};
    if (ch >= 0 && ch <= 0xFF) return {false, ch};
    return {true, -1};
}

// Engine code of a PC key: a function key (and Esc, which is F10) through
// the keys given, any other through the key map.
int translate(PcKey k, const FunctionKeys& keys) {
    if (k.code < 0 || k.code > 0xFF) return 0;
    if (k.extended && k.code >= SCAN_F1 && k.code <= SCAN_F10) return keys.code[k.code - SCAN_F1];
    if (k.extended) return key_map[k.code];
    if (k.code == 0x1B) return keys.code[9];
    if (k.code >= 0x20 && k.code <= 0x7E) return k.code;
    if (k.code >= 0x80) return K_CP437 + k.code;
    return key_map[k.code];
}

bool terminal_gone() {
    pollfd p = {0, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// The next key from the terminal. An Esc with more bytes right behind it is
// an Alt key or a sequence curses does not know: all of it is dropped.
PcKey curses_key() {
    for (;;) {
        wint_t ch = 0;
        int got = wget_wch(stdscr, &ch);
        if (got == ERR) {
            if (terminal_resized) {
                terminal_resized = 0;
                wrefresh(curscr);   // clears the display and draws it all again
                continue;
            }
            if (terminal_gone()) terminate_program(SIGHUP);
            continue;
        }
        if (got == KEY_CODE_YES) return pc_key_from_curses(static_cast<int>(ch));
        if (ch == 0x1B) {
            bool more = false;
            wtimeout(stdscr, 0);
            wint_t next = 0;
            while (wget_wch(stdscr, &next) != ERR) more = true;
            wtimeout(stdscr, -1);
            if (more) return {true, -1};
        }
        // A letter outside ASCII is the PC's character of its CP437 byte.
        if (ch >= 0x80) {
            unsigned char byte = cp437_byte(static_cast<char32_t>(ch));
            return byte >= 0x80 ? PcKey{false, byte} : PcKey{true, -1};
        }
        return pc_key_from_curses(static_cast<int>(ch));
    }
}

// Line mode: the first character of the next line of standard input; at the
// end of the input 'N', so that a question is answered no and a wait goes on.
PcKey line_key() {
    fflush(stderr);
    int c = getchar();
    if (c == EOF) return {false, 'N'};
    int first = c;
    while (c != '\n' && c != EOF) c = getchar();
    return {false, first};
}

PcKey next_key() { return mode == Mode::line ? line_key() : curses_key(); }

void stop_on_signal() {
    if (mode == Mode::curses) endwin();
}

void stop_at_exit() { screen_stop(); }

// Ctrl-Z and Ctrl-\ reach the program as keys (the key map ignores them)
// instead of suspending it or ending it without putting the terminal back.
void keep_control_keys() {
    termios t;
    if (tcgetattr(0, &t) != 0) return;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(0, TCSANOW, &t);
    def_prog_mode();
}

int key_code_of(const char* capability) {
    const char* s = tigetstr(capability);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return -1;
    int code = key_defined(s);
    return code > 0 ? code : -1;
}

void init_colours() {
    colour = has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= 64;
    if (!colour) return;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg)
            if (bg || fg) init_pair(static_cast<short>(bg * 8 + fg), curses_colour[fg], curses_colour[bg]);
}

// Curses on the terminal of standard input and output, or false.
bool start_curses(bool echo_keys) {
    at_termination(stop_on_signal);  // before curses, which keeps handlers already set
    setlocale(LC_CTYPE, "");         // only the character set: numbers keep the '.'
    unicode = MB_CUR_MAX > 1;
    struct sigaction resize = {};
    resize.sa_handler = note_resize;   // no SA_RESTART: the key wait returns to repaint
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr);   // before curses, which then keeps it
    curses_screen = newterm(nullptr, stdout, stdin);
    if (curses_screen == nullptr) return false;
    mode = Mode::curses;
    static bool exit_hook = false;
    if (!exit_hook) atexit(stop_at_exit);
    exit_hook = true;
    set_escdelay(25);
    cbreak();
    if (echo_keys) {
        echo();
        nl();
    } else {
        noecho();
        nonl();
    }
    keypad(stdscr, TRUE);
    // Cursor keys typed while a child program had put the terminal in its
    // other cursor-key mode come as ESC [ A rather than ESC O A: they are the
    // same keys, never a bare Esc that would throw away what follows.
    static const struct {
        const char* sequence;
        int key;
    } other_mode_keys[] = {
        {"\033[A", KEY_UP},   {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT},
        {"\033[D", KEY_LEFT}, {"\033[H", KEY_HOME}, {"\033[F", KEY_END},
    };
    for (const auto& k : other_mode_keys)
        if (key_defined(k.sequence) == 0) define_key(k.sequence, k.key);
    keep_control_keys();
    code_ctrl_left = key_code_of("kLFT5");
    code_ctrl_right = key_code_of("kRIT5");
    code_ctrl_end = key_code_of("kEND5");
    init_colours();
    save_window = newwin(LINES, COLS, 0, 0);
    // Clear the display once; stdscr is never touched again, so reading keys
    // from it never repaints anything.
    clearok(stdscr, TRUE);
    wrefresh(stdscr);
    return save_window != nullptr;
}

bool terminal_too_small() { return LINES < screen_rows || COLS < screen_cols; }

// The characters of CP437 bytes, a control byte as the placeholder (a TAB
// kept where `tabs`: curses moves it to the next tab stop).
std::u32string cp437_chars(std::string_view bytes, bool tabs) {
    std::u32string out;
    for (char b : bytes) {
        char32_t c = cp437_char(static_cast<unsigned char>(b));
        out += c ? c : b == '\t' && tabs ? U'\t' : static_cast<char32_t>(UNPRINTABLE_SHOWN);
    }
    return out;
}

// Characters at (row, col), one cell each: what the terminal cannot show as
// one cell as the placeholder, so that a text never moves the cursor or
// spills past its field.
int add_text(WINDOW* win, int attr, int row, int col, const std::u32string& chars) {
    std::vector<wchar_t> shown;
    for (char32_t c : chars) {
        wchar_t w = static_cast<wchar_t>(c);
        bool one_cell =
            c == U'\t' || (c < 0x80 ? c >= 0x20 && c < 0x7F : unicode && wcwidth(w) == 1);
        shown.push_back(one_cell ? w : static_cast<wchar_t>(UNPRINTABLE_SHOWN));
    }
    int length = static_cast<int>(shown.size());
    shown.push_back(L'\0');   // curses reads up to the terminator
    set_attr(win, attr);
    wmove(win, row, col);
    int result = length == 0 ? OK : waddnwstr(win, shown.data(), length);
    set_attr(win, 0);
    return result;
}

void copy_screen(WINDOW* from, WINDOW* to) {
    int rows = getmaxy(from) < getmaxy(to) ? getmaxy(from) : getmaxy(to);
    int cols = getmaxx(from) < getmaxx(to) ? getmaxx(from) : getmaxx(to);
    copywin(from, to, 0, 0, 0, 0, rows - 1, cols - 1, FALSE);
}

// The cells a message takes on the screen.
int cells_of(const char* text) { return name_cells(text, static_cast<int>(strlen(text))); }

// A line of a message box at column col; a text too long for the box is
// shown from the frame's inside edge and cut at the frame, never left out.
void box_line(WINDOW* w, int attr, int row, int col, const char* text) {
    int inside = getmaxx(w) - 2;
    int cells = cells_of(text);
    if (col < 0 || col + cells > getmaxx(w))
        print_name(w, attr, row, 1, text, cells < inside ? cells : inside);
    else
        print_name(w, attr, row, col, text);
}

// The last line a box printed in line mode. The same box shown again at
// once (a busy box its caller and the link both show) is not printed twice,
// unless it waits for a key. A box names files and devices: no control
// byte of theirs reaches the terminal.
std::string last_line;

void line_mode_message(const char* text, const char* second_line, bool always) {
    std::string line = std::string(text) + (second_line && *second_line ? " " : "") +
                       (second_line ? second_line : "");
    if (line == last_line && !always) return;
    last_line = line;
    fprintf(stderr, "%s\n", shown_utf8(line).c_str());
    fflush(stderr);
}

}  // namespace

// --- Start and end -----------------------------------------------------------------

int screen_start() {
    if (mode != Mode::off) return 0;
    const char* no_terminal = "The screen needs a terminal of at least 80 x 25 characters.\n";
    if (!isatty(0) || !isatty(1)) {
        fputs(no_terminal, stderr);
        return 0;
    }
    const char* type = getenv("TERM");
    switch (terminal_type_check(type)) {
    case TERMINAL_USABLE:
        break;
    case TERMINAL_UNKNOWN:
        if (type == nullptr || *type == '\0')
            fputs("The screen cannot run: TERM is not set.\n", stderr);
        else
            fprintf(stderr, "The screen cannot run: unknown terminal type \"%s\" (TERM).\n", type);
        return 0;
    case TERMINAL_NO_CURSOR_ADDRESSING:
        fprintf(stderr, "The screen cannot run: terminal type \"%s\" cannot move the cursor.\n",
                type);
        return 0;
    }
    if (!start_curses(false)) {
        screen_stop();
        fputs(no_terminal, stderr);
        return 0;
    }
    if (terminal_too_small()) {
        int rows = LINES, cols = COLS;
        screen_stop();
        fprintf(stderr, "The screen needs at least 80 x 25 characters; this terminal has %d x %d.\n",
                cols, rows);
        return 0;
    }
    title_window = newwin(5, COLS, 0, 0);
    key_bar_window = newwin(3, screen_cols, 22, 0);
    if (title_window == nullptr || key_bar_window == nullptr) {
        screen_stop();
        return 0;
    }
    return 1;
}

int screen_start_tool() {
    if (mode != Mode::off) return 1;
    // A terminal too small for the message box (rows 10-17, columns 10-70),
    // or one that cannot place it, is no use either: the messages then go to
    // standard error.
    if (isatty(0) && isatty(1) && terminal_type_check(getenv("TERM")) == TERMINAL_USABLE &&
        start_curses(true) && LINES >= 18 && COLS >= 71) {
        show_handed_screen();
        return 1;
    }
    screen_stop();
    mode = Mode::line;
    return 1;
}

int screen_stop() {
    int result = OK;
    if (mode == Mode::curses) {
        echo();
        nl();
        if (title_window) delwin(title_window);
        if (key_bar_window) delwin(key_bar_window);
        if (save_window) delwin(save_window);
        title_window = key_bar_window = save_window = nullptr;
        result = endwin();
        delscreen(curses_screen);
        curses_screen = nullptr;
    }
    mode = Mode::off;
    return result;
}

int screen_suspend() {
    if (mode != Mode::curses) return 0;
    hand_screen();
    // Not endwin: it would switch xterm and tmux back to the normal screen.
    // The terminal gets the modes it had before curses; the display stays.
    def_prog_mode();
    reset_shell_mode();
    return 1;
}

void screen_resume() {
    remove_handed_screen();
    if (mode != Mode::curses) return;
    // A child with a screen of its own has left its alternate screen, and
    // with it ours, has ended the keypad's application mode and has put the
    // cursor back to normal.
    for (const char* capability : {"smcup", "smkx"}) {
        const char* sequence = tigetstr(capability);
        if (sequence != nullptr && sequence != reinterpret_cast<const char*>(-1)) putp(sequence);
    }
    reset_prog_mode();
    int cursor = curs_set(1);
    if (cursor != ERR) curs_set(cursor);
    clearok(curscr, TRUE);
    wrefresh(curscr);
}

// --- Keys and sound ----------------------------------------------------------------

int read_key(const FunctionKeys& keys) {
    if (mode == Mode::off) return 0;
    return translate(next_key(), keys);
}

bool read_yes_no() {
    for (;;) {
        int key = read_key();
        if (key == 'Y' || key == 'y') return true;
        if (key == 'N' || key == 'n') return false;
    }
}

void screen_beep() {
    if (mode == Mode::curses) beep();
}

// --- Drawing -----------------------------------------------------------------------

int set_attr(WINDOW* win, int attr) {
    if (win == nullptr) return attr;
    if (!colour && (attr & 0x70)) attr = 0x70;
    attr_t a = (attr & 0x08) ? A_BOLD : A_NORMAL;
    short pair = 0;
    if (colour)
        pair = static_cast<short>(((attr >> 4) & 7) * 8 + (attr & 7));
    else if (attr & 0x70)
        a |= A_REVERSE;
    wattr_set(win, a, pair, nullptr);
    return attr;
}

int print_at(WINDOW* win, int attr, int row, int col, const char* fmt, ...) {
    if (win == nullptr) return ERR;
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    vsnprintf(text.data(), text.size() + 1, fmt, again);
    va_end(again);
    return add_text(win, attr, row, col, cp437_chars(text, false));
}

int print_label(WINDOW* win, int attr, int row, int col, const char* text) {
    if (win == nullptr) return ERR;
    return add_text(win, attr, row, col, cp437_chars(text ? text : "", true));
}

int print_name(WINDOW* win, int attr, int row, int col, const char* text, int width) {
    if (win == nullptr) return ERR;
    std::u32string chars = utf8_chars(text ? text : "", U'?');
    if (width >= 0) chars.resize(static_cast<size_t>(width), U' ');
    return add_text(win, attr, row, col, chars);
}

int name_cells(const char* text, int length) {
    std::string_view bytes(text, static_cast<size_t>(length));
    return static_cast<int>(utf8_chars(bytes, U'?').size());
}

void draw_frame(WINDOW* win, int attr, int style, int top, int bottom, int left, int right) {
    if (win == nullptr) return;
    bool dbl = style == FRAME_DOUBLE;
    enum { UL, H, UR, V, LL, LR };
    const cchar_t* wide[6] = {
        dbl ? WACS_D_ULCORNER : WACS_ULCORNER, dbl ? WACS_D_HLINE : WACS_HLINE,
        dbl ? WACS_D_URCORNER : WACS_URCORNER, dbl ? WACS_D_VLINE : WACS_VLINE,
        dbl ? WACS_D_LLCORNER : WACS_LLCORNER, dbl ? WACS_D_LRCORNER : WACS_LRCORNER};
    // The terminal's own line drawing, when the locale has no Unicode
    // characters: single lines only.
    const chtype narrow[6] = {ACS_ULCORNER, ACS_HLINE, ACS_URCORNER,
                              ACS_VLINE,    ACS_LLCORNER, ACS_LRCORNER};
    set_attr(win, attr);
    attr_t a;
    short pair;
    wattr_get(win, &a, &pair, nullptr);
    auto put = [&](int row, int col, int shape) {
        if (!unicode) {
            mvwaddch(win, row, col, narrow[shape] | a | COLOR_PAIR(pair));
            return;
        }
        wchar_t wch[CCHARW_MAX + 1] = {};
        attr_t shape_attr;
        short shape_pair;
        getcchar(wide[shape], wch, &shape_attr, &shape_pair, nullptr);
        cchar_t cell;
        setcchar(&cell, wch, a, pair, nullptr);
        mvwadd_wch(win, row, col, &cell);
    };
    for (int c = left; c <= right; ++c) {
        put(top, c, c == left ? UL : c == right ? UR : H);
        put(bottom, c, c == left ? LL : c == right ? LR : H);
    }
    for (int r = top + 1; r < bottom; ++r) {
        put(r, left, V);
        if (right > 0 && right <= 80) put(r, right, V);
    }
    set_attr(win, 0);
}

WINDOW* open_window_rect(int top, int bottom, int left, int right) {
    if (mode != Mode::curses) return nullptr;
    return newwin(bottom - top + 1, right - left + 1, top, left);
}

void show_window(WINDOW* window)
{
    wrefresh(window);
}

void erase_window(WINDOW* window)
{
    werase(window);
    wrefresh(window);
}

void close_window(WINDOW* window)
{
    delwin(window);
}

void place_window(WINDOW* window)
{
    touchwin(window);
    wnoutrefresh(window);
}

void draw_title(WINDOW* win, const char* vendor, const char* title, const char* screen_name,
                const char* screen_code) {
    if (win == nullptr) return;
    vendor = vendor ? vendor : "";
    title = title ? title : "";
    screen_name = screen_name ? screen_name : "";
    screen_code = screen_code ? screen_code : "";
    werase(win);
    draw_frame(win, 2, FRAME_SINGLE, 0, 4, 0, 79);
    draw_frame(win, 0x30, FRAME_SINGLE, 1, 3, 1, 78);
    print_at(win, 15, 2, 40 - static_cast<int>(strlen(title)) / 2, "%s", title);
    print_at(win, 15, 0, 2, "%s", vendor);
    print_at(win, 15, 2, 5, "%s", screen_name);
    print_at(win, 15, 2, 75 - static_cast<int>(strlen(screen_code)), "%s", screen_code);
    wnoutrefresh(win);
}

void draw_key_bar(const char* const labels[10]) {
    if (key_bar_window == nullptr) return;
    for (int i = 0; i < 10; ++i) draw_key_label(key_bar_window, K_F1 + i, labels ? labels[i] : nullptr);
    print_at(key_bar_window, 7, 2, 15, "Press F9 for field help, Shift F9 for window help");
    wnoutrefresh(key_bar_window);
}

void draw_key_label(WINDOW* win, int code, const char* label) {
    static const char* const names[10] = {"  F1  ", "  F2  ", "  F3  ", "  F4  ", "  F5  ",
                                          "  F6  ", "  F7  ", "  F8  ", "  F9  ", "  F10 "};
    if (win == nullptr || code < K_F1 || code > K_F10) return;
    int col = 1 + 8 * (code - K_F1);
    print_at(win, 0x30, 0, col, "%s", names[code - K_F1]);
    if (label && *label)
        print_at(win, 0x30, 1, col, "%s", label);
    else
        print_at(win, 0, 1, col, "      ");
}

// --- Message boxes -------------------------------------------------------------------

namespace {

// The busy box on display, kept so that a progress line can be added: the
// box is drawn again with it (the screen image does not hold the box).
struct BusyBox {
    bool shown = false;
    int attr = 0;
    std::string text;
    std::string second_line;
    bool has_second = false;
} busy_box;

// The box's window at rows 10-16 (10-17 with a second line), drawn but not
// shown; nullptr when it cannot be made. prompt_row receives the row of its
// prompt inside the box.
WINDOW* draw_box(int attr, const char* text, int mode_of_box, const char* second_line,
                 int& prompt_row) {
    int rows = second_line ? 8 : 7;
    WINDOW* w = newwin(rows, 61, 10, 10);
    if (w == nullptr) return nullptr;
    draw_frame(w, 0x4F, FRAME_SINGLE, 0, rows - 1, 0, 60);
    int col = 30 - cells_of(text) / 2;
    box_line(w, attr, 2, col, text);
    if (second_line) box_line(w, attr, 3, col, second_line);
    prompt_row = second_line ? 5 : 4;
    switch (mode_of_box) {
    case BOX_WAIT: print_at(w, attr, prompt_row, 17, "Press enter to continue."); break;
    case BOX_CHOICE: print_at(w, attr, prompt_row, 22, "Please enter choice."); break;
    case BOX_YES_NO: print_at(w, attr, prompt_row, 12, "Press 'Y' to continue, 'N' to return."); break;
    default: print_at(w, attr, prompt_row, 22, "Please Stand By."); break;
    }
    return w;
}

}  // namespace

int message_box(int attr, const char* text, int mode_of_box, const char* second_line) {
    text = text ? text : "";
    busy_box.shown = false;
    if (mode == Mode::line) {
        line_mode_message(text, second_line, mode_of_box == BOX_WAIT);
        if (mode_of_box == BOX_WAIT) line_key();
        return 1;
    }
    if (mode == Mode::off) {  // a message must not get lost before the screen runs
        line_mode_message(text, second_line, true);
        return 0;
    }
    copy_screen(newscr, save_window);
    int prompt_row = 0;
    WINDOW* w = draw_box(attr, text, mode_of_box, second_line, prompt_row);
    if (w == nullptr) return 0;
    if (mode_of_box == BOX_WAIT || mode_of_box == BOX_CHOICE || mode_of_box == BOX_YES_NO)
        screen_beep();
    wrefresh(w);
    if (mode_of_box == BOX_WAIT) read_key();
    delwin(w);
    // The image goes back without a refresh: the box stays on the display
    // until the next refresh of any window repaints what lies under it.
    copy_screen(save_window, newscr);
    if (mode_of_box == BOX_BUSY)
        busy_box = {true, attr, text, second_line ? second_line : "", second_line != nullptr};
    return 1;
}

void message_box_brief(int attr, const char* text) {
    message_box(attr, text, BOX_BUSY, nullptr);
    if (mode == Mode::curses) napms(1000);
}

void message_box_progress(const char* text) {
    if (mode != Mode::curses || !busy_box.shown || text == nullptr) return;
    int prompt_row = 0;
    WINDOW* w = draw_box(busy_box.attr, busy_box.text.c_str(), BOX_BUSY,
                         busy_box.has_second ? busy_box.second_line.c_str() : nullptr, prompt_row);
    if (w == nullptr) return;
    int col = 30 - cells_of(text) / 2;
    box_line(w, busy_box.attr, prompt_row + 1, col, text);
    // As for the box itself: shown, and the screen image left without it.
    copy_screen(newscr, save_window);
    wrefresh(w);
    delwin(w);
    copy_screen(save_window, newscr);
}

int direct_message_box(int mode_of_box, const char* text, const char* second_line) {
    busy_box.shown = false;
    text = text ? text : "";
    if (mode == Mode::line) {
        line_mode_message(text, second_line, mode_of_box == 1);
        return mode_of_box == 1 ? line_key().code : 0;
    }
    if (mode != Mode::curses) return 0;
    WINDOW* w = newwin(8, 61, 10, 10);
    if (w == nullptr) return 0;
    copy_screen(newscr, save_window);
    int frame_attr = colour ? 0x4F : 15;
    int text_attr = colour ? 14 : 15;
    draw_frame(w, frame_attr, FRAME_SINGLE, 0, 7, 0, 60);
    box_line(w, text_attr, 2, (60 - cells_of(text)) / 2, text);
    if (second_line)
        box_line(w, text_attr, 3, (60 - cells_of(second_line)) / 2, second_line);
    switch (mode_of_box) {
    case 1: print_at(w, text_attr, 5, 14, "Press Enter to Continue."); break;
    case 2: print_at(w, text_attr, 5, 18, "Please Enter Choice."); break;
    default: print_at(w, text_attr, 5, 20, "Please Stand By."); break;
    }
    wrefresh(w);
    int key = 0;
    if (mode_of_box == 1) {
        PcKey k = curses_key();
        key = k.code < 0 ? 0 : k.code;
    }
    delwin(w);
    copy_screen(save_window, newscr);
    return key;
}
