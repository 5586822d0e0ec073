// The serial port driver on a real pseudo-terminal pair: the test holds the
// master side, COM1 and COM2 are mapped to slave devices through qvr.ports.
#include <gtest/gtest.h>

#include "tests/sim_process.h"
#include "radiolink/comm_port.h"
#include "tests/radiolink/message_stub.h"
#include "platform/platform.h"
#include "transfer/transfer.h"

#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <termios.h>

using namespace testutil;

namespace {

// A pseudo-terminal pair seen from the cable's end. slave stays empty when the master cannot be
// opened, granted or unlocked, which SetUp checks before anything uses it. close() resets master
// to -1, so a test may close it early and the destructor does nothing more.
struct Pty {
    int master = -1;
    std::string slave;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = ::ptsname(master);
    }
    ~Pty() { close(); }
    void close()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    // A write may take only part of the bytes, so the loop continues from where it stopped. The
    // master is non-blocking: a full terminal buffer fails the assertion instead of hanging the
    // test.
    void send(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    }
    // Collects up to n bytes and returns what it has once 3 seconds pass without any, so a missing
    // byte shows as a short string in the caller's comparison.
    std::string receive(size_t n)
    {
        std::string got;
        while (got.size() < n) {
            struct pollfd pfd = {master, POLLIN, 0};
            if (::poll(&pfd, 1, 3000) <= 0)
                break;
            char buf[512];
            // Never reads beyond n, so that later bytes stay in the terminal for the next
            // receive().
            ssize_t r = ::read(master, buf, std::min(sizeof buf, n - got.size()));
            if (r <= 0)
                break;
            got.append(buf, static_cast<size_t>(r));
        }
        return got;
    }
};

// Writes the characters of text one by one; the number that went out.
int send_text(const char* text, int port_index)
{
    int sent = 0;
    // Stops at the first byte the port refuses; on a port that is not open the result is therefore
    // 0.
    while (text[sent] && comm_write_byte(static_cast<unsigned char>(text[sent]), port_index))
        ++sent;
    return sent;
}

// User plus system time of the whole process in hundredths of a second: 1 s and 250000 us give 100
// + 25 = 125.
long cpu_cs()
{
    struct rusage ru;
    ::getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 100 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 10000;
}

// Ports are opened and closed by number (1 is COM1, 2 is COM2), but bytes, rings and line status
// are addressed by index (0 is COM1, 1 is COM2).
class CommPortTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string old_cwd = current_directory();
    Pty pty;

    void SetUp() override
    {
        ASSERT_FALSE(pty.slave.empty());
        // Must come before map_ports, which writes qvr.ports by a relative name and would
        // otherwise put it in the directory the tests were started from.
        ASSERT_TRUE(change_directory(dir.path()));
        map_ports(pty.slave, (dir / "no-such-device"));
        shown_messages.clear();
        comm_flush(0);
        comm_flush(1);
    }
    // Closes both ports whether or not the test opened them, as closing one that is not open just
    // returns 0. The old directory is restored before dir is destroyed.
    void TearDown() override
    {
        comm_close(1);
        comm_close(2);
        change_directory(old_cwd);
    }
    void map_ports(const std::string& com1, const std::string& com2)
    {
        write_file("qvr.ports", "COM1=" + com1 + "\nCOM2=" + com2 + "\n");
    }
    // Lets bytes sent by the master reach the port's ring.
    void await_ring(int index, int count)
    {
        ASSERT_TRUE(wait_for([&] { return comm_rx_count(index) >= count; }));
    }
};

}  // namespace

TEST(ReceiveRing, WrapsFromTheLastIndexToTheFirst)
{
    // Empty, with head (next slot to fill) and tail (next slot to take) both on the last slot,
    // 12287. The first store fills it and wraps head to 0, the second fills slot 0 and leaves head
    // at 1.
    static ReceiveRing ring{0, RING_SIZE - 1, RING_SIZE - 1, RING_SIZE, {}};
    EXPECT_TRUE(ring_store(ring, 0xA1));
    EXPECT_TRUE(ring_store(ring, 0xA2));
    EXPECT_EQ(ring.buffer[12287], 0xA1);
    EXPECT_EQ(ring.buffer[0], 0xA2);
    EXPECT_EQ(ring.head, 1);
    EXPECT_EQ(ring_take(ring), 0xA1);
    EXPECT_EQ(ring.tail, 0);
    EXPECT_EQ(ring_take(ring), 0xA2);
    EXPECT_EQ(ring.count, 0);
    // An empty take leaves tail where it is. Since 0 is also a valid byte, a caller has to look at
    // the count to tell the two apart.
    EXPECT_EQ(ring_take(ring), 0);   // empty: 0, not -1
    EXPECT_EQ(ring.tail, 1);
}

