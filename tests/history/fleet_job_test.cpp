// Fleet jobs across benches against a real PostgreSQL server (the cluster
// of pg_cluster.h) and qvrsim radios: each bench runs qvrtool fleet --job
// as a process of its own, fed one radio after the other.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

#include "common/sha256.h"
#include "history/history.h"
#include "tests/history/pg_cluster.h"

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// A CSV line's fields (none of them quoted here), the last one empty too.
std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> out(1);
    for (char c : line)
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    return out;
}

std::string file_text(const std::string& path)
{
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// qvrtool fleet --job on a bench, in the background: its output in files of
// the bench's folder, stopped with SIGKILL by kill().
class BenchRun {
public:
    BenchRun(const Bench& bench, const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& env)
        : out_(bench.folder.path("fleet.out")), err_(bench.folder.path("fleet.err"))
    {
        std::string program = std::string(QVR_BIN_DIR) + "/qvrtool";
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(bench.folder.dir().c_str()) != 0)
                ::_exit(127);
            for (const auto& [name, value] : env)
                ::setenv(name.c_str(), value.c_str(), 1);
            int in = ::open("/dev/null", O_RDONLY);
            int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~BenchRun()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool running()
    {
        if (pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ > 0;
    }
    // Its exit code once it ended by itself (-1 when killed or still running
    // after the time-out).
    int wait(int timeout_ms = 240000)
    {
        testutil::wait_for([&] { return !running(); }, timeout_ms);
        return !running() && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // Ctrl-C, as the technician gives it.
    void interrupt() { ::kill(pid_, SIGINT); }
    void kill()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        pid_ = -1;
    }
    std::string out() const { return file_text(out_); }
    std::string err() const { return file_text(err_); }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int status_ = 0;
};

// A serial line where nothing answers: a pseudo-terminal linked at path
// for as long as it lives.
class SilentLine {
public:
    explicit SilentLine(const std::string& path) : path_(path)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            EXPECT_EQ(::symlink(::ptsname(master_), path.c_str()), 0);
        }
    }
    ~SilentLine()
    {
        ::unlink(path_.c_str());
        ::close(master_);
    }

private:
    std::string path_;
    int master_ = -1;
};

// One bench of the shop: its folder, the job's environment, and the radios
// it is given one after the other while its fleet runs.
class JobBench : public Bench {
public:
    JobBench(const std::string& name, const std::string& spec, int lease_s = 0)
        : Bench(name, spec), name_(name), spec_(spec)
    {
        folder.write_ovr(1);
        env_ = {{"QVR_HISTORY", spec},
                {"QVR_BENCH", name},
                {"XDG_DATA_HOME", folder.path("data")},
                {"PGPASSFILE", folder.path("pgpass")}};
        if (lease_s > 0)
            env_.push_back({"QVR_FLEET_LEASE", std::to_string(lease_s)});
    }
    std::unique_ptr<BenchRun> start(const std::string& job)
    {
        return std::make_unique<BenchRun>(
            *this, std::vector<std::string>{"fleet", "--job", job, "--auto"}, env_);
    }
    // Radio k on COM1 until it left the line (after its end of programming)
    // or the run ended: its memory.
    std::vector<uint8_t> give(int k, BenchRun& run)
    {
        folder.write_file("com1.memory", memory_of_radio(k));
        Radio radio(folder, folder.com1(), {"--once"});
        gone(run);
        return radio.memory();
    }
    // The fleet of job started once radio first_k is on the line, then
    // radios first_k + 1, ... until it ended.
    void run_fed(const std::string& job, int first_k, std::unique_ptr<BenchRun>& run)
    {
        for (int k = first_k; !run || run->running(); ++k) {
            folder.write_file("com1.memory", memory_of_radio(k));
            Radio radio(folder, folder.com1(), {"--once"});
            if (!run)
                run = start(job);
            gone(*run);
        }
    }
    const std::vector<std::pair<std::string, std::string>>& env() const { return env_; }

private:
    void gone(BenchRun& run)
    {
        testutil::wait_for([&] { return !folder.exists("com1") || !run.running(); }, 240000);
    }
    std::string name_, spec_;
    std::vector<std::pair<std::string, std::string>> env_;
};

