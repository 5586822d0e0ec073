// qvrwt: programs a radio from a personality file, or with /h from a raw
// 512-byte image file; --backup keeps the radio's previous image in the
// history.
#include <cstdlib>
#include <cstring>

#include "transfer/tool_main.h"
#include "writer/writer_run.h"

int main(int argc, char** argv)
{
    // --backup, anywhere on the line, is QVR_BACKUP=1 for this run.
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--backup") == 0)
            ::setenv("QVR_BACKUP", "1", 1);
        else
            argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    return tool_main(kept, argv, "qvrwt",
                     "usage: qvrwt [--backup] [--trace TRACE] FILE [/h]"
                     "  (program the radio from a personality file;"
                     " /h: from a raw 512-byte image file; --backup: read the radio's"
                     " image first and keep it in the history;"
                     " --trace: append what goes over the line to TRACE)\n",
                     writer_run);
}