TEST_F(CommPortTest, EmptyRingAndTimeouts)
{
    ASSERT_EQ(comm_open(1), 1);
    EXPECT_EQ(comm_rx_count(0), 0);
    EXPECT_EQ(comm_get(0), 0);

    long t0 = now_cs();
    // Unlike comm_get, comm_read_byte reports "nothing there" as -1, which no byte can equal. Its
    // time-out is in hundredths of a second.
    EXPECT_EQ(comm_read_byte(0, 0), -1);
    EXPECT_LT(now_cs() - t0, 50);   // does not wait

    t0 = now_cs();
    EXPECT_EQ(comm_read_byte(0, 30), -1);
    EXPECT_GE(now_cs() - t0, 30);

    // A value above 0x7F shows that bytes come back unsigned: sign extension would turn 0xC3 into
    // a negative number.
    pty.send("\xC3");
    await_ring(0, 1);
    EXPECT_EQ(comm_read_byte(0, 0), 0xC3);   // waiting byte, even with time-out 0
    EXPECT_EQ(comm_rx_count(0), 0);
}

TEST_F(CommPortTest, RingCarriesBytesInOrderAcrossTheWrapAndDropsOverflow)
{
    ASSERT_EQ(comm_open(1), 1);
    // 12287 bytes in, 12287 out: both indexes stand at the last slot.
    std::string block(4096, '\0');
    // 7 is odd, so every 256 consecutive bytes hold each value once, including those a terminal
    // not in raw mode would treat as control characters.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    int fed = 0;
    // Sent as 4096 + 4096 + 4095 bytes, each block awaited before the next so that the terminal's
    // own buffer does not fill up.
    while (fed < RING_SIZE - 1) {
        int n = std::min<int>(4096, RING_SIZE - 1 - fed);
        pty.send(block.substr(0, static_cast<size_t>(n)));
        fed += n;
        await_ring(0, fed);
    }
    for (int i = 0; i < RING_SIZE - 1; ++i)
        ASSERT_EQ(comm_get(0), static_cast<uint8_t>(block[static_cast<size_t>(i % 4096)]));
    EXPECT_EQ(comm_ring(0).tail, 12287);
    pty.send("\x11\x22");
    await_ring(0, 2);
    // The two bytes went into slots 12287 and 0. 0x11 is also XON, which would be swallowed if
    // software flow control were on.
    EXPECT_EQ(comm_ring(0).head, 1);
    EXPECT_EQ(comm_get(0), 0x11);
    EXPECT_EQ(comm_get(0), 0x22);

    // More than the ring holds: the surplus is dropped, nothing overwritten.
    for (int i = 0; i < 4; ++i) {
        pty.send(std::string(4000, static_cast<char>('a' + i)));
        // The counts awaited are 4000, 8000, 12000 and then 12288: of the last block only 288
        // bytes fit, and the other 3712 are dropped.
        ASSERT_TRUE(wait_for([&] { return comm_rx_count(0) >= std::min(RING_SIZE, 4000 * (i + 1)); }));
    }
    EXPECT_EQ(comm_rx_count(0), RING_SIZE);
    EXPECT_EQ(comm_get(0), 'a');
    // Takes 12286 bytes; with the 'a' before them that makes 12287, leaving exactly one in the
    // ring.
    for (int i = 1; i < RING_SIZE - 1; ++i)
        comm_get(0);
    EXPECT_EQ(comm_get(0), 'd');   // byte 12288 is the 288th of the fourth block
    EXPECT_EQ(comm_rx_count(0), 0);
}

TEST_F(CommPortTest, SendsAndFlushes)
{
    ASSERT_EQ(comm_open(1), 1);
    EXPECT_EQ(send_text("G4100120", 0), 8);
    EXPECT_EQ(pty.receive(8), "G4100120");
    EXPECT_EQ(comm_write_byte(0x55, 0), 1);
    EXPECT_EQ(pty.receive(1), "U");
    EXPECT_EQ(comm_wait_tx_empty(0), 1);
    // The status has the layout of a PC UART's line status register: 0x20 and 0x40 say the
    // transmitter is empty, 0x01 that a received byte is waiting.
    EXPECT_EQ(comm_line_status(0), 0x60);

    pty.send("xyz");
    await_ring(0, 1);
    EXPECT_EQ(comm_line_status(0) & 0x01, 0x01);
    EXPECT_EQ(comm_flush(0), 0);
    EXPECT_EQ(comm_rx_count(0), 0);
    EXPECT_EQ(comm_read_byte(0, 5), -1);
}

