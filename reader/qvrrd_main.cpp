// qvrrd: reads a radio into a personality file, or with /h its raw 512-byte
// image into a file.
#include <cstdio>
#include <cstring>

#include "reader/reader_run.h"
#include "common/tool_config.h"

const char USAGE[] =
    "usage: qvrrd FILE [/h]  (read the radio into a personality file;"
    " /h: into a raw 512-byte image file)\n";

// --help is answered with the usage; taken as a file name it would reach the
// radio under that name.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    return reader_run(argv[1], raw_mode_argument(argc > 2 ? argv[2] : nullptr));
}
