// qvrtool fleet against simulated radios: one qvrsim after the other on
// COM1, each with alignment bytes of its own, the history in the test's
// folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <regex>

#include "image/decoder.h"
#include "image/radio_image.h"
#include "tests/tools/tool_harness.h"

namespace {

unsigned ani_held(const std::vector<uint8_t>& memory)
{
    RadioImage image;
    std::memcpy(image.bytes, memory.data(), IMAGE_SIZE);
    Personality p;
    personality_clear(p);
    decode_image(image, p);
    return p.ani_code;
}

class Fleet : public ::testing::Test {
protected:
    ToolFolder folder;
    std::string history = folder.path("history.sqlite");
    std::unique_ptr<Radio> radio;

    void SetUp() override
    {
        ::setenv("QVR_HISTORY", history.c_str(), 1);
        folder.write_ovr(1);
        folder.write_personality("T.QVR", fleet_template());
    }
    void TearDown() override { ::unsetenv("QVR_HISTORY"); }

    // Puts radio k on COM1 (its memory file written first).
    void connect(int k, const std::vector<std::string>& options = {})
    {
        folder.write_file("com1.memory", memory_of_radio(k));
        radio = std::make_unique<Radio>(folder, folder.com1(), options);
    }
    // Waits until the radio left the line (--once after its G9, or the
    // cable pulled), then its memory.
    std::vector<uint8_t> gone()
    {
        EXPECT_TRUE(testutil::wait_for([&] { return !folder.exists("com1"); }, 240000));
        std::vector<uint8_t> m = radio->memory();
        radio.reset();
        return m;
    }
    std::future<ToolRun> start(const std::vector<std::string>& args, const std::string& input)
    {
        return std::async(std::launch::async, [this, args, input] {
            return folder.run("qvrtool", args, input, 240);
        });
    }
    std::string history_list()
    {
        return folder.run("qvrtool", {"history", "--csv"}).out;
    }
    // Waits until the radio on COM1 has been told twice to leave
    // programming mode: programmed, then found again and let go.
    bool ended_programming_twice()
    {
        return testutil::wait_for(
            [&] {
                std::vector<uint8_t> log = folder.read_file("com1.log");
                std::string text(log.begin(), log.end());
                size_t first = text.find("end of programming mode");
                return first != std::string::npos &&
                       text.find("end of programming mode", first + 1) != std::string::npos;
            },
            120000);
    }
};

// The write records ("G1...") among what a radio received.
size_t records_in(const std::string& traffic)
{
    size_t records = 0;
    for (size_t at = traffic.find("G1"); at != std::string::npos; at = traffic.find("G1", at + 1))
        ++records;
    return records;
}

TEST_F(Fleet, ThreeRadiosWithAFailureRetriedEachHoldsWhatTheWriterWrites)
{
    // What qvrwt writes into radio 1 for the template with ANI code 1001.
    Personality unit = fleet_template();
    unit.ani_code = 1001;
    folder.write_personality("U1001.QVR", unit);
    connect(1, {"--once"});
    ToolRun written = folder.run("qvrwt", {"U1001.QVR"}, "");
    ASSERT_EQ(written.exit_code, 1) << written.err;
    std::vector<uint8_t> writer_image = gone();

    connect(1, {"--once"});
    // Enter after radio 1, retry after radio 2 failed, Enter after radio 2.
    std::future<ToolRun> run =
        start({"fleet", "T.QVR", "--ani-from", "1001", "--count", "3"}, "\nr\n\n");
    std::vector<uint8_t> first = gone();
    connect(2, {"--unplug-after", "5"});
    gone();
    connect(2, {"--once"});
    std::vector<uint8_t> second = gone();
    connect(3, {"--once"});
    std::vector<uint8_t> third = gone();
    ToolRun r = run.get();

    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "radio 1 of 3 (unit 1001) programmed and verified\n"
                     "radio 2 of 3 (unit 1002) failed: "
                     "Error - Check Connections. Recycle power on radio.\n"
                     "radio 2 of 3 (unit 1002) programmed and verified\n"
                     "radio 3 of 3 (unit 1003) programmed and verified\n"
                     "done: 3 (1001 1002 1003), failed: 0 (-), not programmed: 0 (-)\n");
    EXPECT_EQ(first, writer_image) << "the same image as qvrwt's, alignment bytes kept";
    EXPECT_EQ(ani_held(second), 1002u);
    EXPECT_EQ(ani_held(third), 1003u);
    for (int offset : alignment_offsets()) {
        EXPECT_EQ(second[offset], memory_of_radio(2)[offset]);
        EXPECT_EQ(third[offset], memory_of_radio(3)[offset]);
    }
    // Each radio's event in its own row: the unit in its column, the type
    // code the radio answered (0x21), done; radio 2's failed try as well.
    std::string events = history_list();
    for (const char* unit : {"1001", "1002", "1003"})
        EXPECT_TRUE(std::regex_search(events, std::regex(std::string(",qvrtool,fleet write,") +
                                                         unit + ",/[^,]*/T\\.QVR,[0-9a-f]{64},33,16,"
                                                         "[0-9a-f]{12},,,,done,\r?\n")))
            << unit << "\n" << events;
    // The failed try is recorded with what the link came to (the radio
    // went silent part-way).
    EXPECT_TRUE(std::regex_search(
        events, std::regex(",fleet write,1002,.*,(no answer|read failed|port lost),")))
        << events;
    ToolRun show = folder.run("qvrtool", {"show", "5"});
    EXPECT_TRUE(has(show.out, "Program:        qvrtool fleet write\nUnit:           1003\n"))
        << show.out;
}

