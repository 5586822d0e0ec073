/*
 * Starts a program with fork and execv and turns the way it ended into one int. The argument
 * strings are built before the fork, and a pipe separates a failed exec from a program that itself
 * exits with 127.
 */
#include "platform/child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

int run_child(const std::string& path, const std::vector<std::string>& args, const char* arg0)
{
    std::vector<std::string> all{arg0 ? std::string(arg0) : path};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers refer to the strings in all, so all must not change until execv has used
    // them.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec
    // closes it (close-on-exec), so the parent reads nothing.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(report[0]);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGINT, &dfl, nullptr);
        ::sigaction(SIGQUIT, &dfl, nullptr);
        ::execv(path.c_str(), argv.data());
        int err = errno;
        ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // Anything read is the errno of a failed execv. The test comes after waitpid, so the failed
    // child is reaped too.
    if (n > 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by SIGINT (2) gives 128 + 2 = 130.
    if (WIFSIGNALED(status))
        return CHILD_SIGNALLED + WTERMSIG(status);
    return -1;
}