class FleetJobs : public ClusterTest {
protected:
    // A fresh shop database made by qvrtool server init, and a job of count
    // units from ANI code 1001 made on it by the admin bench.
    std::string new_job(const std::string& db, int count)
    {
        std::string spec = new_shop(db);
        JobBench admin("admin", spec);
        admin.folder.write_personality("JOB.QVR", fleet_template());
        ToolRun made = admin.run("qvrtool", {"fleet-job", "create", db, "JOB.QVR", "--ani-from",
                                             "1001", "--count", std::to_string(count)});
        EXPECT_EQ(made.exit_code, 0) << made.err;
        return spec;
    }
    // The units' state on the server, "unit state" one a line.
    std::string states(const std::string& db)
    {
        return cluster->sql(db, "SELECT string_agg(unit || ' ' || state, ',' ORDER BY place)"
                                " FROM qvr_fleet_units");
    }
    // fleet-job status --csv, read by the bench.
    std::vector<std::vector<std::string>> status_rows(const Bench& bench, const std::string& job)
    {
        ToolRun r = bench.run("qvrtool", {"fleet-job", "status", job, "--csv"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : lines_of(r.out)) {
            rows.push_back(fields_of(line));
        }
        return rows;
    }

    // Unit place's row of the status (its columns empty when there is none).
    std::vector<std::string> unit_row(const Bench& bench, const std::string& job, size_t place)
    {
        std::vector<std::vector<std::string>> rows = status_rows(bench, job);
        return place < rows.size() && rows[place].size() == 9 ? rows[place]
                                                               : std::vector<std::string>(9);
    }

};

// The status CSV's columns.
enum { UNIT, ANI, STATE, BENCH, SINCE, FINGERPRINT, EVENT, MESSAGE, PARTLY };

}  // namespace

