// The simulator against the radio's side of the programming protocol,
// spoken by a raw client on the pseudo-terminal (not the suite's link code).
#include <gtest/gtest.h>

#include "tests/sim_process.h"
#include "platform/platform.h"
#include "sim/radio_sim.h"
#include "tests/support/hex_text.h"

#include <chrono>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

using namespace testutil;

namespace {

// One end of the programming cable, driven byte by byte. The radio's log
// tells when it has taken a character sent at 300 baud, so that the line
// goes back to 1200 baud only then.
class Line {
public:
    Line(const std::string& path, const std::string& log) : log_path(log)
    {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::cfsetispeed(&t, B1200);
            ::cfsetospeed(&t, B1200);
            ::tcsetattr(fd, TCSANOW, &t);
        }
    }
    ~Line()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void send(const std::string& bytes)
    {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void set_speed(speed_t speed)
    {
        termios t{};
        ASSERT_EQ(::tcgetattr(fd, &t), 0);
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
    }
    // Sends one character at 300 baud; the line is at 1200 baud again once
    // the radio has logged it.
    void send_at_300(char c)
    {
        std::string logged = c == '\0' ? "<00>" : std::string(1, c);
        size_t before = log_lines_starting(logged);
        set_speed(B300);
        send(std::string(1, c));
        ASSERT_TRUE(wait_for([&] { return log_lines_starting(logged) > before; }))
            << read_file(log_path);
        set_speed(B1200);
    }
    void wake() { send_at_300('\0'); }
    // Up to n characters, waiting at most quiet_ms for each.
    std::string receive(size_t n, int quiet_ms = 3000)
    {
        std::string got;
        while (got.size() < n) {
            struct pollfd pfd = {fd, POLLIN, 0};
            if (::poll(&pfd, 1, quiet_ms) <= 0)
                break;
            char buf[2048];
            ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - got.size()));
            if (r <= 0)
                break;
            got.append(buf, static_cast<size_t>(r));
        }
        return got;
    }
    // Wake and sync: the radio is then in programming mode.
    void enter_programming()
    {
        wake();
        send("U");
        ASSERT_EQ(receive(1), "U");
    }
    int fd = -1;

private:
    std::string log_path;
    // Log lines that report a character logged as text (after the
    // 24-character timestamp).
    size_t log_lines_starting(const std::string& text)
    {
        size_t n = 0;
        std::istringstream in(read_file(log_path));
        for (std::string line; std::getline(in, line);)
            n += line.size() > 24 && line.compare(24, text.size() + 1, text + " ") == 0;
        return n;
    }
};

class Sim : public ::testing::Test {
protected:
    TempDir dir;
    SimProcess sim;
    std::string link = (dir / "radio");
    std::string memory = (dir / "radio.mem");
    std::string log = (dir / "radio.log");

    void start(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"--link", link, "--memory", memory, "--log", log};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.start(args, link, (dir / "sim.out"))) << read_file((dir / "sim.out"));
    }
};

}  // namespace

TEST(SimMemory, FactoryRadioHoldsTrackingDefaultsOfItsBand)
{
    uint8_t m[SIM_MEMORY_SIZE];
    sim_factory_memory(2, m);
    // Band 2: low-voltage cutoff 122 at 288, squelch closing 33/29 at
    // 289/301, opening 29/25 at 290/302; power levels 38 44 39 71 72 77 at
    // 314..319; ref. oscillator 116 at 333; tx deviation 68 68 67 and squelch
    // offset 255 at 362..365; offset tracking 255 254 0 0 at 394..397.
    EXPECT_EQ(hex_of(m + 288, 16), "7A211DFFFFFFFFFFFFFFFFFFFF1D19FF");
    EXPECT_EQ(hex_of(m + 314, 6), "262C2747484D");
    EXPECT_EQ(m[333], 0x74);
    EXPECT_EQ(hex_of(m + 362, 4), "444443FF");
    EXPECT_EQ(hex_of(m + 394, 4), "FFFE0000");
    // Everything else is blank.
    EXPECT_EQ(m[0], 0xFF);
    EXPECT_EQ(m[311], 0xFF);
    EXPECT_EQ(m[511], 0xFF);
    int programmed = 0;
    for (uint8_t b : m)
        programmed += b != 0xFF;
    EXPECT_EQ(programmed, 18);   // 20 values, two of them 255
}

