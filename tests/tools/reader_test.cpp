// qvrrd in line mode (no terminal) against a simulated radio.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "tests/tools/tool_harness.h"

namespace {

// Milliseconds of the day at which the radio logged the first line that
// reports the command, -1 when none does.
long logged_ms(const std::string& log, const std::string& command)
{
    std::istringstream lines(log);
    // The command starts at column 24 and is compared with the space after it, so G7 does not
    // match a longer name that begins with G7. The time 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3)
    // * 1000 + 4 = 3723004.
    for (std::string line; std::getline(lines, line);) {
        // "YYYY-MM-DD HH:MM:SS.mmm command | ..."
        if (line.size() > 24 && line.compare(24, command.size() + 1, command + " ") == 0)
            return ((std::stol(line.substr(11, 2)) * 60 + std::stol(line.substr(14, 2))) * 60 +
                    std::stol(line.substr(17, 2))) * 1000 + std::stol(line.substr(20, 3));
    }
    return -1;
}

// With /h the file must equal the radio's memory byte for byte, with no decoding between; the log
// then shows how the session was ended.
TEST(ReaderRawMode, SavesTheRadiosFiveHundredTwelveBytes)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1());

    ToolRun r = folder.run("qvrrd", {"RADIO.IMG", "/h"});
    // qvrrd ends with 1 after a completed read and with 0 when it refused or failed, the reverse
    // of the shell's custom.
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // Each once: a box shown again at once is not printed again.
    for (const char* m : {"Beginning radio handshake sequence.", "Reading radio personality."}) {
        // When the message is missing, first + 1 wraps to 0 and the second search finds nothing
        // either, so only the first check fails.
        size_t first = r.err.find(m);
        EXPECT_NE(first, std::string::npos) << m << "\n" << r.err;
        EXPECT_EQ(r.err.find(m, first + 1), std::string::npos) << m << "\n" << r.err;
    }
    EXPECT_FALSE(has(r.err, "Converting Channel Data")) << r.err;
    EXPECT_EQ(folder.read_file("RADIO.IMG"), patterned_memory());
    std::string log = radio.log();
    EXPECT_TRUE(end_sent(log));
    // The radio is given 50 cs after its image before the end: from G7
    // (logged before the answer went out) to G9.
    long image = logged_ms(log, "G7"), end = logged_ms(log, "G9");
    // Stops here on a missing command, so that the -1 of logged_ms() never enters the subtraction.
    ASSERT_GE(image, 0) << log;
    ASSERT_GE(end, 0) << log;
    // The log is compared by time of day only. G7 at 23:59:59.900 is 86399900 and G9 at
    // 00:00:00.450 is 450; a day added gives 86400450, a gap of 550 ms.
    if (end < image)
        end += 24L * 3600 * 1000;   // past midnight
    // 50 cs are 500 ms. There is only a lower bound, since sending the image and a busy machine
    // both lengthen the gap.
    EXPECT_GE(end - image, 500) << log;
}