TEST_F(FleetJobs, AJobIsStoredOnlyWithUnitsTheFleetWouldProgramAndItsRowsHoldTheirValues)
{
    EXPECT_EQ(cluster->sql("postgres", "CREATE DATABASE made"), "");
    JobBench admin("admin", cluster->spec("made"));
    admin.folder.write_personality("JOB.QVR", fleet_template());
    auto csv = [&](const std::string& text) {
        admin.folder.write_file("units.csv", std::vector<uint8_t>(text.begin(), text.end()));
    };
    // Before server init the server has no schema for it.
    ToolRun early = admin.run("qvrtool", {"fleet-job", "list"});
    EXPECT_EQ(early.exit_code, 2);
    EXPECT_TRUE(has(early.err, "no history schema there (qvrtool server init creates it)"))
        << early.err;
    ASSERT_EQ(admin.run("qvrtool", {"server", "init"}).exit_code, 0);

    // The fleet's own refusals, before anything is stored.
    const struct {
        std::vector<std::string> args;
        std::string units;   // units.csv
        int exit_code;
        std::string told;
    } refused[] = {
        {{"--units", "units.csv"}, "unit,ani\nA1,1001\nA2,1001\n", 1,
         "ANI code 1001 given twice (unit A2)"},
        {{"--units", "units.csv"}, "unit,ani,text\nA1,1001,Fire 1\n", 1,
         "--save-units DIR keeps each unit's text in DIR/UNIT.QVR"},
        {{"--ani-from", "0x10", "--count", "2"}, "", 1,
         "ANI code 0x10: Invalid data. Please enter numeric data."},
        {{"--units", "nosuch.csv"}, "", 2, "cannot read nosuch.csv"},
        {{}, "", 2, "give --ani-from N --count C or --units FILE.csv"},
    };
    for (const auto& c : refused) {
        csv(c.units);
        std::vector<std::string> args{"fleet-job", "create", "bad", "JOB.QVR"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun r = admin.run("qvrtool", args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.told << "\n" << r.err;
        EXPECT_TRUE(has(r.err, c.told)) << r.err;
    }
    EXPECT_EQ(cluster->sql("made", "SELECT count(*) FROM qvr_fleet_jobs"), "0");

    // A list with texts, saved per unit; the rows as stored.
    std::filesystem::create_directory(admin.folder.path("units"));
    csv("unit,ani,text\nA1,1001,Fire 1\nA2,1002,\"Fire, 2\"\n");
    ToolRun made = admin.run("qvrtool", {"fleet-job", "create", "fire", "JOB.QVR", "--units",
                                         "units.csv", "--save-units", "units", "--backup"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_EQ(made.out, "job fire: 2 units on history server " + cluster->socket_dir() + "/made\n");
    Personality templ = fleet_template();
    EXPECT_EQ(cluster->sql("made", "SELECT name, template_name, template_sha256, with_text, backup,"
                                   " save_units, created_by, cancelled_at IS NULL,"
                                   " length(template) FROM qvr_fleet_jobs"),
              "fire|" + admin.folder.path("JOB.QVR") + "|" +
                  sha256_hex(&templ, sizeof templ) + "|t|t|units|admin|t|" +
                  std::to_string(sizeof templ));
    EXPECT_EQ(cluster->sql("made", "SELECT string_agg(concat_ws('|', place, unit, ani, radio_text,"
                                   " state, bench, claim, fingerprint, message, partly_bench,"
                                   " partly_fingerprint, claimed_at IS NULL, lease_until IS NULL),"
                                   " ';' ORDER BY place) FROM qvr_fleet_units"),
              "1|A1|1001|Fire 1|waiting||0|||||t|t;2|A2|1002|Fire, 2|waiting||0|||||t|t");
    // A name once.
    ToolRun again = admin.run("qvrtool", {"fleet-job", "create", "fire", "JOB.QVR", "--ani-from",
                                          "2001", "--count", "1"});
    EXPECT_EQ(again.exit_code, 2);
    EXPECT_TRUE(has(again.err, "a job named fire is there already")) << again.err;

    // What comes back from the server reaches the terminal escaped.
    EXPECT_EQ(cluster->sql("made", "UPDATE qvr_fleet_units SET unit = 'A' || chr(27) || '[2J'"
                                   " WHERE place = 1"),
              "");
    ToolRun status = admin.run("qvrtool", {"fleet-job", "status", "fire"});
    EXPECT_EQ(status.exit_code, 0) << status.err;
    EXPECT_TRUE(has(status.out, "A\\x1b[2J")) << status.out;
    EXPECT_FALSE(has(status.out, "\x1b")) << status.out;
    ToolRun json = admin.run("qvrtool", {"fleet-job", "status", "fire", "--json"});
    EXPECT_TRUE(has(json.out, "\"unit\": \"A\\u001b[2J\", \"ani\": \"1001\", \"state\": \"waiting\""))
        << json.out;

    ToolRun listed = admin.run("qvrtool", {"fleet-job", "list"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_TRUE(has(listed.out,
                    "fire             open           2        2        0     0       0       0  "))
        << listed.out;
    EXPECT_EQ(admin.run("qvrtool", {"fleet-job", "cancel", "fire"}).exit_code, 0);
    EXPECT_EQ(admin.run("qvrtool", {"fleet-job", "cancel", "nosuch"}).exit_code, 1);
    Radio untouched(admin.folder, admin.folder.com1());
    BenchRun late(admin, {"fleet", "--job", "fire", "--auto"}, admin.env());
    EXPECT_EQ(late.wait(), 1) << late.err();
    EXPECT_EQ(late.out(), "job fire is cancelled: no more units are taken\n"
                          "done: 0 (-), failed: 0 (-), not programmed: 0 (-)\n");
}

TEST_F(FleetJobs, FourBenchesProgramAJobOfFortyUnitsEachOnceOnADifferentRadio)
{
    std::string spec = new_job("forty", 40);
    std::vector<std::unique_ptr<JobBench>> benches;
    for (const char* name : {"north", "south", "east", "west"})
        benches.push_back(std::make_unique<JobBench>(name, spec));
    std::vector<std::unique_ptr<BenchRun>> runs(benches.size());
    // Each bench its own radios: 60 numbers apart.
    std::vector<std::thread> feeders;
    for (size_t i = 0; i < benches.size(); ++i)
        feeders.emplace_back(
            [&, i] { benches[i]->run_fed("forty", 1 + 60 * static_cast<int>(i), runs[i]); });
    for (std::thread& t : feeders)
        t.join();
    int done = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i]->wait(), 0) << runs[i]->out() << runs[i]->err();
        std::string out = runs[i]->out();
        EXPECT_TRUE(has(out, "job forty: no unit left to take")) << out;
        done += static_cast<int>(std::count(out.begin(), out.end(), '\n')) - 2;
    }
    EXPECT_EQ(done, 40);

    // 40 units done, 40 radios, 40 events; no radio twice.
    EXPECT_EQ(cluster->sql("forty", "SELECT count(*), count(DISTINCT fingerprint) FROM qvr_fleet_units"
                                    " WHERE state = 'done'"),
              "40|40");
    EXPECT_EQ(cluster->sql("forty", "SELECT count(*), count(DISTINCT unit),"
                                    " count(DISTINCT fingerprint) FROM qvr_events"
                                    " WHERE mode = 'fleet write' AND outcome = 'done'"),
              "40|40|40");
    // Status agrees with the history: each unit's radio and event.
    std::vector<std::vector<std::string>> rows = status_rows(*benches[0], "forty");
    ASSERT_EQ(rows.size(), 41u);
    std::set<std::string> from_status, from_history;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 9u) << i;
        EXPECT_EQ(rows[i][STATE], "done") << rows[i][UNIT];
        from_status.insert(rows[i][EVENT] + " " + rows[i][UNIT] + " " + rows[i][FINGERPRINT] +
                           " " + rows[i][BENCH]);
    }
    for (const std::string& line : lines_of(benches[1]->run("qvrtool", {"history", "--csv"}).out)) {
        std::vector<std::string> f = fields_of(line);
        if (f.size() == 19 && f[6] == "fleet write")
            from_history.insert(f[0] + " " + f[7] + " " + f[12] + " " + f[18]);
    }
    EXPECT_EQ(from_status.size(), 40u);
    EXPECT_EQ(from_status, from_history);
}

TEST_F(FleetJobs, AUnitOfABenchKilledMidWriteIsHandedOutAgainAfterItsLease)
{
    std::string spec = new_job("killed", 3);
    JobBench north("north", spec, 3), south("south", spec, 3);
    // North's radio at the line's own rate, killed once its first record
    // went in.
    std::vector<uint8_t> before = memory_of_radio(1);
    north.folder.write_file("com1.memory", before);
    {
        Radio radio(north.folder, north.folder.com1(), {"--line-rate"});
        std::unique_ptr<BenchRun> first = north.start("killed");
        ASSERT_TRUE(testutil::wait_for(
            [&] { return has(file_text(north.folder.path("com1.log")), "G1"); }, 120000));
        first->kill();
        EXPECT_NE(radio.memory(), before);
    }
    std::string radio_1 = history_fingerprint(before.data());
    EXPECT_EQ(cluster->sql("killed", "SELECT state, bench, fingerprint FROM qvr_fleet_units"
                                     " WHERE place = 1"),
              "claimed|north|" + radio_1);
    // Once the lease ran out the unit shows as partly written, in that radio.
    ASSERT_TRUE(testutil::wait_for(
        [&] { return unit_row(south, "killed", 1)[STATE] == "partly written"; }, 60000));
    std::vector<std::string> left = unit_row(south, "killed", 1);
    EXPECT_EQ(left[BENCH], "north");
    EXPECT_EQ(left[FINGERPRINT], radio_1);

    // South takes it first, and the other two.
    std::unique_ptr<BenchRun> second;
    south.run_fed("killed", 101, second);
    EXPECT_EQ(second->wait(), 0) << second->out() << second->err();
    EXPECT_EQ(lines_of(second->out())[0], "radio 1 (unit 1001 of job killed) programmed and verified");
    std::vector<std::vector<std::string>> rows = status_rows(south, "killed");
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 9u);
        EXPECT_EQ(rows[i][STATE], "done");
        EXPECT_EQ(rows[i][BENCH], "south");
        EXPECT_NE(rows[i][EVENT], "");
    }
    EXPECT_EQ(rows[1][PARTLY], radio_1 + " at north");
    EXPECT_EQ(rows[2][PARTLY], "");
    EXPECT_EQ(cluster->sql("killed", "SELECT count(*) FROM qvr_events WHERE outcome = 'done'"), "3");
}

