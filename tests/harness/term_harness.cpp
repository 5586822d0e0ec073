#include "tests/harness/term_harness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <vterm.h>

extern char** environ;

namespace term {

namespace {

// The monotonic clock does not jump when the system time is set. Only differences between two
// results mean anything.
long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// The environment of a child: ours with the options' changes.
std::vector<std::string> child_environment(const RunOptions& o, bool with_term) {
    // An empty value removes the variable. LINES and COLUMNS go because curses programs would take
    // them over the real window size. Later entries override earlier ones, so the caller's env
    // beats these defaults and TERM.
    std::vector<std::pair<std::string, std::string>> changes = {
        {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"LINES", ""}, {"COLUMNS", ""}};
    if (with_term) changes.push_back({"TERM", o.term});
    for (const auto& c : o.env) changes.push_back(c);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        // An inherited entry is dropped as soon as its name is among the changes, so no name
        // appears twice in the result.
        for (const auto& c : changes) changed = changed || c.first == name;
        if (!changed) env.push_back(entry);
    }
    for (size_t i = 0; i < changes.size(); ++i) {
        bool later = false;  // the last change of a name wins
        for (size_t j = i + 1; j < changes.size(); ++j) later = later || changes[j].first == changes[i].first;
        if (!later && !changes[i].second.empty()) env.push_back(changes[i].first + "=" + changes[i].second);
    }
    return env;
}

// The pointers lead into the strings of v, which must stay alive and unchanged until execve has
// used them. The closing null is the end mark execve needs.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Expects well-formed UTF-8. For C3 A9, extra is 1, the lead byte keeps its low five bits (3), and
// 3 << 6 | 0x29 gives U+00E9. A sequence cut off by the end of the string yields what was gathered
// so far.
std::u32string decode_utf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

// The inverse of decode_utf8 for one code point: U+2500 becomes E2 94 80, four bits in the lead
// byte and six in each following one.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Returns the palette index, or -1 for the terminal's default. The default is tested first because
// libvterm marks it with a flag on a colour that also has an RGB or indexed form.
int colour_index(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // an RGB colour: the programs under test never set one
}

struct NamedKey {
    const char* name;
    VTermKey key;
};

// Names must match exactly, after send_key has taken off a Shift- or Ctrl- prefix. Function keys,
// Ctrl with a capital letter and plain Space are handled before this table is searched.
const NamedKey named_keys[] = {
    {"Up", VTERM_KEY_UP},         {"Down", VTERM_KEY_DOWN},     {"Left", VTERM_KEY_LEFT},
    {"Right", VTERM_KEY_RIGHT},   {"Home", VTERM_KEY_HOME},     {"End", VTERM_KEY_END},
    {"PgUp", VTERM_KEY_PAGEUP},   {"PgDn", VTERM_KEY_PAGEDOWN}, {"Ins", VTERM_KEY_INS},
    {"Del", VTERM_KEY_DEL},       {"Tab", VTERM_KEY_TAB},       {"Backspace", VTERM_KEY_BACKSPACE},
    {"Enter", VTERM_KEY_ENTER},   {"KP-Enter", VTERM_KEY_KP_ENTER}, {"Esc", VTERM_KEY_ESCAPE},
};

}  // namespace

// PC colours hold blue in bit 0 and red in bit 2, ANSI colours the reverse, so the table swaps
// these bits: 1 becomes 4 and 3 becomes 6. The mask drops the intensity bit, so 9 also gives 4.
int ansi_of_pc_colour(int pc) {
    static const int table[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return table[pc & 7];
}

// A program still running is killed and waited for, so that no zombie remains. SIGKILL cannot be
// caught, so the blocking wait does not depend on the program's cooperation.
Terminal::~Terminal() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) close(master_);
    if (vt_) vterm_free(vt_);
}

