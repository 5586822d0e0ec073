// qvrwt: programs a radio from a personality file, or with /h from a raw
// 512-byte image file.
#include "transfer/tool_main.h"
#include "writer/writer_run.h"

int main(int argc, char** argv)
{
    return tool_main(argc, argv,
                     "usage: qvrwt FILE [/h]  (program the radio from a personality file;"
                     " /h: from a raw 512-byte image file)\n",
                     writer_run);
}