// Ctrl-C while a bench waits for its radio gives the unit back at once:
// nothing was written, and the next bench takes it without a lease to wait.
TEST_F(FleetJobs, CtrlCBeforeTheRadioGivesTheUnitBack)
{
    std::string spec = new_job("given", 2);
    JobBench north("north", spec);
    SilentLine line(north.folder.com1());
    std::unique_ptr<BenchRun> run = north.start("given");
    ASSERT_TRUE(testutil::wait_for(
        [&] { return has(run->err(), "waiting for radio 1 (unit 1001 of job given)"); }, 60000))
        << run->err();
    run->interrupt();
    EXPECT_EQ(run->wait(), 1) << run->out() << run->err();
    EXPECT_FALSE(has(run->err(), "recorded on this bench")) << run->err();
    EXPECT_EQ(states("given"), "1001 waiting,1002 waiting");
    EXPECT_EQ(cluster->sql("given", "SELECT bench || '|' || fingerprint FROM qvr_fleet_units"
                                    " WHERE place = 1"),
              "|");
}

// A radio that fails in its write, and no answer to the question what next
// (the input ends, as Ctrl-C does): the unit is not lost to the job as a
// skipped one; it goes back, partly written in that radio, and a bench
// programs it.
TEST_F(FleetJobs, NoAnswerAfterAFailedRadioGivesTheUnitBack)
{
    std::string spec = new_job("again", 1);
    JobBench north("north", spec);
    north.folder.write_file("com1.memory", memory_of_radio(1));
    std::unique_ptr<BenchRun> run;
    {
        Radio radio(north.folder, north.folder.com1(), {"--unplug-after", "5"});
        run = north.start("again");
        EXPECT_EQ(run->wait(), 1) << run->out() << run->err();
    }
    EXPECT_EQ(states("again"), "1001 partly written") << run->out() << run->err();
    std::unique_ptr<BenchRun> second;
    north.run_fed("again", 2, second);
    EXPECT_EQ(second->wait(), 0) << second->out() << second->err();
    EXPECT_EQ(states("again"), "1001 done");
}

