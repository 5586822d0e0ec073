// The tools ended from outside: killed (SIGKILL) at the moment they save a
// file, and stopped by SIGINT or SIGTERM in the middle of a transfer on a
// terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "image/decoder.h"
#include "tests/chaos/chaos.h"
#include "tests/harness/term_harness.h"
#include "tests/tools/tool_harness.h"

namespace {

// Starts a tool in the folder without a terminal ("y" on its input) and
// returns its process id.
pid_t spawn_tool(const ToolFolder& folder, const std::string& tool,
                 const std::vector<std::string>& args)
{
    int in[2];
    if (::pipe(in) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(folder.dir().c_str()) != 0)
            ::_exit(126);
        std::string path = std::string(QVR_BIN_DIR) + "/" + tool;
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    if (::write(in[1], "y\n", 2) != 2)
        ADD_FAILURE() << "could not answer the tool";
    ::close(in[1]);
    return pid;
}

// Waits until a file whose name starts with prefix is created in the
// folder (the new file of an atomic save), then kills the tool at once.
// True when the kill came while the tool was still running.
bool kill_at_save(pid_t pid, const ToolFolder& folder, const std::string& prefix)
{
    int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    int wd = ::inotify_add_watch(fd, folder.dir().c_str(), IN_CREATE);
    EXPECT_GE(wd, 0);
    bool killed = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (!killed && std::chrono::steady_clock::now() < end) {
        struct pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                break;   // ended without saving
            continue;
        }
        alignas(struct inotify_event) char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        for (ssize_t off = 0; off < n;) {
            auto* ev = reinterpret_cast<struct inotify_event*>(buf + off);
            if (ev->len > 0 && std::strncmp(ev->name, prefix.c_str(), prefix.size()) == 0) {
                killed = ::kill(pid, SIGKILL) == 0;
                break;
            }
            off += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
        }
    }
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return killed && WIFSIGNALED(status);
}

// The reader saves the personality it read, the writer the programmed one;
// a kill between creating the new file and putting it in place must leave
// the old file as it was. Each tool is killed in three runs, each run a
// test of its own so that they go side by side.
class KilledWhileSaving : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(KilledWhileSaving, TheOldFileSurvivesOrTheNewOneIsWhole)
{
    const std::string& tool = std::get<0>(GetParam());
    SCOPED_TRACE(tool + " attempt " + std::to_string(std::get<1>(GetParam())));
    ToolFolder folder;
    Bytes memory = patterned_memory();
    folder.write_file("com1.memory", memory);
    Radio radio(folder, folder.com1());
    Personality old = sample_personality();
    set_slot_text(old.last_programmed, "01/02/03");
    folder.write_personality("UNIT.QVR", old);

    RunDays days;
    pid_t pid = spawn_tool(folder, tool, {"UNIT.QVR"});
    ASSERT_GT(pid, 0);
    bool killed = kill_at_save(pid, folder, ".UNIT.QVR.");
    Bytes after = folder.read_file("UNIT.QVR");
    ASSERT_EQ(after.size(), PERSONALITY_SIZE);
    Personality p = personality_of(after);
    if (after == bytes_of(old))
        return;   // killed before the new file replaced it
    // Replaced: then by a whole record of the run.
    EXPECT_TRUE(killed) << "the tool ended before it was killed";
    if (tool == "qvrwt") {
        EXPECT_TRUE(days.holds(slot_text(p.last_programmed))) << slot_text(p.last_programmed);
        EXPECT_EQ(slot_text(p.radio_text[0]), "Fleet 7, unit 12");
    } else {
        RadioImage image;
        std::memcpy(image.bytes, memory.data(), IMAGE_SIZE);
        Personality read;
        personality_clear(read);
        decode_image(image, read);
        decode_software_level("16", read);
        EXPECT_EQ(after, bytes_of(read));
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, KilledWhileSaving,
                         ::testing::Combine(::testing::Values(std::string("qvrrd"), std::string("qvrwt")),
                                            ::testing::Range(0, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, int>>& info) {
                             return std::get<0>(info.param) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The line of a simulated radio is not left in exclusive mode.
bool line_exclusive(const std::string& link)
{
    int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;   // refused: someone holds it
    int exclusive = 0;
    ::ioctl(fd, TIOCGEXCL, &exclusive);
    ::close(fd);
    return exclusive != 0;
}

struct StopCase {
    const char* tool;
    std::vector<std::string> args;
    const char* busy_text;   // shown while the transfer runs
    int signal;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.tool << " " << c.args[0] << " " << strsignal(c.signal);
}

// Each transfer is a test of its own: at the line rate they take a while,
// and side by side they take it once.
class StoppedBySignal : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedBySignal, TerminalAndPortArePutBackAtOnce)
{
    const StopCase& c = GetParam();
    SCOPED_TRACE(std::string(c.tool) + " " + c.args[0] + " " + strsignal(c.signal));
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1(), {"--line-rate"});
    Personality p = sample_personality();
    folder.write_personality("UNIT.QVR", p);
    Bytes before = folder.read_file("UNIT.QVR");

    term::Terminal t;
    term::RunOptions options;
    options.cwd = folder.dir();
    ASSERT_TRUE(t.start(std::string(QVR_BIN_DIR) + "/" + c.tool, c.args, options));
    ASSERT_TRUE(t.wait_text_anywhere(c.busy_text, 120000)) << t.screen_dump();
    t.signal(c.signal);
    ASSERT_TRUE(t.wait_exit(30000)) << t.screen_dump();
    EXPECT_TRUE(t.signaled() && t.term_signal() == c.signal);
    EXPECT_TRUE(t.tty_sane());
    EXPECT_FALSE(t.alt_screen());
    EXPECT_TRUE(t.cursor_visible());

    // The port was closed, not merely dropped by the system: its
    // exclusive mode is off, and the next program opens it at once.
    // (The radio may still be sending the rest of an answer, which the
    // next transfer would take for its own: only the opening counts.)
    EXPECT_FALSE(line_exclusive(folder.com1()));
    // It runs to its end (1 when the image was saved, 0 when the radio's
    // late answer spoiled the read), never killed at the time-out.
    ToolRun again = folder.run("qvrrd", {"AGAIN.IMG", "/h"}, "y\n");
    EXPECT_TRUE(again.exit_code == 0 || again.exit_code == 1) << again.exit_code;
    EXPECT_FALSE(has(again.err, "Failed to initialize Comm Port.")) << again.err;
    // Nothing was saved half-way: the reader had not got the whole
    // image, and the writer's file is whole either way.
    EXPECT_FALSE(folder.exists("NEW.QVR") || folder.exists("NEW.IMG"));
    EXPECT_EQ(folder.read_file("UNIT.QVR").size(), PERSONALITY_SIZE);
    EXPECT_FALSE(has(radio.log(), "released"));
}

const StopCase stop_cases[] = {
    {"qvrrd", {"NEW.QVR"}, "Reading radio personality.", SIGINT},
    {"qvrrd", {"NEW.IMG", "/h"}, "Reading radio personality.", SIGTERM},
    {"qvrwt", {"UNIT.QVR"}, "Writing radio personality.", SIGTERM},
    {"qvrwt", {"UNIT.QVR"}, "verifying the write.", SIGINT},
};

INSTANTIATE_TEST_SUITE_P(Transfers, StoppedBySignal, ::testing::ValuesIn(stop_cases),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::to_string(info.index) + "_" + info.param.tool;
                         });

}  // namespace
