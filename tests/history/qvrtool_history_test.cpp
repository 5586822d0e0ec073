// qvrtool history, show and label on a database seeded with known events.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "history/history.h"
#include "history/history_text.h"
#include "image/encoder.h"
#include "tests/as_nobody.h"
#include "tests/testutil.h"

using testutil::TempDir;

namespace {

// Runs the built qvrtool as a child process and checks its exit status, output and error text.
// Before a test starts, the fixture records two events into a fresh SQLite database by calling the
// history library directly, so the program reads what the library wrote. The two sides share
// nothing but the environment: QVR_HISTORY names the database for both. The tests rely on the
// order of recording, which makes the finished write event 1 and the failed one event 2; a test
// that records another gets event 3.
const std::string QVRTOOL = std::string(QVR_BIN_DIR) + "/qvrtool";

class QvrtoolHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before history_record, which takes no path, and the child processes inherit
        // it.
        setenv("QVR_HISTORY", db.c_str(), 1);
        // The expected listings hold fixed clock times, which would shift with the machine's own
        // time zone.
        setenv("TZ", "UTC", 1);
        HistoryEvent write;
        write.started_ms = 1766613600000;   // 2025-12-24 22:00:00 UTC
        write.duration_ms = 14200;
        write.user = "ann";
        write.host = "bench1";
        write.program = "qvrwt";
        write.mode = "write";
        write.file_name = "FLEET.QVR";
        write.file_sha256 = std::string(64, 'f');
        // Shown in two bases: show prints 21, in hexadecimal, and the CSV prints 33, in decimal.
        write.radio_type = 0x21;
        write.radio_level = "16";
        write.fingerprint = "0123456789ab";
        // The before image stays unset, which is why show says "Image before: none" and lists no
        // changes for these events.
        write.image_written.assign(512, 1);
        write.image_read.assign(512, 1);
        // An empty text is success; on failure the text itself appears in the test's report.
        ASSERT_EQ(history_record(write).text, "");
        // A copy, so both events share one radio, user and duration. It lies one hour later, at
        // 23:00, which gives the order and the --since filter something to tell apart.
        HistoryEvent failed = write;
        failed.started_ms += 3600 * 1000;
        // The folder, comma, quotes and mixed case serve the --file matching and the CSV quoting
        // below.
        failed.file_name = "dir/Other, \"B\".QVR";
        failed.outcome = TransferOutcome::verify_differs;
        failed.message = "Error in verify.";
        ASSERT_EQ(history_record(failed).text, "");
    }
    void TearDown() override { unsetenv("QVR_HISTORY"); }

    testutil::RunResult tool(const std::vector<std::string>& args)
    {
        return testutil::run_program(QVRTOOL, args);
    }

    // Declared before db, whose initializer uses it; members are built in the order they are
    // declared.
    TempDir dir;
    std::string db = dir / "history.sqlite";
};

}  // namespace