TEST_F(FleetJobs, ABenchThatLosesTheServerFinishesItsUnitRecordsItAndTakesNoMore)
{
    std::string spec = new_job("outage", 3);
    JobBench north("north", spec);
    // North holds unit 1001 and waits for its radio (a line where nothing
    // answers); the server goes.
    std::unique_ptr<BenchRun> run;
    {
        SilentLine line(north.folder.com1());
        run = north.start("outage");
        ASSERT_TRUE(testutil::wait_for(
            [&] { return has(run->err(), "waiting for radio 1 (unit 1001 of job outage)"); },
            60000))
            << run->err();
        ASSERT_TRUE(cluster->stop_hard());
    }
    std::vector<uint8_t> programmed = north.give(1, *run);
    EXPECT_EQ(run->wait(), 2);
    EXPECT_EQ(run->out(), "radio 1 (unit 1001 of job outage) programmed and verified\n"
                          "done: 1 (1001), failed: 0 (-), not programmed: 0 (-)\n");
    std::string err = run->err();
    EXPECT_TRUE(has(err, "unit 1001 is programmed all the same")) << err;
    EXPECT_TRUE(has(err, "unit 1001 is recorded on this bench, and no more units are taken from "
                         "job outage"))
        << err;
    EXPECT_NE(programmed, memory_of_radio(1));

    // Back again: the bench's event, pushed, finishes the unit; the bench
    // takes the rest.
    ASSERT_TRUE(cluster->resume_server());
    EXPECT_EQ(north.run("qvrtool", {"sync"}).out, "pushed 1, waiting 0\n");
    std::vector<std::string> first = unit_row(north, "outage", 1);
    EXPECT_EQ(first[STATE], "done");
    EXPECT_EQ(first[FINGERPRINT], history_fingerprint(memory_of_radio(1).data()));
    EXPECT_NE(first[EVENT], "");
    run.reset();
    north.run_fed("outage", 2, run);
    EXPECT_EQ(run->wait(), 0) << run->out() << run->err();
    EXPECT_EQ(states("outage"), "1001 done,1002 done,1003 done");
    EXPECT_EQ(cluster->sql("outage", "SELECT count(*), count(DISTINCT fingerprint) FROM qvr_events"
                                     " WHERE outcome = 'done'"),
              "3|3");
}