TEST_F(CommPortTest, BothNumberingsSelectTheSamePorts)
{
    Pty second;
    map_ports(pty.slave, second.slave);
    // Opening and closing accept 0, 1 and 3 for COM1. The byte is sent through index 0 each time,
    // so its arrival on this terminal proves which port was opened.
    for (int number : {0, 1, 3}) {
        SCOPED_TRACE(number);
        ASSERT_EQ(comm_open(number), 1);
        send_text("1", 0);   // port_index 0 is COM1
        EXPECT_EQ(pty.receive(1), "1");
        EXPECT_EQ(comm_close(number), 1);
    }
    ASSERT_EQ(comm_open(2), 1);
    send_text("2", 1);
    EXPECT_EQ(second.receive(1), "2");
    EXPECT_EQ(send_text("x", 0), 0);   // COM1 is not open
    EXPECT_EQ(comm_close(2), 1);
}

TEST_F(CommPortTest, PresenceFollowsTheMappedDevice)
{
    write_file((dir / "plain"), "not a terminal");
    // A port counts as present, with its customary PC address, only while its mapped device is a
    // terminal; 0 means absent. No port is opened here, and a changed qvr.ports takes effect on
    // the next call.
    EXPECT_EQ(comm_base_address(1), 0x3F8u);
    EXPECT_EQ(comm_base_address(0), 0x3F8u);
    EXPECT_EQ(comm_base_address(2), 0u);   // mapped to a missing device
    map_ports((dir / "plain"), pty.slave);
    EXPECT_EQ(comm_base_address(1), 0u);
    EXPECT_EQ(comm_base_address(2), 0x2F8u);
    map_ports("/dev/null", pty.slave);
    EXPECT_EQ(comm_base_address(1), 0u);   // a character device, but no terminal
}

