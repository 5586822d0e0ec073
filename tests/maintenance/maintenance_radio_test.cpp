// Reading and writing a radio's tracking values from the real qvr, against
// qvrsim on a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <string>
#include <vector>

#include "common/sha256.h"
#include "history/history_store.h"
#include "tests/as_nobody.h"
#include "tests/qvr_program.h"
#include "tests/sim_process.h"
#include "tests/tools/tool_harness.h"
#include "tests/harness/term_harness.h"
#include "tests/maintenance/window.h"

namespace {

using testutil::QvrProgram;

// Where the tracking data screen shows each record byte.
struct ValuePlace {
    // Row is counted from ROW, the top of the maintenance window; col is the screen column itself.
    int byte, row, col;
};
// Entries follow the screen and not the record: record byte 2 is the first value shown and byte 0
// the third. A value must therefore be looked up through byte, never through its place in this
// table.
const ValuePlace VALUE_PLACES[20] = {
    {2, 3, 51},  {3, 3, 68},   {0, 4, 51},   {1, 4, 68},   {4, 5, 51},
    {5, 5, 68},  {6, 6, 51},   {7, 6, 68},   {8, 9, 42},   {9, 9, 56},
    {10, 9, 71}, {11, 10, 42}, {12, 10, 56}, {13, 10, 71}, {14, 11, 42},
    {15, 11, 56}, {16, 11, 71}, {17, 13, 36}, {19, 13, 72}, {18, 14, 22},
};

// The image offset of each record byte.
const int IMAGE_OFFSET[20] = {289, 301, 290, 302, 394, 395, 396, 397, 314, 315,
                              316, 317, 318, 319, 362, 363, 364, 333, 288, 365};

// The text of a value as its three-column field shows it: 36 gives "36 " and 0 gives three blanks.
// The padding makes a comparison fail when digits of another value are left beside a shorter one.
std::string shown(int value)
{
    std::string s = value == 0 ? "" : std::to_string(value);
    s.resize(3, ' ');
    return s;
}

// Joins a program folder, a simulated radio and a terminal. A test writes the port and files
// first, then starts the radio, then opens maintenance, which starts qvr. Members are destroyed in
// reverse order, so the terminal goes first and qvr, whose work folder holds the radio's files,
// goes last.
class MaintenanceRadio : public ::testing::Test {
protected:
    // The link takes the name of the port, com1 or com2, so it must match the port number the test
    // gave to write_ovr. A test that needs known radio contents writes the memory file before this
    // call.
    void start_radio(const std::string& link, const std::vector<std::string>& options)
    {
        std::vector<std::string> args{"--link", qvr.work(link), "--memory", qvr.work("memory"),
                                      "--log", qvr.work("radio.log")};
        args.insert(args.end(), options.begin(), options.end());
        ASSERT_TRUE(radio.start(args, qvr.work(link), qvr.work("radio.out")));
    }

    // Starts qvr and goes through the utility keys and the warning screen. Each key waits for the
    // screen that understands it, because F2 and F1 mean different things on different screens.
    void open_maintenance()
    {
        ASSERT_TRUE(qvr.start(t)) << t.screen_dump();
        t.send_key("F3");
        ASSERT_TRUE(t.wait_text_anywhere("Maint ")) << t.screen_dump();
        t.send_key("F2");
        ASSERT_TRUE(t.wait_text_anywhere("W A R N I N G")) << t.screen_dump();
        t.send_key("F1");
        ASSERT_TRUE(t.wait_text(ROW + 1, 29, "QVR Maintenance")) << t.screen_dump();
    }

    void leave_qvr()
    {
        t.send_key("F10");   // maintenance
        ASSERT_TRUE(t.wait_text_gone("QVR Maintenance")) << t.screen_dump();
        t.send_key("F10");   // utility keys
        t.send_key("F10");   // the program
        ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
    }

    // Reads the log again on every call, so it can be polled while the radio is still running.
    std::string traffic() { return radio_traffic(testutil::read_file(qvr.work("radio.log"))); }

