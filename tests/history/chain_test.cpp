// Each bench's events form a chain of hashes: the bytes an event's hash
// covers are fixed, and an event removed, changed or put in is named. A
// database on a network file system is refused; a server is told from a
// file and named without its password.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>

#include "common/sha256.h"
#include "history/history.h"
#include "history/history_chain.h"
#include "history/history_db.h"
#include "history/history_server.h"
#include "tests/testutil.h"

namespace {

HistoryEvent sample_event()
{
    HistoryEvent e;
    e.started_ms = 1798761600000;
    e.duration_ms = 4200;
    e.user = "ann";
    e.host = "bench1";
    e.program = "qvrwt";
    e.mode = "write";
    e.file_name = "FLEET.QVR";
    e.radio_type = 0x21;
    e.fingerprint = "f24bbb817cbb";
    e.image_written = {1, 2, 3};
    e.outcome = TransferOutcome::verify_differs;
    e.message = "Error in verify.";
    return e;
}

}  // namespace

TEST(HistoryChain, TheHashCoversTheseBytes)
{
    EventStamp stamp{.uuid = "0f8fad5b-d9cb-469f-a165-70867728950e", .bench = "north", .seq = 2,
                     .prev_hash = "ab"};
    EXPECT_EQ(history_canonical(sample_event(), history_image_hashes(sample_event()), stamp),
              "uuid=36:0f8fad5b-d9cb-469f-a165-70867728950e\n"
              "bench=5:north\n"
              "seq=1:2\n"
              "prev=2:ab\n"
              "started_ms=13:1798761600000\n"
              "duration_ms=4:4200\n"
              "user=3:ann\n"
              "host=6:bench1\n"
              "program=5:qvrwt\n"
              "mode=5:write\n"
              "unit=0:\n"
              "file_name=9:FLEET.QVR\n"
              "file_sha256=0:\n"
              "radio_type=2:33\n"
              "radio_level=0:\n"
              "fingerprint=12:f24bbb817cbb\n"
              "new_fingerprint=0:\n"
              "image_before=0:\n"
              "image_written=64:039058c6f2c0cb492c533b0a4d14ef77cc0f78abccced5287d84a1a2011cfb81\n"
              "image_read=0:\n"
              "outcome=14:verify differs\n"
              "message=16:Error in verify.\n");
    std::string bytes =
        history_canonical(sample_event(), history_image_hashes(sample_event()), stamp);
    EXPECT_EQ(history_chain_hash(sample_event(), stamp), sha256_hex(bytes.data(), bytes.size()));
    // A field's length is part of it: text cannot move from one to the next.
    HistoryEvent moved = sample_event();
    moved.user = "annb";
    moved.host = "ench1";
    EXPECT_NE(history_chain_hash(moved, stamp), history_chain_hash(sample_event(), stamp));
}

TEST(HistoryChain, UuidsAreRandomVersion4)
{
    std::string a = history_new_uuid(), b = history_new_uuid();
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 36u);
    EXPECT_EQ(a[14], '4');
    EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos) << a;
    for (size_t i : {8u, 13u, 18u, 23u})
        EXPECT_EQ(a[i], '-');
}