TEST_F(Sim, NewMemoryFileStartsAsFactoryRadioOfTheBand)
{
    start({"--band", "4"});
    std::string bytes = read_file(memory);
    ASSERT_EQ(bytes.size(), 512u);
    // Band 4: cutoff 134, squelch closing 26, opening 22.
    EXPECT_EQ(static_cast<uint8_t>(bytes[288]), 134);
    EXPECT_EQ(static_cast<uint8_t>(bytes[289]), 26);
    EXPECT_EQ(static_cast<uint8_t>(bytes[290]), 22);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(sim.stop(), 0);
}

TEST_F(Sim, AnswersWakeSyncIdentifyAndReads)
{
    start({"--band", "2"});
    Line line(link, log);
    ASSERT_GE(line.fd, 0);
    // Before the wake byte the radio does not take the sync byte.
    line.send("U");
    EXPECT_EQ(line.receive(1, 300), "");
    line.enter_programming();

    line.send("G2");
    EXPECT_EQ(line.receive(4), "2110");   // type 0x21, level 16

    line.send("G4100120");
    EXPECT_EQ(line.receive(33, 500), "7A211DFFFFFFFFFFFFFFFFFFFF1D19FF");

    line.send("G7");
    std::string image = line.receive(1025);
    ASSERT_EQ(image.size(), 1025u);
    std::string bytes = read_file(memory);
    EXPECT_EQ(image.substr(0, 1024), hex_of(reinterpret_cast<const uint8_t*>(bytes.data()), 512));
    EXPECT_EQ(line.receive(1, 300), "");   // nothing after the 1025th character
    EXPECT_EQ(sim.stop(), 0);
}

TEST_F(Sim, StoresRecordsAndWritesMemoryBackAtEnd)
{
    start();
    Line line(link, log);
    line.enter_programming();
    line.send("G10401E0" "0A1B2C3D");
    line.send("G40601DF");
    EXPECT_EQ(line.receive(12), "FF0A1B2C3DFF");
    // Count 00 is 256 bytes: the second half of the memory.
    std::string data;
    for (int i = 0; i < 256; ++i)
        data += "5A";
    line.send("G1000100" + data);
    line.send("G4020100");
    EXPECT_EQ(line.receive(4), "5A5A");
    // A record running past the end keeps what fits.
    line.send("G10201FF" "1234");
    line.send("G9");
    ASSERT_TRUE(wait_for([&] { return read_file(log).find("memory saved") != std::string::npos; }));
    std::string bytes = read_file(memory);
    ASSERT_EQ(bytes.size(), 512u);
    EXPECT_EQ(bytes.substr(480, 4), "\x5A\x5A\x5A\x5A");
    EXPECT_EQ(static_cast<uint8_t>(bytes[255]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[256]), 0x5A);
    EXPECT_EQ(static_cast<uint8_t>(bytes[511]), 0x12);
    // After G9 the radio is out of programming mode: G2 goes unanswered.
    line.send("G2");
    EXPECT_EQ(line.receive(4, 300), "");
    EXPECT_EQ(sim.stop(), 0);
}

TEST_F(Sim, RecordsTakenBeforeAStopAreKept)
{
    start();
    Line line(link, log);
    line.enter_programming();
    line.send("G1010000" "42");
    ASSERT_TRUE(wait_for([&] { return read_file(log).find("G101000042") != std::string::npos; }));
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(read_file(memory)[0], 0x42);
    struct stat st;
    EXPECT_NE(::lstat(link.c_str(), &st), 0) << "the link must be removed";
}

TEST_F(Sim, LogsEveryCommandWithATimestamp)
{
    start();
    Line line(link, log);
    line.enter_programming();
    line.send("G2");
    line.receive(4);
    line.send("G9");
    ASSERT_TRUE(wait_for([&] { return read_file(log).find(" G9 ") != std::string::npos; }));
    std::string text = read_file(log);
    std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    for (const char* command : {"<00> wake", "<55> sync", "G2 ", "G9 "}) {
        std::regex line_re(std::string(R"((^|\n)\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )") + command);
        EXPECT_TRUE(std::regex_search(text, line_re)) << command << "\n" << text;
    }
    EXPECT_EQ(sim.stop(), 0);
}

