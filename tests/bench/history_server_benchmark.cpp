// Times the shop's history server as the tools use it, against the server
// QVR_HISTORY names (bench/server_bench.sh starts one of its own):
//   push N   records N events (each pushed at once), then N more with the
//            server left out: the push's share is the difference
//   list     qvrtool history's listing of every event, and with each filter
//   claim JOB N   N claims of a unit of the fleet job JOB (of at least N
//            units waiting), each unit then told failed so the next is taken
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "history/fleet_job.h"
#include "history/history.h"
#include "tests/bench/sample_event.h"
#include "history/history_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// The time of each run of f in milliseconds, sorted.
std::vector<double> timed(int n, const std::function<void(int)>& f)
{
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        auto t = Clock::now();
        f(i);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

void report(const char* what, const std::vector<double>& ms)
{
    std::printf("%-44s median %8.2f ms, longest %8.2f ms (%zu runs)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size());
}

void record(int i)
{
    HistoryStatus s = history_record(sample_event(i));
    if (!s.text.empty()) {
        std::fprintf(stderr, "%s\n", s.text.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    const char* server = std::getenv("QVR_HISTORY");
    if (!server || (mode != "push" && mode != "list" && (mode != "claim" || argc < 4))) {
        std::fprintf(stderr, "usage: QVR_HISTORY=SERVER history_server_benchmark push N | list |"
                             " claim JOB N\n");
        return 2;
    }
    if (mode == "claim") {
        FleetJobBench bench;
        FleetJob job;
        if (bench.open(argv[2], job).kind != HistoryStatus::ok) {
            std::fprintf(stderr, "no job %s: %s\n", argv[2], bench.problem().c_str());
            return 1;
        }
        std::vector<double> finished;
        report("claim a unit of a fleet job", timed(std::atoi(argv[3]), [&](int) {
                   FleetJobUnit unit;
                   if (bench.claim(unit) != FleetJobBench::claimed) {
                       std::fprintf(stderr, "no unit claimed: %s\n", bench.problem().c_str());
                       std::exit(1);
                   }
                   auto t = Clock::now();
                   bench.finish(TransferOutcome::verify_differs, "", "benchmark");
                   finished.push_back(
                       std::chrono::duration<double, std::milli>(Clock::now() - t).count());
               }));
        std::sort(finished.begin(), finished.end());
        report("tell the server how the unit ended", finished);
        return 0;
    }
    if (mode == "push") {
        int n = argc > 2 ? std::atoi(argv[2]) : 200;
        report("record and push one event", timed(n, record));
        std::string local = history_path();
        ::setenv("QVR_HISTORY", local.c_str(), 1);
        report("record one event, no server", timed(n, record));
        return 0;
    }
    const struct {
        const char* what;
        HistoryQuery query;
    } listings[] = {
        {"history (every event)", {}},
        {"history --radio FINGERPRINT", {.radio = "0123456789ab"}},
        {"history --failed", {.failed_only = true}},
        {"history --since (the last day)", {.since_ms = history_now_ms() - 86400000}},
        {"history --file NAME", {.file_name = "UNIT77"}},
        {"the History view (newest 18)", {.limit = 18}},
    };
    for (const auto& l : listings) {
        size_t found = 0;
        std::vector<double> ms = timed(5, [&](int) {
            std::vector<HistoryEntry> out;
            HistoryStatus s = history_list(l.query, out);
            if (s.kind != HistoryStatus::ok || !s.text.empty()) {
                std::fprintf(stderr, "%s\n", s.text.c_str());
                std::exit(1);
            }
            found = out.size();
        });
        char what[96];
        std::snprintf(what, sizeof what, "%s: %zu", l.what, found);
        report(what, ms);
    }
    return 0;
}
