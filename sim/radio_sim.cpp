/*
 * Plays a radio on a pseudo-terminal, reached through a symbolic link. sim_parse_args fills the
 * options from a rule table; sim_run builds a Radio on them, which loads its memory, opens the
 * terminal, makes the link and serves until a stop signal or the end of the run. Bytes pass one at
 * a time through receive, which checks the line speed, follows the wake and programming states and
 * collects a command until its length is reached; execute then finds its handler by table.
 * Handlers answer through send and work on the memory array, which is saved when programming mode
 * ends and, if still changed, at exit. Stop signals are blocked except inside ppoll, so a new wait
 * must also use wait_mask.
 */
#include "sim/radio_sim.h"

#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <cstddef>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <termios.h>
#include <type_traits>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

const char help_text[] =
    "Usage: qvrsim --link PATH [options]\n"
    "A QVR-610/620 radio in software, on a pseudo-terminal. Programs reach it through\n"
    "PATH (a link to the pseudo-terminal), e.g. with COM1=PATH in qvr.ports.\n"
    "\n"
    "  --link PATH         path to link to the pseudo-terminal (required); a link\n"
    "                      left there by a qvrsim that is gone is replaced, that\n"
    "                      of one still running is not, nor any other file\n"
    "  --memory FILE       the radio's 512-byte memory, read at start and written\n"
    "                      back (atomically) whenever programming mode ends; a new\n"
    "                      file starts as a radio fresh from the factory: tracking\n"
    "                      defaults of --band in the alignment areas, every other\n"
    "                      byte blank (FF). A file of another length is refused.\n"
    "                      Without it the memory lasts for the run only.\n"
    "  --band N            band 0..4 of a new memory's tracking defaults (default 0)\n"
    "  --type-code CODE    radio type code answered to G2 (default 0x21)\n"
    "  --level N           software level answered to G2 (default 16)\n"
    "  --log FILE          append every command received, with a timestamp\n"
    "  --once              end after the first G9\n"
    "  --line-rate         send answers at 1200 baud (about 8.3 ms a character)\n"
    "\n"
    "Faults:\n"
    "  --silent            answer nothing (a radio switched off)\n"
    "  --sync-zeros N      answer the first N sync bytes with 00\n"
    "  --wrong-type        answer G2 with type code 00\n"
    "  --corrupt-byte ADDR send the byte at ADDR (0..511) altered in G7 answers\n"
    "  --cut-readback N    stop G7 answers after N of their 1025 characters\n"
    "  --cut-block N       stop G4 answers after N characters\n"
    "  --ignore-records    take G1 records without storing them\n"
    "  --unplug-after N    after N G1 records leave the line, as a cable pulled\n"
    "                      out: the memory is saved and qvrsim ends\n"
    "  --help              this text\n"
    "\n"
    "Protocol: 00 sent at 300 baud wakes the radio (a 00 at 1200 baud does not,\n"
    "and anything else that does not come at 1200 baud is noise to it); 55 is\n"
    "answered with 55 once awake and puts it into programming mode; then G2 ->\n"
    "type code and level (4 hex characters); G4 CC AAAA -> CC bytes from AAAA in\n"
    "hex; G7 -> the 512 bytes in hex and a carriage return; G1 CC AAAA + data ->\n"
    "stored; G9 ends programming mode. A count of 00 means 256. Numbers may be\n"
    "given in decimal or as 0x...\n"
    "Stops on SIGTERM, SIGINT or SIGHUP and removes its link.\n";

// A command left incomplete this long is dropped.
constexpr long COMMAND_GAP_CS = 300;
// 1200 baud, 10 bits a character.
constexpr long CHARACTER_NS = 1000000000L / 120;

// Zero means keep running. It lives outside Radio because a signal handler gets no object, and
// sig_atomic_t is a type a handler may write.
volatile sig_atomic_t stop_signal = 0;

void on_stop_signal(int sig)
{
    stop_signal = sig;
}

// The whole text must be a number from low to high, both included; null, empty or trailing
// characters fail, and value is then left alone. Base 0 takes 33 and 0x21 alike, and also reads a
// leading 0 as octal, so "010" is 8.
bool parse_number(const char* text, long low, long high, long& value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old error
    // would look like a new one.
    errno = 0;
    long v = std::strtol(text, &end, 0);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    value = v;
    return true;
}

// The options of the command line and the field each one sets: a flag, a
// path, or a number from low to high.
struct OptionRule {
    const char* name;
    std::variant<bool SimOptions::*, std::string SimOptions::*, int SimOptions::*,
                 long SimOptions::*>
        field;
    // The limits count for number fields only; flags and paths leave them at 0.
    long low = 0;
    long high = 0;
};

