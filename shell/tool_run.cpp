/*
 * Runs an external program on one file and waits for it, handing it the terminal meanwhile.
 * run_tool leaves curses mode, forks, and learns through a pipe whether execv worked; afterwards
 * it restores the signal actions and the screen in either case.
 */
#include "tool_run.h"

#include <cerrno>
#include <csignal>
#include <curses.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

std::string tool_path(const std::string& program_dir, const char* tool)
{
    std::string path = program_dir;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + tool;
}

namespace {

bool curses_running()
{
    return stdscr != nullptr && !isendwin();
}

// In the child: the program, or an errno through the pipe when it cannot be
// started. Only async-signal-safe calls between fork and exec.
[[noreturn]] void start_child(const char* path, char* const argv[], int report_fd)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // An ignored signal stays ignored across execv, so the defaults must be set again here.
    sigaction(SIGINT, &dfl, nullptr);
    sigaction(SIGQUIT, &dfl, nullptr);
    execv(path, argv);
    int err = errno;
    ssize_t n = write(report_fd, &err, sizeof err);
    (void)n;
    _exit(127);
}

}  // namespace

int run_tool(const std::string& tool_path, const std::string& file_path)
{
    // Close-on-exec makes a successful execv close the write end, and the parent reads end of
    // file, n == 0. A failed one sends its errno instead, and the result stays -1.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;

    bool was_curses = curses_running();
    if (was_curses) {
        def_prog_mode();
        endwin();
    }
    // Ctrl-C and Ctrl-\ at the terminal are for the child; qvr waits on.
    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    char empty[] = "";
    std::string file = file_path;
    char* const argv[] = {empty, file.data(), nullptr};
    pid_t pid = fork();
    if (pid == 0)
        start_child(tool_path.c_str(), argv, report[1]);
    // While the parent kept its own write end open, the read below would not see end of file.
    close(report[1]);

    int result = -1;
    if (pid > 0) {
        int err = 0;
        ssize_t n;
        do
            n = read(report[0], &err, sizeof err);
        while (n < 0 && errno == EINTR);
        int status = 0;
        pid_t w;
        do
            w = waitpid(pid, &status, 0);
        while (w < 0 && errno == EINTR);
        // A child ended by a signal gives 128 plus its number, so signal 9 gives 137.
        if (n == 0 && w == pid)
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(report[0]);

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    if (was_curses) {
        reset_prog_mode();
        clearok(curscr, TRUE);
        wrefresh(curscr);
    }
    return result;
}