TEST_F(Sim, MemoryFileIsFoundIgnoringCase)
{
    std::string bytes(512, '\x33');
    write_file(dir / "RADIO.MEM", bytes);
    start();   // --memory radio.mem
    Line line(link, log);
    line.enter_programming();
    line.send("G4010000");
    EXPECT_EQ(line.receive(2), "33");
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"RADIO.MEM", "radio.log", "sim.out"}));
}

TEST_F(Sim, OnceEndsAfterTheFirstEnd)
{
    start({"--once"});
    Line line(link, log);
    line.enter_programming();
    line.send("G9");
    EXPECT_EQ(sim.wait_exit(), 0);
    struct stat st;
    EXPECT_NE(::lstat(link.c_str(), &st), 0);
}

TEST_F(Sim, TypeCodeAndLevelOptions)
{
    start({"--type-code", "0x1D", "--level", "7"});
    Line line(link, log);
    line.enter_programming();
    line.send("G2");
    EXPECT_EQ(line.receive(4), "1D07");
    EXPECT_EQ(sim.stop(), 0);
}

TEST_F(Sim, Faults)
{
    struct Case {
        std::vector<std::string> options;
        std::function<void(Line&)> check;
    } cases[] = {
        {{"--silent"},
         [](Line& l) {
             l.wake();
             l.send("U");
             EXPECT_EQ(l.receive(1, 500), "");
         }},
        {{"--sync-zeros", "2"},
         [](Line& l) {
             l.wake();
             std::string answers;
             for (int i = 0; i < 3; ++i) {
                 l.send("U");
                 answers += l.receive(1);
             }
             EXPECT_EQ(answers, std::string("\0\0U", 3));
         }},
        {{"--wrong-type"},
         [](Line& l) {
             l.enter_programming();
             l.send("G2");
             EXPECT_EQ(l.receive(4), "0010");
         }},
        {{"--corrupt-byte", "289"},
         [](Line& l) {
             l.enter_programming();
             l.send("G7");
             std::string image = l.receive(1025);
             ASSERT_EQ(image.size(), 1025u);
             EXPECT_EQ(image.substr(2 * 289, 2), "36");   // 55 = 0x37, one bit off
             l.send("G4010121");
             EXPECT_EQ(l.receive(2), "37");                // memory itself is intact
         }},
        {{"--cut-readback", "10"},
         [](Line& l) {
             l.enter_programming();
             l.send("G7");
             EXPECT_EQ(l.receive(1025, 500).size(), 10u);
         }},
        {{"--cut-block", "5"},
         [](Line& l) {
             l.enter_programming();
             l.send("G4100120");
             EXPECT_EQ(l.receive(32, 500), "85373");   // band 0: 133, 55, ...
         }},
        {{"--ignore-records"},
         [](Line& l) {
             l.enter_programming();
             l.send("G1010000" "42");
             l.send("G4010000");
             EXPECT_EQ(l.receive(2), "FF");
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        TempDir d;
        SimProcess s;
        std::string path = (d / "radio");
        std::vector<std::string> args = {"--link", path, "--memory", (d / "m"), "--log",
                                         (d / "log")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_TRUE(s.start(args, path, (d / "out")));
        Line line(path, (d / "log"));
        c.check(line);
        EXPECT_EQ(s.stop(), 0);
    }
}

TEST_F(Sim, LineRatePacesAnswersAt1200Baud)
{
    start({"--line-rate"});
    Line line(link, log);
    line.enter_programming();
    auto t0 = std::chrono::steady_clock::now();
    line.send("G4200000");
    EXPECT_EQ(line.receive(64).size(), 64u);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - t0).count();
    // 64 characters at 8.3 ms each; a line never goes faster.
    EXPECT_GE(ms, 500);
    EXPECT_EQ(sim.stop(), 0);
}

TEST_F(Sim, RefusesAMemoryFileOfAnotherLength)
{
    for (size_t size : {0u, 511u, 513u}) {
        write_file(memory, std::string(size, '\x11'));
        ASSERT_TRUE(sim.start({"--link", link, "--memory", memory}, "", (dir / "out")));
        EXPECT_NE(sim.wait_exit(), 0);
        std::string out = read_file((dir / "out"));
        EXPECT_NE(out.find("512 bytes"), std::string::npos) << out;
        EXPECT_EQ(read_file(memory).size(), size) << "the file is left alone";
        struct stat st;
        EXPECT_NE(::lstat(link.c_str(), &st), 0);
    }
}

TEST_F(Sim, UsageErrorsAndHelp)
{
    ASSERT_TRUE(sim.start({"--help"}, "", (dir / "out")));
    EXPECT_EQ(sim.wait_exit(), 0);
    std::string help = read_file((dir / "out"));
    for (const char* option : {"--link", "--memory", "--band", "--type-code", "--level", "--log",
                               "--once", "--silent", "--sync-zeros", "--wrong-type",
                               "--corrupt-byte", "--cut-readback", "--cut-block",
                               "--ignore-records", "--unplug-after", "--line-rate"})
        EXPECT_NE(help.find(option), std::string::npos) << option;

    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {}, {"--link"}, {"--link", link, "--band", "5"}, {"--link", link, "--frob"},
             {"--link", link, "--level", "x"}, {"--link", link, "--unplug-after", "0"}}) {
        ASSERT_TRUE(sim.start(bad, "", (dir / "out")));
        EXPECT_EQ(sim.wait_exit(), 2);
        EXPECT_NE(read_file((dir / "out")).find("qvrsim:"), std::string::npos);
    }
}