TEST_F(Fleet, AutoNeverProgramsTheSameRadioTwiceAndSkipEndsAsFailed)
{
    connect(1);
    std::future<ToolRun> run =
        start({"fleet", "T.QVR", "--auto", "--ani-from", "7", "--count", "2"}, "s\n");
    // Radio 1 is programmed, then answers again (and is let go again): it
    // must not get unit 8.
    ASSERT_TRUE(ended_programming_twice());
    std::string log = radio->log();
    radio.reset();
    // The commands only: the log's other lines name the test's folder,
    // whose random name may hold the same letters.
    EXPECT_EQ(records_in(radio_traffic(log)), 16u) << "one image, sixteen records";

    // Radio 2 goes silent part-way; the user skips it.
    connect(2, {"--unplug-after", "3"});
    ToolRun r = run.get();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "radio 1 of 2 (unit 7) programmed and verified\n"
                     "radio 2 of 2 (unit 8) failed: "
                     "Error - Check Connections. Recycle power on radio.\n"
                     "done: 1 (7), failed: 1 (8), not programmed: 0 (-)\n");
}

// The knock that finds a radio is its write's wake: each wake byte a radio
// hears is a knock's, followed by that knock's one sync byte, and the
// handshake's sync byte follows the knock's at once, before identify. A
// knock whose wake byte the radio took too late to be one (as on a loaded
// machine) goes unanswered and is tried again; of the wake bytes it takes
// at 300 baud, the first is answered.
TEST_F(Fleet, EachRadioIsWokenOnlyByTheKnockThatFindsIt)
{
    connect(1, {"--once"});   // on the line before the batch looks at the port
    std::future<ToolRun> run =
        start({"fleet", "T.QVR", "--auto", "--ani-from", "1", "--count", "2"}, "");
    for (int k = 1; k <= 2; ++k) {
        if (k > 1)
            connect(k, {"--once"});
        ASSERT_TRUE(testutil::wait_for([&] { return !folder.exists("com1"); }, 240000));
        std::string log = radio->log();
        radio.reset();
        std::remove(folder.path("com1.log").c_str());
        std::string traffic = radio_traffic(log);
        size_t identify = traffic.find("G2");
        ASSERT_NE(identify, std::string::npos) << log;
        // Wake bytes as the radio took them: at 300 baud, or late, once the
        // line was back at 1200 baud.
        std::string before = traffic.substr(0, identify);
        EXPECT_TRUE(std::regex_match(before, std::regex("(<00>( wake| at 1200 baud)<55> sync)+"
                                                       "<55> sync")))
            << "radio " << k << ":\n" << log;
        EXPECT_EQ(traffic.find("<00>", identify), std::string::npos) << "radio " << k << ":\n"
                                                                     << log;
        // The one wake byte it took at 300 baud is the knock's that found it.
        size_t wakes = 0;
        for (size_t at = log.find("<00> wake | line at 300 baud"); at != std::string::npos;
             at = log.find("<00> wake | line at 300 baud", at + 1))
            ++wakes;
        EXPECT_EQ(wakes, 1u) << "radio " << k << ":\n" << log;
    }
    ToolRun r = run.get();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "done: 2 (1 2)")) << r.out;
}