TEST(ReaderNormalMode, NamesTheSoftwareVersionOfTheLevel)
{
    // Levels 4 and 255 have no version name: the file must then hold an empty slot, and the read
    // still succeeds.
    const struct {
        const char* level;
        const char* software;
    } cases[] = {{"3", "5.0B"}, {"8", "5.4B"}, {"9", "5.5B"}, {"16", "5.8A"},
                 {"17", "5.9B"}, {"4", ""},    {"255", ""}};
    for (const auto& c : cases) {
        ToolFolder folder;
        folder.write_file("com1.memory", patterned_memory());
        Radio radio(folder, folder.com1(), {"--level", c.level});
        ToolRun r = folder.run("qvrrd", {"UNIT.QVR"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_TRUE(has(r.err, "Converting Channel Data")) << r.err;
        std::vector<uint8_t> file = folder.read_file("UNIT.QVR");
        // The size must be right before the bytes are taken as a Personality; the checks below
        // read its fields.
        ASSERT_EQ(file.size(), 1288u) << c.level << "\n" << r.err;
        Personality p = personality_of(file);
        EXPECT_EQ(slot_text(p.radio_software), c.software) << c.level;
        // These fields must come out zero or empty although the radio's memory is patterned and
        // not blank.
        EXPECT_EQ(p.spare_channel, 0);
        EXPECT_EQ(p.monitor_squelch, 0);
        EXPECT_EQ(slot_text(p.software_revision), "");
        for (auto& line : p.radio_text)
            EXPECT_EQ(slot_text(line), "");
    }
}

// Takes one personality through all three tools: qvrwt programs the radio, qvrrd reads it back to
// another file, and qvrpt prints that copy. Date and version must survive the whole way.
TEST(ReaderNormalMode, PrintoutOfTheReadFileNamesTheRadiosSoftware)
{
    ToolFolder folder;
    folder.write_personality("FLEET.QVR", sample_personality());
    Radio radio(folder, folder.com1(), {"--level", "16"});
    RunDays days;
    ASSERT_EQ(folder.run("qvrwt", {"FLEET.QVR"}).exit_code, 1);
    ToolRun read = folder.run("qvrrd", {"COPY.QVR"});
    ASSERT_EQ(folder.read_file("COPY.QVR").size(), 1288u) << read.err;
    ToolRun print = folder.run("qvrpt", {"COPY.QVR"});
    // qvrpt reports success with 0, unlike the two transfer tools.
    EXPECT_EQ(print.exit_code, 0) << print.err;
    bool shown = false;
    // One match among the dates of the run is enough, so the test need not know on which of them
    // the writer stamped the personality. The newlines at both ends make the whole printed line
    // count.
    for (const std::string& date : days.dates())
        shown = shown || has(print.out, "\nLast programmed:     " + date +
                                            "     Radio Software Version: 5.8A\n");
    EXPECT_TRUE(shown) << print.out;
}

// A radio fresh from the factory (the simulator's new memory is all 0xFF)
// holds no personality: no file, the message, the end command, exit 0. Its
// alignment bytes do not count. A raw read saves it as it is.
TEST(ReaderNormalMode, BlankRadioWritesNoFile)
{
    // Blank but for the alignment bytes: a reader that looked for 0xFF in all 512 bytes would take
    // this radio for a programmed one.
    std::vector<uint8_t> aligned(512, 0xFF);
    for (int offset : alignment_offsets())
        aligned[static_cast<size_t>(offset)] = 0x5A;
    // First the memory the simulator makes when it finds no file, then the one prepared above.
    for (bool factory : {true, false}) {
        ToolFolder folder;
        if (!factory)
            folder.write_file("com1.memory", aligned);
        Radio radio(folder, folder.com1());
        ToolRun r = folder.run("qvrrd", {"UNIT.QVR"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(has(r.err, "Radio is blank - no personality to read.")) << r.err;
        EXPECT_FALSE(has(r.err, "Converting Channel Data")) << r.err;
        EXPECT_FALSE(folder.exists("UNIT.QVR"));
        EXPECT_TRUE(end_sent(radio.log()));
    }
    // A raw read does not judge the content, so the same blank memory is saved and the exit code
    // is 1.
    ToolFolder folder;
    Radio radio(folder, folder.com1());
    ToolRun r = folder.run("qvrrd", {"RADIO.IMG", "/h"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_FALSE(has(r.err, "blank")) << r.err;
    EXPECT_EQ(folder.read_file("RADIO.IMG"), radio.memory());
}

TEST(ReaderOverwrite, NoLeavesTheFileAndTheRadioAlone)
{
    // n, N, keys that are no answer before n, and the end of input.
    for (const char* input : {"n\n", "N\n", "x\n\nn\n", ""}) {
        ToolFolder folder;
        Radio radio(folder, folder.com1());
        std::vector<uint8_t> old(1288, 0x5A);
        folder.write_file("UNIT.QVR", old);
        // The time is kept as well as the bytes, since a rewrite with the same content would leave
        // the bytes equal.
        long long mtime = folder.mtime_ns("UNIT.QVR");

        // The name is given in lower case while the file is in upper case. The question must still
        // come, and no second file may appear under the typed name.
        ToolRun r = folder.run("qvrrd", {"unit.qvr"}, input);   // found ignoring case
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(has(r.err, "File exists. Press 'Y' to overwrite, 'N' to quit. ")) << r.err;
        EXPECT_FALSE(has(r.err, "Beginning radio handshake sequence.")) << r.err;
        EXPECT_EQ(folder.read_file("UNIT.QVR"), old);
        EXPECT_EQ(folder.mtime_ns("UNIT.QVR"), mtime);
        EXPECT_FALSE(folder.exists("unit.qvr"));
        std::string log = radio.log();
        // The question comes before the radio is touched, so a refusal leaves no handshake in the
        // log and no end command either.
        EXPECT_FALSE(radio_contacted(log)) << log;
        EXPECT_FALSE(end_sent(log)) << log;
    }
}

TEST(ReaderOverwrite, YesReplacesTheFile)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1());
    // The old file is 100 bytes and the image 512, so equality below also rules out an append or a
    // leftover. /H shows that the switch works in upper case too.
    folder.write_file("RADIO.IMG", std::vector<uint8_t>(100, 1));
    ToolRun r = folder.run("qvrrd", {"RADIO.IMG", "/H"}, "y\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has(r.err, "File exists.")) << r.err;
    EXPECT_EQ(folder.read_file("RADIO.IMG"), patterned_memory());
}

// A failed read: the link's message, then the reader's, exit code 0, and an
// existing file exactly as it was.
TEST(ReaderFailures, ExistingFileSurvivesAFailedRead)
{
    const char* link = "Error - Check Connections. Recycle power on radio.";
    const struct {
        const char* name;
        std::vector<std::string> radio;
        const char* message;
    } cases[] = {
        {"silent radio", {"--silent"}, "Incorrect radio type."},
        {"wrong radio type", {"--wrong-type"}, "Incorrect radio type."},
        {"read-back cut short", {"--cut-readback", "600"}, "Read failed. Check Connection."},
    };
    // Three faults in two modes make six runs, each with its own folder and radio.
    for (const auto& c : cases) {
        for (const char* mode : {"", "/h"}) {
            ToolFolder folder;
            Radio radio(folder, folder.com1(), c.radio);
            std::vector<uint8_t> old(1288, 0x33);
            folder.write_file("UNIT.QVR", old);
            std::vector<std::string> args{"UNIT.QVR"};
            // Normal mode has no switch; an empty string in args would reach the tool as an
            // argument of its own.
            if (*mode)
                args.push_back(mode);
            // The file exists, so the first y agrees to the overwrite; the others are spare
            // answers.
            ToolRun r = folder.run("qvrrd", args, "y\ny\ny\n");
            EXPECT_EQ(r.exit_code, 0);
            // The search for the second message starts where the first was found, so the order of
            // the two is checked as well.
            size_t first = r.err.find(c.message);
            ASSERT_NE(first, std::string::npos) << c.name << "\n" << r.err;
            EXPECT_NE(r.err.find(link, first), std::string::npos) << c.name << "\n" << r.err;
            // The overwrite was agreed to, yet nothing may be lost: the old file has to stay
            // untouched until the read has succeeded.
            EXPECT_EQ(folder.read_file("UNIT.QVR"), old) << c.name << " " << mode;
            // The end command goes out after a failure too, even to a radio that never answered.
            EXPECT_TRUE(end_sent(radio.log())) << c.name;
        }
    }
}

// The missing directory shows only when the file is saved, after the radio was read. The session
// must be closed all the same, and the directory must not be created.
TEST(ReaderFailures, FileThatCannotBeSavedIsReportedInBothModes)
{
    for (const char* mode : {"", "/h"}) {
        ToolFolder folder;
        folder.write_file("com1.memory", patterned_memory());
        Radio radio(folder, folder.com1());
        std::vector<std::string> args{"NODIR/UNIT.QVR"};
        if (*mode)
            args.push_back(mode);
        ToolRun r = folder.run("qvrrd", args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(has(r.err, "Could not save record. ")) << mode << "\n" << r.err;
        EXPECT_FALSE(folder.exists("NODIR"));
        EXPECT_TRUE(end_sent(radio.log()));
    }
}

TEST(ReaderFailures, AReadOnlyFileIsRefusedBeforeTheRadioIsRead)
{
    for (const char* mode : {"", "/h"}) {
        ToolFolder folder;
        Radio radio(folder, folder.com1());
        std::vector<uint8_t> old(1288, 0x44);
        folder.write_file("RO.QVR", old);
        ::chmod(folder.path("RO.QVR").c_str(), 0444);
        std::vector<std::string> args{"RO.QVR"};
        if (*mode)
            args.push_back(mode);
        // The y would agree to an overwrite if the question came; the refusal has to come first,
        // without the question.
        ToolRun r = folder.run("qvrrd", args, "y\n");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(has(r.err, "Cannot open personality file for update.")) << mode << "\n" << r.err;
        EXPECT_FALSE(has(r.err, "File exists.")) << r.err;
        EXPECT_EQ(folder.read_file("RO.QVR"), old);
        std::string log = radio.log();
        EXPECT_FALSE(radio_contacted(log)) << log;
    }
}

// The port comes from qvr.ovr byte 4: 1 = COM1, anything else COM2, no
// file COM1.
TEST(ToolsPort, QvrOvrChoosesTheRadiosPort)
{
    const struct {
        const char* name;
        int comm_port;   // -1: no qvr.ovr
        bool radio_on_com2;
    } cases[] = {{"no qvr.ovr", -1, false},
                 {"port 1", 1, false},
                 {"port 2", 2, true},
                 {"port 3", 3, true}};
    for (const auto& c : cases) {
        ToolFolder folder;
        // For -1 nothing is written, which leaves the tool to its default of COM1.
        if (c.comm_port >= 0)
            folder.write_ovr(static_cast<uint8_t>(c.comm_port));
        // The memory is placed with the port that has the radio, so the matching image below
        // proves which port was used.
        folder.write_file(c.radio_on_com2 ? "com2.memory" : "com1.memory", patterned_memory());
        Radio radio(folder, c.radio_on_com2 ? folder.com2() : folder.com1());
        ToolRun r = folder.run("qvrrd", {"RADIO.IMG", "/h"});
        EXPECT_FALSE(has(r.err, "Failed to initialize Comm Port.")) << c.name << "\n" << r.err;
        EXPECT_EQ(folder.read_file("RADIO.IMG"), patterned_memory()) << c.name;
    }
    // The radio on COM1 while qvr.ovr names port 3: COM2 has no device.
    ToolFolder folder;
    // Port 3 means COM2. The tool must report the missing device there and not fall back to COM1,
    // where a radio is waiting.
    folder.write_ovr(3);
    Radio radio(folder, folder.com1());
    ToolRun r = folder.run("qvrrd", {"RADIO.IMG", "/h"});
    EXPECT_TRUE(has(r.err, "Failed to initialize Comm Port.")) << r.err;
    EXPECT_FALSE(folder.exists("RADIO.IMG"));
    EXPECT_FALSE(radio_contacted(radio.log()));
}

// A row of radios read by a shell loop, answers from yes(1).
TEST(ReaderLineMode, ScriptedFromAShellLoop)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1());
    // Only the second of the three files exists, so only that run meets the overwrite question and
    // takes a y from the pipe.
    folder.write_file("UNIT2.IMG", std::vector<uint8_t>(10, 0));
    // $? is the status of the last command in the pipe, so it is qvrrd's and not that of yes. The
    // exact match on standard output also shows that the tool writes its messages elsewhere.
    ToolRun sh = folder.run("/bin/sh",
                            {"-c", std::string("for u in 1 2 3; do yes | ") + QVR_BIN_DIR +
                                       "/qvrrd UNIT$u.IMG /h; echo \"exit $?\"; done"});
    EXPECT_EQ(sh.out, "exit 1\nexit 1\nexit 1\n") << sh.err;
    for (const char* f : {"UNIT1.IMG", "UNIT2.IMG", "UNIT3.IMG"})
        EXPECT_EQ(folder.read_file(f), patterned_memory()) << f;
}

}  // namespace