    QvrProgram qvr;
    testutil::SimProcess radio;
    term::Terminal t;
};

TEST_F(MaintenanceRadio, ReadShowsTheTwentyValuesAndEndsAfterTheScreen)
{
    // A radio fresh from the factory for band 1.
    qvr.write_ovr("QVR", 1, 0);
    start_radio("com1", {"--band", "1"});
    open_maintenance();
    t.send_key("F6");
    ASSERT_TRUE(t.wait_text(ROW + 1, 29, "QVR Tracking Data")) << t.screen_dump();
    // Indexed by record byte, like IMAGE_OFFSET: BAND1[2], which is 36, is expected at row 3,
    // column 51, and BAND1[0], which is 40, one row lower.
    const int BAND1[20] = {40, 36, 36, 32, 253, 251, 3, 4, 38, 41,
                           43, 76, 85, 99, 153, 153, 152, 118, 131, 255};
    for (const ValuePlace& v : VALUE_PLACES)
        EXPECT_TRUE(t.wait_text(ROW + v.row, v.col, shown(BAND1[v.byte]), 5000))
            << "byte " << v.byte << "\n" << t.screen_dump();
    EXPECT_EQ(traffic().find("G9"), std::string::npos) << "the link waits while the user edits";

    t.send_key("F10");
    ASSERT_TRUE(t.wait_text_anywhere("Save  File")) << t.screen_dump();
    t.send_key("F2");   // Exit without save
    ASSERT_TRUE(t.wait_text_gone("QVR Tracking Data")) << t.screen_dump();
    // Polled because the radio logs in a process of its own: the screen can be gone before G9 is
    // in the log.
    ASSERT_TRUE(testutil::wait_for([&] { return traffic().find("G9") != std::string::npos; }))
        << traffic();
    leave_qvr();
    for (const auto& e : std::filesystem::directory_iterator(qvr.program_dir()))
        EXPECT_NE(e.path().extension(), ".TRK") << "nothing was saved";
}

TEST_F(MaintenanceRadio, WriteSendsSixRecordsOnThePortOfTheConfiguration)
{
    // A patterned image gives the bytes around the tracking values known contents, so a write that
    // touches one of them shows in the comparison below.
    std::vector<uint8_t> before = patterned_memory();
    {
        std::string bytes(before.begin(), before.end());
        testutil::write_file(qvr.work("memory"), bytes);
    }
    // Each of the 20 values equals its own index, so a value sent to the wrong address can be told
    // from the data alone. The 50 zeros bring the file to the 70 bytes a tracking file must have.
    std::string record;
    for (int i = 0; i < 20; ++i)
        record += static_cast<char>(i);
    record.append(50, '\0');
    testutil::write_file(qvr.program("COUNT.TRK"), record);
    qvr.write_ovr("QVR", 2, 0);
    start_radio("com2", {});   // only COM2 has a radio
    std::string history = qvr.work("history.sqlite");
    // Set before qvr starts, so that qvr records into the same database that history_list reads in
    // this process further down.
    setenv("QVR_HISTORY", history.c_str(), 1);

    open_maintenance();
    ASSERT_TRUE(t.wait_text(ROW + 4, 3, "COUNT")) << t.screen_dump();
    t.send_key("F5");
    ASSERT_TRUE(t.wait_text_anywhere("Program Tracking Data")) << t.screen_dump();
    // Dialog positions are written as the dialog's own corner, 9 and 20, plus the place inside it.
    // The name is there without being typed: it comes from the list.
    EXPECT_TRUE(t.wait_text(9 + 3, 20 + 24, "COUNT")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(9 + 9, 20 + 2, "to COMM2 and")) << t.screen_dump();
    t.send_key("F1");
    EXPECT_TRUE(t.wait_text_anywhere("Tracking data written.", 60000)) << t.screen_dump();
    ASSERT_TRUE(t.wait_text_gone("Program Tracking Data", 60000)) << t.screen_dump();
    leave_qvr();
    ASSERT_EQ(radio.stop(), 0);

    std::string sent = traffic();
    // After G1 come two hex digits of length, four of address and the data. Record bytes 18, 0 and
    // 2 go to image offsets 288 to 290, which gives 03, 0120 and 12 00 02. Neighbouring offsets
    // share a record, and the 20 offsets form six such runs.
    const char* records[6] = {"G1030120120002", "G102012D0103", "G106013A08090A0B0C0D",
                              "G101014D11",     "G104016A0E0F1013", "G104018A04050607"};
    // Each search starts behind the record found before, so the records must appear in this order,
    // and the G9 after the loop must follow the last of them.
    size_t at = 0;
    for (const char* r : records) {
        size_t found = sent.find(r, at);
        ASSERT_NE(found, std::string::npos) << r << " in order in\n" << sent;
        at = found + 1;
    }
    EXPECT_NE(sent.find("G9", at), std::string::npos) << sent;

    std::string after = testutil::read_file(qvr.work("memory"));
    ASSERT_EQ(after.size(), 512u);
    // Only the 20 mapped offsets may differ from the image before; the other 492 bytes must come
    // back unchanged.
    std::vector<uint8_t> expected = before;
    for (int i = 0; i < 20; ++i)
        expected[IMAGE_OFFSET[i]] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < 512; ++i)
        EXPECT_EQ(static_cast<uint8_t>(after[i]), expected[i]) << "memory byte " << i;