namespace {

// A bench's chain of n events, as history_record makes it.
std::vector<ChainRow> chain(const std::string& bench, int n, int64_t first_id)
{
    std::vector<ChainRow> rows;
    std::string prev;
    for (int i = 1; i <= n; ++i) {
        ChainRow r;
        r.id = first_id + i - 1;
        r.event = sample_event();
        r.event.started_ms += i;
        r.stamp = {.uuid = history_new_uuid(), .bench = bench, .seq = i, .prev_hash = prev};
        r.stamp.hash = history_chain_hash(r.event, r.stamp);
        r.images = history_image_hashes(r.event);
        prev = r.stamp.hash;
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

TEST(HistoryChain, EventsRemovedChangedOrPutInAreNamed)
{
    std::vector<ChainRow> shop = chain("north", 4, 1);
    for (const ChainRow& r : chain("south", 3, 10))
        shop.push_back(r);
    EXPECT_EQ(history_chain_problems(shop), std::vector<std::string>{});

    struct Case {
        const char* what;
        void (*tamper)(std::vector<ChainRow>&);
        std::vector<std::string> found;   // the beginnings of the lines
    };
    const Case cases[] = {
        {"removed", [](std::vector<ChainRow>& r) { r.erase(r.begin() + 1); },
         {"bench north #2: removed (the chain goes on with event 3"}},
        {"two removed", [](std::vector<ChainRow>& r) { r.erase(r.begin() + 1, r.begin() + 3); },
         {"bench north #2 to #3: removed"}},
        {"changed", [](std::vector<ChainRow>& r) { r[2].event.file_name = "OTHER.QVR"; },
         {"event 3 (" }},
        {"changed with its hash made again",
         [](std::vector<ChainRow>& r) {
             r[5].event.message = "done";
             r[5].stamp.hash = history_chain_hash(r[5].event, r[5].stamp);
         },
         {"event 12 ("}},
        {"put in",
         [](std::vector<ChainRow>& r) {
             ChainRow extra = r[1];
             extra.id = 99;
             extra.stamp.uuid = history_new_uuid();
             extra.stamp.hash = history_chain_hash(extra.event, extra.stamp);
             r.push_back(extra);
         },
         {"event 99 ("}},
        {"at the last place there is",
         [](std::vector<ChainRow>& r) { r[3].stamp.seq = INT64_MAX; },
         {"bench north #4 to #9223372036854775806: removed", "event 4 ("}},
        {"an image changed",
         [](std::vector<ChainRow>& r) { r[0].images.written = sha256_hex("x", 1); },
         {"event 1 ("}},
    };
    for (const Case& c : cases) {
        std::vector<ChainRow> rows = shop;
        c.tamper(rows);
        std::vector<std::string> found = history_chain_problems(rows);
        ASSERT_EQ(found.size(), c.found.size()) << c.what << ": " << testing::PrintToString(found);
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(found[i].rfind(c.found[i], 0), 0u) << c.what << ": " << found[i];
    }
}

TEST(HistoryChain, NetworkFileSystemsAreKnownByTheirType)
{
    const struct {
        long type;
        const char* name;
    } cases[] = {
        {0x6969, "NFS"},      {0xff534d42, "CIFS"}, {0xfe534d42, "SMB2"}, {0x517b, "SMB"},
        {0x65735546, "FUSE"}, {0xef53, nullptr},    {0x58465342, nullptr}, {0x01021994, nullptr},
    };
    for (const auto& c : cases) {
        const char* name = history_network_fs(c.type);
        EXPECT_STREQ(name, c.name) << std::hex << c.type;
    }
}

TEST(HistoryServerSpec, ServersAreToldFromFilesAndNamedWithoutTheirPassword)
{
    const struct {
        const char* text;
        bool server;
        const char* shown;
    } cases[] = {
        {"postgresql://bench:Sekr3t@shop-server:5433/qvr?sslmode=require", true,
         "shop-server:5433/qvr"},
        {"postgres://shop-server/qvr", true, "shop-server/qvr"},
        {"host=/run/pg dbname=qvr password=Sekr3t", true, "/run/pg/qvr"},
        {"service=qvr", true, "service qvr"},
        {"/home/ann/history.sqlite", false, nullptr},
        {"shop/a=b.sqlite", false, nullptr},
        {"off", false, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(history_is_server(c.text), c.server) << c.text;
        if (c.shown) {
            EXPECT_EQ(history_server_shown(c.text), c.shown) << c.text;
        }
    }
}

namespace {

void execute(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

}  // namespace

TEST(HistoryChain, TheLocalChainIsCheckedAndAnOlderDatabaseJoinsIt)
{
    testutil::TempDir dir;
    std::string path = dir / "history.sqlite";
    setenv("QVR_HISTORY", path.c_str(), 1);
    setenv("QVR_BENCH", "north", 1);
    // A database of the schema before the chains, with one event.
    execute(path,
            "CREATE TABLE events (id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL,"
            " duration_ms INTEGER NOT NULL, user TEXT NOT NULL, host TEXT NOT NULL,"
            " program TEXT NOT NULL, mode TEXT NOT NULL, unit TEXT NOT NULL,"
            " file_name TEXT NOT NULL, file_sha256 TEXT NOT NULL, radio_type INTEGER,"
            " radio_level TEXT NOT NULL, fingerprint TEXT NOT NULL,"
            " new_fingerprint TEXT NOT NULL, image_before BLOB, image_written BLOB,"
            " image_read BLOB, outcome TEXT NOT NULL, message TEXT NOT NULL,"
            " before_sha256 TEXT NOT NULL DEFAULT '', written_sha256 TEXT NOT NULL DEFAULT '',"
            " read_sha256 TEXT NOT NULL DEFAULT '');"
            "CREATE TABLE labels (fingerprint TEXT PRIMARY KEY, label TEXT NOT NULL);"
            "INSERT INTO events VALUES (1, 1000, 5, 'ann', 'pc', 'qvrwt', 'write', '', 'A.QVR',"
            " '', 33, '16', 'aaaaaaaaaaaa', '', NULL, NULL, NULL, 'done', '', '', '', '');"
            "PRAGMA user_version = 2;");
    std::vector<std::string> summary, problems;
    ASSERT_EQ(history_verify(summary, problems).text, "");
    EXPECT_TRUE(problems.empty());
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(history_record(sample_event()).text, "");
    ASSERT_EQ(history_verify(summary, problems).text, "");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0], "Local history " + path + ": 3 events, every chain holds");
    EXPECT_EQ(problems, std::vector<std::string>{});

    execute(path, "UPDATE events SET image_written = x'00' WHERE id = 2");
    execute(path, "UPDATE events SET outcome = 'done' WHERE id = 3");
    execute(path, "DELETE FROM events WHERE id = 1");
    ASSERT_EQ(history_verify(summary, problems).text, "");
    ASSERT_EQ(problems.size(), 3u) << testing::PrintToString(problems);
    EXPECT_EQ(problems[0].rfind("local: bench north #1: removed", 0), 0u) << problems[0];
    for (int i : {1, 2}) {
        EXPECT_EQ(problems[i].rfind("local: event " + std::to_string(i + 1) + " (", 0), 0u)
            << problems[i];
        EXPECT_NE(problems[i].find("changed since it was recorded"), std::string::npos);
    }
    unsetenv("QVR_BENCH");
    setenv("QVR_HISTORY", "off", 1);
}
