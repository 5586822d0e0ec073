// qvr runs the writer and the reader against a simulated radio: programming
// from the editor through a temporary file, reading a radio into a new file
// from the directory, and the tools always taken from qvr's own folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "image/decoder.h"
#include "image/radio_image.h"
#include "tests/harness/term_harness.h"
#include "tests/tools/tool_harness.h"

namespace {

namespace fs = std::filesystem;

// A radio transfer at the protocol's pace takes a quarter of a minute;
// leave room for a loaded machine.
constexpr int TRANSFER_MS = 180000;

const std::string QVR = std::string(QVR_BIN_DIR) + "/qvr";

// The ASSERT macros return only from this helper, so after a failed start the calling test still
// goes on to its own next step. The directory passed in becomes qvr's working directory, and
// returning after "Directory" shows means keys sent next reach the file list.
void start_qvr(term::Terminal& t, const std::string& dir, const std::string& program = QVR,
               const std::vector<std::pair<std::string, std::string>>& env = {})
{
    term::RunOptions options;
    options.cwd = dir;
    options.env = env;
    ASSERT_TRUE(t.start(program, {}, options));
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
}

// directory_iterator gives entries in no fixed order, hence the sort. It does not descend into
// subfolders, but their names are included.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ProgramFromEditor, RadioGetsThePersonalityAndNoTemporaryFileStays)
{
    ToolFolder folder;
    Radio radio(folder, folder.com1());
    // A file of the user's that has the temporary file's name.
    std::vector<uint8_t> users(1288, 0x42);
    folder.write_file("TEMP.QVR", users);

    term::Terminal t;
    std::string history = folder.path("history.sqlite");
    start_qvr(t, folder.dir(), QVR, {{"QVR_HISTORY", history}});
    t.send_key("F4");
    ASSERT_TRUE(t.wait_text(6, 30, "Channel Data Screen")) << t.screen_dump();
    t.type("155.0");
    t.send_key("Enter");
    t.send_key("Enter");
    t.type("023");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text(11, 32, "023")) << t.screen_dump();

    t.send_key("F5");
    ASSERT_TRUE(t.wait_text(2, 5, "Program Radio")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(2, 71, "L2-B"));
    ASSERT_TRUE(t.wait_text_anywhere("Are you sure: Yes - Press F1"));
    EXPECT_TRUE(t.wait_text(17, 29, "1")) << "to COMM 1\n" << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Writing radio personality.", TRANSFER_MS)) << t.screen_dump();
    // The editor's screen stays under the writer's boxes: qvr has it back
    // once the writer's last box, its confirmation, has gone.
    ASSERT_TRUE(t.wait_text_anywhere("Radio programmed and verified.", TRANSFER_MS))
        << t.screen_dump();
    ASSERT_TRUE(t.wait_text_gone("Radio programmed and verified.")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(6, 30, "Channel Data Screen", TRANSFER_MS)) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(2, 5, "New")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(11, 5, "155.00000")) << "the screen is painted again\n"
                                                << t.screen_dump();

    EXPECT_EQ(folder.read_file("TEMP.QVR"), users);
    for (const std::string& name : names_in(folder.dir()))
        EXPECT_TRUE(name.rfind("temp", 0) != 0) << name << " left behind";

    std::vector<uint8_t> memory = radio.memory();
    ASSERT_EQ(memory.size(), sizeof(RadioImage));
    RadioImage image;
    std::memcpy(&image, memory.data(), sizeof image);
    Personality p{};
    decode_image(image, p);
    EXPECT_NEAR(+p.channels[0].tx_mhz, 155.0, 1e-7);
    EXPECT_NEAR(+p.channels[0].rx_mhz, 155.0, 1e-7);
    EXPECT_EQ(+p.channels[0].tx_tonvex_kind, TONVEX_CODE);
    EXPECT_EQ(+p.channels[0].rx_tonvex_word & 0x0FFF, 19);
    EXPECT_EQ(+p.channels[0].ste, 1);
    EXPECT_EQ(+p.channels[1].rx_mhz, 0.0);

    // The history names the personality, not the temporary file.
    setenv("QVR_HISTORY", history.c_str(), 1);
    std::vector<HistoryEntry> events;
    EXPECT_EQ(history_list({}, events).text, "");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event.file_name, "(new personality)");
    EXPECT_EQ(outcome_name(events[0].event.outcome), std::string("done"));
    setenv("QVR_HISTORY", "off", 1);

    // The keys work as before: the cursor keys, and leaving the editor.
    t.send_key("Down");
    t.send_key("Down");
    bool moved = testutil::wait_for([&] {
        t.pump(20);
        return t.cursor_row() == 13 && t.cursor_col() == 32;   // channel 3, Rx Tonvex
    });
    EXPECT_TRUE(moved) << t.cursor_row() << "," << t.cursor_col() << "\n" << t.screen_dump();
    // A cursor key in the terminal's other cursor-key mode (as typed while
    // the writer had the terminal) is the same key, not an Esc.
    t.send("\033[A");
    EXPECT_TRUE(testutil::wait_for([&] {
        t.pump(20);
        return t.cursor_row() == 12 && t.cursor_col() == 32;
    })) << t.cursor_row() << "," << t.cursor_col() << "\n" << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_anywhere("Save Personality")) << t.screen_dump();
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
}

