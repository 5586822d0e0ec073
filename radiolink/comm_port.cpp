#include "radiolink/comm_port.h"

#include "platform/platform.h"
#include "platform/port_access.h"
#include "platform/ports.h"
#include "platform/terminate.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The open failure's second line fits under its first in the message box.
constexpr size_t OPEN_FAILURE_WIDTH = 44;
// Longest wait for the previous byte to leave before a write counts as failed.
constexpr long TX_DEADLINE_CS = 200;

struct PortState {
    int fd = -1;
    bool lost = false;   // end of file or I/O error seen: nothing more arrives
    termios saved{};     // settings found at opening, put back at closing
};

PortState ports[2];
// Why the last open of each port failed.
PortAccess open_failures[2];
ReceiveRing rings[2] = {{0, 0, 0, RING_SIZE, {}}, {0, 0, 0, RING_SIZE, {}}};

int index_of(int port_index)
{
    return port_index == 1 ? 1 : 0;
}

int index_of_number(int port_number)
{
    return port_number == 2 ? 1 : 0;
}

bool usable(const PortState& p)
{
    return p.fd >= 0 && !p.lost;
}

void sleep_ms(long ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    ::nanosleep(&ts, nullptr);
}

// Moves what the system holds for the port into its ring; bytes beyond the
// ring's room are read and dropped.
void pump(int i)
{
    PortState& p = ports[i];
    if (!usable(p))
        return;
    uint8_t buf[512];
    for (;;) {
        ssize_t n = ::read(p.fd, buf, sizeof buf);
        if (n > 0) {
            for (ssize_t k = 0; k < n; ++k)
                ring_store(rings[i], buf[k]);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        p.lost = true;   // end of file or an I/O error: the device went away
        return;
    }
}

// Waits up to timeout_cs for input on the port. A port that is not open or
// was lost can receive nothing: the wait simply passes.
void wait_input(int i, long timeout_cs)
{
    PortState& p = ports[i];
    if (!usable(p)) {
        delay_cs(timeout_cs);
        return;
    }
    struct pollfd pfd = {p.fd, POLLIN, 0};
    int r = ::poll(&pfd, 1, static_cast<int>(timeout_cs * 10));
    if (r > 0 && !(pfd.revents & POLLIN))
        p.lost = true;   // hang-up or error without data
}

int output_queued(PortState& p)
{
    int queued = 0;
    if (::ioctl(p.fd, TIOCOUTQ, &queued) != 0) {
        p.lost = true;
        return -1;
    }
    return queued;
}

speed_t speed_of_divisor(uint16_t divisor)
{
    static const struct {
        long baud;
        speed_t speed;
    } speeds[] = {{50, B50},     {75, B75},       {110, B110},     {150, B150},
                  {200, B200},   {300, B300},     {600, B600},     {1200, B1200},
                  {1800, B1800}, {2400, B2400},   {4800, B4800},   {9600, B9600},
                  {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    if (divisor == 0 || 115200 % divisor != 0)
        return B0;
    long baud = 115200 / divisor;
    for (const auto& s : speeds)
        if (s.baud == baud)
            return s.speed;
    return B0;
}

// Ending the program by a signal closes the ports, so that the device is
// unlocked and gets its settings back. Only system calls, no allocation.
void close_ports_at_termination()
{
    comm_close(1);
    comm_close(2);
}

}  // namespace

bool ring_store(ReceiveRing& ring, uint8_t byte)
{
    if (ring.count >= RING_SIZE)
        return false;
    ring.buffer[ring.head] = byte;
    ++ring.count;
    if (++ring.head >= RING_SIZE)
        ring.head = 0;
    return true;
}

int ring_take(ReceiveRing& ring)
{
    if (ring.count <= 0)
        return 0;
    int byte = ring.buffer[ring.tail];
    if (++ring.tail >= ring.size)
        ring.tail = 0;
    --ring.count;
    return byte;
}

ReceiveRing& comm_ring(int port_index)
{
    return rings[index_of(port_index)];
}

int comm_open(int port_number)
{
    int i = index_of_number(port_number);
    PortState& p = ports[i];
    if (p.fd >= 0)
        return 1;
    std::string device = port_device(i == 1 ? PORT_COM2 : PORT_COM1);
    int fd = port_open_exclusive(device, open_failures[i]);
    if (fd < 0)
        return 0;
    termios t{};
    if (::tcgetattr(fd, &p.saved) != 0) {
        open_failures[i] = port_access_of_error(device, errno);
        port_release(fd);
        return 0;
    }
    t = p.saved;
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN 1 an empty line reads as EAGAIN, so that a read of 0 bytes
    // means what it says: the device has gone.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B1200);
    ::cfsetospeed(&t, B1200);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        open_failures[i] = port_access_of_error(device, errno);
        port_release(fd);
        return 0;
    }
    // DTR and RTS on: the programming cable may draw its power from them.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines);
    p.fd = fd;
    p.lost = false;
    at_termination(close_ports_at_termination);
    return 1;
}

int comm_close(int port_number)
{
    PortState& p = ports[index_of_number(port_number)];
    if (p.fd < 0)
        return 0;
    // The last command ("G9") must reach the radio: give the line a bounded
    // time to send what it holds, and the character in the shift register
    // time to leave, then drop whatever is still queued, so that closing never
    // waits on a stuck line.
    if (comm_wait_tx_empty(index_of_number(port_number)))
        delay_cs(2);
    ::tcflush(p.fd, TCIOFLUSH);
    ::tcsetattr(p.fd, TCSANOW, &p.saved);
    port_release(p.fd);
    p.fd = -1;
    p.lost = false;
    return 1;
}

const PortAccess& comm_open_failure(int port_number)
{
    return open_failures[index_of_number(port_number)];
}

std::string comm_open_failure_line(int port_number)
{
    int i = index_of_number(port_number);
    // A refused map file gives no port a device: it is the reason.
    if (!ports_problem().empty())
        return ports_problem().substr(0, OPEN_FAILURE_WIDTH);
    std::string line = std::string(i == 1 ? "COM2 " : "COM1 ") +
                       port_access_reason(open_failures[i]) + ": ";
    std::string device = port_device(i == 1 ? PORT_COM2 : PORT_COM1);
    size_t room = OPEN_FAILURE_WIDTH > line.size() ? OPEN_FAILURE_WIDTH - line.size() : 0;
    if (device.size() > room && room > 3)
        device = "..." + device.substr(device.size() - (room - 3));
    return (line + device).substr(0, OPEN_FAILURE_WIDTH);
}

unsigned comm_base_address(int port_number)
{
    int i = index_of_number(port_number);
    unsigned base = i == 1 ? 0x2F8 : 0x3F8;
    if (ports[i].fd >= 0)
        return base;
    std::string device = port_device(i == 1 ? PORT_COM2 : PORT_COM1);
    struct stat st;
    if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return 0;
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY ? base : 0;   // EBUSY: held exclusively by a program
    bool terminal = ::isatty(fd);
    ::close(fd);
    return terminal ? base : 0;
}

int comm_set_line(int port_index, uint16_t divisor, int word_code, int parity_code, int two_stop)
{
    int format = ((word_code & 3) ^ ((two_stop & 1) * 4) ^ ((parity_code & 3) * 8)) & 0x1F;
    int i = index_of(port_index);
    PortState& p = ports[i];
    if (!usable(p))
        return format;
    termios t{};
    if (::tcgetattr(p.fd, &t) != 0)
        return format;
    static const tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
    t.c_cflag |= sizes[format & 3];
    if (format & 4)
        t.c_cflag |= CSTOPB;
    if (format & 8)
        t.c_cflag |= PARENB | ((format & 0x10) ? 0 : PARODD);
    speed_t speed = speed_of_divisor(divisor);
    if (speed != B0) {
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
    }
    // A byte still on its way would be garbled by a change of speed.
    comm_wait_tx_empty(i);
    ::tcsetattr(p.fd, TCSANOW, &t);
    return format;
}

int comm_line_status(int port_index)
{
    int i = index_of(port_index);
    PortState& p = ports[i];
    if (!usable(p))
        return 0;
    pump(i);
    int status = rings[i].count > 0 ? 0x01 : 0;
    if (usable(p) && output_queued(p) == 0)
        status |= 0x60;
    return status;
}

int comm_flush(int port_index)
{
    int i = index_of(port_index);
    PortState& p = ports[i];
    if (usable(p)) {
        ::tcflush(p.fd, TCIFLUSH);
        pump(i);
    }
    rings[i].count = 0;
    rings[i].head = 0;
    rings[i].tail = 0;
    return 0;
}

int comm_rx_count(int port_index)
{
    int i = index_of(port_index);
    pump(i);
    return rings[i].count;
}

int comm_get(int port_index)
{
    int i = index_of(port_index);
    pump(i);
    return ring_take(rings[i]);
}

int comm_read_byte(int port_index, long timeout_cs)
{
    int i = index_of(port_index);
    long start = now_cs();
    for (;;) {
        pump(i);
        if (rings[i].count > 0)
            return ring_take(rings[i]);
        long elapsed = now_cs() - start;
        if (elapsed >= timeout_cs)
            return -1;
        wait_input(i, timeout_cs - elapsed);
    }
}

int comm_wait_tx_empty(int port_index)
{
    PortState& p = ports[index_of(port_index)];
    long start = now_cs();
    while (usable(p)) {
        int queued = output_queued(p);
        if (queued == 0)
            return 1;
        if (queued < 0 || now_cs() - start >= TX_DEADLINE_CS)
            return 0;
        sleep_ms(1);
    }
    return 0;
}

int comm_write_byte(int byte, int port_index)
{
    PortState& p = ports[index_of(port_index)];
    if (!comm_wait_tx_empty(port_index))
        return 0;
    uint8_t b = static_cast<uint8_t>(byte);
    long start = now_cs();
    while (usable(p)) {
        ssize_t n = ::write(p.fd, &b, 1);
        if (n == 1)
            return 1;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (now_cs() - start >= TX_DEADLINE_CS)
                return 0;
            sleep_ms(1);
            continue;
        }
        p.lost = true;
    }
    return 0;
}