TEST_F(Sim, DoesNotReplaceAFileAtTheLinkPath)
{
    write_file(link, "keep me");
    ASSERT_TRUE(sim.start({"--link", link}, "", (dir / "out")));
    EXPECT_NE(sim.wait_exit(), 0);
    EXPECT_EQ(read_file(link), "keep me");
}

TEST_F(Sim, RefusesTheLinkOfARunningRadioAndReplacesOneLeftByARadioThatIsGone)
{
    start();
    SimProcess second;
    ASSERT_TRUE(second.start({"--link", link}, "", (dir / "second.out")));
    EXPECT_EQ(second.wait_exit(), 1);
    EXPECT_NE(read_file((dir / "second.out")).find(link + " is the link of a qvrsim that is running"),
              std::string::npos)
        << read_file((dir / "second.out"));
    {   // The running radio still has its line.
        Line line(link, log);
        line.enter_programming();
        line.send("G2");
        EXPECT_EQ(line.receive(4), "2110");
    }

    // Killed outright, a radio leaves its link behind; the next one takes
    // the path, and removes the link when it stops.
    ::kill(sim.pid, SIGKILL);
    sim.wait_exit();
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    SimProcess third;
    std::string third_log = (dir / "third.log");
    ASSERT_TRUE(third.start({"--link", link, "--log", third_log}, link, (dir / "third.out")))
        << read_file((dir / "third.out"));
    // The link left behind exists already: wait until the new radio says it
    // is on its line.
    ASSERT_TRUE(wait_for([&] { return read_file(third_log).find("radio on") != std::string::npos; }))
        << read_file((dir / "third.out"));
    EXPECT_EQ(third.stop(), 0);
    EXPECT_NE(::lstat(link.c_str(), &st), 0);
}

TEST_F(Sim, StopSignalsEndItCleanlyEvenMidAnswer)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        start({"--line-rate"});
        Line line(link, log);
        line.enter_programming();
        line.send("G7");   // about 8.5 s of answer at 1200 baud
        ASSERT_EQ(line.receive(4).size(), 4u);
        ::kill(sim.pid, sig);
        EXPECT_EQ(sim.wait_exit(5000), 0);
        struct stat st;
        EXPECT_NE(::lstat(link.c_str(), &st), 0) << "the link must be removed";
        EXPECT_NE(read_file(log).find("stopped by signal " + std::to_string(sig)),
                  std::string::npos);
    }
}