TEST_F(Fleet, ARefusedUnitStopsBeforeAnyRadioIsTouched)
{
    folder.write_file("units.csv", [] {
        std::string t = "unit,ani,text\r\nA-1,1001,FIRE 1\r\nA-2,20000,FIRE 2\r\nA-3,12x,\r\n"
                        "A-4,12x," + std::string(35, 'T') + "\r\n";
        return std::vector<uint8_t>(t.begin(), t.end());
    }());
    connect(1);
    ToolRun r = folder.run("qvrtool",
                           {"fleet", "T.QVR", "--units", "units.csv", "--save-units", "."});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "units.csv: row 3, column ani: Maximum value is 16383\n"
                     "units.csv: row 4, column ani: Invalid data. Please enter numeric data.\n"
                     "units.csv: row 5, column text: Text longer than 34 characters.\n"
                     "qvrtool: no radio was programmed\n");
    EXPECT_EQ(r.out, "");
    std::string log = radio->log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "started and stopped, nothing sent:\n"
                                                            << log;
    EXPECT_EQ(radio->memory(), memory_of_radio(1));
}

}  // namespace

// A batch that cannot be programmed as given is refused before any radio
// traffic: ANI codes are decimal and must fit, no unit or code twice, and a
// text has nowhere to go but a saved personality.
TEST_F(Fleet, BatchesThatCannotBeProgrammedAreRefusedBeforeTheRadioIsTouched)
{
    folder.write_file("dup.csv", [] {
        std::string t = "unit,ani\r\nA-1,1001\r\nA-2,1001\r\nA-1,1003\r\n";
        return std::vector<uint8_t>(t.begin(), t.end());
    }());
    folder.write_file("text.csv", [] {
        std::string t = "unit,ani,text\r\nA-1,1001,FIRE 1\r\n";
        return std::vector<uint8_t>(t.begin(), t.end());
    }());
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--ani-from", "9223372036854775807", "--count", "2"}, "Maximum value is 16383"},
        {{"--ani-from", "99999999999999999999999", "--count", "2"}, "Invalid data"},
        {{"--ani-from", "16383", "--count", "2"}, "ANI code 16384: Maximum value is 16383"},
        {{"--ani-from", "0x10", "--count", "1"}, "Invalid data. Please enter numeric data."},
        {{"--ani-from", "-5", "--count", "1"}, "Invalid data. Please enter numeric data."},
        {{"--units", "dup.csv"}, "ANI code 1001 given twice (unit A-2)"},
        {{"--units", "dup.csv"}, "unit A-1 given twice"},
        {{"--units", "text.csv"}, "the radio holds no text; --save-units DIR"},
        {{"--units", "dup.csv", "--save-units", "missing"}, "no such folder for --save-units"},
    };
    connect(1);
    for (const auto& c : cases) {
        std::vector<std::string> args = {"fleet", "T.QVR"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args[2] + " " + args[3]);
        ToolRun r = folder.run("qvrtool", args);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_TRUE(has(r.err, c.said)) << r.err;
        EXPECT_TRUE(has(r.err, "qvrtool: no radio was programmed")) << r.err;
    }
    std::string log = radio->log();
    EXPECT_FALSE(radio_contacted(log)) << log;
}

