// qvrwt in line mode (no terminal) against a simulated radio.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/harness/term_harness.h"
#include "tests/tools/tool_harness.h"

namespace {

std::vector<std::string> folder_names(const ToolFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.dir()))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(WriterNormalMode, ProgramsOverTheAlignmentBytesAndReadsBackTheSamePersonality)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1());
    Personality p = sample_personality();
    p.alt_ref_osc = 1;   // asks first; any other key than Y/N is ignored
    folder.write_personality("FLEET.QVR", p);

    RunDays days;
    ToolRun w = folder.run("qvrwt", {"FLEET.QVR"}, "x\ny\n");
    EXPECT_EQ(w.exit_code, 1) << w.err;
    for (const char* m : {"Is Alt. REF.OSC installed? Press 'Y' if yes or 'N' to abort",
                          "Beginning radio handshake sequence.", "Preparing radio personality.",
                          "Writing radio personality.", "verifying the write."})
        EXPECT_TRUE(has(w.err, m)) << m << "\n" << w.err;
    EXPECT_FALSE(has(w.err, "Error")) << w.err;
    // The last line says that it worked.
    EXPECT_TRUE(w.err.size() >= 31 &&
                w.err.compare(w.err.size() - 31, 31, "Radio programmed and verified.\n") == 0)
        << w.err;

    // The file is saved again: whole, with the date of programming and, for
    // table 2 (not in QJ format), tone D copied from tone B. Nothing else.
    std::vector<uint8_t> saved = folder.read_file("FLEET.QVR");
    ASSERT_EQ(saved.size(), 1288u);
    std::string date(saved.begin() + 926, saved.begin() + 934);
    EXPECT_TRUE(days.holds(date)) << date;
    EXPECT_EQ(saved[934], 0);
    Personality expected = p;
    set_slot_text(expected.last_programmed, date);
    expected.k7_tones[1][3] = expected.k7_tones[1][1];
    EXPECT_EQ(std::memcmp(&expected, saved.data(), 1288), 0)
        << personality_differences(expected, personality_of(saved));

    std::string log = radio.log();
    EXPECT_TRUE(end_sent(log)) << log;
    std::vector<uint8_t> memory = radio.memory();
    ASSERT_EQ(memory.size(), 512u);
    std::vector<uint8_t> before = patterned_memory();
    for (int i : alignment_offsets())
        EXPECT_EQ(memory[i], before[i]) << "alignment byte " << i;
    EXPECT_EQ(std::string(memory.begin() + 11, memory.begin() + 19), date);

    // Read back by the reader: the same personality, apart from what the
    // radio does not hold (spare channel, software revision, text; tone D
    // of a table not in QJ format; the raster of an unused channel below the
    // count, which reads as 5 kHz) and what the reader adds (the software
    // version of level 16).
    Radio again(folder, folder.com1());
    ToolRun r = folder.run("qvrrd", {"BACK.QVR"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::vector<uint8_t> read = folder.read_file("BACK.QVR");
    ASSERT_EQ(read.size(), 1288u) << r.err;
    Personality got = personality_of(read);
    Personality want = personality_of(saved);
    want.spare_channel = 0;
    std::memset(want.software_revision, 0, sizeof want.software_revision);
    std::memset(want.radio_text, 0, sizeof want.radio_text);
    want.k7_tones[1][3] = 0.0;
    want.channels[2].rx_step_5k = want.channels[2].tx_step_5k = 1;
    set_slot_text(want.radio_software, "5.8A");
    EXPECT_EQ(personality_differences(want, got), "");
}

TEST(WriterNormalMode, VerifyFailureIsReportedAfterTheFileGotItsDate)
{
    ToolFolder folder;
    Radio radio(folder, folder.com1(), {"--corrupt-byte", "40"});
    Personality p = sample_personality();
    set_slot_text(p.last_programmed, "01/02/03");
    folder.write_personality("FLEET.QVR", p);

    RunDays days;
    ToolRun w = folder.run("qvrwt", {"FLEET.QVR"});
    EXPECT_EQ(w.exit_code, 0);
    EXPECT_TRUE(has(w.err, "verifying the write.")) << w.err;
    EXPECT_TRUE(has(w.err, "Error in verify.")) << w.err;
    EXPECT_FALSE(has(w.err, "Radio programmed")) << w.err;
    EXPECT_FALSE(has(w.err, "Error - Check Connections")) << w.err;
    // The image went out, so the file was saved before the read-back.
    Personality saved = personality_of(folder.read_file("FLEET.QVR"));
    EXPECT_TRUE(days.holds(slot_text(saved.last_programmed))) << slot_text(saved.last_programmed);
    EXPECT_TRUE(end_sent(radio.log()));
}

// Link failures: the message, exit code 0, the file and the radio untouched,
// and the radio still told to leave programming mode.
TEST(WriterNormalMode, LinkFailuresLeaveFileAndRadioAlone)
{
    struct Case {
        const char* name;
        std::vector<std::string> radio;   // simulator options
        const char* message;
    };
    const Case cases[] = {
        {"silent radio", {"--silent"}, "Incorrect radio type."},
        {"wrong radio type", {"--wrong-type"}, "Incorrect radio type."},
        {"sync always answered 00", {"--sync-zeros", "100000"},
         "Error - Check Connections. Recycle power on radio."},
        {"alignment area cut short", {"--cut-block", "9"},
         "Error - Check Connections. Recycle power on radio."},
    };
    for (const auto& c : cases) {
        ToolFolder folder;
        folder.write_file("com1.memory", patterned_memory());
        Radio radio(folder, folder.com1(), c.radio);
        Personality p = sample_personality();
        folder.write_personality("FLEET.QVR", p);
        long long mtime = folder.mtime_ns("FLEET.QVR");

        ToolRun w = folder.run("qvrwt", {"FLEET.QVR"});
        EXPECT_EQ(w.exit_code, 0) << c.name;
        EXPECT_TRUE(has(w.err, c.message)) << c.name << "\n" << w.err;
        EXPECT_FALSE(has(w.err, "Writing radio personality.")) << c.name;
        EXPECT_EQ(folder.mtime_ns("FLEET.QVR"), mtime) << c.name;
        EXPECT_EQ(std::memcmp(folder.read_file("FLEET.QVR").data(), &p, 1288), 0) << c.name;
        std::string log = radio.log();
        EXPECT_TRUE(end_sent(log)) << c.name << "\n" << log;
        EXPECT_EQ(radio.memory(), patterned_memory()) << c.name;
    }
}

// The cable pulled out while the image goes out: the write stops, the user
// is told, and the file is not saved (the radio holds only part of it).
TEST(WriterNormalMode, LineLostDuringTheWriteIsReportedAndTheFileKept)
{
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw image" : "personality");
        ToolFolder folder;
        folder.write_file("com1.memory", patterned_memory());
        Radio radio(folder, folder.com1(), {"--unplug-after", "3"});
        Personality p = sample_personality();
        set_slot_text(p.last_programmed, "01/02/03");
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&p),
                                   reinterpret_cast<const uint8_t*>(&p) + 1288);
        if (raw)
            bytes.resize(512);
        folder.write_file("FLEET.QVR", bytes);
        long long mtime = folder.mtime_ns("FLEET.QVR");

        std::vector<std::string> args{"FLEET.QVR"};
        if (raw)
            args.push_back("/h");
        ToolRun w = folder.run("qvrwt", args);
        EXPECT_EQ(w.exit_code, 0) << w.err;
        size_t writing = w.err.find(raw ? "Writing hex file to radio." : "Writing radio personality.");
        ASSERT_NE(writing, std::string::npos) << w.err;
        EXPECT_NE(w.err.find("Error - Check Connections. Recycle power on radio.", writing),
                  std::string::npos)
            << w.err;
        EXPECT_FALSE(has(w.err, "erifying the write.")) << w.err;
        EXPECT_EQ(folder.mtime_ns("FLEET.QVR"), mtime);
        EXPECT_EQ(folder.read_file("FLEET.QVR"), bytes);
        EXPECT_TRUE(has(radio.log(), "cable pulled out after 3 records"));
    }
}

