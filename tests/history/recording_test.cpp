// qvrwt and qvrrd against a simulated radio leave one event each in the
// history database, with the images, hashes, fingerprint and outcome of
// the transfer; a database they cannot use changes nothing of the transfer.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>
#include <tuple>

#include "common/sha256.h"
#include "history/history.h"
#include "history/history_store.h"
#include "tests/history/damaged_history.h"
#include "tests/tools/tool_harness.h"

namespace {

// Runs qvrwt and qvrrd against a simulated radio and checks what they leave in the history
// database. The tests name the database in QVR_HISTORY, start a Radio on the folder's port, run a
// tool as a child process and then read the events back through the history library. Events come
// newest first, so the first one belongs to the latest run. The last tests turn to trouble:
// history switched off, a database that cannot be used, and two tools recording at the same time.
class Recording : public ::testing::Test {
protected:
    void SetUp() override { setenv("QVR_HISTORY", db.c_str(), 1); }
    // Set to "off" instead of being unset, so whatever runs next in this process records nothing
    // until it names a database.
    void TearDown() override { setenv("QVR_HISTORY", "off", 1); }

    // Takes ids and order from the list, newest first, then loads each event in full by its id;
    // the tests compare images from that second copy. A failed lookup marks the test failed but
    // still adds an entry, so the count stays that of the list.
    std::vector<HistoryEntry> events()
    {
        std::vector<HistoryEntry> list;
        EXPECT_EQ(history_list({}, list).text, "");
        std::vector<HistoryEntry> full;
        for (const HistoryEntry& h : list) {
            HistoryEntry e;
            EXPECT_EQ(history_find(h.id, e).kind, HistoryStatus::ok);
            full.push_back(e);
        }
        return full;
    }

    ToolFolder folder;
    // The fixture does not create the "history" folder; recording the first event has to.
    // HistoryOffLeavesNoDatabase relies on this when it checks that the folder is absent.
    std::string db = folder.path("history/shop.sqlite");
};

std::vector<uint8_t> file_sha_input(const ToolFolder& folder, const std::string& name)
{
    return folder.read_file(name);
}

std::string sha_of(const std::vector<uint8_t>& bytes)
{
    return sha256_hex(bytes.data(), bytes.size());
}

}  // namespace

TEST_F(Recording, WriteAndReadEachLeaveOneEvent)
{
    folder.write_file("com1.memory", patterned_memory());
    // Taken from the memory before the write, yet expected after the write and after the read too:
    // programming a personality must not change which radio this is.
    std::string fingerprint = history_fingerprint(patterned_memory().data());
    {
        // The block ends this radio before the next one starts on the same port.
        Radio radio(folder, folder.com1());
        folder.write_personality("FLEET.QVR", sample_personality());
        ToolRun w = folder.run("qvrwt", {"FLEET.QVR"});
        // These two tools exit with 1 on success; qvrtool uses 0.
        ASSERT_EQ(w.exit_code, 1) << w.err;
        EXPECT_FALSE(has(w.err, "History")) << w.err;
        // The radio's own memory after the write is the yardstick for both the image sent and the
        // image read back.
        std::vector<uint8_t> memory = radio.memory();

        std::vector<HistoryEntry> got = events();
        ASSERT_EQ(got.size(), 1u);
        const HistoryEvent& e = got[0].event;
        EXPECT_EQ(e.program, "qvrwt");
        EXPECT_EQ(e.mode, "write");
        EXPECT_EQ(e.file_name, folder.path("FLEET.QVR"));   // the full path
        EXPECT_EQ(e.file_sha256, sha_of(file_sha_input(folder, "FLEET.QVR")));
        EXPECT_EQ(e.radio_type, 0x21);
        EXPECT_EQ(e.radio_level, "16");
        EXPECT_EQ(e.fingerprint, fingerprint);
        EXPECT_EQ(e.image_written, memory);
        EXPECT_EQ(e.image_read, memory);
        // A write without --backup records no before image.
        EXPECT_TRUE(e.image_before.empty());
        EXPECT_EQ(outcome_name(e.outcome), std::string("done"));
        EXPECT_EQ(e.message, "");
        EXPECT_GT(e.duration_ms, 0);
    }
    Radio radio(folder, folder.com1());
    ToolRun r = folder.run("qvrrd", {"BACK.QVR"});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    std::vector<uint8_t> memory = radio.memory();
    std::vector<HistoryEntry> got = events();
    ASSERT_EQ(got.size(), 2u);
    // The read is the newer event, so it comes first and the write has moved to second place.
    const HistoryEvent& e = got[0].event;
    EXPECT_EQ(e.program + " " + e.mode, "qvrrd read");
    EXPECT_EQ(e.file_name, folder.path("BACK.QVR"));
    EXPECT_EQ(e.file_sha256, sha_of(folder.read_file("BACK.QVR")));
    EXPECT_EQ(e.radio_type, 0x21);
    EXPECT_EQ(e.fingerprint, fingerprint);
    EXPECT_EQ(e.image_read, memory);
    EXPECT_TRUE(e.image_written.empty());
    EXPECT_EQ(outcome_name(e.outcome), std::string("done"));
}

