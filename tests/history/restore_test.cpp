// qvrwt --backup keeps the radio's image before the write, and qvrtool
// restore puts it back byte for byte, only into the same radio.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>

#include <cstdlib>

#include "common/sha256.h"
#include "history/history.h"
#include "history/history_store.h"
#include "tests/tools/tool_harness.h"

namespace {

class Restore : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("QVR_HISTORY", folder.path("shop.sqlite").c_str(), 1);
        folder.write_file("com1.memory", patterned_memory());
        folder.write_personality("FLEET.QVR", sample_personality());
        // This Radio lasts only until SetUp returns, so a test begins with no radio on the port
        // and starts its own when it needs one.
        Radio radio(folder, folder.com1());
        ToolRun w = folder.run("qvrwt", {"--backup", "FLEET.QVR"});
        ASSERT_EQ(w.exit_code, 1) << w.err;
        written = radio.memory();
        // If the write had changed nothing, the restore tests could not tell a restored radio from
        // an untouched one.
        ASSERT_NE(written, patterned_memory());
    }
    void TearDown() override { setenv("QVR_HISTORY", "off", 1); }

    HistoryEntry event(int64_t id)
    {
        HistoryEntry e;
        EXPECT_EQ(history_find(id, e).kind, HistoryStatus::ok) << id;
        return e;
    }

    ToolFolder folder;
    std::vector<uint8_t> written;
};

}  // namespace