// The user pointer is the Terminal that start registered. Returning 1 tells libvterm the property
// was handled.
int Terminal::on_settermprop(int prop, void* val, void* user) {
    auto* t = static_cast<Terminal*>(user);
    auto* v = static_cast<VTermValue*>(val);
    if (prop == VTERM_PROP_CURSORVISIBLE) t->cursor_visible_ = v->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) t->alt_screen_ = v->boolean;
    return 1;
}

int Terminal::on_bell(void* user) {
    static_cast<Terminal*>(user)->bells_++;
    return 1;
}

// True means only that the fork succeeded. If the terminal, the directory or the program cannot be
// opened in the child, this shows later as exit code 127.
bool Terminal::start(const std::string& path, const std::vector<std::string>& args,
                     const RunOptions& options) {
    if (vt_) return false;  // one program per terminal
    rows_ = options.rows;
    cols_ = options.cols;
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm keeps the pointer to this table, so it must outlive the call. It keeps the
    // Terminal's address too, so the object must not move after start.
    static VTermScreenCallbacks callbacks = {};
    callbacks.settermprop = [](VTermProp p, VTermValue* v, void* u) {
        return on_settermprop(p, v, u);
    };
    callbacks.bell = on_bell;
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);

    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    char slave_name[128];
    if (ptsname_r(master_, slave_name, sizeof slave_name) != 0) return false;
    winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    // Set before the fork, so the program finds the right size at its first query.
    ioctl(master_, TIOCSWINSZ, &ws);
    // If the program inherited the master end, closing ours would not hang up its terminal.
    fcntl(master_, F_SETFD, FD_CLOEXEC);

    // Everything that allocates memory is prepared before the fork, leaving the child little more
    // than system calls. The string vectors must outlive the pointer vectors made from them.
    std::vector<std::string> argv_s = {path};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<std::string> env_s = child_environment(options, true);
    std::vector<char*> argv = c_strings(argv_s);
    std::vector<char*> envp = c_strings(env_s);
    std::string cwd = options.cwd;

    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // Only a session leader without a controlling terminal can acquire one, so this must
        // precede TIOCSCTTY. With it, Ctrl-C and size changes reach the program as signals.
        setsid();
        int slave = open(slave_name, O_RDWR);
        if (slave < 0) _exit(127);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) close(slave);
        // Ignored signals and the signal mask survive execve, so settings of the test runner would
        // otherwise carry over. The :: is needed because Terminal::signal hides the library
        // function.
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        execve(path.c_str(), argv.data(), envp.data());
        // Reached only if execve fails. _exit skips the exit handlers and the buffered output
        // copied from the parent.
        _exit(127);
    }
    // Lets pump read until nothing is left, and lets send notice a full terminal instead of
    // blocking.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void Terminal::feed(const char* bytes, size_t n) {
    output_.append(bytes, n);
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (!escape_.empty()) {
            escape_ += static_cast<char>(b);
            bool csi = escape_.size() >= 2 && escape_[1] == '[';
            bool done = csi ? (escape_.size() > 2 && b >= 0x40 && b <= 0x7E)
                            : (escape_.size() >= 2 && (b < 0x20 || b > 0x2F));
            if (!done) continue;
            bool repeat = csi && b == 'b' &&
                          escape_.find_first_not_of("0123456789", 2) == escape_.size() - 1;
            if (repeat) {
                int count = escape_.size() > 3 ? atoi(escape_.c_str() + 2) : 1;
                for (int k = 0; k < count && k < 1000; ++k) out += last_char_;
            } else {
                out += escape_;
            }
            escape_.clear();
            continue;
        }
        if (b == 0x1B) {
            escape_ = "\x1b";
            continue;
        }
        out += static_cast<char>(b);
        if (utf8_left_ > 0 && (b & 0xC0) == 0x80) {
            last_char_ += static_cast<char>(b);
            --utf8_left_;
        } else if (b >= 0x20 && b != 0x7F) {
            last_char_.assign(1, static_cast<char>(b));
            utf8_left_ = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        }
    }
    vterm_input_write(vt_, out.data(), out.size());
    flush_output();
}