TEST_F(Recording, FailedTransfersLeaveTheirFailure)
{
    // radio holds the simulator's switches that provoke the failure. outcome must match exactly,
    // while message need only occur within the recorded text.
    struct Case {
        std::vector<std::string> radio;
        std::string tool;
        std::vector<std::string> args;
        const char* outcome;
        const char* message;
    } cases[] = {
        // A silent radio gets the box of a wrong type, but did not answer.
        {{"--silent"}, "qvrwt", {"FLEET.QVR"}, "no answer", "Incorrect radio type."},
        {{"--wrong-type"}, "qvrwt", {"FLEET.QVR"}, "wrong radio type", "Incorrect radio type."},
        {{"--corrupt-byte", "40"}, "qvrwt", {"FLEET.QVR"}, "verify differs", "Error in verify."},
        {{"--unplug-after", "3"}, "qvrwt", {"FLEET.QVR"}, "port lost",
         "Error - Check Connections. Recycle power on radio."},
        {{"--cut-readback", "100"}, "qvrrd", {"READ.QVR"}, "read failed",
         "Read failed. Check Connection."},
        {{}, "qvrwt", {"IMAGE.BIN", "/h"}, "done", ""},
    };
    folder.write_personality("FLEET.QVR", sample_personality());
    folder.write_file("IMAGE.BIN", patterned_memory());
    // The database is kept from case to case, so the count runs from 1 to 6 and proves that each
    // run, failed or not, added exactly one event.
    size_t count = 0;
    for (const Case& c : cases) {
        Radio radio(folder, folder.com1(), c.radio);
        ToolRun run = folder.run(c.tool, c.args);
        std::vector<HistoryEntry> got = events();
        ASSERT_EQ(got.size(), ++count) << c.outcome;
        const HistoryEvent& e = got[0].event;
        EXPECT_EQ(e.program, c.tool);
        EXPECT_EQ(outcome_name(e.outcome), std::string(c.outcome)) << run.err;
        EXPECT_TRUE(has(e.message, c.message)) << e.message;
    }
    // The raw write: the image as sent, the radio known by what it read back.
    const HistoryEvent raw = events()[0].event;
    EXPECT_EQ(raw.mode, "raw write");
    EXPECT_EQ(raw.image_written, patterned_memory());
    EXPECT_EQ(raw.fingerprint, history_fingerprint(patterned_memory().data()));
}

