// Helpers shared by the test programs: a private temporary directory per
// test, whole-file reads and writes, and running a built program.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testutil {

// A fresh directory, removed with everything in it at the end of the test:
// "qvr-test-" and six random characters, in the given folder or the
// temporary one.
class TempDir {
public:
    explicit TempDir(const std::string& in = "")
    {
        std::filesystem::path folder = in.empty() ? std::filesystem::temp_directory_path()
                                                  : std::filesystem::path(in);
        std::string base = (folder / "qvr-test-XXXXXX").string();
        std::vector<char> buf(base.begin(), base.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data()))
            ADD_FAILURE() << "mkdtemp failed";
        path_ = buf.data();
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Names of the entries in the directory, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string path_;
};

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct RunResult {
    int status = -1;      // exit status, or -1 when the program did not exit normally
    std::string out;      // what it wrote on standard output
    std::string err;      // what it wrote on standard error
};

struct RunOptions {
    std::string cwd;               // directory to start in ("" = the test's)
    std::string stdout_path;       // where standard output goes ("" = captured)
    long file_size_limit = -1;     // RLIMIT_FSIZE in bytes, -1 = none
};

// Runs a program by full path with the given arguments (argv[0] is the
// program path) and waits for it.
inline RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                             const RunOptions& options = {})
{
    RunResult result;
    TempDir capture;
    std::string out_path = options.stdout_path.empty() ? capture / "stdout" : options.stdout_path;
    std::string err_path = capture / "stderr";
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid == 0) {
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(126);
        if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0)
            ::_exit(126);
        if (options.file_size_limit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);   // a too-long write fails with EFBIG instead
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(options.file_size_limit);
            ::setrlimit(RLIMIT_FSIZE, &rl);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    if (options.stdout_path.empty())
        result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

}  // namespace testutil