TEST_F(CommPortTest, AbsentOrLockedPortFailsToOpenSaysWhyAndNothingHangs)
{
    write_file((dir / "plain"), "");
    int locker = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(locker, 0);
    // flock locks belong to the open file, not to the process, so this descriptor keeps the driver
    // out even though both are in the same process.
    ASSERT_EQ(::flock(locker, LOCK_EX | LOCK_NB), 0);
    const struct {
        std::string device;
        std::string reason;
    } cases[] = {
        {(dir / "missing"), "no such device"},
        {(dir / "plain"), "not a serial port"},
        {pty.slave, "busy"},
        {"/dev/serial/by-id/usb-Maker_Cable_0123456789ABCDEF-if00-port0", "no such device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        map_ports(c.device, (dir / "missing"));
        shown_messages.clear();
        EXPECT_EQ(session_read(SessionJob{}, ReadRequest{}, box_view()).outcome,
                  TransferOutcome::port_not_opened);
        ASSERT_EQ(shown_messages.size(), 1u);
        EXPECT_EQ(shown_messages[0].text, "Failed to initialize Comm Port.");
        EXPECT_EQ(shown_messages[0].mode, 0);
        EXPECT_EQ(shown_messages[0].attr, 14);
        // The port, why, and the device; a device too long for the box
        // shows its end.
        std::string second = shown_messages[0].second;
        std::string head = "COM1 " + c.reason + ": ";
        // The line has room for 44 characters. For the by-id device the head takes 21 and the dots
        // 3, leaving its last 20: "789ABCDEF-if00-port0".
        if (head.size() + c.device.size() <= 44) {
            EXPECT_EQ(second, head + c.device);
        } else {
            EXPECT_EQ(second.size(), 44u);
            ASSERT_EQ(second.substr(0, head.size() + 3), head + "...");
            std::string end = second.substr(head.size() + 3);
            EXPECT_EQ(c.device.substr(c.device.size() - end.size()), end);
        }
        // A port that did not open sends nothing and receives nothing.
        EXPECT_EQ(comm_write_byte('x', 0), 0);
        EXPECT_EQ(send_text("G2", 0), 0);
        EXPECT_EQ(comm_read_byte(0, 5), -1);
        // An open, idle port reads 0x60; 0 here means that not even the transmitter is reported as
        // ready.
        EXPECT_EQ(comm_line_status(0), 0);
    }
    // COM2 names itself.
    map_ports(pty.slave, (dir / "missing"));
    EXPECT_EQ(comm_open(2), 0);
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(comm_open_failure_line(2).rfind("COM2 no such device: ", 0), 0u);
    EXPECT_EQ(comm_open_failure(2).problem, PORT_MISSING);
    ::close(locker);

    // Closing a port that is not open.
    EXPECT_EQ(comm_close(1), 0);
}

TEST_F(CommPortTest, OpenLocksRawAndCloseRestores)
{
    termios before{};
    // The settings belong to the pair, so they can be read through the master without opening the
    // slave, which the driver holds exclusively.
    ASSERT_EQ(::tcgetattr(pty.master, &before), 0);
    ASSERT_EQ(comm_open(1), 1);

    termios t{};
    ASSERT_EQ(::tcgetattr(pty.master, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B1200));
    EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | PARENB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);

    int other = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // A refused open is accepted as well, since it also keeps others out; only when the open
    // succeeds must the lock do so.
    if (other >= 0) {   // root may open past the terminal's exclusive mode
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
        ::close(other);
    }

    EXPECT_EQ(comm_close(1), 1);
    ASSERT_EQ(::tcgetattr(pty.master, &t), 0);
    EXPECT_EQ(t.c_lflag, before.c_lflag);
    EXPECT_EQ(t.c_cflag, before.c_cflag);
    other = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

TEST_F(CommPortTest, SetLineFormatsAndSpeeds)
{
    ASSERT_EQ(comm_open(1), 1);
    // The divisor is that of a PC UART, 115200 / speed: 384 gives 300 baud, 96 gives 1200 and 12
    // gives 9600. The format is word + 4 * two_stop + 8 * parity, so 2, 1 and 3 make 2 + 4 + 24 =
    // 0x1E.
    struct Case {
        uint16_t divisor;
        int word, parity, two_stop;
        int format;
        speed_t speed;
        tcflag_t stop;    // a pseudo-terminal keeps 8 bits and no parity
    } cases[] = {
        {384, 3, 0, 0, 0x03, B300, 0},
        {96, 3, 0, 0, 0x03, B1200, 0},
        {12, 2, 3, 1, 0x1E, B9600, CSTOPB},
        {96, 3, 1, 0, 0x0B, B1200, 0},
        {96, 7, 4, 2, 0x03, B1200, 0},   // only the low bits count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(comm_set_line(0, c.divisor, c.word, c.parity, c.two_stop), c.format);
        termios t{};
        ASSERT_EQ(::tcgetattr(pty.master, &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSTOPB, c.stop);
    }
}

TEST_F(CommPortTest, LostDeviceReadsAsSilenceWithoutSpinning)
{
    ASSERT_EQ(comm_open(1), 1);
    pty.close();   // the cable is pulled out
    long cpu0 = cpu_cs();
    long t0 = now_cs();
    EXPECT_EQ(comm_read_byte(0, 60), -1);
    // The second read starts with the loss already met and must still wait its full time, so
    // callers' time-outs keep their length.
    EXPECT_EQ(comm_read_byte(0, 60), -1);
    EXPECT_GE(now_cs() - t0, 120);
    // A hung-up terminal is ready at once on every poll, so a loop that merely retried would burn
    // close to all of the 120 hundredths waited.
    EXPECT_LT(cpu_cs() - cpu0, 40) << "waiting must sleep";
    EXPECT_EQ(comm_write_byte('x', 0), 0);
    EXPECT_EQ(comm_wait_tx_empty(0), 0);
    EXPECT_EQ(comm_close(1), 1);
}

TEST_F(CommPortTest, EndingBySignalPutsThePortBack)
{
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.master, &before), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        // The child opens the port itself and reports through the pipe, so the parent looks at the
        // settings only after the open is done.
        int opened = comm_open(1);
        (void)!::write(ready[1], &opened, sizeof opened);
        // The child leaves only by the signal: neither comm_close nor TearDown runs in it, so the
        // settings can be put back only while the signal is handled.
        for (;;)
            ::pause();
    }
    int opened = 0;
    ASSERT_EQ(::read(ready[0], &opened, sizeof opened), static_cast<ssize_t>(sizeof opened));
    ASSERT_EQ(opened, 1);
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.master, &t), 0);
    EXPECT_EQ(t.c_lflag & ICANON, 0u);
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Restoring the port must not hide the signal: the process still has to end by SIGTERM, not by
    // a normal exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    ASSERT_EQ(::tcgetattr(pty.master, &t), 0);
    EXPECT_EQ(t.c_lflag, before.c_lflag);
    ::close(ready[0]);
    ::close(ready[1]);
}
