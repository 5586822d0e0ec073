// Test support for radio tests: the real qvrsim of the build, run in the
// background with its own link path and stopped with SIGTERM.
#pragma once

#include "tests/testutil.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef QVR_BIN_DIR
#error "QVR_BIN_DIR must point at the built programs"
#endif

namespace testutil {

// Polls cond every 5 ms until it holds or timeout_ms passed.
inline bool wait_for(const std::function<bool()>& cond, int timeout_ms = 30000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class SimProcess {
public:
    pid_t pid = -1;
    int status = -1;
    std::string output;   // path of the file with its stdout and stderr

    ~SimProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Starts qvrsim with args; when link is given, waits until it exists.
    bool start(const std::vector<std::string>& args, const std::string& link,
               const std::string& output_path)
    {
        output = output_path;
        std::string program = std::string(QVR_BIN_DIR) + "/qvrsim";
        pid = ::fork();
        if (pid == 0) {
            int fd = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        if (pid < 0 || link.empty())
            return pid > 0;
        return wait_for([&] {
            struct stat st;
            return ::stat(link.c_str(), &st) == 0 || !running();
        }) && running();
    }

    bool running()
    {
        if (pid <= 0)
            return false;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        return true;
    }

    // Waits for the process to end; its exit code, or -1 when it did not end
    // in time or ended by a signal.
    int wait_exit(int timeout_ms = 30000)
    {
        if (pid > 0 && !wait_for([&] { return !running(); }, timeout_ms))
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int stop()
    {
        if (pid > 0)
            ::kill(pid, SIGTERM);
        return wait_exit();
    }
};

}  // namespace testutil
