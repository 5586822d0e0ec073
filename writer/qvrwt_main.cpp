// qvrwt: programs a radio from a personality file, or with /h from a raw
// 512-byte image file.
#include <cstdio>

#include "tool_config.h"
#include "writer_run.h"


int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: qvrwt FILE [/h]  (program the radio from a personality file;"
                   " /h: from a raw 512-byte image file)\n",
                   stderr);
        return 2;
    }
    return writer_run(argv[1], raw_mode_argument(argc > 2 ? argv[2] : nullptr));
}
