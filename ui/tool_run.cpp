#include "ui/tool_run.h"

#include <csignal>
#include "platform/child.h"
#include "screen/screen.h"

std::string tool_path(const std::string& program_dir, const char* tool)
{
    std::string path = program_dir;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + tool;
}

int run_tool(const std::string& tool_path, const std::string& file_path)
{
    return run_tool_with(tool_path, {file_path}, "");
}

int run_tool_with(const std::string& tool_path, const std::vector<std::string>& args,
                  const char* arg0)
{
    screen_suspend();
    // Ctrl-C and Ctrl-\ at the terminal are for the child; qvr waits on, so
    // that it can remove its temporary file afterwards.
    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    int result = run_child(tool_path, args, arg0);

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    screen_resume();
    // A tool that died by a signal said nothing of its end: qvr says it.
    if (result > CHILD_SIGNALLED) {
        std::string name = tool_path.substr(tool_path.find_last_of('/') + 1);
        message_box(MESSAGE_ATTR, (name + " stopped unexpectedly.").c_str(), BOX_WAIT, nullptr);
    }
    return result < 0 ? -1 : result;
}
