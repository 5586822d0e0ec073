// The screen layer: start and end of the curses screen, the title bar and
// the function-key bar of the main program, PC colour attributes, frames,
// positioned output, the key reader with the function keys of the form
// reading, the bell and
// the message boxes through which every program talks to its user.
//
// The screen is 25 x 80. Positions are (row, column) from 0 relative to the
// window concerned. Attributes are PC text attributes: bits 0-2 foreground,
// bit 3 bright, bits 4-6 background; 0 means no colour (blank space).
#pragma once

// The windows are curses windows; only the screen layer includes curses.
struct _win_st;
typedef struct _win_st WINDOW;

// --- Engine key codes (what read_key returns) --------------------------------
enum : int {
    K_ENTER = 0x1E,
    K_LEFT = 0xA1,
    K_CTRL_LEFT = 0xA2,
    K_RIGHT = 0xA3,
    K_CTRL_RIGHT = 0xA4,
    K_UP = 0xA5,
    K_DOWN = 0xA7,
    K_INS = 0xA9,
    K_BACKSPACE = 0xAA,  // deletes the character before the cursor
    K_DEL = 0xAB,
    K_CLEAR = 0xAD,      // Ctrl-X: clears the field
    K_HOME = 0xAE,
    K_END = 0xAF,
    K_PGUP = 0xB1,
    K_PGDN = 0xB2,
    K_SHIFT_TAB = 0xB5,
    K_F1 = 0xBA, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8,
    K_F9 = 0xC2,         // F9 slot of a form's key tables (never from STANDARD_KEYS)
    K_F10 = 0xC3,        // F10 slot of a form's key tables
    K_BACK = 0xD8,       // F10 and Esc in STANDARD_KEYS: leave the screen
    K_CTRL_E = 0xDA,
    K_FIELD_HELP = 0xDB, // F9
    K_YES = 0xDC,
    K_NO = 0xDD,
    K_TAB = 0xDE,
    K_WINDOW_HELP = 0xE2, // Shift-F9
    K_CP437 = 0x100      // K_CP437 + byte: a letter typed outside ASCII, by its CP437 byte
};

// PC scan codes of the extended keys.
enum : int {
    SCAN_SHIFT_TAB = 15,
    SCAN_F1 = 59,        // F1..F10 = 59..68
    SCAN_F10 = 68,
    SCAN_HOME = 71, SCAN_UP = 72, SCAN_PGUP = 73, SCAN_LEFT = 75, SCAN_RIGHT = 77,
    SCAN_END = 79, SCAN_DOWN = 80, SCAN_PGDN = 81, SCAN_INS = 82, SCAN_DEL = 83,
    SCAN_SHIFT_F1 = 84,  // Shift-F1..F10 = 84..93
    SCAN_CTRL_F1 = 94,   // Ctrl-F1..F10 = 94..103
    SCAN_CTRL_LEFT = 115, SCAN_CTRL_RIGHT = 116, SCAN_CTRL_END = 117
};

// The engine codes F1..F10 give (Esc gives what F10 gives): each form has
// its own, which the form engine reads its keys with.
struct FunctionKeys {
    unsigned char code[10];
};

// F1..F8 to their own slots of a form's key tables, F9 field help, F10 back.
constexpr FunctionKeys STANDARD_KEYS = {
    {K_F1, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_FIELD_HELP, K_BACK}};

// --- Windows of the main program ---------------------------------------------
extern WINDOW* title_window;    // rows 0-4, full width
extern WINDOW* key_bar_window;  // rows 22-24, 80 columns

// --- Start and end -------------------------------------------------------------

// Main program: curses without echo and without carriage-return translation,
// the screen cleared, title_window and key_bar_window created. Returns 0 when
// there is no terminal, it is smaller than 80 x 25 (one line on standard
// error says so) or a window cannot be created.
int screen_start();

// The radio tools: curses in its default input mode (echo on, Enter read as
// a line feed; keys still come one at a time), no bars. When standard input
// or output is not a terminal, curses cannot start on it, or it is too small
// for the message box, the layer runs in line mode instead: message boxes
// print one line on standard error and keys come from standard input.
// Returns 1.
int screen_start_tool();

// Echo and carriage-return translation back on, the bars deleted, curses
// ended and the terminal as it was before. Harmless when nothing runs.
int screen_stop();

// --- A child program on the terminal ----------------------------------------------

// Before a child program runs on the terminal: the screen image is handed to
// the child (a radio tool then shows it under its own box) and the terminal
// gets back the modes it had before curses, while it keeps showing the
// screen (xterm and tmux stay on their alternate screen; the Linux console
// has none and keeps what it shows). Returns 1 when the screen was suspended,
// 0 when curses was not running.
int screen_suspend();

// After the child: the handed image removed, curses mode again and the whole
// screen repainted. Harmless when nothing was suspended.
void screen_resume();

// --- Keys and sound ------------------------------------------------------------