TEST(ReadFromDirectory, CreatesTheFileAndListsIt)
{
    ToolFolder folder;
    Personality p = sample_personality();
    folder.write_personality("FLEET.QVR", p);
    {
        Radio radio(folder, folder.com1());
        ASSERT_EQ(folder.run("qvrwt", {"FLEET.QVR"}).exit_code, 1);
    }
    // The radio answers at the line's pace, so that the reader's box stays
    // up long enough to be seen on a loaded machine.
    Radio radio(folder, folder.com1(), {"--line-rate"});
    // Read into a folder with periods and spaces in its path.
    const std::string sub = "shop 2.0/j.smith";
    fs::create_directories(folder.path(sub));
    fs::copy_file(folder.path("qvr.ports"), folder.path(sub + "/qvr.ports"));
    fs::copy_file(folder.path("FLEET.QVR"), folder.path(sub + "/FLEET.QVR"));

    term::Terminal t;
    start_qvr(t, folder.path(sub));
    ASSERT_TRUE(t.wait_text(9, 3, "FLEET")) << t.screen_dump();
    t.send_key("F6");
    ASSERT_TRUE(t.wait_text(2, 5, "Read Radio")) << t.screen_dump();
    t.type("copy1");
    t.send_key("F1");
    // While the reader runs, qvr's screen stays under the reader's box.
    ASSERT_TRUE(t.wait_text_anywhere("Reading radio personality.", TRANSFER_MS)) << t.screen_dump();
    EXPECT_TRUE(t.has_text_at(2, 5, "Read Radio")) << t.screen_dump();
    EXPECT_TRUE(t.has_text_at(6, 25, "Current Personalities -")) << t.screen_dump();
    EXPECT_TRUE(t.alt_screen());
    ASSERT_TRUE(t.wait_text(2, 5, "Directory", TRANSFER_MS)) << t.screen_dump();
    ASSERT_TRUE(t.wait_text_anywhere("COPY1", TRANSFER_MS)) << t.screen_dump();
    std::vector<uint8_t> bytes = folder.read_file(sub + "/COPY1.QVR");
    ASSERT_EQ(bytes.size(), 1288u);
    // The channels come back as they were programmed (the notes are kept in
    // files only, never in the radio).
    Personality read = personality_of(bytes);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        SCOPED_TRACE(c + 1);
        EXPECT_NEAR(+read.channels[c].tx_mhz, +p.channels[c].tx_mhz, 1e-7);
        EXPECT_NEAR(+read.channels[c].rx_mhz, +p.channels[c].rx_mhz, 1e-7);
        EXPECT_EQ(+read.channels[c].tx_tonvex_kind, +p.channels[c].tx_tonvex_kind);
        EXPECT_EQ(+read.channels[c].rx_tonvex_word, +p.channels[c].rx_tonvex_word);
    }
}

TEST(ReadFromDirectory, ToolsAreNeverTakenFromTheSearchPath)
{
    testutil::TempDir programs;   // qvr alone, without its tools
    testutil::TempDir path;       // a qvrrd on the search path
    testutil::TempDir work;
    fs::copy_file(QVR, programs / "qvr");
    // This file can appear only if the script below is run, so its absence at the end shows that
    // the qvrrd on the search path was not started.
    std::string marker = work / "impostor-ran";
    {
        // The inner block closes the stream, so the script is completely written before it is made
        // executable.
        std::ofstream script(path / "qvrrd");
        script << "#!/bin/sh\ntouch '" << marker << "'\n";
    }
    ::chmod((path / "qvrrd").c_str(), 0755);

    term::Terminal t;
    // The script's folder comes first in PATH, so a search by name would find it before anything
    // else. The usual PATH follows, so other programs can still be found.
    start_qvr(t, work.path(), programs / "qvr",
              {{"PATH", path.path() + ":" + std::getenv("PATH")}});
    t.send_key("F6");
    ASSERT_TRUE(t.wait_text(2, 5, "Read Radio")) << t.screen_dump();
    t.type("X");
    t.send_key("F1");
    // With no qvrrd beside the copied qvr, the read has to end in this message and not fall back
    // on another program.
    ASSERT_TRUE(t.wait_text_anywhere("Problem with read")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(work / "X.QVR"));
}

