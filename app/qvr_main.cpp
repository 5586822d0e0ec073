/*
 * Fills the shell's table of four screens, then runs the shell.
 */
#include "editor/editor.h"
#include "maintenance/maintenance.h"
#include "shell/shell.h"

int main(int argc, char** argv)
{
    screen_entries = {show_band, band_screen, channel_screen, maintenance};
    return shell_main(argc, argv);
}
