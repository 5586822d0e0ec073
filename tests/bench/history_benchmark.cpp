// Times the history database: history_record as a tool makes it (open the
// database, check it, insert the event with three 512-byte images, commit,
// close), in a new database, in one of 10,000 events and with another
// process loading the disk; then, in a database of 100,000 events, the
// check a run makes before its first write, and qvrtool history's
// listings (time and peak memory). Prints the figures; run by
// bench/history_bench.sh [events] [folder].
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "history/history.h"
#include "history/history_store.h"
#include "tests/bench/sample_event.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Records n events; the time of each in milliseconds, sorted.
std::vector<double> record(int n, int first)
{
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        HistoryEvent e = sample_event(first + i);
        auto t = Clock::now();
        std::string warning = history_record(e).text;
        ms.push_back(ms_since(t));
        if (!warning.empty()) {
            std::fprintf(stderr, "%s\n", warning.c_str());
            std::exit(1);
        }
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

void report(const char* what, const std::vector<double>& ms)
{
    double sum = 0;
    for (double m : ms)
        sum += m;
    std::printf("%s: %zu events, median %.2f ms, mean %.2f ms, longest %.2f ms\n", what,
                ms.size(), ms[ms.size() / 2], sum / static_cast<double>(ms.size()), ms.back());
}

// Runs f in a child process, so that it is its run's first write.
template <typename F>
void in_child(F f)
{
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        f();
        std::fflush(stdout);
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
}

// Another process writing the disk the database is on: 1 MiB at a time, a
// sync every 16 MiB, over a file of 256 MiB, until it is stopped.
pid_t load_disk(const std::string& file)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char> block(1 << 20, 'x');
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int i = 0;; ++i) {
            if (i % 256 == 0)
                ::lseek(fd, 0, SEEK_SET);
            if (::write(fd, block.data(), block.size()) < 0)
                _exit(1);
            if (i % 16 == 15)
                ::fdatasync(fd);
        }
    }
    return pid;
}

// 100,000 events, one a minute back from now: 5,000 radios, 1,000 file
// names, one event in 50 failed, three 512-byte images each.
void fill(const std::string& db)
{
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    std::string sql =
        "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
        " INSERT INTO events (started_ms, duration_ms, user, host, program, mode, unit, file_name,"
        " file_sha256, radio_type, radio_level, fingerprint, new_fingerprint, image_before,"
        " image_written, image_read, outcome, message, uuid, bench, seq, file_key, pushed)"
        " SELECT " + std::to_string(history_now_ms() - 86400000LL * 70) +
        " + i * 60000, 23330, 'ann', 'pc', 'qvrwt', 'write', '', 'F' || (i % 1000) || '.QVR',"
        " '', 33, '16', printf('%012x', (i % 5000) * 7919), '', randomblob(512),"
        " randomblob(512), randomblob(512),"
        " CASE WHEN i % 50 = 0 THEN 'verify differs' ELSE 'done' END, '', '', 'fill', i,"
        " 'f' || (i % 1000), 1 FROM n; COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
    if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "fill: %s\n", sqlite3_errmsg(h));
        std::exit(1);
    }
    auto t = Clock::now();
    sqlite3_exec(h, "PRAGMA quick_check", nullptr, nullptr, nullptr);
    std::printf("PRAGMA quick_check alone, 100,000 events: %.0f ms\n", ms_since(t));
    sqlite3_close(h);
}

// qvrtool history with args, its output thrown away: the median time and
// the largest peak memory of 11 runs.
void time_listing(const std::string& qvrtool, const char* what, std::vector<std::string> args)
{
    std::vector<double> ms;
    long peak_kib = 0;
    for (int run = 0; run < 11; ++run) {
        auto t = Clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<char*> argv{const_cast<char*>(qvrtool.c_str())};
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(qvrtool.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        rusage use{};
        wait4(pid, &status, 0, &use);
        ms.push_back(ms_since(t));
        peak_kib = std::max(peak_kib, use.ru_maxrss);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("qvrtool %-40s median %7.1f ms, peak memory %5.1f MiB\n", what, ms[5],
                static_cast<double>(peak_kib) / 1024);
}

}  // namespace

int main(int argc, char** argv)
{
    int events = argc > 1 ? std::atoi(argv[1]) : 200;
    std::string folder = argc > 2 ? argv[2] : "/tmp";
    std::string db = folder + "/qvr-history-bench-" + std::to_string(::getpid()) + ".sqlite";
    auto remove_db = [&] {
        for (const char* suffix : {"", "-wal", "-shm"})
            ::unlink((db + suffix).c_str());
    };
    ::setenv("QVR_HISTORY", db.c_str(), 1);

    in_child([&] {
        report("new database", record(events, 0));
        // Fill it to 10,000 events, then time again.
        int filled = events;
        while (filled < 10000) {
            record(500, filled);
            filled += 500;
        }
        report("database of 10,000 events", record(events, filled));
        std::string load = folder + "/qvr-history-bench-load";
        pid_t loader = load_disk(load);
        report("database of 10,000 events, disk loaded", record(events, filled + events));
        kill(loader, SIGKILL);
        waitpid(loader, nullptr, 0);
        ::unlink(load.c_str());
    });
    remove_db();

    in_child([&] { record(1, 0); });
    fill(db);
    in_child([&] {
        auto t = Clock::now();
        record(1, 1);
        std::printf("first event of a run at 100,000 events (with its check): %.0f ms\n",
                    ms_since(t));
        report("events after it in the same run", record(20, 2));
    });
    std::string qvrtool = std::string(QVR_BIN_DIR) + "/qvrtool";
    time_listing(qvrtool, "history --radio NONE (no event: the start)",
                 {"history", "--radio", "nothing"});
    time_listing(qvrtool, "history (every event)", {"history"});
    time_listing(qvrtool, "history --csv (every event)", {"history", "--csv"});
    time_listing(qvrtool, "history --radio FINGERPRINT (20 events)",
                 {"history", "--radio", "000000001eef"});
    time_listing(qvrtool, "history --file F7.QVR (100 events)", {"history", "--file", "F7.QVR"});
    time_listing(qvrtool, "history --since (the last day)",
                 {"history", "--since", [] {
                      std::time_t t = std::time(nullptr) - 86400;
                      char text[32];
                      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::localtime(&t));
                      return std::string(text);
                  }()});
    time_listing(qvrtool, "history --failed", {"history", "--failed"});
    std::vector<double> view;
    for (int i = 0; i < 5; ++i) {
        auto t = Clock::now();
        std::vector<HistoryEntry> rows;
        history_list({.file_name = "F7.QVR", .limit = 8}, rows);
        view.push_back(ms_since(t));
    }
    std::sort(view.begin(), view.end());
    std::printf("the History view's newest 8 of F7.QVR: median %.1f ms\n", view[2]);
    remove_db();
    return 0;
}