// Limits of the cut options follow from the longest answers: G7 sends 2 * 512 + 1 = 1025
// characters, G4 at most 2 * 256 = 512. --unplug-after starts at 1 because write_record compares
// after counting the record.
const OptionRule option_rules[] = {
    {"--link", &SimOptions::link},
    {"--memory", &SimOptions::memory},
    {"--log", &SimOptions::log},
    {"--band", &SimOptions::band, 0, BAND_COUNT - 1},
    {"--type-code", &SimOptions::type_code, 0, 255},
    {"--level", &SimOptions::level, 0, 255},
    {"--sync-zeros", &SimOptions::sync_zeros, 0, 1000000},
    {"--corrupt-byte", &SimOptions::corrupt_byte, 0, SIM_MEMORY_SIZE - 1},
    {"--cut-readback", &SimOptions::cut_readback, 0, 1025},
    {"--cut-block", &SimOptions::cut_block, 0, 512},
    {"--unplug-after", &SimOptions::unplug_after, 1, 1000000},
    {"--once", &SimOptions::once},
    {"--line-rate", &SimOptions::line_rate},
    {"--silent", &SimOptions::silent},
    {"--wrong-type", &SimOptions::wrong_type},
    {"--ignore-records", &SimOptions::ignore_records},
};

// Sets the option's field from the argument after it. Returns how many
// arguments it took (0 or 1), or -1 with the message when the value is not
// what the option needs.
int set_option(const OptionRule& rule, const char* value, SimOptions& o, std::string& message)
{
    // visit hands the lambda the member pointer the rule holds, and if constexpr compiles only the
    // branch that fits its type. A field of a new type needs an entry in the variant and, unless
    // it is a number, a branch of its own.
    return std::visit(
        [&](auto field) {
            using Field = std::remove_reference_t<decltype(o.*field)>;
            if constexpr (std::is_same_v<Field, bool>) {
                o.*field = true;
                return 0;
            } else if constexpr (std::is_same_v<Field, std::string>) {
                if (!value || !*value) {
                    message = std::string("qvrsim: ") + rule.name + " needs a path";
                    return -1;
                }
                o.*field = value;
                return 1;
            } else {
                long n = 0;
                if (!parse_number(value, rule.low, rule.high, n)) {
                    message = std::string("qvrsim: ") + rule.name + " needs a number from " +
                              std::to_string(rule.low) + " to " + std::to_string(rule.high);
                    return -1;
                }
                // The range was checked before this narrowing cast, so an int field is right as
                // long as its rule's high fits an int.
                o.*field = static_cast<Field>(n);
                return 1;
            }
        },
        rule.field);
}

const char hex_digits[] = "0123456789ABCDEF";

void append_hex(std::string& out, uint8_t byte)
{
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 0x0F];
}

// Lower-case letters do not count as hex here, which is what makes execute put its warning in the
// log.
bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The radio takes a hex character as its value c - '0', less 7 above 9.
int hex_value(char c)
{
    // 'A' gives 65 - 48 = 17, less 7 is 10. Nothing is refused: 'a' gives 97 - 48 - 7 = 42, and
    // hex_pair keeps the low eight bits of whatever results.
    int v = static_cast<unsigned char>(c) - '0';
    return v > 9 ? v - 7 : v;
}

// The caller must make sure that at + 1 lies inside text. "2F" gives 2 * 16 + 15 = 47.
uint8_t hex_pair(const std::string& text, size_t at)
{
    return static_cast<uint8_t>((hex_value(text[at]) * 16 + hex_value(text[at + 1])) & 0xFF);
}

std::string printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        // A blank (20) is also written as a code, so a logged command holds no blanks and stays
        // apart from the remarks after it.
        if (c >= 0x21 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02X>", c);
            out += buf;
        }
    }
    return out;
}

// One radio for one run. The wake byte makes it awake, the sync puts it into programming mode, and
// G9 takes it out of both; commands are accepted in programming mode only. The object owns its
// descriptors, log file and link, and run releases them at its end.
class Radio {
public:
    explicit Radio(const SimOptions& o) : opt(o) {}