TEST(ProgramFromDirectory, WritesTheSelectedFileAndNoRunsNothing)
{
    ToolFolder folder;
    Personality p = sample_personality();
    p.alt_ref_osc = 0;
    folder.write_personality("FLEET.QVR", p);
    Radio radio(folder, folder.com1());

    term::Terminal t;
    start_qvr(t, folder.dir());
    ASSERT_TRUE(t.wait_text(9, 3, "FLEET")) << t.screen_dump();
    // F2 in the Read dialog and in the Program dialog runs nothing.
    t.send_key("F6");
    ASSERT_TRUE(t.wait_text(2, 5, "Read Radio")) << t.screen_dump();
    t.type("NOTHING");
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    t.send_key("F5");
    ASSERT_TRUE(t.wait_text(2, 5, "Program Radio")) << t.screen_dump();
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    // The name had been typed in before F2, so a read started in spite of it could have left this
    // file.
    EXPECT_FALSE(folder.exists("NOTHING.QVR"));

    t.send_key("F5");
    ASSERT_TRUE(t.wait_text(2, 5, "Program Radio")) << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Writing radio personality.", TRANSFER_MS)) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(2, 5, "Directory", TRANSFER_MS)) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(9, 3, "FLEET")) << t.screen_dump();

    std::string log = radio.log();
    // Equal positions from both ends mean there is no second G2, which a run started by the
    // refused dialog would have added. Both searches also agree when there is no G2 at all; that
    // the radio was written is shown by the memory comparison below.
    EXPECT_EQ(radio_traffic(log).find("G2"), radio_traffic(log).rfind("G2"))
        << "the radio was contacted once\n" << radio_traffic(log);
    std::vector<uint8_t> memory = radio.memory();
    ASSERT_EQ(memory.size(), sizeof(RadioImage));
    RadioImage image;
    std::memcpy(&image, memory.data(), sizeof image);
    Personality programmed{};
    decode_image(image, programmed);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        SCOPED_TRACE(c + 1);
        EXPECT_NEAR(+programmed.channels[c].rx_mhz, +p.channels[c].rx_mhz, 1e-7);
        EXPECT_EQ(+programmed.channels[c].tx_tonvex_word, +p.channels[c].tx_tonvex_word);
    }
}

// A screen image that cannot be written (a TMPDIR that is not there, a disk
// that takes no more: here a file size limit) is noticed: the writer then
// starts on a cleared screen, asks, and programs the radio.
TEST(ProgramFromDirectory, NoRoomForTheScreenImageLeavesTheWriterOnAClearedScreen)
{
    const struct {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        const char* tmpdir;
        const char* answer;   // to the writer's question: n ends it at once
    } cases[] = {
        {"no TMPDIR", QVR, {}, "none", "n"},
        {"file size limit", "/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\"", QVR}, "tmp",
         "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder folder;
        fs::create_directory(folder.path("tmp"));
        Personality p = sample_personality();
        p.alt_ref_osc = 1;
        folder.write_personality("FLEET.QVR", p);
        Radio radio(folder, folder.com1());

        term::Terminal t;
        term::RunOptions options;
        options.cwd = folder.dir();
        options.env = {{"TMPDIR", folder.path(c.tmpdir)}};
        ASSERT_TRUE(t.start(c.program, c.args, options));
        ASSERT_TRUE(t.wait_text(9, 3, "FLEET")) << t.screen_dump();
        t.send_key("F5");
        ASSERT_TRUE(t.wait_text(2, 5, "Program Radio")) << t.screen_dump();
        t.send_key("F1");
        ASSERT_TRUE(t.wait_text_anywhere("Is Alt. REF.OSC installed?")) << t.screen_dump();
        EXPECT_EQ(t.find_text("Current Personalities -").first, -1) << t.screen_dump();
        t.type(c.answer);
        ASSERT_TRUE(t.wait_text(2, 5, "Directory", TRANSFER_MS)) << t.screen_dump();
        ASSERT_TRUE(t.wait_text(9, 3, "FLEET")) << t.screen_dump();
        EXPECT_EQ(radio_contacted(radio.log()), *c.answer == 'y');
        EXPECT_TRUE(names_in(folder.path("tmp")).empty()) << "no image left behind";
        t.send_key("Esc");
        ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
    }
}

// The children of a process the test started, from /proc.
std::vector<pid_t> children_of(pid_t pid)
{
    std::vector<pid_t> children;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                     "/children");
    for (pid_t child; in >> child;)
        children.push_back(child);
    return children;
}