// Whatever the emulator answers (terminal queries, key sequences) goes to
// the program.
void Terminal::flush_output() {
    char buf[4096];
    size_t n;
    while ((n = vterm_output_read(vt_, buf, sizeof buf)) > 0) send(std::string(buf, n));
}

// Writes piecewise, since the terminal may accept only part. On a write error, or when it stays
// full past the deadline, the remaining bytes are dropped without notice.
void Terminal::send(const std::string& bytes) {
    size_t done = 0;
    long deadline = now_ms() + default_timeout_ms;
    while (done < bytes.size() && master_ >= 0) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (now_ms() > deadline) return;
            // Without reading here, the program could block on its output while we block on its
            // input. Pumping can feed the emulator and so call send again for its answers.
            pump(10);  // the program may be waiting for us to read
        } else {
            return;
        }
    }
}

// Takes one optional prefix and a key name, such as "Shift-Tab" or "Alt-x", which sends ESC x.
// Named keys go through the emulator, so their bytes follow the keyboard modes the program has
// set.
void Terminal::send_key(const std::string& name) {
    std::string base = name;
    int mod = VTERM_MOD_NONE;
    if (base.rfind("Shift-", 0) == 0) {
        mod = VTERM_MOD_SHIFT;
        base = base.substr(6);
    } else if (base.rfind("Ctrl-", 0) == 0) {
        mod = VTERM_MOD_CTRL;
        base = base.substr(5);
    } else if (base.rfind("Alt-", 0) == 0 && base.size() > 4) {
        send("\x1b" + base.substr(4));
        return;
    }
    // Ctrl with a capital letter is sent as its control code: Ctrl-C gives 'C' - 'A' + 1 = 3.
    if (mod == VTERM_MOD_CTRL && base.size() == 1 && base[0] >= 'A' && base[0] <= 'Z') {
        send(std::string(1, static_cast<char>(base[0] - 'A' + 1)));
        return;
    }
    if (base == "Space" && mod == VTERM_MOD_NONE) {
        send(" ");
        return;
    }
    if (base.size() >= 2 && base[0] == 'F') {
        int n = atoi(base.c_str() + 1);
        if (n >= 1 && n <= 12) {
            vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)),
                               static_cast<VTermModifier>(mod));
            flush_output();
            return;
        }
    }
    for (const auto& k : named_keys) {
        if (base == k.name) {
            vterm_keyboard_key(vt_, k.key, static_cast<VTermModifier>(mod));
            flush_output();
            return;
        }
    }
    fprintf(stderr, "term_harness: unknown key name \"%s\"\n", name.c_str());
    // A misspelt key in a test stops the run here instead of surfacing later as a puzzling
    // timeout.
    abort();
}

// Waits up to timeout_ms for output to begin, then reads until the terminal is empty. After end of
// file it only checks for the exit and returns without waiting.
void Terminal::pump(int timeout_ms) {
    if (master_ < 0) return;
    if (eof_) {
        reap(false);
        return;
    }
    pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) > 0) {
        char buf[8192];
        for (;;) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) {
                feed(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (n < 0 && errno != EAGAIN)) eof_ = true;  // EIO: no program left on it
            break;
        }
    }
    reap(false);
}

// Collects the exit status once. After that the system may give the pid to another process, so
// ended_ guards against waiting on it or signalling it again.
void Terminal::reap(bool block) {
    if (pid_ <= 0 || ended_) return;
    int status;
    pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r == pid_) {
        status_ = status;
        ended_ = true;
    }
}

// Pumps before the first test, so even a timeout of 0 sees output that has already arrived. The
// condition must be cheap and repeatable, as it is tested again after each round.
bool Terminal::wait_for(const std::function<bool()>& pred, int timeout_ms) {
    long deadline = now_ms() + timeout_ms;
    for (;;) {
        pump(0);
        if (pred()) return true;
        long left = deadline - now_ms();
        if (left <= 0) return false;
        if (eof_ && ended_) return pred();
        if (eof_) {  // output is over; only the exit can still come
            // pump no longer waits after end of file, so this pause keeps the loop from spinning.
            struct timespec ts = {0, 5 * 1000000L};
            nanosleep(&ts, nullptr);
            continue;
        }
        // Short slices let the exit be noticed while the terminal is silent, for instance when a
        // process left behind still holds it open.
        pump(static_cast<int>(left < 50 ? left : 50));
    }
}