TEST_F(QvrtoolHistory, ListsNewestFirstWithFiltersAndCsv)
{
    auto all = tool({"history"});
    ASSERT_EQ(all.status, 0) << all.err;
    // The file column is padded to 12 characters but never cuts a name here: FLEET.QVR (9) gets 3
    // spaces plus the gap of 2, while the 18-character name pushes its fingerprint to the right.
    EXPECT_EQ(all.out,
              "    2  2025-12-24 23:00:00  qvrwt write          -       dir/Other, \"B\".QVR  "
              "0123456789ab  verify differs\n"
              "    1  2025-12-24 22:00:00  qvrwt write          -       FLEET.QVR     "
              "0123456789ab  done\n");

    // first_column is the event id right-aligned in five characters, or empty where nothing
    // matches. A --file value has to match a whole name, with or without folder and extension:
    // FLEET finds event 1, FLEET.Q finds nothing. The --since time of 22:30 falls between the two
    // events and leaves the later one.
    struct Case {
        std::vector<std::string> args;
        std::string first_column;
    } cases[] = {
        {{"history", "--failed"}, "    2"},
        {{"history", "--file", "fleet.qvr"}, "    1"},
        {{"history", "--file", "FLEET"}, "    1"},              // without the extension
        {{"history", "--file", "other, \"b\""}, "    2"},       // in a folder, any case
        {{"history", "--file", "dir/other, \"b\".qvr"}, "    2"},
        {{"history", "--file", "FLEET.Q"}, ""},
        {{"history", "--since", "2025-12-24 22:30"}, "    2"},
        {{"history", "--radio", "ffffffffffff"}, ""},
    };
    for (const Case& c : cases) {
        auto r = tool(c.args);
        EXPECT_EQ(r.status, 0) << c.args.back();
        // Finding nothing is no error: the status stays 0, the notice goes to the error stream and
        // the output stays empty.
        EXPECT_EQ(r.err, c.first_column.empty() ? "No events match.\n" : "") << c.args.back();
        EXPECT_EQ(r.out.substr(0, 5), c.first_column) << c.args.back();
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.first_column.empty() ? 0 : 1)
            << c.args.back();
    }

    auto csv = tool({"history", "--csv", "--failed"});
    ASSERT_EQ(csv.status, 0);
    // The file name is quoted for its comma and its inner quotes are doubled. The four commas
    // after the fingerprint enclose three empty fields: label, new_fingerprint and new_label.
    // Times are in UTC with a Z.
    EXPECT_EQ(csv.out,
              "event,started_utc,duration_ms,user,host,program,mode,unit,file,file_sha256,radio_type,"
              "radio_level,fingerprint,label,new_fingerprint,new_label,outcome,message\n"
              "2,2025-12-24T23:00:00Z,14200,ann,bench1,qvrwt,write,,\"dir/Other, \"\"B\"\".QVR\"," +
                  std::string(64, 'f') +
                  ",33,16,0123456789ab,,,,verify differs,Error in verify.\n");
}