// A writer that a signal ends (here killed while it asks) is told in a box,
// and qvr goes on with its directory.
TEST(ProgramFromDirectory, AWriterEndedByASignalIsToldInABox)
{
    ToolFolder folder;
    Personality p = sample_personality();
    p.alt_ref_osc = 1;
    folder.write_personality("FLEET.QVR", p);
    Radio radio(folder, folder.com1());

    term::Terminal t;
    start_qvr(t, folder.dir());
    ASSERT_TRUE(t.wait_text(9, 3, "FLEET")) << t.screen_dump();
    t.send_key("F5");
    ASSERT_TRUE(t.wait_text(2, 5, "Program Radio")) << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Is Alt. REF.OSC installed?")) << t.screen_dump();
    std::vector<pid_t> writer = children_of(t.pid());
    ASSERT_EQ(writer.size(), 1u);
    ASSERT_EQ(::kill(writer[0], SIGKILL), 0);
    ASSERT_TRUE(t.wait_text_anywhere("qvrwt stopped unexpectedly.")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(9, 3, "FLEET")) << t.screen_dump();
    EXPECT_FALSE(radio_contacted(radio.log()));
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
}

// The file has 600 bytes, where a personality file has 1288. The refusal must come before the
// writer touches the radio, which the empty contact check on the log confirms.
TEST(ProgramFromDirectory, AFileOfAnotherLengthIsRefusedAndLeftAsItIs)
{
    ToolFolder folder;
    const std::vector<uint8_t> bytes(600, 0x31);
    folder.write_file("ODD.QVR", bytes);
    Radio radio(folder, folder.com1());

    term::Terminal t;
    start_qvr(t, folder.dir());
    ASSERT_TRUE(t.wait_text(9, 3, "ODD")) << t.screen_dump();
    t.send_key("F5");
    ASSERT_TRUE(t.wait_text(2, 5, "Program Radio")) << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("File is not correct type.")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_gone("File is not correct type.")) << t.screen_dump();
    EXPECT_TRUE(t.has_text_at(2, 5, "Program Radio")) << t.screen_dump();   // refused in the dialog
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    EXPECT_EQ(folder.read_file("ODD.QVR"), bytes);
    std::string log = radio.log();
    EXPECT_FALSE(radio_contacted(log)) << log;
}

TEST(ProgramFromEditor, TemporaryFileGoesAlsoWhenQvrIsEnded)
{
    ToolFolder folder;
    Radio radio(folder, folder.com1(), {"--silent"});
    term::Terminal t;
    start_qvr(t, folder.dir());
    t.send_key("F4");
    ASSERT_TRUE(t.wait_text(6, 30, "Channel Data Screen")) << t.screen_dump();
    t.send_key("F5");
    ASSERT_TRUE(t.wait_text_anywhere("Are you sure: Yes - Press F1")) << t.screen_dump();
    t.send_key("F1");
    // The file must be seen to exist before the signal is sent; otherwise the check for its
    // absence at the end would pass even if it had never been made.
    ASSERT_TRUE(testutil::wait_for([&] { return folder.exists("temp.QVR"); }));
    ASSERT_TRUE(t.wait_text_gone("Are you sure: Yes - Press F1")) << "the writer runs\n"
                                                                  << t.screen_dump();
    // The default action of SIGTERM ends a process without running destructors or exit handlers,
    // so the file goes only if the signal is acted upon. Waiting for the exit gives that removal
    // time to finish before the check.
    t.signal(SIGTERM);
    ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
    EXPECT_FALSE(folder.exists("temp.QVR"));
}

TEST(ReadFromDirectory, ToolGetsAnEmptyArgumentZeroAndTheFullPath)
{
    testutil::TempDir programs;
    testutil::TempDir work;
    fs::copy_file(QVR, programs / "qvr");
    // The probe stands in the reader's place under its name, so qvr starts it just as it would the
    // real tool, and it records the arguments it was given.
    fs::copy_file(ARGV_PROBE, programs / "qvrrd");

    term::Terminal t;
    start_qvr(t, work.path(), programs / "qvr");
    t.send_key("F6");
    ASSERT_TRUE(t.wait_text(2, 5, "Read Radio")) << t.screen_dump();
    t.type("unit7");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    ASSERT_TRUE(testutil::wait_for([&] { return fs::exists(work / "probe.args"); }));
    // The report is the argument count, 2, then each argument in brackets: argument zero, then the
    // file. The typed "unit7" must arrive as the work folder's full path followed by UNIT7.QVR.
    EXPECT_EQ(testutil::read_file(work / "probe.args"), "2\n[]\n[" + work.path() + "/UNIT7.QVR]\n");
}

}  // namespace
