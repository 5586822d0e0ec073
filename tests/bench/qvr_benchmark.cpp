// Times the real qvr on a terminal read by libvterm: from its start to the
// directory screen with the first names shown, and each PgDn through a
// folder of 10,000 personality files, from the key to the new page on the
// screen. Prints the figures; run by bench/qvr_bench.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/harness/term_harness.h"

namespace {

constexpr int NAME_ROW = 9;   // screen row of the first row of name slots
constexpr int SLOT_COLS[7] = {3, 14, 25, 36, 47, 58, 69};

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string slot(term::Terminal& t, int i)
{
    return trimmed(t.text_at(NAME_ROW + i / 7, SLOT_COLS[i % 7], 8));
}

std::string make_folder(int files)
{
    char tmpl[] = "/tmp/qvr-bench-XXXXXX";
    std::string dir = ::mkdtemp(tmpl);
    std::vector<char> record(1288, 0);
    char name[32];
    for (int i = 0; i < files; ++i) {
        std::snprintf(name, sizeof name, "/P%07d.QVR", i);
        std::ofstream(dir + name, std::ios::binary).write(record.data(), 1288);
    }
    return dir;
}

bool start_qvr(term::Terminal& t, const std::string& dir)
{
    term::RunOptions options;
    options.cwd = dir;
    return t.start(QVR_BIN_DIR "/qvr", {}, options);
}

// Until the directory screen shows its first name.
bool wait_directory(term::Terminal& t)
{
    return t.wait_text(6, 25, "Current Personalities -", 60000) &&
           t.wait_text(NAME_ROW, 3, "P", 60000);
}

void stop_qvr(term::Terminal& t)
{
    t.send_key("F10");
    t.wait_exit(60000);
}

struct Stats {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double mean() const
    {
        double s = 0;
        for (double x : v)
            s += x;
        return v.empty() ? 0 : s / static_cast<double>(v.size());
    }
    double median() const
    {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    double max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

void startup(int files, int runs)
{
    std::string dir = make_folder(files);
    Stats s;
    for (int i = 0; i < runs; ++i) {
        term::Terminal t;
        auto start = Clock::now();
        if (!start_qvr(t, dir) || !wait_directory(t)) {
            std::printf("qvr did not show its directory\n%s", t.screen_dump().c_str());
            std::exit(1);
        }
        s.add(ms_since(start));
        stop_qvr(t);
    }
    std::printf("start-up to the directory screen, %5d files: median %.1f ms, mean %.1f ms, "
                "max %.1f ms (%d runs); beyond the 550 ms sign-on: %.1f ms\n",
                files, s.median(), s.mean(), s.max(), runs, s.median() - 550.0);
    std::filesystem::remove_all(dir);
}

void paging(int files, int presses)
{
    std::string dir = make_folder(files);
    term::Terminal t;
    if (!start_qvr(t, dir) || !wait_directory(t)) {
        std::printf("qvr did not show its directory\n");
        std::exit(1);
    }
    Stats s;
    for (int i = 0; i < presses; ++i) {
        // The last name of a page is the first of the next.
        std::string last = slot(t, 69);
        auto start = Clock::now();
        t.send_key("PgDn");
        if (!t.wait_text(NAME_ROW, 3, last, 60000)) {
            std::printf("PgDn %d did not show the next page\n%s", i, t.screen_dump().c_str());
            std::exit(1);
        }
        // The whole page is drawn when its last slot holds a new name.
        while (slot(t, 69) == last || slot(t, 69).empty())
            t.pump(5);
        s.add(ms_since(start));
    }
    stop_qvr(t);
    std::printf("PgDn through %d files: median %.1f ms, mean %.1f ms, max %.1f ms (%d pages)\n",
                files, s.median(), s.mean(), s.max(), presses);
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv)
{
    int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    startup(3, 10);
    startup(files, 10);
    paging(files, 60);
    struct rusage ru;
    ::getrusage(RUSAGE_CHILDREN, &ru);
    std::printf("processor time of all qvr runs: %.2f s user, %.2f s system\n",
                static_cast<double>(ru.ru_utime.tv_sec) + ru.ru_utime.tv_usec / 1e6,
                static_cast<double>(ru.ru_stime.tv_sec) + ru.ru_stime.tv_usec / 1e6);
    return 0;
}
