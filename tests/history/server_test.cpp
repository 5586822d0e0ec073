// Benches against a real PostgreSQL server: a throwaway cluster of the
// test's own in a temporary folder, on a Unix socket in that folder only
// (started once for each test program run: CTest runs each case in a
// process of its own, so that the cases run side by side).
// Each bench is a folder of its own (its own local database, qvr.ports and
// qvrsim radio) whose programs run as separate processes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "history/history.h"
#include "tests/history/pg_cluster.h"

namespace {

// Lines of text that hold part.
std::vector<std::string> lines_with(const std::string& text, const std::string& part)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos)
            out.push_back(line);
    return out;
}

// The text without the lines that hold part.
std::string without_lines(const std::string& text, const std::string& part)
{
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) == std::string::npos)
            out += line + "\n";
    return out;
}

class ShopServer : public ClusterTest {};

}  // namespace

TEST_F(ShopServer, FourBenchesRecordAtOnceAndEveryBenchSeesAndRestoresTheShop)
{
    std::string spec = new_shop("four");
    // server init again changes nothing.
    EXPECT_EQ(Bench("admin", spec).run("qvrtool", {"server", "init"}).exit_code, 0);
    std::vector<std::unique_ptr<Bench>> benches;
    for (const char* name : {"north", "south", "east", "west"})
        benches.push_back(std::make_unique<Bench>(name, spec));
    // Each bench writes its radio (north keeping the image before), all four
    // at once.
    std::vector<std::thread> threads;
    std::vector<ToolRun> runs(benches.size());
    for (size_t i = 0; i < benches.size(); ++i)
        threads.emplace_back([&, i] { runs[i] = benches[i]->write({}, i == 0); });
    for (std::thread& t : threads)
        t.join();
    for (const ToolRun& r : runs) {
        EXPECT_EQ(r.exit_code, 1) << r.err;   // qvrwt's exit code of a verified write
        EXPECT_EQ(lines_with(r.err, "History"), std::vector<std::string>{}) << r.err;
    }
    EXPECT_EQ(cluster->sql("four", "SELECT count(*), count(DISTINCT uuid) FROM qvr_events"), "4|4");
    EXPECT_EQ(cluster->sql("four", "SELECT string_agg(bench || ' ' || seq, ',' ORDER BY bench, seq)"
                                   " FROM qvr_events"),
              "east 1,north 1,south 1,west 1");

    // Sent again, nothing arrives twice.
    ToolRun sync = benches[0]->run("qvrtool", {"sync"});
    EXPECT_EQ(sync.out, "pushed 0, waiting 0\n") << sync.err;

    // A fifth bench lists the whole shop, each event with its bench.
    Bench other("repair", spec);
    ToolRun listed = other.run("qvrtool", {"history"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(lines_with(listed.out, "qvrwt write").size(), 4u) << listed.out;
    EXPECT_EQ(lines_with(listed.out, "north ").size(), 1u) << listed.out;
    ToolRun verified = other.run("qvrtool", {"history", "verify"});
    EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;
    EXPECT_TRUE(has(verified.out, "4 events, every chain holds")) << verified.out;

    // Labels are the shop's: set on one bench, seen on another.
    std::string fingerprint = history_fingerprint(patterned_memory().data());
    EXPECT_EQ(benches[1]->run("qvrtool", {"label", fingerprint, "Unit 7"}).exit_code, 0);
    EXPECT_EQ(lines_with(other.run("qvrtool", {"history", "--radio", "unit 7"}).out, "Unit 7").size(),
              4u);

    // The radio written on bench north, taken to the repair bench, gets back
    // there the image it held before, byte for byte.
    std::string north_event = cluster->sql(
        "four", "SELECT id FROM qvr_events WHERE bench = 'north' AND seq = 1");
    other.folder.write_file("com1.memory", benches[0]->folder.read_file("com1.memory"));
    ASSERT_NE(other.folder.read_file("com1.memory"), patterned_memory());
    ToolRun shown = other.run("qvrtool", {"show", north_event});
    EXPECT_TRUE(has(shown.out, "Bench:          north")) << shown.out << shown.err;
    Radio radio(other.folder, other.folder.com1());
    ToolRun restored = other.run("qvrtool", {"restore", north_event, "--yes"});
    EXPECT_EQ(restored.exit_code, 0) << restored.err;
    EXPECT_EQ(radio.memory(), patterned_memory());
    EXPECT_EQ(cluster->sql("four", "SELECT count(*) FROM qvr_events WHERE bench = 'repair'"), "1");
}

namespace {

// The same output, exit code and radio as the write with the server up;
// one warning line more, holding why.
void same_transfer(const Bench& bench, const ToolRun& up, const std::vector<uint8_t>& written,
                   const ToolRun& r, const std::string& why)
{
    EXPECT_EQ(r.exit_code, up.exit_code);
    EXPECT_EQ(r.out, up.out);
    std::vector<std::string> warning = lines_with(r.err, "History server");
    ASSERT_EQ(warning.size(), 1u) << r.err;
    EXPECT_TRUE(has(warning[0], why)) << warning[0];
    EXPECT_EQ(without_lines(r.err, "History server"), up.err);
    EXPECT_EQ(bench.folder.read_file("com1.memory"), written);
}

}  // namespace

TEST_F(ShopServer, AServerStoppedHardChangesNoTransferAndItsEventsArriveOnce)
{
    std::string spec = new_shop("stopped");
    Bench bench("north", spec);
    ToolRun up = bench.write();
    ASSERT_EQ(up.exit_code, 1) << up.err;
    std::vector<uint8_t> written = bench.folder.read_file("com1.memory");

    ASSERT_TRUE(cluster->stop_hard());
    same_transfer(bench, up, written, bench.write(),
                  "; 1 event waits for the next run or qvrtool sync");
    // Without the server the bench lists its own events, with a warning.
    ToolRun local = bench.run("qvrtool", {"history"});
    EXPECT_EQ(local.exit_code, 0);
    EXPECT_EQ(lines_with(local.out, "qvrwt write").size(), 2u) << local.out;
    EXPECT_TRUE(has(local.err, "this bench's own events shown")) << local.err;
    ToolRun sync = bench.run("qvrtool", {"sync"});
    EXPECT_EQ(sync.out, "pushed 0, waiting 1\n");
    EXPECT_EQ(sync.exit_code, 2);

    // Started again: sync sends what waits, once.
    ASSERT_TRUE(cluster->resume_server());
    EXPECT_EQ(bench.run("qvrtool", {"sync"}).out, "pushed 1, waiting 0\n");
    EXPECT_EQ(bench.run("qvrtool", {"sync"}).out, "pushed 0, waiting 0\n");
    EXPECT_EQ(cluster->sql("stopped", "SELECT count(*), count(DISTINCT uuid), max(seq) FROM qvr_events"),
              "2|2|2");
}

TEST_F(ShopServer, AHungServerCostsATransferTheTimeOutAndItsEventWaits)
{
    std::string spec = new_shop("hung");
    Bench bench("north", spec);
    ToolRun up = bench.write();
    ASSERT_EQ(up.exit_code, 1) << up.err;
    std::vector<uint8_t> written = bench.folder.read_file("com1.memory");

    // The postmaster stopped takes the connection and never answers.
    cluster->kill_postmaster(SIGSTOP);
    std::vector<std::pair<std::string, std::string>> short_time{{"QVR_HISTORY_TIMEOUT", "0.5"}};
    ToolRun hung = bench.write(short_time);
    ToolRun sync = bench.run("qvrtool", {"sync"}, short_time);
    ToolRun listed = bench.run("qvrtool", {"history"}, short_time);
    cluster->kill_postmaster(SIGCONT);
    same_transfer(bench, up, written, hung, "no answer within the time-out; 1 event waits");
    EXPECT_EQ(sync.out, "pushed 0, waiting 1\n");
    EXPECT_EQ(sync.exit_code, 2);
    EXPECT_EQ(lines_with(listed.out, "qvrwt write").size(), 2u) << listed.out;
    EXPECT_TRUE(has(listed.err, "no answer within the time-out; this bench's own events shown"))
        << listed.err;

    // Answering again: sync sends what waits, once.
    EXPECT_EQ(bench.run("qvrtool", {"sync"}).out, "pushed 1, waiting 0\n");
    EXPECT_EQ(cluster->sql("hung", "SELECT count(*), count(DISTINCT uuid) FROM qvr_events"), "2|2");
}

TEST_F(ShopServer, ServersABenchCannotUseGiveOneClearWarning)
{
    new_shop("older");
    EXPECT_EQ(cluster->sql("older", "UPDATE qvr_schema SET version = 0"), "");
    new_shop("locked");
    EXPECT_EQ(cluster->sql("locked", "CREATE ROLE pw LOGIN PASSWORD 'right'; "
                                     "GRANT SELECT, INSERT ON qvr_events, qvr_schema TO pw; "
                                     "GRANT USAGE ON SEQUENCE qvr_events_id_seq TO pw"),
              "");
    const std::string host = "host=" + cluster->socket_dir();
    const struct {
        std::string spec;
        std::string pgpass;   // the bench's password file
        std::string warning;  // "" for none
    } cases[] = {
        {host + " user=pw dbname=locked", "*:*:*:pw:wrong\n", "password authentication failed"},
        {host + " user=pw dbname=locked password=Sekr3tX", "", "password authentication failed"},
        {host + " user=qvr dbname=nosuch", "", "database \"nosuch\" does not exist"},
        {host + " user=qvr dbname=older", "",
         "schema 0 is older than this suite's (qvrtool server init brings it up to date)"},
        {host + " user=pw dbname=locked", "*:*:*:pw:right\n", ""},
    };
    std::vector<std::unique_ptr<Bench>> benches;
    for (const auto& c : cases) {
        benches.push_back(std::make_unique<Bench>("north", c.spec));
        Bench& bench = *benches.back();
        bench.folder.write_file("pgpass", std::vector<uint8_t>(c.pgpass.begin(), c.pgpass.end()));
        std::filesystem::permissions(bench.folder.path("pgpass"), std::filesystem::perms::owner_read);
    }
    // Every bench made before the first starts: the threads share the list.
    std::vector<ToolRun> runs(std::size(cases));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(cases); ++i)
        threads.emplace_back([&, i] { runs[i] = benches[i]->write(); });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ToolRun& r = runs[i];
        EXPECT_EQ(r.exit_code, 1) << cases[i].spec << "\n" << r.err;
        std::vector<std::string> warning = lines_with(r.err, "History");
        if (cases[i].warning.empty()) {
            EXPECT_EQ(warning.size(), 0u) << r.err;
            continue;
        }
        ASSERT_EQ(warning.size(), 1u) << cases[i].spec << "\n" << r.err;
        EXPECT_TRUE(has(warning[0], cases[i].warning)) << warning[0];
        EXPECT_TRUE(has(warning[0], "History server " + cluster->socket_dir() + "/")) << warning[0];
        EXPECT_FALSE(has(r.err + r.out, "Sekr3tX")) << r.err;
    }
    // The bench role adds events and reads them, and may change none.
    EXPECT_EQ(cluster->sql("locked", "SELECT count(*) FROM qvr_events"), "1");
}

