// Times history_record: each event a whole recording as a tool makes it
// (open the database, check its schema, insert the event with three
// 512-byte images, commit, close), first in a new database and then in one
// that already holds many events. Prints the figures; run by
// bench/history_bench.sh [events] [folder].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "history/history.h"
#include "tests/bench/sample_event.h"

namespace {

using Clock = std::chrono::steady_clock;

// Records n events; the time of each in milliseconds, sorted.
std::vector<double> record(int n, int first)
{
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        HistoryEvent e = sample_event(first + i);
        auto t = Clock::now();
        std::string warning = history_record(e).text;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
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

}  // namespace

int main(int argc, char** argv)
{
    int events = argc > 1 ? std::atoi(argv[1]) : 200;
    std::string folder = argc > 2 ? argv[2] : "/tmp";
    std::string db = folder + "/qvr-history-bench-" + std::to_string(::getpid()) + ".sqlite";
    ::setenv("QVR_HISTORY", db.c_str(), 1);

    report("new database", record(events, 0));
    // Fill it to 10,000 events, then time again.
    int filled = events;
    while (filled < 10000) {
        record(500, filled);
        filled += 500;
    }
    report("database of 10,000 events", record(events, filled));
    for (const char* suffix : {"", "-wal", "-shm"})
        ::unlink((db + suffix).c_str());
    return 0;
}
