#include "transfer/tool_main.h"

#include "common/tool_config.h"
#include "screen/screen.h"
#include "transfer/transfer.h"

#include <cstdio>
#include <cstring>

int tool_main(int argc, char** argv, const char* name, const char* usage, ToolRun run)
{
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", name, QVR_VERSION);
        return 0;
    }
    return run(argv[1], raw_mode_argument(argc > 2 ? argv[2] : nullptr));
}

bool ask_yes_no(const char* question)
{
    show_transfer(question, BOX_BUSY);
    return read_yes_no();
}
