// A throwaway PostgreSQL cluster of a test's own, in a temporary folder and
// on a Unix socket there only, and the programming benches that use it:
// each a folder of its own (its own local database, qvr.ports and qvrsim
// radio) whose programs run as separate processes.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/as_nobody.h"
#include "tests/harness/term_harness.h"
#include "tests/tools/tool_harness.h"

// The newest PostgreSQL server programs installed.
inline std::string server_bin()
{
    std::string best;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
        if (std::filesystem::exists(e.path() / "bin/initdb") &&
            (best.empty() || std::stoi(e.path().filename().string()) >
                                 std::stoi(std::filesystem::path(best).parent_path().filename().string())))
            best = (e.path() / "bin").string();
    return best;
}

// A cluster in a folder of its own, started as the user nobody when the
// test runs as root (initdb and postgres refuse root), stopped at the end.
class Cluster {
public:
    bool start()
    {
        bin_ = server_bin();
        if (bin_.empty())
            return fail("no PostgreSQL server installed (scripts/deps.sh installs it)");
        if (::geteuid() == 0) {
            std::string why = testutil::nobody_unavailable(bin_ + "/initdb");
            if (!why.empty())
                return fail(why);
            testutil::open_to_everyone(dir_.path());
        }
        if (!as_owner(bin_ + "/initdb", {"-D", data(), "-U", "qvr", "--auth=trust", "-E", "UTF8",
                                         "--no-sync"}))
            return fail("initdb failed");
        // The role pw signs in with a password; every other one is trusted
        // on the folder's socket (nothing else listens).
        std::ofstream(data() + "/pg_hba.conf") << "local all pw scram-sha-256\n"
                                                  "local all all trust\n";
        if (!resume_server())
            return fail("the server did not start (" + dir_ / "log" + ")");
        start_guard();
        return true;
    }
    ~Cluster()
    {
        if (started_)
            stop_for_good();
        if (guard_ > 0) {
            ::close(guard_pipe_);
            ::waitpid(guard_, nullptr, 0);
        }
    }

    const std::string& problem() const { return problem_; }
    const std::string& socket_dir() const { return dir_.path(); }
    std::string spec(const std::string& db) const
    {
        return "host=" + dir_.path() + " user=qvr dbname=" + db;
    }

    // The server's answer to one statement, its rows' values a line each.
    std::string sql(const std::string& db, const std::string& statement) const
    {
        std::string command = bin_ + "/psql -X -q -A -t -h " + dir_.path() + " -U qvr -d " + db +
                              " -c \"" + statement + "\" 2>&1";
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
                out.append(buf, n);
            ::pclose(p);
        }
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // Stops the server at once, as a power cut or a crash would.
    bool stop_hard() { return as_owner(bin_ + "/pg_ctl", {"-D", data(), "-m", "immediate", "stop"}); }
    bool resume_server()
    {
        started_ = as_owner(bin_ + "/pg_ctl",
                            {"-D", data(), "-l", dir_ / "log", "-w", "-o",
                             "-k " + dir_.path() + " -c listen_addresses='' -c fsync=off", "start"});
        return started_;
    }
    // A signal to the postmaster this test started (its pid from postmaster.pid).
    void kill_postmaster(int signal) const
    {
        std::ifstream f(data() + "/postmaster.pid");
        pid_t pid = 0;
        if (f >> pid && pid > 1)
            ::kill(pid, signal);
    }

private:
    std::string data() const { return dir_ / "data"; }
    void stop_for_good() const
    {
        kill_postmaster(SIGCONT);
        as_owner(bin_ + "/pg_ctl", {"-D", data(), "-m", "immediate", "stop"});
    }
    // A child that stops the cluster once this process is gone, however it
    // ends (a crash included): it waits for the end of a pipe only this
    // process holds open.
    void start_guard()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        guard_ = ::fork();
        if (guard_ == 0) {
            ::close(fds[1]);
            char byte;
            while (::read(fds[0], &byte, 1) != 0 && errno == EINTR) {
            }
            stop_for_good();
            ::_exit(0);
        }
        ::close(fds[0]);
        guard_pipe_ = fds[1];
    }
    bool fail(const std::string& why)
    {
        problem_ = why;
        return false;
    }
    bool as_owner(const std::string& program, const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv =
            ::geteuid() == 0 ? testutil::as_nobody(program, args) : args;
        // From the cluster's folder: the user nobody may not enter the
        // test's own working directory.
        std::string command = "cd '" + dir_.path() + "' && " +
                              (::geteuid() == 0 ? std::string(testutil::SETPRIV) : program);
        for (const std::string& a : argv)
            command += " '" + a + "'";
        return std::system((command + " >>" + dir_ / "ctl.log" + " 2>&1").c_str()) == 0;
    }

    testutil::TempDir dir_;
    std::string bin_;
    std::string problem_;
    bool started_ = false;
    pid_t guard_ = -1;
    int guard_pipe_ = -1;
};

// One programming bench: a folder with its ports and its own local history,
// named by QVR_BENCH, recording to the server of spec.
class Bench {
public:
    Bench(const std::string& name, const std::string& spec) : name_(name), spec_(spec)
    {
        folder.write_personality("FLEET.QVR", sample_personality());
    }

    ToolRun run(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& more = {}) const
    {
        term::RunOptions options;
        options.cwd = folder.dir();
        options.env = {{"QVR_HISTORY", spec_},
                       {"QVR_BENCH", name_},
                       {"XDG_DATA_HOME", folder.path("data")},
                       {"PGPASSFILE", folder.path("pgpass")}};
        options.env.insert(options.env.end(), more.begin(), more.end());
        term::PipeRun piped =
            term::run_piped(std::string(QVR_BIN_DIR) + "/" + program, args, "", options, 180000);
        return {piped.timed_out ? -1 : piped.exit_code(), piped.out, piped.err};
    }
    // A write of FLEET.QVR into a radio that held patterned_memory (with
    // backup, its whole image kept before it).
    ToolRun write(const std::vector<std::pair<std::string, std::string>>& more = {},
                  bool backup = false) const
    {
        folder.write_file("com1.memory", patterned_memory());
        Radio radio(folder, folder.com1());
        return run("qvrwt", backup ? std::vector<std::string>{"--backup", "FLEET.QVR"}
                                   : std::vector<std::string>{"FLEET.QVR"},
                   more);
    }
    std::string local_db() const { return folder.path("data/qvr/history.sqlite"); }

    ToolFolder folder;

private:
    std::string name_;
    std::string spec_;
};

// The tests of a fixture share one cluster, started once for them all; they
// are skipped, with its reason, when it cannot start.
class ClusterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cluster = new Cluster;
        if (!cluster->start())
            problem = cluster->problem();
    }
    static void TearDownTestSuite()
    {
        delete cluster;
        cluster = nullptr;
    }
    void SetUp() override
    {
        if (!problem.empty())
            GTEST_SKIP() << problem;
    }

    // A fresh database with the suite's schema, made by qvrtool server init.
    static std::string new_shop(const std::string& db)
    {
        EXPECT_EQ(cluster->sql("postgres", "CREATE DATABASE " + db), "");
        Bench admin("admin", cluster->spec(db));
        ToolRun init = admin.run("qvrtool", {"server", "init"});
        EXPECT_EQ(init.exit_code, 0) << init.err;
        return cluster->spec(db);
    }

    inline static Cluster* cluster = nullptr;
    inline static std::string problem;
};
