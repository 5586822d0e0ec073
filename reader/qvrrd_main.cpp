// qvrrd: reads a radio into a personality file, or with /h its raw 512-byte
// image into a file.
#include <cstdio>

#include "reader_run.h"
#include "tool_config.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: qvrrd FILE [/h]  (read the radio into a personality file;"
                   " /h: into a raw 512-byte image file)\n",
                   stderr);
        return 2;
    }
    return reader_run(argv[1], raw_mode_argument(argc > 2 ? argv[2] : nullptr));
}