TEST_F(QvrtoolHistory, LabelIsShownBesideTheFingerprint)
{
    // The fingerprint is given in upper case but was recorded in lower case, so the label must
    // find it regardless of case.
    auto r = tool({"label", "0123456789AB", "Unit 7"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The radio is found by its fingerprint's beginning in any case, or by
    // its label.
    for (const char* radio : {"0123", "0123456789AB", "unit 7"}) {
        // Both seeded events carry this fingerprint, so finding the radio means two lines.
        std::string listed = tool({"history", "--radio", radio}).out;
        EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2) << radio;
    }
    EXPECT_NE(tool({"history"}).out.find("0123456789ab (Unit 7)  done"), std::string::npos);
    auto show = tool({"show", "1"});
    EXPECT_NE(show.out.find("Radio:          0123456789ab (Unit 7)\n"), std::string::npos)
        << show.out;

    // A label is kept as given, but never reaches the terminal as control bytes.
    ASSERT_EQ(tool({"label", "0123456789AB", "Unit\x1b[2J\n7"}).status, 0);
    // The second label replaces the first. Its escape byte must come out as the four characters
    // \x1b and its newline as \x0a, which also keeps the event on one line.
    for (const auto& args : {std::vector<std::string>{"history"}, {"show", "1"}}) {
        std::string out = tool(args).out;
        EXPECT_NE(out.find("0123456789ab (Unit\\x1b[2J\\x0a7)"), std::string::npos) << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    }
}

TEST_F(QvrtoolHistory, ShowsOneEventInFull)
{
    auto r = tool({"show", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The newline at the end of each fragment pins the end of the value, so "21" cannot pass as
    // the start of a longer number.
    for (const char* line : {"Event:          2\n", "Started:        2025-12-24 23:00:00\n",
                             "Duration:       14.2 s\n", "User:           ann on bench1\n",
                             "Program:        qvrwt write\n", "Radio type:     21\n",
                             "Software level: 16\n",
                             "Outcome:        verify differs: Error in verify.\n",
                             "Image before:   none\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

// A write with the radio's image before it: what changed, in the
// printout's terms.
TEST_F(QvrtoolHistory, ShowsWhatAWriteChangedInThePersonality)
{
    Personality p;
    personality_new(p, 0);
    p.ani_code = 1001;
    RadioImage before, written;
    // Both images start out cleared and are encoded from the same personality, so the ANI code is
    // the one setting that differs.
    image_clear(before);
    encode_personality(p, before);
    p.ani_code = 1002;
    image_clear(written);
    encode_personality(p, written);
    HistoryEvent e;
    e.program = "qvrwt";
    e.mode = "write";
    e.image_before.assign(before.bytes, before.bytes + IMAGE_SIZE);
    e.image_written.assign(written.bytes, written.bytes + IMAGE_SIZE);
    ASSERT_EQ(history_record(e).text, "");
    auto r = tool({"show", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The change must follow the heading directly, so nothing else may be listed ahead of it.
    EXPECT_NE(r.out.find("Changes:\n  ANI code: 1001 -> 1002\n"), std::string::npos) << r.out;
    // Without a before image there is nothing to compare.
    EXPECT_EQ(tool({"show", "1"}).out.find("Changes:"), std::string::npos);
}

TEST_F(QvrtoolHistory, BadUsageAndErrorsExitTwo)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"show", "99"}, "no event 99"},
        {{"show", "x"}, "EVENT"},
        {{"history", "--since", "24.12.2025"}, "not a date"},
        {{"label", "12345", "x"}, "not a fingerprint"},
        {{"show", "0"}, "not in range 1 to 9223372036854775807"},
    };
    for (const Case& c : cases) {
        auto r = tool(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
    // Output that cannot be written is an error, never a success.
    for (const char* command : {"history", "history --csv", "show 1"}) {
        // The shell takes the argument after its script as $0, here the tool's path, and exec
        // makes the tool's exit status the shell's. The command is pasted in unquoted so that
        // "show 1" splits into two words. Writes to /dev/full fail with "No space left on device".
        auto full = testutil::run_program(
            "/bin/sh", {"-c", std::string("exec \"$0\" ") + command + " > /dev/full", QVRTOOL});
        EXPECT_EQ(full.status, 2) << command;
        EXPECT_NE(full.err.find("qvrtool: cannot write the output: No space left on device"),
                  std::string::npos)
            << full.err;
    }
    // A folder, a pipe or a device is no history database: said, exit 2.
    for (const char* other : {"/tmp", "/dev/null"}) {
        setenv("QVR_HISTORY", other, 1);
        for (const char* command : {"history", "show"}) {
            // Compared through std::string, because == on two char pointers compares addresses.
            auto r = command == std::string("show") ? tool({"show", "1"}) : tool({"history"});
            EXPECT_EQ(r.status, 2) << other << " " << command;
            EXPECT_NE(r.err.find("not a history database"), std::string::npos) << r.err;
        }
    }
    // With history turned off, asking to list it is an error, not an empty list.
    setenv("QVR_HISTORY", "off", 1);
    auto off = tool({"history"});
    EXPECT_EQ(off.status, 2);
    EXPECT_NE(off.err.find("off"), std::string::npos);
}

// A user who may read the database but not write it or its folder lists it,
// with its log beside it (as this suite leaves it) and without (as earlier
// builds did).
TEST_F(QvrtoolHistory, AUserWhoMayOnlyReadListsTheHistory)
{
    // A non-empty string is the reason why the tool cannot be run as that user here, and it skips
    // the test.
    if (std::string why = testutil::nobody_unavailable(QVRTOOL); !why.empty())
        GTEST_SKIP() << why;
    auto as_owner = tool({"history"});
    ASSERT_EQ(as_owner.status, 0) << as_owner.err;
    for (const char* log : {"beside it", "taken away"}) {
        if (log == std::string("taken away")) {
            sqlite3* handle = nullptr;
            ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
            // The checkpoint moves the log's contents into the main file, and closing the last
            // connection then removes the log. Without the check after it, the second pass could
            // silently repeat the first.
            sqlite3_exec(handle, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            sqlite3_close(handle);
            ASSERT_FALSE(std::filesystem::exists(db + "-wal"));
        }
        // Mode 0755 lets the other user enter the folder but create nothing in it, and 0644 lets
        // them read the files but not write them. In the second pass the log is gone and its chmod
        // simply fails.
        chmod(dir.path().c_str(), 0755);
        for (const char* suffix : {"", "-wal", "-shm"})
            chmod((db + suffix).c_str(), 0644);
        auto r = testutil::run_program(testutil::SETPRIV, testutil::as_nobody(QVRTOOL, {"history"}));
        EXPECT_EQ(r.status, 0) << log << ": " << r.err;
        // The reader must see exactly what the owner saw, including events still in the log during
        // the first pass.
        EXPECT_EQ(r.out, as_owner.out) << log;
        EXPECT_EQ(r.err, "") << log;
    }
}