TEST_F(Recording, HistoryOffLeavesNoDatabase)
{
    setenv("QVR_HISTORY", "off", 1);
    // Points the user's data folder into the test folder, so a database created there by default
    // would show up as "data" below.
    setenv("XDG_DATA_HOME", folder.path("data").c_str(), 1);
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1());
    ToolRun r = folder.run("qvrrd", {"READ.QVR"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(folder.exists("READ.QVR"));
    EXPECT_FALSE(folder.exists("data"));
    EXPECT_FALSE(folder.exists("history"));
}

// Read-only, corrupt, damaged, locked or on a full disk: the transfer shows
// the same messages, writes the same file and ends with the same exit code
// as without history, with one warning more; the database is left as it
// was.
TEST_F(Recording, UnusableDatabaseChangesNothingOfTheTransfer)
{
    // Makes one read under the given history setting and returns the tool's result, the file it
    // wrote and the radio's memory. Memory and file are reset first, so that runs differ in
    // nothing but the history and a file left by an earlier run cannot pass for a new one.
    auto transfer = [&](const std::string& history, bool full_disk = false) {
        setenv("QVR_HISTORY", history.c_str(), 1);
        folder.write_file("com1.memory", patterned_memory());
        std::filesystem::remove(folder.path("READ.QVR"));
        Radio radio(folder, folder.com1());
        // The disk full past 4 KiB of any file: room for the personality
        // file, none for the database's log.
        ToolRun w = full_disk ? folder.run("/bin/sh", {"-c", "ulimit -f 8; trap '' XFSZ; exec \"$0\" READ.QVR",
                                                       std::string(QVR_BIN_DIR) + "/qvrrd"})
                              : folder.run("qvrrd", {"READ.QVR"});
        std::vector<uint8_t> file = folder.read_file("READ.QVR");
        return std::make_tuple(w, file, radio.memory());
    };
    // The run without history is the reference that the cases below are compared with.
    auto [plain, plain_file, plain_memory] = transfer("off");
    ASSERT_EQ(plain.exit_code, 1) << plain.err;

    std::filesystem::create_directories(folder.path("history"));
    std::string good = whole_history_bytes(folder.path("whole.sqlite"));
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        bool lock;
        // Runs the tool under ulimit -f 8, which is 8 blocks of 512 bytes, or 4096 bytes. The
        // ignored XFSZ signal stays ignored across exec, so a write past the limit returns an
        // error to the tool instead of killing it.
        bool full_disk = false;
    } cases[] = {
        {"read-only", good, 0444, false},
        {"corrupt", std::string(8192, '\x5a'), 0644, false},
        {"damaged page", damaged_history_bytes(folder.path("damaged.sqlite")), 0644, false},
        {"locked", good, 0644, true},
        {"full disk", good, 0644, false, true},
    };
    for (const Case& c : cases) {
        std::string path = folder.path(std::string(c.name) + ".sqlite");
        testutil::write_file(path, c.bytes);
        chmod(path.c_str(), c.mode);
        sqlite3* holder = nullptr;
        if (c.lock) {
            sqlite3_open(path.c_str(), &holder);
            // The open transaction holds the write lock while the tool runs, so the tool cannot
            // record its event. It has to begin before the transfer.
            sqlite3_exec(holder, "PRAGMA journal_mode=WAL; BEGIN EXCLUSIVE", nullptr, nullptr,
                         nullptr);
        }
        auto [w, file, memory] = transfer(path, c.full_disk);
        std::string warning = "qvrrd: History not recorded in " + path + ": ";
        size_t at = w.err.find(warning);
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << w.err;
        // Cuts out the warning, from its first character through its newline, and joins what is
        // left. A second warning or any other extra line would remain and break the comparison
        // with the plain run.
        std::string without = w.err.substr(0, at) + w.err.substr(w.err.find('\n', at) + 1);
        EXPECT_EQ(without, plain.err) << c.name;
        EXPECT_EQ(w.out, plain.out) << c.name;
        EXPECT_EQ(w.exit_code, plain.exit_code) << c.name;
        EXPECT_EQ(file, plain_file) << c.name;
        EXPECT_EQ(memory, plain_memory) << c.name;
        // The lock is released after the transfer has been checked; other cases leave holder null.
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }
        // The locked case is left out because the holder's own connection may change the file, for
        // instance by switching the journal mode. EXPECT_TRUE keeps a mismatch from printing the
        // whole database.
        if (!c.lock) {
            EXPECT_TRUE(testutil::read_file(path) == c.bytes) << c.name;
        }
    }
}

// Two benches writing two radios at the same time, into one database.
TEST_F(Recording, TwoWritersOnTwoRadiosBothRecord)
{
    // A second folder brings its own port and memory, while both tools inherit the same
    // QVR_HISTORY.
    ToolFolder other;
    std::vector<uint8_t> second = patterned_memory();
    // XOR with 0xFF flips all eight bits, so the byte differs whatever its value was, and the
    // fingerprint with it.
    second[290] ^= 0xFF;   // an alignment byte: another radio
    folder.write_file("com1.memory", patterned_memory());
    other.write_file("com1.memory", second);
    Radio one(folder, folder.com1());
    Radio two(other, other.com1());
    folder.write_personality("ONE.QVR", sample_personality());
    other.write_personality("TWO.QVR", sample_personality());
    ToolRun a, b;
    // One tool runs on the thread and the other on this one, so that the two transfers can
    // overlap. The result in a may be read only after join.
    std::thread first([&] { a = folder.run("qvrwt", {"ONE.QVR"}); });
    b = other.run("qvrwt", {"TWO.QVR"});
    first.join();
    EXPECT_EQ(a.exit_code, 1) << a.err;
    EXPECT_EQ(b.exit_code, 1) << b.err;
    // A tool that gave up waiting for the other's lock would show itself here by a warning, even
    // though its transfer succeeded.
    EXPECT_FALSE(has(a.err + b.err, "History")) << a.err << b.err;
    std::vector<HistoryEntry> got = events();
    ASSERT_EQ(got.size(), 2u);
    // Either tool may finish first, so the fingerprints are compared as a set. Had both events
    // named the same radio, the set would shrink to one element and the test would fail.
    std::set<std::string> radios{got[0].event.fingerprint, got[1].event.fingerprint};
    EXPECT_EQ(radios, (std::set<std::string>{history_fingerprint(patterned_memory().data()),
                                              history_fingerprint(second.data())}));
}