bool Terminal::wait_text(int row, int col, const std::string& text, int timeout_ms) {
    return wait_for([&] { return has_text_at(row, col, text); }, timeout_ms);
}

bool Terminal::wait_text_anywhere(const std::string& text, int timeout_ms) {
    return wait_for([&] { return find_text(text).first >= 0; }, timeout_ms);
}

// Succeeds at once if the text has not appeared yet, so wait for it to show before waiting for it
// to go.
bool Terminal::wait_text_gone(const std::string& text, int timeout_ms) {
    return wait_for([&] { return find_text(text).first < 0; }, timeout_ms);
}

// The result tells only whether the program ended; running out of time in the second wait does not
// change it.
bool Terminal::wait_exit(int timeout_ms) {
    if (!wait_for([&] { return ended_; }, timeout_ms)) return false;
    // What the program wrote last may still be on its way through the
    // pseudo-terminal when it is reaped: read on until the terminal is
    // closed. A process it left behind may keep it open; that one is given
    // a little while only.
    wait_for([&] { return eof_; }, 2000);
    return true;
}

// A position outside the screen gives a default Cell.
Cell Terminal::cell(int row, int col) {
    Cell c;
    if (!vt_ || row < 0 || row >= rows_ || col < 0 || col >= cols_) return c;
    VTermScreenCell sc;
    VTermPos pos = {row, col};
    if (!vterm_screen_get_cell(screen_, pos, &sc)) return c;
    // An empty cell holds 0 and is reported as a blank, so erased and written blanks compare
    // equal. Only the first code point is kept, without combining marks.
    c.ch = sc.chars[0] ? sc.chars[0] : U' ';
    c.fg = colour_index(sc.fg, true);
    c.bg = colour_index(sc.bg, false);
    c.bold = sc.attrs.bold;
    c.reverse = sc.attrs.reverse;
    return c;
}

// The length counts cells, not bytes, and is cut at the right edge.
std::string Terminal::text_at(int row, int col, int length) {
    std::string out;
    for (int i = 0; i < length && col + i < cols_; ++i) append_utf8(out, cell(row, col + i).ch);
    return out;
}

std::string Terminal::row_text(int row) { return text_at(row, 0, cols_); }

bool Terminal::has_text_at(int row, int col, const std::string& text) {
    std::u32string want = decode_utf8(text);
    // Text does not wrap, so one that would cross the right edge cannot match.
    if (col + static_cast<int>(want.size()) > cols_) return false;
    for (size_t i = 0; i < want.size(); ++i)
        if (cell(row, col + static_cast<int>(i)).ch != want[i]) return false;
    return true;
}

// Searches row by row from the top left and returns the first match as row and column, or {-1,
// -1}. An empty text matches at {0, 0}.
std::pair<int, int> Terminal::find_text(const std::string& text) {
    std::u32string want = decode_utf8(text);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c + static_cast<int>(want.size()) <= cols_; ++c)
            if (has_text_at(r, c, text)) return {r, c};
    return {-1, -1};
}

int Terminal::cursor_row() {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int Terminal::cursor_col() {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

std::string Terminal::screen_dump() {
    std::string out = "screen:\n";
    for (int r = 0; r < rows_; ++r) {
        char num[16];
        snprintf(num, sizeof num, "%2d|", r);
        out += num + row_text(r) + "|\n";
    }
    return out;
}

// Reaps first, so a program that has just ended is not reported as running; signal and stop rely
// on this before using the pid.
bool Terminal::running() {
    reap(false);
    return pid_ > 0 && !ended_;
}

void Terminal::signal(int sig) {
    if (running()) kill(pid_, sig);
}

// The emulator is resized before the kernel is told, so whatever the program redraws in response
// lands on a screen of the new size.
void Terminal::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
    winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);   // the kernel signals the program
}