    std::string ovr = testutil::read_file(qvr.work("qvr.ovr"));
    ASSERT_EQ(ovr.size(), 6u);
    EXPECT_EQ(ovr[4], 2) << "the main program's port is kept";

    // One event: the radio before and after, which the new tracking bytes
    // give a new fingerprint, and the tracking file by its hash.
    std::vector<HistoryEntry> events;
    EXPECT_EQ(history_list({}, events).text, "");
    HistoryEntry full;
    // With no event there is no id to look up; full then stays empty and the size check below
    // reports the failure.
    if (!events.empty()) {
        EXPECT_EQ(history_find(events[0].id, full).kind, HistoryStatus::ok);
    }
    // Switched off before the ASSERT that follows, which returns from the test when it fails and
    // would leave the variable pointing at this database.
    setenv("QVR_HISTORY", "off", 1);
    ASSERT_EQ(events.size(), 1u);
    const HistoryEvent& e = full.event;
    EXPECT_EQ(e.program + " " + e.mode, "qvr tracking write");
    EXPECT_EQ(e.radio_type, 0x21);
    EXPECT_EQ(outcome_name(e.outcome), std::string("done"));
    EXPECT_EQ(e.file_sha256, sha256_hex(record.data(), record.size()));
    EXPECT_EQ(e.image_before, before);
    EXPECT_EQ(e.image_written, expected);
    EXPECT_EQ(e.fingerprint, history_fingerprint(before.data()));
    EXPECT_EQ(e.new_fingerprint, history_fingerprint(expected.data()));
    EXPECT_NE(e.fingerprint, e.new_fingerprint);
}

// The program folder has no tracking file here, so the dialog opens with an empty name and NOFILE
// can be typed straight away. The file is looked for before the port is used, which the radio's
// log confirms.
TEST_F(MaintenanceRadio, WriteOfAMissingFileNeverContactsTheRadio)
{
    qvr.write_ovr("QVR", 1, 0);
    start_radio("com1", {});
    open_maintenance();
    t.send_key("F5");
    ASSERT_TRUE(t.wait_text_anywhere("Program Tracking Data")) << t.screen_dump();
    t.type("NOFILE");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("File does not exist.")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_gone("File does not exist."));
    EXPECT_TRUE(t.wait_text_anywhere("Program Tracking Data")) << "the dialog stays open";
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text_gone("Program Tracking Data"));
    leave_qvr();
    ASSERT_EQ(radio.stop(), 0);
    EXPECT_FALSE(radio_contacted(testutil::read_file(qvr.work("radio.log"))));
}

TEST_F(MaintenanceRadio, ReadRefusesTheOlderRadioType)
{
    // The tools take radios of type 1D; maintenance does not.
    qvr.write_ovr("QVR", 1, 0);
    start_radio("com1", {"--type-code", "0x1D"});
    open_maintenance();
    t.send_key("F6");
    ASSERT_TRUE(t.wait_text_anywhere("Incorrect radio type.")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_anywhere("Error - Check Connections. Recycle power on radio."))
        << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_gone("Error - Check Connections.")) << t.screen_dump();
    // find_text looks at the screen as it is now and gives -1 for absent text. It doesn't wait, so
    // it belongs after a wait that shows the screen has settled.
    EXPECT_EQ(t.find_text("QVR Tracking Data").first, -1);
    leave_qvr();
    ASSERT_EQ(radio.stop(), 0);
    // The refused read still ends the link: G9 is sent although no G7 went before it. A refused
    // write, in the test below, sends no G9.
    std::string sent = radio_traffic(testutil::read_file(qvr.work("radio.log")));
    EXPECT_EQ(sent.find("G7"), std::string::npos) << sent;
    EXPECT_NE(sent.find("G9"), std::string::npos) << sent;
}

TEST_F(MaintenanceRadio, FailedWriteKeepsTheDialogAndWritesNothing)
{
    // 70 zero bytes pass as a tracking file, so the radio's type is the only reason left for the
    // write to fail.
    std::string record(70, '\0');
    testutil::write_file(qvr.program("UNIT.TRK"), record);
    qvr.write_ovr("QVR", 1, 0);
    start_radio("com1", {"--wrong-type"});
    open_maintenance();
    t.send_key("F5");
    ASSERT_TRUE(t.wait_text_anywhere("Program Tracking Data")) << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Incorrect radio type.")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_gone("Incorrect radio type.")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text_anywhere("Program Tracking Data")) << "the dialog stays open";
    EXPECT_TRUE(t.wait_text(9 + 3, 20 + 24, "UNIT"));
    // The cursor has to return to the file name row, so that the user can try again without
    // reopening the dialog.
    EXPECT_TRUE(t.wait_for([&] { return t.cursor_row() == 9 + 3; })) << t.cursor_row();
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text_gone("Program Tracking Data")) << t.screen_dump();
    leave_qvr();
    ASSERT_EQ(radio.stop(), 0);
    std::string sent = radio_traffic(testutil::read_file(qvr.work("radio.log")));
    EXPECT_EQ(sent.find("G1"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("G9"), std::string::npos) << sent;
}

