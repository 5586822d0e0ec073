#include "transfer/tool_main.h"

#include "common/tool_config.h"
#include "radiolink/line_trace.h"
#include "screen/screen.h"
#include "transfer/transfer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int tool_main(int argc, char** argv, const char* name, const char* usage, const ToolRun& run)
{
    // --trace TRACE may stand anywhere; the other arguments keep their places.
    std::vector<const char*> args;
    std::string trace;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") != 0) {
            args.push_back(argv[i]);
        } else if (i + 1 < argc && argv[i + 1][0] != '\0') {
            trace = argv[++i];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (args.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (std::strcmp(args[0], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (std::strcmp(args[0], "--version") == 0) {
        std::printf("%s %s\n", name, QVR_VERSION);
        return 0;
    }
    trace_start(trace);
    return run(args[0], raw_mode_argument(args.size() > 1 ? args[1] : nullptr));
}

bool ask_yes_no(const char* question)
{
    show_transfer(question, BOX_BUSY);
    return read_yes_no();
}
