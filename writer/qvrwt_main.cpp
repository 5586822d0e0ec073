// qvrwt: programs a radio from a personality file, or with /h from a raw
// 512-byte image file.
#include <cstdio>
#include <cstring>

#include "common/tool_config.h"
#include "writer/writer_run.h"

const char USAGE[] =
    "usage: qvrwt FILE [/h]  (program the radio from a personality file;"
    " /h: from a raw 512-byte image file)\n";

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
    return writer_run(argv[1], raw_mode_argument(argc > 2 ? argv[2] : nullptr));
}