// One key as an engine code (see above), the function keys and Esc as keys
// gives them; 0 for an ignored key. A character typed outside ASCII is
// K_CP437 plus its CP437 byte, or ignored when the code page has none. In
// line mode the first character of the next input line; at end of input 'N'.
int read_key(const FunctionKeys& keys = STANDARD_KEYS);

// Waits for one of Y y N n; true for yes.
bool read_yes_no();

// The suite's error and attention sound: the terminal bell. (Named apart
// from curses' own beep().) Silent in line mode.
void screen_beep();

// --- Drawing ---------------------------------------------------------------------

// Sets the window's current attribute; on a display without colours an
// attribute with a background (attr & 0x70) becomes 0x70, reverse video.
// Returns the attribute actually set.
int set_attr(WINDOW* win, int attr);

// What a character the screen does not show as itself is shown as: a
// control byte, an invalid UTF-8 sequence, a character wider or narrower than
// one cell, and any character outside ASCII when the terminal's locale is
// not UTF-8.
constexpr char UNPRINTABLE_SHOWN = '?';

// set_attr, move to (row, col), add the formatted text, attribute back to 0.
// A position outside the window leaves the cursor where it was and the text
// goes there. The text is bytes of code page 437, as a personality holds
// them, one cell each: 0x80-0xFF as their CP437 characters, control bytes
// (0x00-0x1F, 0x7F) as UNPRINTABLE_SHOWN. Returns the result of adding the
// text (OK or ERR).
int print_at(WINDOW* win, int attr, int row, int col, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

// The program's own label at (row, col): never a placeholder; a TAB moves
// to the next tab stop of the window, every eight columns, as the labels
// were drawn from the start. Otherwise as print_at.
int print_label(WINDOW* win, int attr, int row, int col, const char* text);

// A Linux name or a message (UTF-8) at (row, col): each character one cell,
// a control character and an invalid sequence as UNPRINTABLE_SHOWN. With
// width >= 0 cut and padded to that many cells.
int print_name(WINDOW* win, int attr, int row, int col, const char* text, int width = -1);

// The cells print_name gives the first `length` bytes of text.
int name_cells(const char* text, int length);

enum { FRAME_SINGLE = 0, FRAME_DOUBLE = 1 };

// A frame in the given attribute: style 1 double line, any other single.
// Top edge on row top and bottom edge on row bottom from column left to
// right; sides at column left and, when 0 < right <= 80, at column right.
void draw_frame(WINDOW* win, int attr, int style, int top, int bottom, int left, int right);

// A window covering screen rows top..bottom and columns left..right, or
// nullptr.
WINDOW* open_window_rect(int top, int bottom, int left, int right);

// The window shown on the display now.
void show_window(WINDOW* window);

// The window erased and shown so on the display now.
void erase_window(WINDOW* window);

// The window deleted; what it covered shows with the next refresh.
void close_window(WINDOW* window);

// Puts the whole window on the screen image again, as after a sub-screen
// covered it; it shows with the next refresh.
void place_window(WINDOW* window);

// The title bar: frames, vendor line on the outer frame, title centred on
// row 2, screen name at column 5 and screen code ending at column 74.
// Placed on the screen image; visible with the next refresh.
void draw_title(WINDOW* win, const char* vendor, const char* title, const char* screen_name,
                const char* screen_code);

// The key bar with a form's ten labels (F1..F10; nullptr or "" = blank) and
// the help hint line. Placed on the screen image.
void draw_key_bar(const char* const labels[10]);

// One key of the key bar: code K_F1..K_F10, label nullptr or "" = blank.
void draw_key_label(WINDOW* win, int code, const char* label);

// --- Message boxes ---------------------------------------------------------------

enum {
    BOX_WAIT = 0,     // "Press enter to continue.", waits for a key
    BOX_BUSY = 1,     // "Please Stand By.", returns at once
    BOX_CHOICE = 2,   // "Please enter choice.", returns at once
    BOX_YES_NO = 3    // "Press 'Y' to continue, 'N' to return.", returns at once
};

// The attribute of every message box's text: yellow.
constexpr int MESSAGE_ATTR = 14;

// The centred box on rows 10-16 (10-17 with a second line, also an empty
// one). It stays on the display until the next refresh of any window; the
// screen image under it is kept. Returns 1, or 0 when the box cannot be made
// (before the screen is started its text still goes to standard error).
// In line mode: text and second line as one line on standard error; mode 0
// then reads one input line.
int message_box(int attr, const char* text, int mode, const char* second_line);

// A confirmation that needs no key: the box in busy mode for about a
// second; the next refresh removes it. In line mode the one line, and no
// pause.
void message_box_brief(int attr, const char* text);

// How far a long transfer has come ("5 of 16 records sent"), centred on the
// free row under the prompt of the busy box still on display, in the box's
// text attribute; the box's own rows stay as they are. Nothing happens in
// line mode or when the last box shown was not a busy box.
void message_box_progress(const char* text);

// A box drawn over the display without changing any window (rows 10-17);
// the next refresh removes it. Mode 1 waits for a key and returns it (the
// plain character, or the scan code of an extended key); other modes return 0.
int direct_message_box(int mode, const char* text, const char* second_line);
