/*
 * Drives the local transfer history through its public calls against real SQLite files in a
 * temporary folder, then checks the result both through those calls and through separate sqlite3
 * connections. The environment variable QVR_HISTORY is the shared state: it names the database to
 * use, so a test that switches databases sets it before recording. Events go in through
 * history_record, whose status text is empty on success and a warning otherwise, and come back
 * through history_list and history_find. Some tests fork children, which inherit that variable and
 * report to the parent by exit status or a pipe.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/sha256.h"
#include "history/history.h"
#include "history/history_chain.h"
#include "history/history_db.h"
#include "history/history_server.h"
#include "history/history_store.h"
#include "tests/history/damaged_history.h"
#include "tests/testutil.h"

using testutil::TempDir;

namespace {

std::vector<uint8_t> ramp_image()
{
    std::vector<uint8_t> image(512);
    // Values wrap at 256, so offset 288 holds 32 and offset 511 holds 255.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i);
    return image;
}

// Builds a complete event that individual tests then alter. User, host and outcome are left at
// their defaults, so a test that depends on one of them sets it itself.
HistoryEvent write_event(const std::string& file, const std::string& fingerprint,
                         int64_t started_ms)
{
    HistoryEvent e;
    e.started_ms = started_ms;
    e.duration_ms = 4200;
    e.program = "qvrwt";
    e.mode = "write";
    e.file_name = file;
    // This hashes the characters of the name, not the contents of a file; the listing test
    // recomputes it the same way from "FLEET.QVR" and its 9 characters.
    e.file_sha256 = sha256_hex(file.data(), file.size());
    e.radio_type = 0x21;
    e.radio_level = "16";
    e.fingerprint = fingerprint;
    e.image_written = ramp_image();
    e.image_read = ramp_image();
    return e;
}

// The database at path, run through sqlite3 itself: one value of a query.
std::string query_one(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    // Read-only access also means a missing database is not created by looking at it.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    // Stays in place when the statement does not compile or yields no row, so failure can be told
    // from an empty value. Numbers come back as text, hence comparisons with "4" rather than 4.
    // The query must not yield NULL, for which sqlite3_column_text returns a null pointer.
    std::string out = "<error>";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // The statement has to go first: sqlite3_close refuses with SQLITE_BUSY while one is still
    // open. Finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Runs one or more statements separated by semicolons. It returns void because ASSERT_EQ needs
// that, and a failed assertion leaves only this helper, not the test that called it.
void execute(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

// Every line of SQLite's plan for the statement, one string.
std::string query_plan(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string plan;
    // EXPLAIN QUERY PLAN describes the statement without running it, so its parameters can stay
    // unbound. If it does not compile, SQLite's message takes the plan's place and shows up in the
    // failing expectation.
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr) !=
        SQLITE_OK)
        plan = sqlite3_errmsg(db);
    // Column 3 of the plan's rows is the readable detail. The check of st skips the loop after a
    // failed prepare.
    while (st && sqlite3_step(st) == SQLITE_ROW)
        plan += reinterpret_cast<const char*>(sqlite3_column_text(st, 3)) + std::string("\n");
    sqlite3_finalize(st);
    sqlite3_close(db);
    return plan;
}

// Gives each test an empty folder and points QVR_HISTORY into it. The member dir must stay
// declared before db_path, which is initialized from it.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("QVR_HISTORY", db_path.c_str(), 1); }
    void TearDown() override { unsetenv("QVR_HISTORY"); }
    TempDir dir;
    // The folder "shop" does not exist yet, and SQLite does not make folders, so the first
    // recording has to create it as well as the database.
    std::string db_path = dir / "shop/history.sqlite";
};

}  // namespace

TEST(HistoryHashes, Sha256AndFingerprintOfKnownBytes)
{
    EXPECT_EQ(sha256_hex("abc", 3),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // SHA-256 of the 58 alignment bytes (288+16, 314+6, ..., 410+6) of an
    // image holding i at offset i, cut to 12 hex digits.
    std::vector<uint8_t> image = ramp_image();
    EXPECT_EQ(history_fingerprint(image.data()), "f24bbb817cbb");
    // The personality's bytes do not count; every alignment byte does.
    std::vector<uint8_t> other = image;
    // Offsets 0 and 511 lie outside the hashed runs, and 311 falls in the gap between the first
    // run (288 to 303) and the second (from 314).
    other[0] ^= 1;
    other[311] ^= 1;
    other[511] ^= 1;
    EXPECT_EQ(history_fingerprint(other.data()), "f24bbb817cbb");
    // These are the edges of the runs: first and last byte of the 16-byte run, first byte of the
    // next one, and last byte of the final one (410 + 6 - 1 = 415). A range off by one at these
    // places would leave the fingerprint unchanged.
    for (int offset : {288, 303, 314, 415}) {
        // Starting from a fresh copy keeps the difference to one byte per round.
        other = image;
        other[offset] ^= 1;
        EXPECT_NE(history_fingerprint(other.data()), "f24bbb817cbb") << offset;
    }
}

TEST(HistoryLocation, FromTheEnvironment)
{
    // The rows fix the precedence: an explicit path wins, "off" gives an empty path, an empty
    // variable counts as unset, and a relative XDG_DATA_HOME is passed over for the folder under
    // HOME.
    struct Case {
        const char* qvr_history;
        const char* xdg;
        const char* home;
        const char* path;
    } cases[] = {
        {"/srv/h.sqlite", "/x", "/home/a", "/srv/h.sqlite"},
        {"off", "/x", "/home/a", ""},
        {nullptr, "/x", "/home/a", "/x/qvr/history.sqlite"},
        {"", "", "/home/a", "/home/a/.local/share/qvr/history.sqlite"},
        {nullptr, "relative", "/home/a", "/home/a/.local/share/qvr/history.sqlite"},
    };
    for (const Case& c : cases) {
        // A null value removes the variable while "" sets it to nothing, so the two cases can be
        // tested apart.
        auto set = [](const char* name, const char* value) {
            value ? setenv(name, value, 1) : unsetenv(name);
        };
        set("QVR_HISTORY", c.qvr_history);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(history_path(), c.path) << (c.qvr_history ? c.qvr_history : "(unset)");
    }
}

TEST_F(HistoryTest, RecordsEventsAndListsThemNewestFirst)
{
    ASSERT_EQ(history_record(write_event("FLEET.QVR", "aaaaaaaaaaaa", 1000)).text, "");
    HistoryEvent failed = write_event("dir/other.qvr", "bbbbbbbbbbbb", 2000);
    failed.outcome = TransferOutcome::verify_differs;
    failed.message = "Error in verify.";
    failed.image_read.clear();
    ASSERT_EQ(history_record(failed).text, "");
    // A tracking write changes the radio's alignment, so the event carries two fingerprints,
    // before and after, and no file name.
    HistoryEvent tracking = write_event("", "aaaaaaaaaaaa", 3000);
    tracking.program = "qvr";
    tracking.mode = "tracking write";
    tracking.new_fingerprint = "cccccccccccc";
    ASSERT_EQ(history_record(tracking).text, "");
    // The label is given after the event was recorded and still appears as new_label below, so
    // listing looks labels up by fingerprint.
    ASSERT_EQ(history_set_label("cccccccccccc", "Unit 7").text, "");

    // A new database, in WAL mode, of the current schema.
    EXPECT_EQ(query_one(db_path, "PRAGMA user_version"), "4");
    // WAL mode is stored in the database file, which is why a separate connection can see it.
    EXPECT_EQ(query_one(db_path, "PRAGMA journal_mode"), "wal");

    std::vector<HistoryEntry> all;
    ASSERT_EQ(history_list({}, all).text, "");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].event.mode, "tracking write");
    EXPECT_EQ(all[0].new_label, "Unit 7");
    EXPECT_EQ(all[2].event.file_name, "FLEET.QVR");
    // The test never set a user, so the recording itself must have filled it in.
    EXPECT_FALSE(all[2].event.user.empty());
    EXPECT_EQ(all[2].event.radio_type, 0x21);
    EXPECT_EQ(all[2].event.file_sha256, sha256_hex("FLEET.QVR", 9));

    // The expected start times show the matching rules. A radio matches on either fingerprint, so
    // "aaaaaaaaaaaa" finds 1000 and 3000, while "cccccccccccc" finds 3000 by its new one. A file
    // matches without regard to folder or case, since the row holds dir/other.qvr. The since bound
    // is inclusive, and the limit keeps the newest.
    struct Filter {
        HistoryQuery query;
        std::vector<int64_t> started;
    } filters[] = {
        {{.radio = "aaaaaaaaaaaa"}, {3000, 1000}},
        {{.radio = "cccccccccccc"}, {3000}},
        {{.file_name = "OTHER.QVR"}, {2000}},
        {{.since_ms = 2000}, {3000, 2000}},
        {{.failed_only = true}, {2000}},
        {{.limit = 1}, {3000}},
    };
    for (const Filter& f : filters) {
        std::vector<HistoryEntry> got;
        ASSERT_EQ(history_list(f.query, got).text, "");
        std::vector<int64_t> started;
        for (const HistoryEntry& h : got)
            started.push_back(h.event.started_ms);
        EXPECT_EQ(started, f.started);
    }

    HistoryEntry one;
    // With the newest first, index 1 is the failed event started at 2000.
    ASSERT_EQ(history_find(all[1].id, one).kind, HistoryStatus::ok);
    EXPECT_EQ(one.event.outcome, TransferOutcome::verify_differs);
    EXPECT_EQ(one.event.message, "Error in verify.");
    EXPECT_EQ(one.event.image_written, ramp_image());
    EXPECT_TRUE(one.event.image_read.empty());
    EXPECT_TRUE(one.event.image_before.empty());
    EXPECT_EQ(history_find(999, one).kind, HistoryStatus::not_found);
}

TEST_F(HistoryTest, OffRecordsNothingAndAbsentDatabaseListsNothing)
{
    std::vector<HistoryEntry> got;
    // A database that does not exist yet is an empty history, not an error. With history switched
    // off, by contrast, recording stays silent but listing returns a message.
    EXPECT_EQ(history_list({}, got).text, "");
    EXPECT_TRUE(got.empty());
    setenv("QVR_HISTORY", "off", 1);
    EXPECT_EQ(history_record(write_event("A.QVR", "aaaaaaaaaaaa", 1)).text, "");
    EXPECT_NE(history_list({}, got).text, "");
    // Neither listing nor the switched-off recording may leave even the "shop" folder behind.
    EXPECT_TRUE(dir.names().empty());
}

// Databases the tools cannot use cost a warning naming them, and are left as
// they were, byte for byte.
TEST_F(HistoryTest, UnusableDatabaseIsWarnedAboutAndLeftAsItWas)
{
    std::string good = whole_history_bytes(dir / "whole.sqlite");
    std::string corrupt(4096, 'x');
    std::string corrupt_pages = good;
    // The first 100 bytes are SQLite's file header. Keeping them makes the file still look like a
    // database, so the damage only shows when its pages are read.
    for (size_t i = 100; i < corrupt_pages.size(); ++i)
        corrupt_pages[i] = static_cast<char>(0xA5);

    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
    } cases[] = {
        {"read-only", good, 0444},
        {"not a database", corrupt, 0644},
        {"corrupt pages", corrupt_pages, 0644},
        {"damaged page", damaged_history_bytes(dir / "damaged.sqlite"), 0644},
    };
    for (const Case& c : cases) {
        std::string path = dir / (std::string(c.name) + ".sqlite");
        testutil::write_file(path, c.bytes);
        chmod(path.c_str(), c.mode);
        setenv("QVR_HISTORY", path.c_str(), 1);
        std::string warning = history_record(write_event("B.QVR", "bbbbbbbbbbbb", 2)).text;
        EXPECT_NE(warning.find(path), std::string::npos) << c.name << ": " << warning;
        // Comparing inside EXPECT_TRUE keeps thousands of raw bytes out of a failure message.
        EXPECT_TRUE(testutil::read_file(path) == c.bytes) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << c.name;
    }

    // A foreign database with its own log beside it: closing the refused
    // connection copies nothing of that log into it and keeps the log.
    std::string foreign = dir / "foreign.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    // Without this, closing the last connection would copy the log into the database and delete
    // it, leaving no log for the test to watch.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The version number 1 is deliberately plausible: the refusal has to come from the tables
    // found, not from the version alone.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA user_version=1;"
                           " CREATE TABLE notes (text); INSERT INTO notes VALUES ('theirs');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::string file = testutil::read_file(foreign), log = testutil::read_file(foreign + "-wal");
    // Guards the test itself: without a filled log the later comparison would prove nothing.
    ASSERT_FALSE(log.empty());
    setenv("QVR_HISTORY", foreign.c_str(), 1);
    EXPECT_EQ(history_record(write_event("B.QVR", "bbbbbbbbbbbb", 2)).kind, HistoryStatus::failed);
    EXPECT_TRUE(testutil::read_file(foreign) == file);
    EXPECT_TRUE(testutil::read_file(foreign + "-wal") == log);
}

TEST_F(HistoryTest, ForeignOrNewerDatabaseIsRefused)
{
    // Two grounds for refusal: tables that are not the history's, whatever the version number
    // says, and a version above the current 4, here 9.
    struct Case {
        const char* name;
        const char* sql;
        const char* reason;
    } cases[] = {
        {"foreign", "CREATE TABLE t (x)", "not a history database"},
        {"foreign of version 1", "CREATE TABLE t (x); PRAGMA user_version = 1",
         "not a history database"},
        {"newer", "PRAGMA user_version = 9", "newer version"},
    };
    for (const Case& c : cases) {
        std::string path = dir / (std::string(c.name) + ".sqlite");
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Taken after the connection is closed, so the bytes are settled before history_record
        // touches them.
        std::string before = testutil::read_file(path);
        setenv("QVR_HISTORY", path.c_str(), 1);
        std::string warning = history_record(write_event("B.QVR", "b", 2)).text;
        EXPECT_NE(warning.find(c.reason), std::string::npos) << c.name << ": " << warning;
        EXPECT_TRUE(testutil::read_file(path) == before) << c.name;
    }
}

TEST_F(HistoryTest, LockedPastTheTimeOutIsWarnedAbout)
{
    ASSERT_EQ(history_record(write_event("A.QVR", "aaaaaaaaaaaa", 1)).text, "");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db_path.c_str(), &holder), SQLITE_OK);
    // Holds the write lock on a second connection, so the recording has to wait out its time limit
    // and give up.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string warning = history_record(write_event("B.QVR", "bbbbbbbbbbbb", 2)).text;
    EXPECT_NE(warning.find("locked"), std::string::npos) << warning;
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    std::vector<HistoryEntry> got;
    ASSERT_EQ(history_list({}, got).text, "");
    EXPECT_EQ(got.size(), 1u);
}

// A full disk, made by a file size limit in a child process: the event is
// not recorded, the database keeps its earlier events.
TEST_F(HistoryTest, FullDiskIsWarnedAboutAndKeepsEarlierEvents)
{
    ASSERT_EQ(history_record(write_event("A.QVR", "aaaaaaaaaaaa", 1)).text, "");
    pid_t pid = fork();
    if (pid == 0) {
        // By default SIGXFSZ would kill the child at its first write. Ignored, it lets the write
        // fail with EFBIG, an error that SQLite can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{0, 0};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit drops to zero, after which the child's writes to regular files fail.
        // The parent's limits are untouched, so it can still read the database.
        limit.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &limit);
        HistoryEvent big = write_event("B.QVR", "bbbbbbbbbbbb", 2);
        std::string warning = history_record(big).text;
        // Leaves without returning into gtest, which would otherwise run the fixture's teardown
        // and the remaining tests in the child too. Exit status 0 means the warning named the
        // database.
        _exit(warning.find(db_path) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<HistoryEntry> got;
    ASSERT_EQ(history_list({}, got).text, "");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].event.file_name, "A.QVR");
}

// Two benches' tools recording at the same moment, on a database neither has
// created yet: every event of both arrives.
TEST_F(HistoryTest, TwoWritersAtOnceBothRecord)
{
    constexpr int EVENTS = 40;
    std::vector<pid_t> pids;
    for (int writer = 0; writer < 2; ++writer) {
        // Both children start before the parent waits for either, so they compete to create the
        // folder, the database and its schema as well as to write.
        pid_t pid = fork();
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < EVENTS; ++i) {
                // The writer's number serves as the fingerprint, which lets the parent count the
                // 40 events of each writer separately.
                std::string warning = history_record(write_event("W.QVR", std::to_string(writer), i)).text;
                if (!warning.empty()) {
                    // A failure noted in the child is only printed there; the exit status is what
                    // makes the parent's test fail.
                    ADD_FAILURE() << warning;
                    ++failures;
                }
            }
            _exit(failures == 0 ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const char* writer : {"0", "1"}) {
        std::vector<HistoryEntry> got;
        ASSERT_EQ(history_list({.radio = writer}, got).text, "");
        EXPECT_EQ(got.size(), static_cast<size_t>(EVENTS)) << writer;
    }
}

// Each filter of a listing reads by its index, never the whole table.
TEST_F(HistoryTest, EachFilterReadsByItsIndex)
{
    // The plans need a database with its schema and indexes in place, which the first recording
    // makes.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(history_record(write_event("A.QVR", "aaaaaaaaaaaa", i)).text, "");
    struct Case {
        const char* name;
        HistoryQuery query;
        // Fragments that must appear in SQLite's plan. A term in brackets, such as (file_key=?),
        // shows that the index is searched rather than walked from end to end. For a radio, the
        // prefix and exact matches on both fingerprint columns each need their own index search.
        std::vector<const char*> indexes;
    } cases[] = {
        {"every event, newest first", {}, {"events_started"}},
        {"--since", {.since_ms = 1}, {"events_started (started_ms>?)"}},
        {"--file", {.file_name = "a.qvr"}, {"events_file (file_key=?)"}},
        {"--failed", {.failed_only = true}, {"events_failed"}},
        {"the History view", {.file_name = "A.QVR", .limit = 8}, {"events_file (file_key=?)"}},
        {"--radio",
         {.radio = "AAAA"},
         {"MULTI-INDEX OR", "events_fingerprint (fingerprint>? AND fingerprint<?)",
          "events_new_fingerprint (new_fingerprint>? AND new_fingerprint<?)",
          "events_fingerprint (fingerprint=?)", "events_new_fingerprint (new_fingerprint=?)"}},
    };
    for (const Case& c : cases) {
        std::string plan = query_plan(db_path, history_list_sql(c.query));
        for (const char* index : c.indexes)
            EXPECT_NE(plan.find(index), std::string::npos) << c.name << " uses no " << index
                                                           << ":\n" << plan;
        // The line break matters: "SCAN e" alone on a line is a pass over the table, while "SCAN e
        // USING INDEX ..." is allowed, as for the unfiltered listing in start order.
        EXPECT_EQ(plan.find("SCAN e\n"), std::string::npos) << c.name << ":\n" << plan;
    }
}

// A database of version 3 (the schema and a row as that version wrote them)
// is listed as it is, then upgraded by its first write: its rows kept, every
// event given its file key, the listings' indexes made, its chain whole.
TEST_F(HistoryTest, AnUpgradeFromVersion3KeepsTheRowsAndKeysTheFiles)
{
    // Puts the event recorded after the upgrade on the same bench as the old row.
    setenv("QVR_BENCH", "north", 1);
    HistoryEvent e = write_event("dir/Fleet.QVR", "aaaaaaaaaaaa", 0);
    // User, host and the other fields must equal the values in the INSERT below, and be set before
    // the hash is computed, or the chain check at the end would report the old row.
    e.user = "ann";
    e.host = "pc";
    EventStamp stamp{.uuid = "0f8fad5b-d9cb-469f-a165-70867728950e", .bench = "north", .seq = 1};
    stamp.hash = history_chain_hash(e, stamp);
    std::string image;
    // Spells the image as hexadecimal digits for an SQL blob literal; the buffer holds two digits
    // and the closing null.
    for (uint8_t b : ramp_image()) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        image += two;
    }
    std::string image_sha = sha256_hex(ramp_image().data(), 512);
    std::string old = dir / "v3.sqlite";
    // The INSERT names no columns, so its values follow the table's order, with the columns added
    // by ALTER TABLE last: uuid, bench, seq, prev_hash, hash, pushed. The radio type 33 is the
    // event's 0x21, and the empty prev_hash with seq 1 marks the start of a chain.
    execute(old,
            "CREATE TABLE events (id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL,"
            " duration_ms INTEGER NOT NULL, user TEXT NOT NULL, host TEXT NOT NULL,"
            " program TEXT NOT NULL, mode TEXT NOT NULL, unit TEXT NOT NULL,"
            " file_name TEXT NOT NULL, file_sha256 TEXT NOT NULL, radio_type INTEGER,"
            " radio_level TEXT NOT NULL, fingerprint TEXT NOT NULL,"
            " new_fingerprint TEXT NOT NULL, image_before BLOB, image_written BLOB,"
            " image_read BLOB, outcome TEXT NOT NULL, message TEXT NOT NULL,"
            " before_sha256 TEXT NOT NULL DEFAULT '', written_sha256 TEXT NOT NULL DEFAULT '',"
            " read_sha256 TEXT NOT NULL DEFAULT '');"
            "CREATE INDEX events_fingerprint ON events (fingerprint);"
            "CREATE INDEX events_new_fingerprint ON events (new_fingerprint);"
            "CREATE TABLE labels (fingerprint TEXT PRIMARY KEY, label TEXT NOT NULL);"
            "ALTER TABLE events ADD COLUMN uuid TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE events ADD COLUMN bench TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE events ADD COLUMN seq INTEGER NOT NULL DEFAULT 0;"
            "ALTER TABLE events ADD COLUMN prev_hash TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE events ADD COLUMN hash TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE events ADD COLUMN pushed INTEGER NOT NULL DEFAULT 0;"
            "CREATE INDEX events_chain ON events (bench, seq);"
            "CREATE INDEX events_waiting ON events (id) WHERE pushed = 0;"
            "INSERT INTO events VALUES (1, 0, 4200, 'ann', 'pc', 'qvrwt', 'write', '',"
            " 'dir/Fleet.QVR', '" + e.file_sha256 + "', 33, '16', 'aaaaaaaaaaaa', '', NULL,"
            " x'" + image + "', x'" + image + "', 'done', '', '', '" + image_sha + "', '" +
            image_sha + "', '" + stamp.uuid + "', 'north', 1, '', '" + stamp.hash + "', 0);"
            "PRAGMA user_version = 3;");
    setenv("QVR_HISTORY", old.c_str(), 1);
    std::vector<HistoryEntry> got;
    ASSERT_EQ(history_list({.file_name = "FLEET"}, got).text, "");
    EXPECT_EQ(got.size(), 1u) << "as it is";
    // Reading must not upgrade: the version is still 3 after a listing that found the row by its
    // file name.
    EXPECT_EQ(query_one(old, "PRAGMA user_version"), "3");

    ASSERT_EQ(history_record(write_event("other.qvr", "bbbbbbbbbbbb", 5)).text, "");
    EXPECT_EQ(query_one(old, "PRAGMA user_version"), "4");
    // The file key drops folder and extension and is in lower case, so dir/Fleet.QVR becomes
    // fleet. The inner ORDER BY fixes the order in which the rows are joined.
    EXPECT_EQ(query_one(old, "SELECT group_concat(file_name || '=' || file_key, ' ')"
                             " FROM (SELECT * FROM events ORDER BY id)"),
              "dir/Fleet.QVR=fleet other.qvr=other");
    EXPECT_EQ(query_one(old, "SELECT group_concat(name, ' ') FROM (SELECT name FROM"
                             " sqlite_schema WHERE name IN ('events_started', 'events_file',"
                             " 'events_failed')"
                             " ORDER BY name)"),
              "events_failed events_file events_started");
    HistoryEntry first;
    ASSERT_EQ(history_find(1, first).kind, HistoryStatus::ok);
    EXPECT_EQ(first.event.image_written, ramp_image());
    EXPECT_EQ(first.written_sha256, image_sha);
    EXPECT_EQ(first.event.user, "ann");
    ASSERT_EQ(history_list({.file_name = "fleet.qvr"}, got).text, "");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 1);
    std::vector<std::string> summary, problems;
    ASSERT_EQ(history_verify(summary, problems).text, "");
    EXPECT_EQ(summary, std::vector<std::string>{"Local history " + old +
                                                ": 2 events, every chain holds"});
    EXPECT_EQ(problems, std::vector<std::string>{});
    // The fixture's TearDown clears only QVR_HISTORY, so this variable has to be removed here.
    unsetenv("QVR_BENCH");
}

// A recorder killed at random points, again and again on one database: every
// event it said it had recorded is there, whole, and so is every other.
TEST_F(HistoryTest, AKilledRecorderLeavesEveryRecordedEventWhole)
{
    // Ties an image to its event's number: for event 5, byte 20 is 20 * 13 + 5 = 265, stored as 9.
    // Events whose numbers differ by less than 256 have different images, so a mixed-up image
    // shows.
    auto image_of = [](int i) {
        std::vector<uint8_t> image(512);
        for (size_t b = 0; b < image.size(); ++b)
            image[b] = static_cast<uint8_t>(b * 13 + i);
        return image;
    };
    // A fixed seed repeats the same counts and pauses from run to run, though the exact point of
    // each kill still depends on scheduling.
    unsigned seed = 20270101;
    int next = 0;
    std::vector<int> recorded;
    for (int round = 0; round < 20; ++round) {
        int ack[2];
        ASSERT_EQ(pipe(ack), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(ack[0]);
            // Runs until it is killed; it exits by itself only when a recording or an
            // acknowledgement fails, which the parent treats as a test failure.
            for (int i = next;; ++i) {
                HistoryEvent e = write_event("K" + std::to_string(i) + ".QVR", "aaaaaaaaaaaa", i);
                e.image_written = image_of(i);
                if (!history_record(e).text.empty())
                    _exit(1);
                // The number goes into the pipe only after history_record has succeeded, so
                // whatever the parent reads there must later be found in the database.
                if (write(ack[1], &i, sizeof i) != sizeof i)
                    _exit(1);
            }
        }
        // The parent must drop its own copy of the writing end, or the draining loop after the
        // kill would wait forever for the end of the pipe.
        close(ack[1]);
        // After a few events, a moment into the next one.
        int wanted = 1 + static_cast<int>(rand_r(&seed) % 24), i = 0;
        for (int got = 0; got < wanted && read(ack[0], &i, sizeof i) == sizeof i; ++got) {
            recorded.push_back(i);
            next = i + 1;
        }
        usleep(rand_r(&seed) % 3000);
        kill(pid, SIGKILL);
        // Acknowledgements written before the kill stay in the pipe after the child is gone. They
        // count as recorded too, so they are read until the pipe ends.
        while (read(ack[0], &i, sizeof i) == sizeof i)
            recorded.push_back(i), next = i + 1;
        close(ack[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the recorder stopped itself";
        // A killed run's last event may be there without its word.
        next += 1;
    }
    EXPECT_EQ(query_one(db_path, "PRAGMA integrity_check"), "ok");
    std::vector<HistoryEntry> all;
    ASSERT_EQ(history_list({}, all).text, "");
    std::set<int> found;
    for (const HistoryEntry& h : all) {
        // For "K12.QVR" the text after the K is "12.QVR", and stoi stops at the dot, giving 12.
        int i = std::stoi(h.event.file_name.substr(1));
        found.insert(i);
        HistoryEntry whole;
        ASSERT_EQ(history_find(h.id, whole).kind, HistoryStatus::ok);
        EXPECT_EQ(whole.event.image_written, image_of(i)) << h.event.file_name;
        EXPECT_EQ(whole.event.started_ms, i) << h.event.file_name;
    }
    // Checked in this direction only, since an event may be stored without having been
    // acknowledged.
    for (int i : recorded)
        EXPECT_EQ(found.count(i), 1u) << "event " << i << " was recorded, is missing";
    std::vector<std::string> summary, problems;
    ASSERT_EQ(history_verify(summary, problems).text, "");
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// A page damaged after the run's check, found by the write itself
// (SQLITE_CORRUPT): the warning, and the database as it was.
TEST_F(HistoryTest, ADamagedPageFoundWhileWritingCostsTheWarning)
{
    ASSERT_EQ(history_record(write_event("A.QVR", "aaaaaaaaaaaa", 1)).text, "");
    // Moves the log's contents into the main file and empties the log, so the page changed below
    // is the copy SQLite will read.
    execute(db_path, "PRAGMA wal_checkpoint(TRUNCATE)");
    std::string page = query_one(db_path, "SELECT rootpage FROM sqlite_schema"
                                          " WHERE name = 'events_fingerprint'");
    std::string bytes = testutil::read_file(db_path);
    // Pages are numbered from 1, so page 5 at a page size of 4096 starts at byte 16384. The first
    // byte of an index's root page gives its type, and 0 is not a valid one. Recording an event
    // has to add to this index, which is how the write meets the damage.
    bytes.at((std::stoul(page) - 1) * std::stoul(query_one(db_path, "PRAGMA page_size"))) = 0;
    testutil::write_file(db_path, bytes);
    std::string warning = history_record(write_event("B.QVR", "bbbbbbbbbbbb", 2)).text;
    EXPECT_NE(warning.find("History not recorded in " + db_path + ": "), std::string::npos)
        << warning;
    // SQLite's own text for SQLITE_CORRUPT contains this word, so the warning passes on the real
    // cause.
    EXPECT_NE(warning.find("malformed"), std::string::npos) << warning;
    EXPECT_TRUE(testutil::read_file(db_path) == bytes);
}
