// Terminal test harness: runs a program on a pseudo-terminal whose output is
// read by a terminal emulator (libvterm), sends it real key sequences and
// reads back what the screen shows: text, colours, cursor, terminal state and
// the program's exit status. run_piped() runs a program without a terminal.
//
// Every wait takes a time-out in milliseconds (generous by default) and
// returns false when it passed; nothing here sleeps for a fixed time.
#pragma once

#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace term {

constexpr int default_timeout_ms = 20000;

struct RunOptions {
    int rows = 25;
    int cols = 80;
    std::string term = "xterm-256color";  // the TERM the program sees
    std::string cwd;                      // working directory; empty = the test's own
    // Variables set (or, with an empty value, removed) on top of the test's
    // environment. LANG/LC_ALL default to C.UTF-8.
    std::vector<std::pair<std::string, std::string>> env;
};

// What one screen cell shows. Colours are terminal colour indexes (0 black,
// 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white), -1 for the
// terminal's default colour.
struct Cell {
    char32_t ch = U' ';
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
};

// The terminal colour index of a PC colour number 0-7 (black, blue, green,
// cyan, red, magenta, brown, grey).
int ansi_of_pc_colour(int pc);

class Terminal {
public:
    Terminal() = default;
    ~Terminal();  // kills a program still running
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts path with the given arguments (argv[0] is path). False when the
    // pseudo-terminal cannot be made; a program that cannot be executed
    // ends with exit code 127.
    bool start(const std::string& path, const std::vector<std::string>& args = {},
               const RunOptions& options = {});

    // --- Input --------------------------------------------------------------
    // Sends bytes exactly as given.
    void send(const std::string& bytes);
    // Types text (UTF-8) as key presses.
    void type(const std::string& text) { send(text); }
    // Sends one key as the terminal sends it in its current mode. Names:
    // "F1".."F12", "Shift-F1".., "Ctrl-F1".., "Up", "Down", "Left", "Right",
    // "Home", "End", "PgUp", "PgDn", "Ins", "Del", "Tab", "Shift-Tab",
    // "Backspace", "Enter", "KP-Enter", "Esc", "Ctrl-Left", "Ctrl-Right",
    // "Ctrl-End", "Ctrl-A".."Ctrl-Z", "Alt-<char>", "Space". An unknown name
    // aborts the test program (a fault in the test).
    void send_key(const std::string& name);

    // --- Waiting ------------------------------------------------------------
    // Until text (UTF-8) is shown starting at (row, col).
    bool wait_text(int row, int col, const std::string& text, int timeout_ms = default_timeout_ms);
    // Until text is shown anywhere on the screen.
    bool wait_text_anywhere(const std::string& text, int timeout_ms = default_timeout_ms);
    // Until text is no longer shown anywhere.
    bool wait_text_gone(const std::string& text, int timeout_ms = default_timeout_ms);
    // Until pred() holds; pred reads the screen through this terminal.
    bool wait_for(const std::function<bool()>& pred, int timeout_ms = default_timeout_ms);
    // Until the program has ended (its status is then available) and what it
    // wrote last is on the screen.
    bool wait_exit(int timeout_ms = default_timeout_ms);
    // Reads whatever output is pending, waiting at most timeout_ms for the
    // first byte (use wait_* to synchronise; this is for draining).
    void pump(int timeout_ms = 0);

    // --- Screen -------------------------------------------------------------
    std::string row_text(int row);                      // the whole row, UTF-8
    std::string text_at(int row, int col, int length);  // length cells, UTF-8
    bool has_text_at(int row, int col, const std::string& text);
    // Position of the first occurrence of text, or {-1, -1}.
    std::pair<int, int> find_text(const std::string& text);
    Cell cell(int row, int col);
    int cursor_row();
    int cursor_col();
    bool cursor_visible() const { return cursor_visible_; }
    bool alt_screen() const { return alt_screen_; }
    int bells() const { return bells_; }
    std::string screen_dump();  // all rows, numbered, for failure messages
    // Every byte the program wrote to the terminal so far, as it wrote them.
    const std::string& output() const { return output_; }

    // --- Program ------------------------------------------------------------
    pid_t pid() const { return pid_; }
    bool running();
    void signal(int sig);
    // Gives the terminal a new size, as a user dragging its window does: the
    // emulator keeps what fits and the program gets SIGWINCH.
    void resize(int rows, int cols);
    // Ends a program still running with SIGTERM, and with SIGKILL when it
    // has not ended within the time-out; false when SIGKILL was needed.
    bool stop(int timeout_ms = default_timeout_ms);
    bool exited() const;       // ended by exit()
    int exit_code() const;     // exit() value, -1 when not exited
    bool signaled() const;     // ended by a signal
    int term_signal() const;   // that signal, 0 when not signaled
    // The terminal's line settings are those of a shell again: canonical
    // input, echo, carriage-return translation and output processing.
    bool tty_sane();

private:
    void feed(const char* bytes, size_t n);
    void flush_output();
    void reap(bool block);

    static int on_settermprop(int prop, void* val, void* user);
    static int on_bell(void* user);

    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    bool ended_ = false;
    bool eof_ = false;
    int rows_ = 25;
    int cols_ = 80;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool cursor_visible_ = true;
    bool alt_screen_ = false;
    int bells_ = 0;
    std::string output_;
    // Repeat sequences (CSI n b) are expanded here: the emulator places the
    // character after a repeat that ends next to the right margin on the
    // next line. State carried between reads:
    std::string escape_;     // an escape sequence not yet complete
    std::string last_char_;  // the last graphic character, as UTF-8
    int utf8_left_ = 0;      // continuation bytes still to come of last_char_
};

// A program run with pipes for its standard input, output and error.
struct PipeRun {
    int status = -1;  // wait status
    bool timed_out = false;
    std::string out;
    std::string err;
    bool exited() const;
    int exit_code() const;  // -1 when it did not exit normally
};

PipeRun run_piped(const std::string& path, const std::vector<std::string>& args,
                  const std::string& input, const RunOptions& options = {},
                  int timeout_ms = default_timeout_ms);

}  // namespace term
