#include "transfer/tool_main.h"

#include "common/text.h"
#include "common/tool_config.h"
#include "radiolink/line_trace.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int tool_main(int argc, char** argv, const char* name, const char* usage, const ToolRun& run)
{
    // --trace TRACE may stand anywhere; the other arguments keep their
    // places. An argument that begins with '-' is an option: one that is
    // none is refused, as a file name it would reach the radio (./-h names
    // such a file); after "--" every argument is a file.
    std::vector<const char*> args;
    std::string trace;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options || arg[0] != '-' || arg[1] == '\0') {
            args.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (std::strcmp(arg, "--trace") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fputs(usage, stderr);
                return 2;
            }
            trace = argv[++i];
        } else if (std::strcmp(arg, "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", name, QVR_VERSION);
            return 0;
        } else {
            std::fprintf(stderr, "%s: unknown option %s (a file of that name: ./%s)\n", name,
                         shown_utf8(arg).c_str(), shown_utf8(arg).c_str());
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (args.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    trace_start(trace);
    return run(args[0], raw_mode_argument(args.size() > 1 ? args[1] : nullptr));
}