// In --confirm mode the radio left on the cable is not programmed again as
// the next unit: the batch says so and waits for another one. ANI codes are
// decimal (0100 is 100); with --backup each unit's event keeps the radio's
// image before, and restoring it gives the radio its memory back.
TEST_F(Fleet, ConfirmWaitsPastTheRadioJustProgrammedAndBackupsRestoreEachRadio)
{
    connect(1);
    std::future<ToolRun> run =
        start({"fleet", "T.QVR", "--ani-from", "0100", "--count", "2", "--backup"}, "\n");
    // Radio 1 is programmed, then found again after Enter (and let go).
    ASSERT_TRUE(ended_programming_twice());
    std::vector<uint8_t> first = radio->memory();
    radio.reset();
    connect(2, {"--once"});
    std::vector<uint8_t> second = gone();
    ToolRun r = run.get();

    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "radio 1 of 2 (unit 100) programmed and verified\n"
                     "radio 2 of 2 (unit 101) programmed and verified\n"
                     "done: 2 (100 101), failed: 0 (-), not programmed: 0 (-)\n");
    EXPECT_TRUE(has(r.err, "unit 100 is still connected: connect the next radio")) << r.err;
    EXPECT_EQ(ani_held(first), 100u);
    EXPECT_EQ(ani_held(second), 101u);

    // Unit 100's event holds radio 1's memory as it was; restored, radio 1
    // has it again byte for byte.
    folder.write_file("com1.memory", first);
    radio = std::make_unique<Radio>(folder, folder.com1());
    ToolRun restored = folder.run("qvrtool", {"restore", "1", "--yes"});
    EXPECT_EQ(restored.exit_code, 0) << restored.err;
    EXPECT_EQ(radio->memory(), memory_of_radio(1));
}

// Ctrl-C in the middle of the records lets the record being sent finish and
// ends programming: the radio holds part of the image, and the unit is told
// and recorded as partly written.
TEST_F(Fleet, CtrlCInTheRecordsLeavesAPartlyWrittenRadioOutOfProgrammingMode)
{
    connect(1);
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    std::string out_path = folder.path("fleet.out");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(in[1]);
        if (::chdir(folder.dir().c_str()) != 0)
            ::_exit(126);
        std::string path = std::string(QVR_BIN_DIR) + "/qvrtool";
        ::execl(path.c_str(), path.c_str(), "fleet", "T.QVR", "--ani-from", "5", "--count", "1",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    // Once the third record has arrived, Ctrl-C.
    ASSERT_TRUE(testutil::wait_for(
        [&] {
            std::vector<uint8_t> log = folder.read_file("com1.log");
            return records_in(radio_traffic(std::string(log.begin(), log.end()))) >= 3;
        },
        120000));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(in[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::vector<uint8_t> out = folder.read_file("fleet.out");
    EXPECT_EQ(std::string(out.begin(), out.end()),
              "radio 1 of 1 (unit 5) partly written - program it again\n"
              "done: 0 (-), failed: 0 (-), partly written: 1 (5), not programmed: 0 (-)\n");
    std::string sent = radio_traffic(radio->log());
    // Every record that began went out whole (a record is "G1" and 72 more
    // characters), then the end of programming.
    EXPECT_GE(records_in(sent), 3u);
    EXPECT_LT(records_in(sent), 16u);
    size_t last = sent.rfind("G1");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(sent.substr(last).size(), 72u + 2u) << sent;
    EXPECT_EQ(sent.substr(sent.size() - 2), "G9") << sent;
    EXPECT_TRUE(std::regex_search(history_list(), std::regex(",fleet write,5,.*,partly written,")))
        << history_list();
}
