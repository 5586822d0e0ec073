#include "editor/editor.h"
#include "shell/shell.h"

int main(int argc, char** argv)
{
    editor_entries = {show_band, band_screen, channel_screen};
    return shell_main(argc, argv);
}