    int run();

private:
    // Held by reference, so the options must outlive the radio.
    const SimOptions& opt;
    uint8_t memory[SIM_MEMORY_SIZE]{};
    // Set when a record is stored and cleared by save_memory; run saves once more at the end if it
    // is still set.
    bool dirty = false;
    FILE* log_file = nullptr;
    int master = -1;
    int slave = -1;
    std::string slave_name;
    // True once this radio's own link is in place; until then remove_link leaves the path alone.
    bool link_made = false;
    int link_claim = -1;    // held while this radio owns its link (see claim_link)
    sigset_t wait_mask{};   // signal mask while waiting: stop signals let through

    bool awake = false;
    bool programming = false;
    long sync_zeros_left = 0;
    // Empty means that no command is under way, which decides whether receive treats a byte as a
    // start or as a continuation.
    std::string command;    // command being received, from its "G"
    long last_byte_cs = 0;
    bool finished = false;  // --once: the first G9 was handled (or the cable pulled)
    long records_taken = 0; // write records stored, for --unplug-after

    // The commands the radio knows, by the character after their "G".
    struct CommandRule {
        char code;
        size_t length;   // characters from the "G" on, data not counted
        bool data;       // data follows: two characters for each byte of the count
        void (Radio::*handle)(const std::string& logged);
    };
    static const CommandRule command_rules[];

    void log(const std::string& text);
    bool load_memory();
    bool save_memory();
    bool open_pty();
    bool claim_link();
    void remove_link();
    void catch_stop_signals();
    int serve();
    bool wait(long ns);
    void send(const std::string& answer);
    void receive(uint8_t byte);
    void receive_between_commands(uint8_t byte);
    const CommandRule* command_rule() const;
    size_t command_length() const;
    int command_count() const;
    int command_address() const;
    std::string line_speed() const;
    void release_stale_exclusive();
    void execute();
    void identify(const std::string& logged);
    void read_block(const std::string& logged);
    void read_image(const std::string& logged);
    void write_record(const std::string& logged);
    void end_programming(const std::string& logged);
};

// Lengths include the "G" and its code: G4 is 2 characters, plus 2 for the count and 4 for the
// address, 8 in all. G1 has the same header, and command_length adds its data.
const Radio::CommandRule Radio::command_rules[] = {
    {'2', 2, false, &Radio::identify},
    {'4', 8, false, &Radio::read_block},
    {'7', 2, false, &Radio::read_image},
    {'1', 8, true, &Radio::write_record},
    {'9', 2, false, &Radio::end_programming},
};

void Radio::log(const std::string& text)
{
    // Without --log no file is open, and calls to log end here.
    if (!log_file)
        return;
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    struct tm tm {};
    ::localtime_r(&tv.tv_sec, &tm);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::fprintf(log_file, "%s.%03ld %s\n", stamp, static_cast<long>(tv.tv_usec / 1000),
                 text.c_str());
    // Flushing each line keeps the log current for someone following it, and complete up to the
    // last entry if the process is killed.
    std::fflush(log_file);
}

bool Radio::load_memory()
{
    // Without a memory file the radio starts with factory values and nothing is written to disk,
    // here or in save_memory.
    if (opt.memory.empty()) {
        sim_factory_memory(opt.band, memory);
        return true;
    }
    struct stat st;
    if (::stat(resolve_path(opt.memory).c_str(), &st) != 0 && errno == ENOENT) {
        sim_factory_memory(opt.band, memory);
        if (!file_save_atomic(opt.memory, memory, sizeof memory)) {
            std::fprintf(stderr, "qvrsim: cannot create the memory file %s: %s\n",
                         opt.memory.c_str(), std::strerror(errno));
            return false;
        }
        log("new memory file " + opt.memory + ", factory values of band " +
            std::to_string(opt.band));
        return true;
    }
    std::vector<uint8_t> bytes;
    long length = -1;
    // The limit is one byte above the memory size, so that a longer file cannot pass for one of
    // exactly 512 bytes.
    if (!S_ISREG(st.st_mode) || !file_read(opt.memory, bytes, SIM_MEMORY_SIZE + 1, &length)) {
        std::fprintf(stderr, "qvrsim: cannot read the memory file %s\n", opt.memory.c_str());
        return false;
    }
    if (length != SIM_MEMORY_SIZE || bytes.size() != SIM_MEMORY_SIZE) {
        std::fprintf(stderr,
                     "qvrsim: the memory file %s holds %ld bytes; a radio memory file holds "
                     "exactly 512 bytes\n",
                     opt.memory.c_str(), length);
        return false;
    }
    std::memcpy(memory, bytes.data(), sizeof memory);
    return true;
}