TEST(WriterNormalMode, NoToTheOscillatorQuestionSendsOnlyTheEnd)
{
    // n, N, an ignored key before n, and the end of input (read as N).
    for (const char* input : {"n\n", "N\n", "?\nn\n", ""}) {
        ToolFolder folder;
        Radio radio(folder, folder.com1());
        Personality p = sample_personality();
        p.alt_ref_osc = 1;
        set_slot_text(p.last_programmed, "01/02/03");
        folder.write_personality("FLEET.QVR", p);
        long long mtime = folder.mtime_ns("FLEET.QVR");

        ToolRun w = folder.run("qvrwt", {"FLEET.QVR"}, input);
        EXPECT_EQ(w.exit_code, 0) << input;
        EXPECT_TRUE(has(w.err, "Is Alt. REF.OSC installed?")) << w.err;
        EXPECT_FALSE(has(w.err, "Beginning radio handshake sequence.")) << w.err;
        EXPECT_EQ(folder.mtime_ns("FLEET.QVR"), mtime);
        EXPECT_EQ(std::memcmp(folder.read_file("FLEET.QVR").data(), &p, 1288), 0);
        std::string log = radio.log();
        EXPECT_TRUE(end_sent(log)) << log;
        EXPECT_FALSE(radio_contacted(log)) << log;
    }
}