// A port that cannot be opened: the box names the port, why and the device;
// the radio hears nothing.
TEST(MaintenancePortProblem, ReadNamesThePortAndWhyAndSendsNothing)
{
    // One way to fail for each case: no link exists at all, the link is there but the test holds
    // its lock, or qvr runs as a user who may not open it.
    const struct {
        const char* reason;
        bool radio, locked, as_nobody;
    } cases[] = {
        {"COM1 no such device: ", false, false, false},
        {"COM1 busy: ", true, true, false},
        {"COM1 no permission: ", true, false, true},
    };
    // Keeps the reason why the last case can't run here. The skip is reported only after the loop,
    // so the first two cases are checked in any event.
    std::string skip_nobody;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        QvrProgram qvr;
        qvr.write_ovr("QVR", 1, 0);
        testutil::SimProcess radio;
        if (c.radio) {
            ASSERT_TRUE(radio.start({"--link", qvr.work("com1"), "--memory", qvr.work("memory"),
                                     "--log", qvr.work("radio.log")},
                                    qvr.work("com1"), qvr.work("radio.out")));
        }
        int lock_fd = -1;
        if (c.locked) {
            // O_NONBLOCK keeps the open from waiting on the line, O_NOCTTY keeps the port from
            // becoming this process's controlling terminal, and O_CLOEXEC keeps the descriptor,
            // and the lock with it, out of the programs started later.
            lock_fd = ::open(qvr.work("com1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_TRUE(lock_fd >= 0 && ::flock(lock_fd, LOCK_EX | LOCK_NB) == 0);
        }
        term::Terminal t;
        term::RunOptions options;
        options.cwd = qvr.work_dir();
        if (c.as_nobody) {
            testutil::open_to_everyone(qvr.work_dir() + "/..");
            skip_nobody = testutil::nobody_unavailable(qvr.program("qvr"));
            if (!skip_nobody.empty())
                continue;
            ASSERT_TRUE(t.start(testutil::SETPRIV, testutil::as_nobody(qvr.program("qvr")), options));
        } else {
            ASSERT_TRUE(t.start(qvr.program("qvr"), {}, options));
        }
        ASSERT_TRUE(t.wait_text_anywhere("Current Personalities")) << t.screen_dump();
        t.send_key("F3");
        ASSERT_TRUE(t.wait_text_anywhere("Maint ")) << t.screen_dump();
        t.send_key("F2");
        ASSERT_TRUE(t.wait_text_anywhere("W A R N I N G")) << t.screen_dump();
        t.send_key("F1");
        ASSERT_TRUE(t.wait_text(ROW + 1, 29, "QVR Maintenance")) << t.screen_dump();
        t.send_key("F6");
        ASSERT_TRUE(t.wait_text_anywhere("Failed to initialize Comm Port.")) << t.screen_dump();
        EXPECT_NE(t.find_text(c.reason).first, -1) << t.screen_dump();
        t.send_key("Enter");
        ASSERT_TRUE(t.wait_text_gone("Failed to initialize Comm Port.")) << t.screen_dump();
        EXPECT_EQ(t.find_text("Beginning radio handshake").first, -1);
        t.send_key("F10");
        ASSERT_TRUE(t.wait_text_gone("QVR Maintenance")) << t.screen_dump();
        t.send_key("F10");
        t.send_key("F10");
        ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
        // The lock is held until qvr has exited, so the port stays busy for the whole run. Closing
        // the only descriptor releases it.
        if (lock_fd >= 0)
            ::close(lock_fd);
        if (c.radio) {
            ASSERT_EQ(radio.stop(), 0);
            std::string log = testutil::read_file(qvr.work("radio.log"));
            // A port that failed to open must not even get the closing G9, so both the contact and
            // the end are checked.
            EXPECT_FALSE(radio_contacted(log) || end_sent(log)) << log;
        }
    }
    if (!skip_nobody.empty())
        GTEST_SKIP() << "no permission case: " << skip_nobody;
}

}  // namespace