bool Radio::save_memory()
{
    // dirty is cleared when there is nothing left to write. A failed save leaves it set, so run
    // tries again at the end and returns 1 if that fails too.
    if (opt.memory.empty()) {
        dirty = false;
        return true;
    }
    if (!file_save_atomic(opt.memory, memory, sizeof memory)) {
        std::fprintf(stderr, "qvrsim: cannot write the memory file %s\n", opt.memory.c_str());
        log("memory NOT saved to " + opt.memory);
        return false;
    }
    dirty = false;
    log("memory saved to " + opt.memory);
    return true;
}

bool Radio::open_pty()
{
    // The link comes last in this function: the terminal is open, its other side held and its mode
    // set before a program can find it through the path. On failure what was opened stays open,
    // and run closes it.
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "qvrsim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return false;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    const char* name = ::ptsname(master);
    if (!name)
        return false;
    // ptsname returns a static buffer that a later call may overwrite, hence the copy.
    slave_name = name;
    // Holding the slave open keeps the line up between the programs that
    // open and close it; this side never reads from it.
    slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        std::fprintf(stderr, "qvrsim: cannot open %s: %s\n", slave_name.c_str(),
                     std::strerror(errno));
        return false;
    }
    termios t{};
    // Raw mode keeps the terminal from echoing answers back as input and from changing carriage
    // returns or control bytes. 1200 baud is the speed line_speed reports until a program sets
    // another.
    if (::tcgetattr(slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B1200);
        ::cfsetospeed(&t, B1200);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    struct stat st;
    // lstat looks at the path itself and not at what it points to, so a link left over from an
    // earlier terminal is seen as a link. A path that does not exist passes too.
    if (::lstat(opt.link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "qvrsim: %s exists and is not a link; not replacing it\n",
                     opt.link.c_str());
        return false;
    }
    if (!claim_link())
        return false;
    // The link is made under a temporary name and renamed over the path, which replaces an old
    // link in one step, without a moment in which it is missing. The process number keeps two
    // simulators from using the same temporary name.
    std::string tmp = opt.link + ".new" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(slave_name.c_str(), tmp.c_str()) != 0 ||
        ::rename(tmp.c_str(), opt.link.c_str()) != 0) {
        std::fprintf(stderr, "qvrsim: cannot create the link %s: %s\n", opt.link.c_str(),
                     std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    link_made = true;
    return true;
}

// A running radio claims its link's path by binding an abstract socket named
// after the path's absolute form, for as long as it runs: a second radio on
// that path finds the name taken and refuses it, while the link of a radio
// that is gone is replaced, since the system releases the name however a
// process ends (and no file is left behind).
bool Radio::claim_link()
{
    std::string::size_type slash = opt.link.rfind('/');
    std::string folder = slash == std::string::npos ? "." : opt.link.substr(0, slash + 1);
    char real[PATH_MAX];
    // Only the folder is resolved, because the link itself may not exist yet or may point to a
    // terminal. Different spellings of one folder thus lead to the same claim.
    if (!::realpath(folder.c_str(), real)) {
        std::fprintf(stderr, "qvrsim: cannot find the folder of %s: %s\n", opt.link.c_str(),
                     std::strerror(errno));
        return false;
    }
    // "/tmp/radio" gives "qvrsim /tmp/radio". Without a slash npos + 1 wraps to 0, so substr takes
    // the whole text as the file name.
    std::string name = std::string("qvrsim ") + real + "/" + opt.link.substr(slash + 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte of sun_path goes to the leading zero. The replacement is 7 + 16 = 23 characters
    // long, which fits, and the same path gives the same hash, so a second radio on it still finds
    // the name taken.
    if (name.size() > sizeof address.sun_path - 1) {   // too long: its FNV-1a hash
        uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : name)
            hash = (hash ^ c) * 1099511628211ull;
        char hex[32];
        std::snprintf(hex, sizeof hex, "qvrsim %016llx", static_cast<unsigned long long>(hash));
        name = hex;
    }
    std::memcpy(address.sun_path + 1, name.data(), name.size());   // sun_path[0] 0: abstract
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // An abstract name has no terminator and reaches as far as the length given to bind. Passing
    // the full structure size would make the trailing zeros part of the name.
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        // Saved first, because close may change errno.
        int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (error == EADDRINUSE)
            std::fprintf(stderr, "qvrsim: %s is the link of a qvrsim that is running; "
                                 "not replacing it\n", opt.link.c_str());
        else
            std::fprintf(stderr, "qvrsim: cannot claim %s: %s\n", opt.link.c_str(),
                         std::strerror(error));
        return false;
    }
    // The bound name is the whole claim; nothing listens on the socket. It lasts while this
    // descriptor stays open.
    link_claim = fd;
    return true;
}