TEST(WriterNormalMode, FilesThatCannotBeProgrammedFromSendNothing)
{
    ToolFolder folder;
    Radio radio(folder, folder.com1());

    ToolRun missing = folder.run("qvrwt", {"NONE.QVR"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_TRUE(has(missing.out, "\n File does not exist - Cannot Continue.")) << missing.out;
    EXPECT_FALSE(folder.exists("NONE.QVR"));

    // A file that cannot be opened for update is not programmed from a
    // cleared record.
    Personality p = sample_personality();
    folder.write_personality("LOCKED.QVR", p);
    ::chmod(folder.path("LOCKED.QVR").c_str(), 0444);
    ToolRun locked = folder.run("qvrwt", {"LOCKED.QVR"});
    EXPECT_EQ(locked.exit_code, 0);
    EXPECT_TRUE(has(locked.err, "Cannot open personality file for update.")) << locked.err;
    EXPECT_EQ(std::memcmp(folder.read_file("LOCKED.QVR").data(), &p, 1288), 0);

    std::string log = radio.log();
    EXPECT_FALSE(radio_contacted(log)) << log;
    EXPECT_FALSE(end_sent(log)) << log;
}

TEST(WriterRawMode, SendsTheFileAsItIsAlignmentBytesIncluded)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1());
    std::vector<uint8_t> image(512);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(255 - i);
    folder.write_file("RADIO.IMG", image);

    ToolRun w = folder.run("qvrwt", {"RADIO.IMG", "/H"});
    EXPECT_EQ(w.exit_code, 1) << w.err;
    for (const char* m : {"Beginning radio handshake sequence.", "Writing hex file to radio.",
                          "Verifying the write."})
        EXPECT_TRUE(has(w.err, m)) << m << "\n" << w.err;
    EXPECT_FALSE(has(w.err, "Error")) << w.err;
    EXPECT_EQ(folder.read_file("RADIO.IMG"), image);
    std::string log = radio.log();
    EXPECT_FALSE(has(radio_traffic(log), "G2")) << "raw mode does not identify\n" << log;
    EXPECT_EQ(radio.memory(), image);
}

