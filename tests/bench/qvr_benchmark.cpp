// Times the real qvr on a terminal read by libvterm: from its start to the
// directory screen with the first names shown, and each PgDn through folders
// of personality files (default 1,000, 30,000 and 100,000), from the key to
// the new page on the screen, from the first page to the last. Prints the
// figures; run by bench/qvr_bench.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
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

void startup(const std::string& dir, int files, int runs)
{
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
    std::printf("start-up to the directory screen, %6d files: median %.1f ms, mean %.1f ms, "
                "max %.1f ms (%d runs); beyond the 550 ms sign-on: %.1f ms\n",
                files, s.median(), s.mean(), s.max(), runs, s.median() - 550.0);
}

// The names the directory screen shows, in the order the folder returns
// them (the same order qvr lists).
std::vector<std::string> folder_order(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    while (struct dirent* e = d ? ::readdir(d) : nullptr) {
        std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".QVR") == 0)
            names.push_back(name.substr(0, name.size() - 4));
    }
    if (d)
        ::closedir(d);
    return names;
}

// Every PgDn from the first page to the last (pages of 70 overlapping by one).
void paging(const std::string& dir, int files)
{
    std::vector<std::string> order = folder_order(dir);
    term::Terminal t;
    if (!start_qvr(t, dir) || !wait_directory(t)) {
        std::printf("qvr did not show its directory\n");
        std::exit(1);
    }
    Stats s;
    for (size_t first = 69; first < order.size(); first += 69) {
        size_t last = std::min(first + 69, order.size() - 1);
        int last_slot = static_cast<int>(last - first);
        auto start = Clock::now();
        t.send_key("PgDn");
        // The page is drawn when its first and last slots show their names
        // and the slot after a short page's last is empty.
        bool drawn = t.wait_for(
            [&] {
                return slot(t, 0) == order[first] && slot(t, last_slot) == order[last] &&
                       (last_slot == 69 || slot(t, last_slot + 1).empty());
            },
            60000);
        if (!drawn) {
            std::printf("PgDn to position %zu did not show its page\n%s", first + 1,
                        t.screen_dump().c_str());
            std::exit(1);
        }
        s.add(ms_since(start));
    }
    stop_qvr(t);
    std::printf("PgDn through %6d files: median %.1f ms, mean %.1f ms, longest %.1f ms "
                "(%zu pages)\n",
                files, s.median(), s.mean(), s.max(), s.v.size());
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 30000, 100000};
    std::string small = make_folder(3);
    startup(small, 3, 10);
    std::filesystem::remove_all(small);
    for (int files : sizes) {
        std::string dir = make_folder(files);
        startup(dir, files, 10);
        paging(dir, files);
        std::filesystem::remove_all(dir);
    }
    struct rusage ru;
    ::getrusage(RUSAGE_CHILDREN, &ru);
    std::printf("processor time of all qvr runs: %.2f s user, %.2f s system\n",
                static_cast<double>(ru.ru_utime.tv_sec) + ru.ru_utime.tv_usec / 1e6,
                static_cast<double>(ru.ru_stime.tv_sec) + ru.ru_stime.tv_usec / 1e6);
    return 0;
}
