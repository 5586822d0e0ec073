// The radio protocol of the writer, the reader and maintenance, run through
// the serial port driver over a real pseudo-terminal whose other side is
// played by the scripted radio (fuzz/scripted_radio.h). Slow beside
// fuzz_radio, which runs the same transfers over a line in memory: this one
// covers what only the driver and a terminal show (its ring, flushes, a
// hang-up seen by poll).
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
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "fuzz/scripted_radio.h"
#include "radiolink/comm_port.h"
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

fuzz::ScriptedRadio radio;
int master = -1;
int slave = -1;

// Takes what the program has sent so far.
void radio_listen()
{
    if (master < 0)
        return;
    uint8_t buf[1024];
    for (;;) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            radio.receive(buf[i]);
    }
}

void radio_send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;   // the terminal's buffer is full: the rest is lost, as on a line
        done += static_cast<size_t>(n);
    }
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
    if (master >= 0) {
        long long passed = 0;
        std::string out = radio.turn(static_cast<long long>(timeout_ms) * 1000000LL, passed);
        pass_time(passed);
        if (!out.empty()) {
            radio_send(out);
            // Ready to read: a read of the terminal takes what was just sent
            // (the system hands it over before it reports nothing there).
            for (nfds_t k = 0; k < n; ++k)
                fds[k].revents = static_cast<short>(fds[k].events & POLLIN);
            return 1;
        }
        if (!radio.hung_up)
            return 0;
        ::close(master);
        master = -1;
    }
    return real_poll(fds, n, 0);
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

SerialLine line(0);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzz::check;
    if (size < 1)
        return 0;
    struct termios raw;
    std::memset(&raw, 0, sizeof raw);
    ::cfmakeraw(&raw);
    check(::openpty(&master, &slave, nullptr, &raw, nullptr) == 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    std::string ports = std::string("COM1=") + ::ttyname(slave) + "\n";
    fuzz::scratch_file("qvr.ports", reinterpret_cast<const uint8_t*>(ports.data()), ports.size());
    radio.reset(data + 1, size - 1);

    static uint8_t image[IMAGE_SIZE], scratch[IMAGE_SIZE];
    for (int i = 0; i < LINK_IMAGE_SIZE; ++i)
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
    fuzz::run_transfer(data[0], line, radio, image, scratch);
    radio_listen();
    comm_close(1);
    virtual_time = false;

    // Every command the program sent was one a radio knows, whole.
    check(!radio.malformed);
    // However the radio behaved, the transfer ended within the protocol's
    // time-outs: 2000 sync attempts of 2 s are the longest wait there is.
    check(time_offset_ns < 4200LL * 1000000000LL);

    if (master >= 0)
        ::close(master);
    ::close(slave);
    master = slave = -1;
    radio.release();
    return 0;
}