void Radio::remove_link()
{
    if (link_made) {
        char target[4096];
        ssize_t n = ::readlink(opt.link.c_str(), target, sizeof target - 1);
        // readlink adds no terminator, so one byte of the buffer was kept back for it.
        if (n > 0) {
            target[n] = '\0';
            if (slave_name == target)   // not a link another radio made since
                ::unlink(opt.link.c_str());
        }
        link_made = false;
    }
    // The claim is given up after the link is gone. In the other order a new radio could take the
    // path between the comparison above and the unlink, and lose its own link.
    if (link_claim >= 0) {
        ::close(link_claim);
        link_claim = -1;
    }
}

// Sleeps ns nanoseconds; false when a stop signal arrived.
bool Radio::wait(long ns)
{
    // ppoll without descriptors is a sleep that puts wait_mask in force for just its duration, so
    // a stop signal ends it early.
    struct timespec ts = {ns / 1000000000L, ns % 1000000000L};
    ::ppoll(nullptr, 0, &ts, &wait_mask);
    return stop_signal == 0;
}

void Radio::send(const std::string& answer)
{
    if (opt.silent)
        return;
    size_t done = 0;
    // Time of the last progress, in hundredths of a second: the limit of 200 below is counted anew
    // after each write that moves something.
    long stalled_since = now_cs();
    struct timespec next;
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    while (done < answer.size() && stop_signal == 0) {
        // Without --line-rate the whole rest is offered at once. The master does not block and may
        // take less, so done moves on by what was really written.
        size_t chunk = opt.line_rate ? 1 : answer.size() - done;
        ssize_t n = ::write(master, answer.data() + done, chunk);
        if (n > 0) {
            done += static_cast<size_t>(n);
            stalled_since = now_cs();
            if (opt.line_rate) {
                // next is an absolute time that moves on by one character at a step, so delays in
                // waking do not add up. A full G7 answer of 1025 characters takes about 8.5
                // seconds.
                next.tv_nsec += CHARACTER_NS;
                // tv_nsec has to stay below one second: 995,000,000 + 8,333,333 = 1,003,333,333
                // becomes 3,333,333 with one second carried.
                if (next.tv_nsec >= 1000000000L) {
                    next.tv_nsec -= 1000000000L;
                    ++next.tv_sec;
                }
                struct timespec now;
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                long ns = (next.tv_sec - now.tv_sec) * 1000000000L + (next.tv_nsec - now.tv_nsec);
                if (ns > 0 && !wait(ns))
                    break;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The line is full (nobody reads) or gone: give up after 2 seconds.
        if (n < 0 && errno == EAGAIN && now_cs() - stalled_since < 200) {
            struct pollfd pfd = {master, POLLOUT, 0};
            // Waits at most 10 ms for room before trying to write again.
            struct timespec ts = {0, 10000000L};
            ::ppoll(&pfd, 1, &ts, &wait_mask);
            continue;
        }
        log("answer dropped after " + std::to_string(done) + " characters");
        break;
    }
}

// A program that opened the line exclusively and was killed before it could
// close it leaves the exclusive mode on this side's pseudo-terminal, which
// lives on with the simulator: no later open would succeed. When the line is
// exclusive but no program holds its lock, nobody owns it any more.
void Radio::release_stale_exclusive()
{
    int exclusive = 0;
    if (::ioctl(slave, TIOCGEXCL, &exclusive) != 0 || !exclusive)
        return;
    // LOCK_NB makes the attempt fail at once while a program holds its lock, and the mode then
    // stays. The lock taken here is only a test and is given back as soon as the mode is cleared.
    if (::flock(slave, LOCK_EX | LOCK_NB) == 0) {
        ::ioctl(slave, TIOCNXCL);
        ::flock(slave, LOCK_UN);
        log("line left exclusive by a program that is gone: released");
    }
}

// The speed the PC has set on its side of the line.
std::string Radio::line_speed() const
{
    static const struct {
        speed_t speed;
        const char* text;
    } speeds[] = {{B300, "300"}, {B1200, "1200"}, {B2400, "2400"}, {B9600, "9600"}};
    termios t{};
    // Both openings of the slave share one set of terminal settings, so this side's descriptor
    // shows the speed a program has set on its own. A pseudo-terminal carries bytes unchanged at
    // any setting, so the speed cannot be told from the data.
    if (::tcgetattr(slave, &t) == 0)
        for (const auto& s : speeds)
            if (::cfgetospeed(&t) == s.speed)
                return s.text;
    return "another";
}

const Radio::CommandRule* Radio::command_rule() const
{
    // Null stands both for an unknown code and for a command that is still just "G";
    // command_length checks the size first to tell the two apart.
    for (const CommandRule& rule : command_rules)
        if (command.size() >= 2 && command[1] == rule.code)
            return &rule;
    return nullptr;
}

// A count of 00 means 256.
int Radio::command_count() const
{
    // Needs the first four characters of the command to be in.
    int count = hex_pair(command, 2);
    return count == 0 ? 256 : count;
}

int Radio::command_address() const
{
    // High byte first: "01F0" in characters 4 to 7 gives 1 * 256 + 240 = 496. The result can lie
    // beyond the 512 bytes, so the handlers test each address.
    return hex_pair(command, 4) * 256 + hex_pair(command, 6);
}

// Characters of the current command, from its "G", once its header is in;
// an unknown command is its two characters.
size_t Radio::command_length() const
{
    // 0 means that the length is not known yet, and receive goes on collecting.
    if (command.size() < 2)
        return 0;
    const CommandRule* rule = command_rule();
    if (!rule)
        return 2;
    if (!rule->data)
        return rule->length;
    if (command.size() < 4)
        return 0;
    // A count of "10" is 16 bytes, which makes 8 + 2 * 16 = 40 characters; "00" makes 8 + 2 * 256
    // = 520.
    return rule->length + 2 * static_cast<size_t>(command_count());
}

void Radio::receive(uint8_t byte)
{
    long now = now_cs();
    // The gap is noticed when the next byte comes, not by a timer. That byte is then handled as if
    // no command had been begun.
    if (!command.empty() && now - last_byte_cs > COMMAND_GAP_CS) {
        log(printable(command) + " | incomplete, dropped");
        command.clear();
    }
    last_byte_cs = now;

    // The radio listens at 1200 baud. The wake byte is the one character
    // that comes at 300 baud: to a 1200-baud receiver it is the line held
    // low for several characters, which nothing at 1200 baud looks like.
    // Anything else at another speed reaches the radio as noise.
    std::string speed = line_speed();
    if (speed == "300" && byte == 0x00) {
        if (!command.empty()) {   // the PC started over
            log(printable(command) + " | incomplete, dropped");
            command.clear();
        }
        // The wake gets no answer; the PC hears from the radio first when it sends the sync at
        // 1200 baud.
        awake = true;
        log("<00> wake | line at 300 baud");
        return;
    }
    if (speed != "1200") {
        // The byte is dropped without ending a command under way, though it has already restarted
        // the gap time.
        log(printable(std::string(1, static_cast<char>(byte))) + " | sent at " + speed +
            " baud, garbled, ignored");
        return;
    }
    if (command.empty()) {
        receive_between_commands(byte);
        return;
    }
    command += static_cast<char>(byte);
    size_t length = command_length();
    if (length > 0 && command.size() >= length) {
        execute();
        // Cleared after the handler has run, since handlers read the count, address and data from
        // command.
        command.clear();
    }
}

// A byte at 1200 baud outside a command: the sync, the start of a command
// or noise.
void Radio::receive_between_commands(uint8_t byte)
{
    if (byte == 0x00) {
        log("<00> at 1200 baud | no wake, ignored");
        return;
    }
    if (byte == 0x55) {
        // In programming mode a repeated sync is answered too. After G9 both flags are off and a
        // new wake is needed.
        if (!awake && !programming) {
            log("<55> sync | not awake, no answer");
            return;
        }
        if (opt.silent) {   // switched off: hears everything, says nothing
            // The mode is entered all the same, so that the commands that follow are collected and
            // logged instead of being taken for noise.
            programming = true;
            log("<55> sync | silent");
            return;
        }
        // Programming mode is not entered here. With --sync-zeros 3 the first three syncs get 00
        // and the fourth gets 55; the count is not refilled during the run.
        if (sync_zeros_left > 0) {
            --sync_zeros_left;
            log("<55> sync | answered 00");
            send(std::string(1, '\0'));
            return;
        }
        programming = true;
        log("<55> sync | answered 55, programming mode");
        // "U" is the character 0x55.
        send("U");
        return;
    }
    if (byte == 'G' && programming) {
        command.assign(1, 'G');
        return;
    }
    log(printable(std::string(1, static_cast<char>(byte))) +
        (programming ? " | not a command, ignored" : " | not in programming mode, ignored"));
}

void Radio::execute()
{
    std::string logged = printable(command);
    bool bad_hex = false;
    // Starts at 2, after the "G" and the code. A bad character is only noted in the log: the
    // command still runs on the value hex_value makes of it.
    for (size_t i = 2; i < command.size(); ++i)
        bad_hex = bad_hex || !is_hex(command[i]);
    if (bad_hex)
        logged += " | WARNING: not upper-case hex";
    if (const CommandRule* rule = command_rule())
        (this->*rule->handle)(logged);
    else
        log(logged + " | unknown command, ignored");
}

void Radio::identify(const std::string& logged)
{
    std::string answer;
    // Type code 0x21 and level 16 are answered as "2110".
    append_hex(answer, static_cast<uint8_t>(opt.wrong_type ? 0x00 : opt.type_code));
    append_hex(answer, static_cast<uint8_t>(opt.level));
    log(logged + " | answered " + answer);
    send(answer);
}

void Radio::read_block(const std::string& logged)
{
    int count = command_count();
    int address = command_address();
    std::string answer;
    for (int i = 0; i < count; ++i)
        append_hex(answer, address + i < SIM_MEMORY_SIZE ? memory[address + i] : 0xFF);
    // The cut counts characters, not bytes, so an odd number ends the answer in the middle of a
    // byte. A negative value means no cut.
    if (opt.cut_block >= 0 && static_cast<size_t>(opt.cut_block) < answer.size())
        answer.resize(static_cast<size_t>(opt.cut_block));
    log(logged + " | answered " + std::to_string(answer.size()) + " characters");
    send(answer);
}

void Radio::read_image(const std::string& logged)
{
    std::string answer;
    // The lowest bit is flipped in the answer only; the memory and its file keep the true value.
    for (int i = 0; i < SIM_MEMORY_SIZE; ++i)
        append_hex(answer, i == opt.corrupt_byte ? memory[i] ^ 0x01 : memory[i]);
    answer += '\r';
    // A cut of 1024 takes away just the carriage return, a cut of 1025 nothing.
    if (opt.cut_readback >= 0 && static_cast<size_t>(opt.cut_readback) < answer.size())
        answer.resize(static_cast<size_t>(opt.cut_readback));
    log(logged + " | answered " + std::to_string(answer.size()) + " characters");
    send(answer);
}

void Radio::write_record(const std::string& logged)
{
    // Records ignored here do not set dirty and do not count towards --unplug-after.
    if (opt.ignore_records || opt.silent) {
        log(logged + " | ignored");
        return;
    }
    int count = command_count();
    int address = command_address();
    int outside = 0;
    for (int i = 0; i < count; ++i) {
        // Byte i stands at characters 8 + 2i and 9 + 2i. Of 256 bytes sent to address 400, the
        // first 112 are stored and the other 144 are counted as outside.
        if (address + i < SIM_MEMORY_SIZE)
            memory[address + i] = hex_pair(command, 8 + 2 * static_cast<size_t>(i));
        else
            ++outside;
    }
    dirty = true;
    log(logged + " | stored" +
        (outside ? ", " + std::to_string(outside) + " bytes beyond the memory dropped" : ""));
    if (opt.unplug_after >= 0 && ++records_taken >= opt.unplug_after) {
        log("cable pulled out after " + std::to_string(records_taken) + " records");
        // Ends serve before the next byte is handled; since dirty is set, run then saves what was
        // stored.
        finished = true;
    }
}

void Radio::end_programming(const std::string& logged)
{
    log(logged + " | end of programming mode");
    programming = false;
    awake = false;
    // The save does not ask for dirty, so a session that only read also writes the file.
    if (!opt.silent)
        save_memory();
    if (opt.once)
        finished = true;
}

// Stop signals are held back except while waiting, so that one arriving
// between a check of stop_signal and the wait still ends the wait.
void Radio::catch_stop_signals()
{
    const int stops[] = {SIGINT, SIGTERM, SIGHUP};
    sigset_t stop_set;
    sigemptyset(&stop_set);
    for (int sig : stops)
        sigaddset(&stop_set, sig);
    ::sigprocmask(SIG_BLOCK, &stop_set, &wait_mask);
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : stops) {
        // wait_mask began as the mask the process was started with. Taking the stop signals out
        // lets them through during a wait even if they were blocked from the start.
        sigdelset(&wait_mask, sig);
        ::sigaction(sig, &sa, nullptr);
    }
    // With the signal ignored, writing to a closed pipe returns an error instead of ending the
    // process before its link is removed.
    std::signal(SIGPIPE, SIG_IGN);
}

// Takes what the line brings until a stop signal or the end of the run.
int Radio::serve()
{
    while (stop_signal == 0 && !finished) {
        struct pollfd pfd = {master, POLLIN, 0};
        // The one-second limit brings the loop round on a quiet line as well, so that
        // release_stale_exclusive gets its turn when no bytes come.
        struct timespec tick = {1, 0};
        int r = ::ppoll(&pfd, 1, &tick, &wait_mask);
        // Saved before release_stale_exclusive, whose system calls may change errno.
        int poll_errno = errno;
        release_stale_exclusive();
        if (r < 0 && poll_errno != EINTR) {
            std::fprintf(stderr, "qvrsim: %s\n", std::strerror(poll_errno));
            return 1;
        }
        // Nothing to read: either the second is over or a signal came in, and the loop condition
        // looks at stop_signal next.
        if (r <= 0)
            continue;
        uint8_t buf[256];
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {   // cannot happen while the slave is held open
            std::fprintf(stderr, "qvrsim: the pseudo-terminal closed\n");
            return 1;
        }
        // Both conditions are tested for each byte, so what follows the last G9 in the same read
        // is not handled.
        for (ssize_t i = 0; i < n && stop_signal == 0 && !finished; ++i)
            receive(buf[i]);
    }
    return 0;
}

int Radio::run()
{
    sync_zeros_left = opt.sync_zeros;
    if (!opt.log.empty()) {
        log_file = std::fopen(opt.log.c_str(), "a");
        if (!log_file) {
            std::fprintf(stderr, "qvrsim: cannot open the log file %s: %s\n", opt.log.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    // Comes before the terminal and the link are made, so that a stop signal from here on leads
    // through the clean-up below instead of ending the process at once.
    catch_stop_signals();
    int code = 1;
    if (load_memory() && open_pty()) {
        log("radio on " + slave_name + " (link " + opt.link + ")");
        std::printf("qvrsim: radio on %s, link %s\n", slave_name.c_str(), opt.link.c_str());
        // Flushed at once for a program that starts the simulator through a pipe and waits for
        // this line; by then the link is in place.
        std::fflush(stdout);
        code = serve();
        if (stop_signal != 0)
            log("stopped by signal " + std::to_string(static_cast<int>(stop_signal)));
        // Records already taken stay in the radio's memory, as in a real one.
        if (dirty && !save_memory())
            code = 1;
    }
    // Also reached when loading or opening failed. Each step below checks whether its own resource
    // was ever obtained.
    remove_link();
    if (slave >= 0)
        ::close(slave);
    if (master >= 0)
        ::close(master);
    if (log_file)
        std::fclose(log_file);
    return code;
}

}  // namespace

int sim_parse_args(int argc, char** argv, SimOptions& o, std::string& message)
{
    // Returns 0 when the options are ready, 1 when message holds the help or version text, and 2
    // when it holds an error. When an option is repeated, the last value stays.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            message = help_text;
            return 1;
        }
        if (arg == "--version") {
            message = "qvrsim " QVR_VERSION "\n";
            return 1;
        }
        const OptionRule* rule = nullptr;
        for (const OptionRule& r : option_rules)
            if (arg == r.name)
                rule = &r;
        if (!rule) {
            message = "qvrsim: unknown option " + arg + " (see qvrsim --help)";
            return 2;
        }
        // The next argument is offered to flags too, but they take 0 of it: in "--once --silent"
        // the second word is read as an option in its own turn. At the end of the line null is
        // passed, which paths and numbers refuse.
        int taken = set_option(*rule, i + 1 < argc ? argv[i + 1] : nullptr, o, message);
        if (taken < 0)
            return 2;
        i += taken;
    }
    // Tested after the loop, so --help and --version work without a link.
    if (o.link.empty()) {
        message = "qvrsim: --link PATH is required (see qvrsim --help)";
        return 2;
    }
    return 0;
}

void sim_factory_memory(int band, uint8_t memory[SIM_MEMORY_SIZE])
{
    std::memset(memory, 0xFF, SIM_MEMORY_SIZE);
    // An unknown band falls back to band 0, which keeps the table index below in range.
    if (band < 0 || band >= BAND_COUNT)
        band = 0;
    // Value i of the band goes to the place the offset table names for it; the other bytes keep
    // the FF set above.
    for (int i = 0; i < TRACKING_VALUE_COUNT; ++i)
        memory[TRACKING_IMAGE_OFFSET[i]] = FACTORY_TRACKING[band][i];
}

int sim_run(const SimOptions& options)
{
    Radio radio(options);
    return radio.run();
}