namespace {

// Records an event from this process, as bench north with its own folder:
// the warning, "" for none.
std::string record_here(const std::string& spec, const std::string& data_home, int n,
                        const std::string& file_name = "")
{
    setenv("QVR_HISTORY", spec.c_str(), 1);
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    setenv("QVR_BENCH", "north", 1);
    HistoryEvent e;
    e.started_ms = 1798761600000 + n;
    e.program = "qvrwt";
    e.mode = "write";
    e.file_name = file_name.empty() ? "FLEET" + std::to_string(n) + ".QVR" : file_name;
    e.image_written = patterned_memory();
    HistoryStatus recorded = history_record(e);
    EXPECT_EQ(recorded.kind, HistoryStatus::ok);
    setenv("QVR_HISTORY", "off", 1);
    return recorded.text;
}

}  // namespace

TEST_F(ShopServer, VerifyNamesTheEventsRemovedAndChangedOnTheServer)
{
    std::string spec = new_shop("tampered");
    Bench bench("north", spec);
    std::string data = bench.folder.path("data");
    EXPECT_EQ(record_here(spec, data, 1), "");
    EXPECT_EQ(record_here(spec, data, 2), "");
    // An event recorded while the server is down goes with the next one.
    ASSERT_TRUE(cluster->stop_hard());
    EXPECT_TRUE(has(record_here(spec, data, 3), "1 event waits"));
    ASSERT_TRUE(cluster->resume_server());
    EXPECT_EQ(record_here(spec, data, 4), "");
    ToolRun clean = bench.run("qvrtool", {"history", "verify"});
    EXPECT_EQ(clean.exit_code, 0) << clean.out << clean.err;
    EXPECT_TRUE(has(clean.out, "4 events, every chain holds")) << clean.out;

    EXPECT_EQ(cluster->sql("tampered", "DELETE FROM qvr_events WHERE seq = 2"), "");
    EXPECT_EQ(cluster->sql("tampered", "UPDATE qvr_events SET file_name = 'OTHER.QVR' WHERE seq = 4"),
              "");
    EXPECT_EQ(cluster->sql("tampered", "UPDATE qvr_events SET image_written = '\\x00' WHERE seq = 3"),
              "");
    std::string image_changed = cluster->sql("tampered", "SELECT id FROM qvr_events WHERE seq = 3");
    std::string changed = cluster->sql("tampered", "SELECT id FROM qvr_events WHERE seq = 4");
    ToolRun found = bench.run("qvrtool", {"history", "verify"});
    EXPECT_EQ(found.exit_code, 1) << found.out << found.err;
    EXPECT_EQ(lines_with(found.out, "Local history").size(), 1u) << found.out;
    EXPECT_TRUE(has(found.out, "4 events, every chain holds")) << found.out;   // the bench's own
    EXPECT_EQ(lines_with(found.out, "server: bench north #2: removed").size(), 1u) << found.out;
    std::vector<std::string> edited = lines_with(found.out, "changed since it was recorded");
    ASSERT_EQ(edited.size(), 2u) << found.out;
    EXPECT_TRUE(has(edited[0], "server: event " + image_changed + " (")) << edited[0];
    EXPECT_TRUE(has(edited[1], "server: event " + changed + " (")) << edited[1];
    EXPECT_EQ(lines_with(found.out, "server: ").size(), 3u) << found.out;
}

TEST_F(ShopServer, AnEventTheServerRefusesWaitsAndTheOnesAfterItGo)
{
    std::string spec = new_shop("refused");
    Bench bench("north", spec);
    std::string data = bench.folder.path("data");
    // A file name that is not UTF-8: the server's database cannot hold it.
    std::string warning = record_here(spec, data, 1, "\xff\xfe.QVR");
    EXPECT_TRUE(has(warning, "event 1 not taken: ")) << warning;
    EXPECT_TRUE(has(warning, "; 1 event waits")) << warning;
    warning = record_here(spec, data, 2);
    EXPECT_TRUE(has(warning, "event 1 not taken: ")) << warning;
    EXPECT_EQ(cluster->sql("refused", "SELECT string_agg(file_name, ',') FROM qvr_events"),
              "FLEET2.QVR");
    EXPECT_EQ(bench.run("qvrtool", {"sync"}).out, "pushed 0, waiting 1\n");
}
