#include "editor/editor.h"
#include "maintenance/maintenance.h"
#include "shell/shell.h"

int main(int argc, char** argv)
{
    // The state the screens share, for the whole run: the directory screen
    // hands it to the editor and maintenance.
    ShellState state;
    const ScreenEntries entries = {band_screen, channel_screen, maintenance};
    return shell_main(state, entries, argc, argv);
}
