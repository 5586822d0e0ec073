// qvrwt: programs a radio from a personality file, or with /h from a raw
// 512-byte image file; --backup (or QVR_BACKUP=1 in the environment, which
// qvr sets for the writers it runs) keeps the radio's previous image in the
// history.
#include <cstdlib>
#include <cstring>
#include <string>

#include "transfer/tool_main.h"
#include "writer/writer_run.h"

int main(int argc, char** argv)
{
    const char* wanted = std::getenv("QVR_BACKUP");
    bool backup = wanted && std::string(wanted) == "1";
    // --backup may stand anywhere before "--".
    int kept = 0;
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            options = false;
        if (options && i > 0 && std::strcmp(argv[i], "--backup") == 0)
            backup = true;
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
                     [backup](const char* path, bool raw_mode) {
                         return writer_run(path, raw_mode, backup);
                     });
}