// True if the program had already ended or did so after SIGTERM; false if it had to be killed.
// Output is still read while waiting, so a program writing its last screen does not get stuck.
bool Terminal::stop(int timeout_ms) {
    if (!running()) return true;
    kill(pid_, SIGTERM);
    if (wait_exit(timeout_ms)) return true;
    kill(pid_, SIGKILL);
    reap(true);
    return false;
}

bool Terminal::exited() const { return ended_ && WIFEXITED(status_); }
// -1 covers both a program still running and one ended by a signal.
int Terminal::exit_code() const { return exited() ? WEXITSTATUS(status_) : -1; }
bool Terminal::signaled() const { return ended_ && WIFSIGNALED(status_); }
int Terminal::term_signal() const { return signaled() ? WTERMSIG(status_) : 0; }

// Checks that line editing, echo, signal keys and newline translation are on, as a full-screen
// program should leave them. The query on the master end reports the settings the program sees.
bool Terminal::tty_sane() {
    termios t;
    if (master_ < 0 || tcgetattr(master_, &t) != 0) return false;
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG) &&
           (t.c_iflag & ICRNL) && (t.c_oflag & OPOST);
}

// --- Without a terminal -------------------------------------------------------------

bool PipeRun::exited() const { return !timed_out && status >= 0 && WIFEXITED(status); }
int PipeRun::exit_code() const { return exited() ? WEXITSTATUS(status) : -1; }

// Writes the input and reads both outputs in one poll loop. Doing these one after another could
// deadlock once a pipe fills up.
PipeRun run_piped(const std::string& path, const std::vector<std::string>& args,
                  const std::string& input, const RunOptions& options, int timeout_ms) {
    PipeRun run;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return run;
    std::vector<std::string> argv_s = {path};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<std::string> env_s = child_environment(options, !options.term.empty());
    std::vector<char*> argv = c_strings(argv_s);
    std::vector<char*> envp = c_strings(env_s);
    std::string cwd = options.cwd;

    pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        setsid();  // no controlling terminal
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child must not keep in[1], or its own standard input would never reach end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While we held the write ends, our reads would never see end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    int fds[3] = {in[1], out[0], err[0]};
    for (int fd : fds) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t written = 0;
    // Closing at once gives the program an immediate end of input. poll ignores an entry whose
    // descriptor is -1, so the slot can stay in the array.
    if (input.empty()) {
        close(fds[0]);
        fds[0] = -1;
    }
    long deadline = now_ms() + timeout_ms;
    // Runs until both outputs are closed, not until the program exits, so a process that inherited
    // them can keep the loop going up to the timeout.
    while (fds[1] >= 0 || fds[2] >= 0) {
        long left = deadline - now_ms();
        if (left <= 0) {
            run.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p[3] = {{fds[0], POLLOUT, 0}, {fds[1], POLLIN, 0}, {fds[2], POLLIN, 0}};
        // A timeout or an interrupted poll returns to the deadline check above.
        if (poll(p, 3, static_cast<int>(left)) <= 0) continue;
        if (fds[0] >= 0 && (p[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(fds[0], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            // Any other write error, such as the program having closed its input, gives up the
            // rest by counting it as written.
            if (n < 0 && errno != EAGAIN) written = input.size();
            if (written >= input.size()) {
                close(fds[0]);
                fds[0] = -1;
            }
        }
        for (int i = 1; i <= 2; ++i) {
            // A hang-up is also answered with a read, since data may remain in the pipe; the
            // descriptor is closed only when read returns 0 or fails.
            if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(fds[i], buf, sizeof buf);
            if (n > 0) {
                (i == 1 ? run.out : run.err).append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EAGAIN) {
                close(fds[i]);
                fds[i] = -1;
            }
        }
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
    // Also collects a program killed at the timeout. Its status is filled in, but timed_out keeps
    // exited from reporting a normal end.
    waitpid(pid, &run.status, 0);
    return run;
}

}  // namespace term