TEST_F(Sim, ReleasesTheLineWhenItsExclusiveOwnerIsGone)
{
    start();
    {
        // A program that set the line exclusive and was killed before closing.
        int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
        ::close(fd);
    }
    auto exclusive = [&] {
        int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return errno == EBUSY;   // not root: the mode keeps us out
        int on = 0;
        ::ioctl(fd, TIOCGEXCL, &on);
        ::close(fd);
        return on != 0;
    };
    EXPECT_TRUE(wait_for([&] { return !exclusive(); }));

    // A program that holds its lock keeps the line.
    int owner = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(owner, 0);
    ASSERT_EQ(::flock(owner, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::ioctl(owner, TIOCEXCL), 0);
    ASSERT_TRUE(wait_for([&] { return read_file(log).find("released") != std::string::npos; }));
    size_t releases = 0;
    delay_cs(250);
    for (size_t at = 0; (at = read_file(log).find("released", at)) != std::string::npos; ++at)
        ++releases;
    EXPECT_EQ(releases, 1u);
    EXPECT_TRUE(exclusive());
    ::ioctl(owner, TIOCNXCL);
    ::close(owner);
    EXPECT_EQ(sim.stop(), 0);
}

TEST_F(Sim, AWakeByteAbandonsAHalfReceivedCommand)
{
    start();
    Line line(link, log);
    line.enter_programming();
    line.send("G410");   // the PC gave up in the middle of a command
    // and starts over some time later (a wake's pause at least): the radio
    // hears the line at the speed it has when a character arrives.
    delay_cs(50);
    line.enter_programming();
    line.send("G2");
    EXPECT_EQ(line.receive(4), "2110");
    EXPECT_NE(read_file(log).find("G410 | incomplete, dropped"), std::string::npos);
    EXPECT_EQ(sim.stop(), 0);
}

TEST_F(Sim, WakesOnlyOnAZeroAt300BaudAndHearsEverythingElseOnlyAt1200)
{
    start();
    Line line(link, log);
    // A 00 at 1200 baud is no wake: the sync byte after it goes unanswered.
    line.send(std::string(1, '\0'));
    line.send("U");
    EXPECT_EQ(line.receive(1, 300), "");
    ASSERT_TRUE(wait_for([&] { return read_file(log).find("<55> sync | not awake") !=
                                      std::string::npos; }));
    // Woken, the radio does not hear a sync byte sent at 300 baud, only one
    // at 1200 baud.
    line.wake();
    line.send_at_300('U');
    EXPECT_EQ(line.receive(1, 300), "");
    line.send("U");
    EXPECT_EQ(line.receive(1), "U");
    // Nor a command at another speed.
    line.set_speed(B2400);
    line.send("G2");
    ASSERT_TRUE(wait_for([&] { return read_file(log).find("2 | sent at 2400 baud") !=
                                      std::string::npos; }));
    line.set_speed(B1200);
    EXPECT_EQ(line.receive(4, 300), "");
    line.send("G2");
    EXPECT_EQ(line.receive(4), "2110");
    std::string text = read_file(log);
    EXPECT_NE(text.find("<00> at 1200 baud | no wake, ignored"), std::string::npos) << text;
    EXPECT_NE(text.find("U | sent at 300 baud, garbled, ignored"), std::string::npos) << text;
    EXPECT_NE(text.find("<00> wake | line at 300 baud"), std::string::npos) << text;
    EXPECT_EQ(sim.stop(), 0);
}

TEST_F(Sim, UnpluggedAfterRecordsTheLineIsGoneAndTheRecordsKept)
{
    start({"--unplug-after", "2"});
    Line line(link, log);
    line.enter_programming();
    line.send("G1010000" "42");
    line.send("G1010001" "43");
    EXPECT_EQ(sim.wait_exit(), 0);
    // The PC's side of a pulled cable: nothing to read, every write fails.
    char c;
    EXPECT_LE(::read(line.fd, &c, 1), 0);
    EXPECT_EQ(::write(line.fd, "G", 1), -1);
    EXPECT_EQ(read_file(memory).substr(0, 3), "\x42\x43\xFF");
    struct stat st;
    EXPECT_NE(::lstat(link.c_str(), &st), 0) << "the link must be removed";
    EXPECT_NE(read_file(log).find("cable pulled out after 2 records"), std::string::npos);
}