TEST_F(Restore, BackupIsRecordedAndRestoredByteForByte)
{
    HistoryEntry backup = event(1);
    EXPECT_EQ(backup.event.image_before, patterned_memory());
    EXPECT_EQ(backup.event.image_written, written);
    EXPECT_EQ(backup.event.fingerprint, history_fingerprint(patterned_memory().data()));

    // Without a terminal it is refused unless --yes, before the port is
    // opened: no radio is needed to see that.
    ToolRun asked = folder.run("qvrtool", {"restore", "1"});
    EXPECT_EQ(asked.exit_code, 1) << asked.err;
    EXPECT_TRUE(has(asked.err, "--yes")) << asked.err;
    Radio radio(folder, folder.com1());
    ToolRun r = folder.run("qvrtool", {"restore", "1", "--yes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(radio.memory(), patterned_memory());

    HistoryEntry restore = event(2);
    EXPECT_EQ(restore.event.program + " " + restore.event.mode, "qvrtool restore");
    EXPECT_EQ(restore.event.file_name, "event 1 before");
    EXPECT_EQ(restore.event.image_before, written);
    EXPECT_EQ(restore.event.image_written, patterned_memory());
    EXPECT_EQ(restore.event.image_read, patterned_memory());
    EXPECT_EQ(outcome_name(restore.event.outcome), std::string("done"));
}

TEST_F(Restore, AnotherRadioIsRefusedUnlessForced)
{
    std::vector<uint8_t> other = patterned_memory();
    other[300] ^= 0x5A;   // alignment byte: another radio
    folder.write_file("com1.memory", other);
    {
        Radio radio(folder, folder.com1());
        ToolRun r = folder.run("qvrtool", {"restore", "1", "--yes"});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_TRUE(has(r.err, "not the one of event 1")) << r.err;
        EXPECT_EQ(radio.memory(), other);
    }
    EXPECT_EQ(outcome_name(event(2).event.outcome), std::string("refused"));

    // Forced, the other radio gets the image with its own alignment areas.
    Radio radio(folder, folder.com1());
    ToolRun r = folder.run("qvrtool", {"restore", "1", "--yes", "--force", "--written"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has(r.err, "its own alignment areas kept")) << r.err;
    std::vector<uint8_t> kept = written;
    kept[300] = other[300];
    EXPECT_EQ(radio.memory(), kept);

    // Events without the image asked for are refused, events that do not
    // exist an error.
    ToolRun missing = folder.run("qvrtool", {"restore", "2", "--written", "--yes"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_TRUE(has(missing.err, "event 2 holds no written image")) << missing.err;
    ToolRun none = folder.run("qvrtool", {"restore", "99", "--yes"});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_TRUE(has(none.err, "no event 99")) << none.err;
}

namespace {

// Whether the radio was contacted since it last started (the log file is
// the folder's, shared by every radio the test starts).
bool contacted_this_time(const std::string& log)
{
    size_t start = log.rfind("radio on ");
    return radio_contacted(start == std::string::npos ? log : log.substr(start));
}

void execute(const std::string& db_path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "") << "\n" << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

}  // namespace

// A row is trusted only as far as its images show: a wrong length, an image
// that does not match its hash, or a fingerprint column that no image has,
// is refused before the port is opened, and the radio is not touched.
TEST_F(Restore, DamagedRowsAreRefusedAndTheRadioIsLeftAlone)
{
    const std::string db = folder.path("shop.sqlite");
    const std::string fingerprint = history_fingerprint(patterned_memory().data());
    const struct {
        const char* what;
        std::string tamper;
        const char* said;
    } cases[] = {
        {"a crafted image under the radio's fingerprint",
         "UPDATE events SET image_before = zeroblob(512),"
         " before_sha256 = '" + sha256_hex(std::vector<uint8_t>(512, 0).data(), 512) + "'",
         "is not that of any image it holds"},
        {"an image that does not match its hash",
         "UPDATE events SET image_before = zeroblob(512)", "does not match its stored hash"},
        {"an image of the wrong length",
         "UPDATE events SET image_before = zeroblob(300)", "an image of 300 bytes"},
        {"a fingerprint column of another radio",
         "UPDATE events SET fingerprint = 'aaaaaaaaaaaa'", "is not that of any image it holds"},
    };
    std::vector<uint8_t> memory = written;
    folder.write_file("com1.memory", memory);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The event as recorded, then damaged.
        execute(db, "DELETE FROM events WHERE id > 1");
        HistoryEntry e = event(1);
        execute(db, "UPDATE events SET image_before = x'" + [] {
            std::string hex;
            char two[3];
            for (uint8_t b : patterned_memory()) {
                std::snprintf(two, sizeof two, "%02x", b);
                hex += two;
            }
            return hex;
        }() + "', before_sha256 = '" + sha256_hex(patterned_memory().data(), 512) +
                        "', fingerprint = '" + fingerprint + "'");
        execute(db, c.tamper);
        Radio radio(folder, folder.com1());
        ToolRun r = folder.run("qvrtool", {"restore", "1", "--yes"});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_TRUE(has(r.err, "event 1 is damaged: ")) << r.err;
        EXPECT_TRUE(has(r.err, c.said)) << r.err;
        std::string log = radio.log();
        EXPECT_FALSE(contacted_this_time(log)) << log;
        EXPECT_EQ(radio.memory(), memory);
    }
}

// Databases of the first schema are upgraded when first written; until
// then, and after, the zero-filled before image earlier builds recorded for
// a batch write is no before image, and cannot be restored.
TEST_F(Restore, FalseBeforeImagesOfAnOlderDatabaseAreNeverRestored)
{
    const std::string db = folder.path("old.sqlite");
    setenv("QVR_HISTORY", db.c_str(), 1);
    std::vector<uint8_t> areas(512, 0);
    for (int offset : alignment_offsets())
        areas[offset] = patterned_memory()[offset];
    std::string hex;
    char two[3];
    for (uint8_t b : areas) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    // The schema of the first version, as it was written.
    execute(db,
            "CREATE TABLE events (id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL,"
            " duration_ms INTEGER NOT NULL, user TEXT NOT NULL, host TEXT NOT NULL,"
            " program TEXT NOT NULL, mode TEXT NOT NULL, unit TEXT NOT NULL,"
            " file_name TEXT NOT NULL, file_sha256 TEXT NOT NULL, radio_type INTEGER,"
            " radio_level TEXT NOT NULL, fingerprint TEXT NOT NULL,"
            " new_fingerprint TEXT NOT NULL, image_before BLOB, image_written BLOB,"
            " image_read BLOB, outcome TEXT NOT NULL, message TEXT NOT NULL);"
            "CREATE INDEX events_fingerprint ON events (fingerprint);"
            "CREATE INDEX events_new_fingerprint ON events (new_fingerprint);"
            "CREATE TABLE labels (fingerprint TEXT PRIMARY KEY, label TEXT NOT NULL);"
            "INSERT INTO events VALUES (1, 0, 0, 'u', 'h', 'qvrtool', 'fleet write', '1001',"
            " 'T.QVR', '', 33, '16', '" + history_fingerprint(areas.data()) + "', '', x'" + hex +
            "', x'" + hex + "', x'" + hex + "', 'done', '');"
            "PRAGMA user_version=1;");
    Radio radio(folder, folder.com1());
    for (const char* step : {"as it is", "upgraded"}) {
        SCOPED_TRACE(step);
        ToolRun r = folder.run("qvrtool", {"restore", "1", "--yes"});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_TRUE(has(r.err, "event 1 holds no before image")) << r.err;
        EXPECT_TRUE(event(1).event.image_before.empty());
        // A label is the first write: the database is upgraded by it.
        ASSERT_EQ(folder.run("qvrtool", {"label", "aaaaaaaaaaaa", "Unit 1"}).exit_code, 0);
    }
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle,
                                 "SELECT (SELECT user_version FROM pragma_user_version),"
                                 " image_before IS NULL, written_sha256 FROM events",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 4);
    EXPECT_EQ(sqlite3_column_int(st, 1), 1);
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
              sha256_hex(areas.data(), areas.size()));
    sqlite3_finalize(st);
    sqlite3_close(handle);
    EXPECT_FALSE(contacted_this_time(radio.log()));
}
