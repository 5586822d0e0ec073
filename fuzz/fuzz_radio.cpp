// A radio that answers anything: the programming protocol of the writer,
// the reader and maintenance, run over a real pseudo-terminal whose other
// side is played by this target from the fuzzer's input. The input is a
// script of what the radio does whenever the program waits for it: answer
// the last command correctly, in part or altered, send arbitrary bytes, stay
// silent for a while, or hang up.
//
// Time is virtual while a transfer runs: the clock, the pauses and the
// waits of the driver go through the definitions below, so a silence of
// two seconds costs nothing, and the script's radio acts at the moment the
// program waits. The product code is used as it is.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "radiolink/comm_port.h"
#include "fuzz/fuzz_support.h"
#include "radiolink/radio_link.h"

namespace {

// --- Virtual time ---------------------------------------------------------------

bool virtual_time = false;
long long time_offset_ns = 0;

long long real_ns(clockid_t clock)
{
    // The system's own clock_gettime, which reads the clock without a
    // system call.
    using ClockFn = int (*)(clockid_t, struct timespec*);
    static const ClockFn system_clock =
        reinterpret_cast<ClockFn>(::dlsym(RTLD_NEXT, "clock_gettime"));
    struct timespec ts;
    if (system_clock)
        system_clock(clock, &ts);
    else
        ::syscall(SYS_clock_gettime, clock, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

long long now_ns()
{
    return real_ns(CLOCK_MONOTONIC) + time_offset_ns;
}

void pass_time(long long ns)
{
    if (ns > 0)
        time_offset_ns += ns;
}

// --- The radio's side -------------------------------------------------------------

enum Op { ANSWER, DATA, SILENCE, HANG_UP, ANSWER_PART, ANSWER_ALTERED, RADIO_ANSWERS_ALL, OP_COUNT };

struct Step {
    Op op;
    std::string bytes;   // DATA
    long long ns = 0;    // SILENCE: what is left of it
    size_t n = 0;        // ANSWER_PART: characters sent; ANSWER_ALTERED: position
    uint8_t value = 0;   // ANSWER_ALTERED: the character put there
};

struct Radio {
    int master = -1;
    int slave = -1;
    std::vector<Step> script;
    size_t next = 0;
    bool answers_all = false;
    uint8_t memory[512];
    std::string command;               // the command being received
    std::deque<std::string> answers;   // answers owed, oldest first
    bool malformed = false;            // the program sent something no radio knows
} radio;

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

long hex_field(const std::string& s, size_t at, size_t digits)
{
    long v = 0;
    for (size_t i = 0; i < digits; ++i) {
        int d = hex_value(s[at + i]);
        if (d < 0) {
            radio.malformed = true;
            return 0;
        }
        v = v * 16 + d;
    }
    return v;
}

std::string hex_of(const uint8_t* bytes, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// One character the program sent, taken the way a radio takes it.
void radio_receive(uint8_t c)
{
    std::string& cmd = radio.command;
    if (c == 0x00) {
        cmd.clear();   // the wake byte; it abandons a command half received
        return;
    }
    if (cmd.empty()) {
        if (c == 0x55) {
            radio.answers.push_back("U");
            return;
        }
        if (c != 'G') {
            radio.malformed = true;
            return;
        }
    }
    cmd += static_cast<char>(c);
    if (cmd.size() < 2)
        return;
    switch (cmd[1]) {
    case '2':
        radio.answers.push_back("2110");
        break;
    case '7':
        radio.answers.push_back(hex_of(radio.memory, 512) + "\r");
        break;
    case '9':
        break;
    case '4':
        if (cmd.size() < 8)
            return;
        {
            long count = hex_field(cmd, 2, 2), address = hex_field(cmd, 4, 4);
            if (address + count > 512)
                radio.malformed = true;
            else
                radio.answers.push_back(hex_of(radio.memory + address, count));
        }
        break;
    case '1':
        if (cmd.size() < 8 || cmd.size() < 8 + 2 * static_cast<size_t>(hex_field(cmd, 2, 2)))
            return;
        {
            long count = hex_field(cmd, 2, 2), address = hex_field(cmd, 4, 4);
            if (address + count > 512) {
                radio.malformed = true;
            } else {
                for (long i = 0; i < count; ++i)
                    radio.memory[address + i] = static_cast<uint8_t>(hex_field(cmd, 8 + 2 * i, 2));
            }
        }
        break;
    default:
        radio.malformed = true;
        break;
    }
    cmd.clear();
}

// Takes what the program has sent so far.
void radio_listen()
{
    if (radio.master < 0)
        return;
    uint8_t buf[1024];
    for (;;) {
        ssize_t n = ::read(radio.master, buf, sizeof buf);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            radio_receive(buf[i]);
    }
}

void radio_send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(radio.master, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;   // the terminal's buffer is full: the rest is lost, as on a line
        done += static_cast<size_t>(n);
    }
}

std::string take_answer()
{
    if (radio.answers.empty())
        return std::string();
    std::string a = radio.answers.front();
    radio.answers.pop_front();
    return a;
}

int real_poll(struct pollfd* fds, nfds_t n, int timeout_ms)
{
    struct timespec ts = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    return static_cast<int>(::syscall(SYS_ppoll, fds, n, timeout_ms < 0 ? nullptr : &ts, nullptr, 0));
}

// The program waits up to timeout_ms for the radio: the script's next steps
// happen now.
int radio_turn(struct pollfd* fds, nfds_t n, int timeout_ms)
{
    radio_listen();
    long long wait_ns = static_cast<long long>(timeout_ms) * 1000000LL;
    for (;;) {
        if (radio.master < 0)
            return real_poll(fds, n, 0);
        std::string out;
        if (radio.answers_all) {
            while (!radio.answers.empty())
                out += take_answer();
        } else if (radio.next < radio.script.size()) {
            Step& s = radio.script[radio.next];
            switch (s.op) {
            case ANSWER:
                out = take_answer();
                break;
            case DATA:
                out = s.bytes;
                break;
            case ANSWER_PART:
                out = take_answer().substr(0, s.n);
                break;
            case ANSWER_ALTERED:
                out = take_answer();
                if (!out.empty())
                    out[s.n % out.size()] = static_cast<char>(s.value);
                break;
            case SILENCE:
                if (s.ns >= wait_ns) {
                    s.ns -= wait_ns;
                    pass_time(wait_ns);
                    return 0;
                }
                pass_time(s.ns);
                ++radio.next;
                wait_ns -= s.ns;
                continue;
            case HANG_UP:
                ::close(radio.master);
                radio.master = -1;
                ++radio.next;
                continue;
            case RADIO_ANSWERS_ALL:
                radio.answers_all = true;
                ++radio.next;
                continue;
            case OP_COUNT:
                break;
            }
            ++radio.next;
        }
        if (out.empty()) {
            if (radio.answers_all || radio.next >= radio.script.size()) {
                pass_time(wait_ns);   // nothing more comes: the whole time-out passes
                return 0;
            }
            continue;
        }
        radio_send(out);
        // Ready to read: a read of the terminal takes what was just sent
        // (the system hands it over before it reports nothing there).
        for (nfds_t k = 0; k < n; ++k)
            fds[k].revents = static_cast<short>(fds[k].events & POLLIN);
        return 1;
    }
}

void parse_script(const uint8_t* data, size_t size)
{
    radio.script.clear();
    size_t i = 0;
    auto next_byte = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    while (i < size && radio.script.size() < 256) {
        Step s;
        s.op = static_cast<Op>(next_byte() % OP_COUNT);
        if (s.op == DATA) {
            size_t n = next_byte() % 32 + 1;
            for (size_t k = 0; k < n && i < size; ++k)
                s.bytes += static_cast<char>(next_byte());
        } else if (s.op == SILENCE) {
            s.ns = static_cast<long long>(next_byte()) * 20000000LL;   // up to 5.1 s
        } else if (s.op == ANSWER_PART) {
            s.n = next_byte() * 5u;
        } else if (s.op == ANSWER_ALTERED) {
            s.n = next_byte() * 5u;
            s.value = next_byte();
        }
        radio.script.push_back(s);
    }
}

}  // namespace

// --- The system calls the driver's waits go through -------------------------------

extern "C" int clock_gettime(clockid_t clock, struct timespec* ts)
{
    long long ns = virtual_time && clock == CLOCK_MONOTONIC ? now_ns() : real_ns(clock);
    ts->tv_sec = static_cast<time_t>(ns / 1000000000LL);
    ts->tv_nsec = static_cast<long>(ns % 1000000000LL);
    return 0;
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request,
                               struct timespec* remain)
{
    if (!virtual_time || clock != CLOCK_MONOTONIC)
        return static_cast<int>(::syscall(SYS_clock_nanosleep, clock, flags, request, remain));
    radio_listen();
    long long ns = static_cast<long long>(request->tv_sec) * 1000000000LL + request->tv_nsec;
    pass_time(flags & TIMER_ABSTIME ? ns - now_ns() : ns);
    return 0;
}

extern "C" int nanosleep(const struct timespec* request, struct timespec* remain)
{
    if (!virtual_time)
        return static_cast<int>(::syscall(SYS_nanosleep, request, remain));
    radio_listen();
    pass_time(static_cast<long long>(request->tv_sec) * 1000000000LL + request->tv_nsec);
    return 0;
}

extern "C" int poll(struct pollfd* fds, nfds_t n, int timeout_ms)
{
    if (!virtual_time || timeout_ms <= 0)
        return real_poll(fds, n, timeout_ms < 0 ? -1 : 0);
    return radio_turn(fds, n, timeout_ms);
}

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

SerialLine line(0);

bool level_in_range(int level)
{
    return level >= 0 && level <= 255;
}

// The transfers of the programs, as they run them.
void writer_transfer(uint8_t* image, uint8_t* scratch)
{
    int level = -1;
    LinkResult begun = link_begin_write(line, image, level);
    check(begun == LinkResult::done || begun == LinkResult::no_answer ||
          begun == LinkResult::wrong_radio_type);
    check(begun != LinkResult::done || level_in_range(level));
    if (begun == LinkResult::done && link_write_image(line, image, 512) == LinkResult::done) {
        LinkResult verified = link_verify_image(line, image, scratch, 512);
        check(verified == LinkResult::done || verified == LinkResult::verify_differs ||
              verified == LinkResult::read_failed);
        check(verified != LinkResult::done || std::memcmp(image, scratch, 512) == 0);
    }
    link_end(line);
}

void reader_transfer(uint8_t* image, RadioTypes types, bool write_tracking)
{
    int level = -1;
    LinkResult read = link_begin_read(line, image, 512, types, level);
    check(read == LinkResult::done || read == LinkResult::no_answer ||
          read == LinkResult::wrong_radio_type || read == LinkResult::read_failed);
    check(read == LinkResult::wrong_radio_type || read == LinkResult::no_answer ||
          level_in_range(level));
    if (read == LinkResult::done && write_tracking) {
        static const struct {
            int address, count;
        } records[] = {{288, 3}, {301, 2}, {314, 6}, {333, 1}, {362, 4}, {394, 4}};
        for (const auto& r : records)
            if (link_write_record(line, image + r.address, r.count, r.address) != LinkResult::done)
                break;
    }
    link_end(line);
}

void raw_transfer(uint8_t* image, uint8_t* scratch)
{
    link_set_speed(line);
    if (link_handshake(line) == LinkResult::done &&
        link_write_image(line, image, 512) == LinkResult::done) {
        LinkResult verified = link_verify_image(line, image, scratch, 512);
        check(verified == LinkResult::done || verified == LinkResult::verify_differs ||
              verified == LinkResult::read_failed);
    }
    link_end(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    struct termios raw;
    std::memset(&raw, 0, sizeof raw);
    ::cfmakeraw(&raw);
    check(::openpty(&radio.master, &radio.slave, nullptr, &raw, nullptr) == 0);
    ::fcntl(radio.master, F_SETFL, O_NONBLOCK);
    std::string ports = std::string("COM1=") + ::ttyname(radio.slave) + "\n";
    fuzz::scratch_file("qvr.ports", reinterpret_cast<const uint8_t*>(ports.data()), ports.size());

    parse_script(data + 1, size - 1);
    radio.next = 0;
    radio.answers_all = false;
    radio.answers.clear();
    radio.command.clear();
    radio.malformed = false;
    for (int i = 0; i < 512; ++i)
        radio.memory[i] = static_cast<uint8_t>(i * 7 + 1);

    static uint8_t image[512], scratch[512];
    for (int i = 0; i < 512; ++i)
        image[i] = static_cast<uint8_t>(i * 3);
    std::memset(scratch, 0, sizeof scratch);

    time_offset_ns = 0;
    virtual_time = true;
    // The port map is read from the current folder when the port opens.
    int cwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(cwd >= 0 && ::chdir(fuzz::scratch_dir().c_str()) == 0);
    check(comm_open(1) == 1);
    check(::fchdir(cwd) == 0);
    ::close(cwd);
    switch (data[0] % 4) {
    case 0: writer_transfer(image, scratch); break;
    case 1: reader_transfer(image, RADIO_TYPES_TOOLS, false); break;
    case 2: reader_transfer(image, RADIO_TYPES_MAIN_PROGRAM, data[0] & 4); break;
    default: raw_transfer(image, scratch); break;
    }
    radio_listen();
    comm_close(1);
    virtual_time = false;

    // Every command the program sent was one a radio knows, whole.
    check(!radio.malformed);
    // However the radio behaved, the transfer ended within the protocol's
    // time-outs: 2000 sync attempts of 2 s are the longest wait there is.
    check(time_offset_ns < 4200LL * 1000000000LL);

    if (radio.master >= 0)
        ::close(radio.master);
    ::close(radio.slave);
    radio.master = radio.slave = -1;
    return 0;
}