// Only a whole personality, or with /h a whole image, in a regular file is
// programmed; anything else is refused before the port is opened, and the
// file stays as it is.
TEST(WriterRefusals, FilesOfTheWrongLengthOrKindAreRefusedBeforeThePortOpens)
{
    struct Case {
        const char* what;
        size_t size;   // 0: a FIFO
        bool raw;
    } cases[] = {
        {"raw image without /h", 512, false}, {"5 bytes", 5, false},
        {"one byte short", 1287, false},      {"2,000,000 bytes", 2000000, false},
        {"3 bytes with /h", 3, true},         {"one byte long with /h", 513, true},
        {"personality with /h", 1288, true},  {"FIFO with /h", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolFolder folder;
        folder.write_file("com1.memory", patterned_memory());
        Radio radio(folder, folder.com1());
        std::vector<uint8_t> bytes(c.size);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        if (c.size == 0)
            ASSERT_EQ(::mkfifo(folder.path("FILE.BIN").c_str(), 0644), 0);
        else
            folder.write_file("FILE.BIN", bytes);
        std::vector<std::string> args{"FILE.BIN"};
        if (c.raw)
            args.push_back("/h");
        ToolRun w = folder.run("qvrwt", args, "y\n", 60);
        EXPECT_EQ(w.exit_code, 2) << w.err;
        EXPECT_TRUE(has(w.err, "File is not correct type.")) << w.err;
        EXPECT_FALSE(has(w.err, "Failed to initialize Comm Port.")) << w.err;
        if (c.size != 0) {
            EXPECT_EQ(folder.read_file("FILE.BIN"), bytes);
        }
        std::string log = radio.log();
        EXPECT_FALSE(radio_contacted(log)) << log;
        EXPECT_FALSE(end_sent(log)) << log;
        EXPECT_EQ(radio.memory(), patterned_memory());
    }
}

namespace {

// qvrwt in the folder with a pipe on each side: `at_question` runs once the
// oscillator question is shown (the file has been read, nothing sent yet),
// then the answer Y goes in. file_limit > 0 lets the writer's files grow to
// that many bytes only (a full disk).
ToolRun program_answering(const ToolFolder& folder, const std::function<void()>& at_question,
                          long file_limit = 0)
{
    int in[2], err[2];
    if (::pipe(in) != 0 || ::pipe(err) != 0)
        return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(err[1], 2);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(in[1]);
        ::close(err[0]);
        if (file_limit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl = {static_cast<rlim_t>(file_limit), static_cast<rlim_t>(file_limit)};
            ::setrlimit(RLIMIT_FSIZE, &rl);
        }
        if (::chdir(folder.dir().c_str()) != 0)
            ::_exit(126);
        std::string path = std::string(QVR_BIN_DIR) + "/qvrwt";
        ::execl(path.c_str(), path.c_str(), "FLEET.QVR", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(err[1]);
    ToolRun run;
    bool asked = false;
    char buf[512];
    ssize_t n;
    while ((n = ::read(err[0], buf, sizeof buf)) > 0) {
        run.err.append(buf, static_cast<size_t>(n));
        if (!asked && has(run.err, "Is Alt. REF.OSC installed?")) {
            asked = true;
            at_question();
            if (::write(in[1], "y\n", 2) != 2)
                ADD_FAILURE() << "could not answer";
            ::close(in[1]);
        }
    }
    if (!asked)
        ::close(in[1]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

// The date is saved only over the file that was programmed from: a newer
// save of it is kept, and a date that could not be saved is told. Either
// way the radio was programmed and verified.
TEST(WriterDateSave, ANewerSaveIsKeptAndAFailedSaveIsTold)
{
    Personality p = sample_personality();
    p.alt_ref_osc = 1;
    set_slot_text(p.last_programmed, "01/02/03");
    Personality newer = p;
    set_slot_text(newer.radio_text[0], "saved by another window");
    struct Case {
        const char* what;
        bool change;      // the file is saved again while the radio is programmed
        long file_limit;  // a full disk
        const char* message;
    } cases[] = {
        {"saved meanwhile", true, 0,
         "File changed while programming - programming date not saved."},
        {"disk full", false, 1000, "Could not save the programming date."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolFolder folder;
        Radio radio(folder, folder.com1());
        folder.write_personality("FLEET.QVR", p);
        ToolRun w = program_answering(
            folder, [&] { if (c.change) folder.write_personality("FLEET.QVR", newer); },
            c.file_limit);
        EXPECT_EQ(w.exit_code, 1) << w.err;
        EXPECT_TRUE(has(w.err, c.message)) << w.err;
        EXPECT_TRUE(has(w.err, "verifying the write.")) << w.err;
        std::vector<uint8_t> file = folder.read_file("FLEET.QVR");
        const Personality& kept = c.change ? newer : p;
        ASSERT_EQ(file.size(), 1288u);
        EXPECT_EQ(std::memcmp(file.data(), &kept, 1288), 0)
            << personality_differences(kept, personality_of(file));
        std::vector<std::string> names = folder_names(folder);
        // The simulated radio saves its memory in the same folder: only the
        // personality's own new files count.
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [](const std::string& n) {
                                    return has(n, ".FLEET.QVR.") && has(n, ".new");
                                }),
                  0);
    }
}

TEST(WriterRawMode, FailuresEndWithTheConnectionMessage)
{
    {
        ToolFolder folder;
        Radio radio(folder, folder.com1(), {"--corrupt-byte", "300"});
        folder.write_file("RADIO.IMG", patterned_memory());
        ToolRun w = folder.run("qvrwt", {"RADIO.IMG", "/h"});
        EXPECT_EQ(w.exit_code, 0);
        size_t verify = w.err.find("Error in verify.");
        size_t link = w.err.find("Error - Check Connections. Recycle power on radio.");
        ASSERT_NE(verify, std::string::npos) << w.err;
        EXPECT_GT(link, verify) << w.err;
        EXPECT_TRUE(end_sent(radio.log()));
    }
    {
        ToolFolder folder;
        Radio radio(folder, folder.com1());
        ToolRun w = folder.run("qvrwt", {"NONE.IMG", "/h"});
        EXPECT_EQ(w.exit_code, 0);
        EXPECT_TRUE(has(w.err, "Error - Check Connections. Recycle power on radio.")) << w.err;
        EXPECT_FALSE(has(w.err, "Beginning radio handshake sequence.")) << w.err;
        std::string log = radio.log();
        EXPECT_TRUE(end_sent(log)) << log;
        EXPECT_FALSE(radio_contacted(log)) << log;
    }
}

TEST(ToolsCommandLine, NoArgumentGivesTheUsage)
{
    ToolFolder folder;
    for (const char* tool : {"qvrwt", "qvrrd"}) {
        ToolRun t = folder.run(tool, {});
        EXPECT_EQ(t.exit_code, 2) << tool;
        EXPECT_TRUE(has(t.err, std::string("usage: ") + tool)) << t.err;
        EXPECT_EQ(t.out, "");
    }
}

// Every program answers --help and --version on standard output, exit 0,
// without a terminal and without starting a screen.
TEST(ToolsCommandLine, EveryProgramAnswersHelpAndVersion)
{
    ToolFolder folder;
    for (const char* program : {"qvr", "qvrwt", "qvrrd", "qvrpt", "qvrimg", "qvrsim"}) {
        SCOPED_TRACE(program);
        ToolRun help = folder.run(program, {"--help"});
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_TRUE(has(help.out, std::string(program) + " ")) << help.out;
        EXPECT_EQ(help.err, "");
        ToolRun version = folder.run(program, {"--version"});
        EXPECT_EQ(version.exit_code, 0);
        EXPECT_EQ(version.out, std::string(program) + " " + QVR_VERSION + "\n");
        EXPECT_EQ(version.err, "");
    }
    EXPECT_EQ(folder.exists("qvr.ovr"), false);
    // qvr on a terminal: the usage, and no full screen.
    term::Terminal t;
    term::RunOptions options;
    options.cwd = folder.dir();
    ASSERT_TRUE(t.start(std::string(QVR_BIN_DIR) + "/qvr", {"--help"}, options));
    ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
    EXPECT_EQ(t.exit_code(), 0);
    EXPECT_FALSE(t.alt_screen());
    EXPECT_NE(t.find_text("usage: qvr").first, -1) << t.screen_dump();
}

TEST(ToolsCommandLine, HelpGivesTheUsageAndLeavesTheRadioAlone)
{
    ToolFolder folder;
    Radio radio(folder, folder.com1());
    for (const char* tool : {"qvrwt", "qvrrd"}) {
        ToolRun t = folder.run(tool, {"--help"}, "y\n");
        EXPECT_EQ(t.exit_code, 0) << tool;
        EXPECT_TRUE(has(t.out, std::string("usage: ") + tool)) << t.out;
        EXPECT_EQ(t.err, "") << tool;
    }
    EXPECT_FALSE(folder.exists("--help"));
    std::string log = radio.log();
    EXPECT_FALSE(radio_contacted(log)) << log;
    EXPECT_FALSE(end_sent(log)) << log;
}

// An argument that begins with '-' and is no option is refused before
// anything is read or sent: taken as a file name, it would reach the radio.
// After "--" it is a file name.
TEST(ToolsCommandLine, UnknownOptionsAreRefusedAndDoubleDashEndsTheOptions)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    {
        Radio radio(folder, folder.com1());
        for (const char* tool : {"qvrwt", "qvrrd"})
            for (const char* option : {"-h", "--force"}) {
                SCOPED_TRACE(std::string(tool) + " " + option);
                ToolRun t = folder.run(tool, {option}, "y\n");
                EXPECT_EQ(t.exit_code, 2);
                EXPECT_TRUE(has(t.err, std::string(tool) + ": unknown option " + option +
                                           " (a file of that name: ./" + option + ")"))
                    << t.err;
                EXPECT_FALSE(folder.exists(option));
            }
        std::string log = radio.log();
        EXPECT_FALSE(radio_contacted(log)) << log;
    }
    Radio radio(folder, folder.com1());
    ToolRun read = folder.run("qvrrd", {"--", "-h", "/h"}, "y\n");
    EXPECT_EQ(read.exit_code, 1) << read.err;
    EXPECT_EQ(folder.read_file("-h"), patterned_memory());
}

}  // namespace
