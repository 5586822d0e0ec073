// qvrrd: reads a radio into a personality file, or with /h its raw 512-byte
// image into a file.
#include "reader/reader_run.h"
#include "transfer/tool_main.h"

int main(int argc, char** argv)
{
    return tool_main(argc, argv, "qvrrd",
                     "usage: qvrrd [--trace TRACE] FILE [/h]"
                     "  (read the radio into a personality file;"
                     " /h: into a raw 512-byte image file;"
                     " --trace: append what goes over the line to TRACE)\n",
                     reader_run);
}
