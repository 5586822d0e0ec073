// Programming a radio straight from the editor: the personality on the
// screen goes to a temporary file for the writer, which is removed again
// whatever happens.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ui/checks.h"
#include "editor/editor.h"
#include "editor/editor_screens.h"
#include "platform/platform.h"
#include "ui/shell_state.h"
#include "ui/form_parts.h"
#include "platform/terminate.h"
#include "ui/tool_run.h"

namespace {

int write_temp_and_program(void* value, char* buffer, int key, int field_index);

FormField program_fields[9];
FormField* program_field_ptrs[9];
Form program_form = {nullptr, nullptr, 9, 20, 19, 60, 9, YES_NO_LABELS, nullptr,
                     program_field_ptrs, "prg2_win.hlp", nullptr};

void build_program_form()
{
    FormField* f = program_fields;
    f[0] = label(1, 13, "Program Radio");
    f[1] = label(4, 5, "Are you sure: Yes - Press F1");
    f[2] = input(FIELD_RO, 4, 34, 1, 'C', nullptr, "prog2.hlp", nullptr, write_temp_and_program);
    f[3] = label(5, 19, "No  - Press F2");
    f[4] = label(7, 2, "Please be sure the radio is connected");
    f[5] = label(8, 2, "to COMM");
    f[6] = input(FIELD_SKIP, 8, 9, 1, 'U', &shell.shown_comm_port, nullptr, nullptr, nullptr);
    f[7] = label(8, 11, "and that the radio is turned");
    f[8] = label(9, 2, "on before pressing F1 'Yes'");
    for (int i = 0; i < 9; ++i)
        program_field_ptrs[i] = &program_fields[i];
}

// Name of the temporary file while it exists, so that it is removed also
// when a signal ends qvr in the middle of programming.
char live_temp[PATH_MAX];

void remove_live_temp()
{
    if (live_temp[0])
        ::unlink(live_temp);
    live_temp[0] = '\0';
}

// Creates the temporary file for the writer: "temp" with the current
// extension, or, when a file of that name exists already (in any case),
// another new name, so that no file of the user is ever replaced.
FILE* create_temp_file()
{
    std::string path = make_path(shell.current_dir, "temp", shell.extension);
    int fd = -1;
    if (!file_exists(path))
        fd = file_create_exclusive(path);
    if (fd < 0) {
        std::string ext = shell.extension[0] ? std::string(".") + shell.extension : "";
        fd = file_create_unique(shell.current_dir, "temp", ext, path);
    }
    if (fd < 0)
        return nullptr;
    at_termination(remove_live_temp);
    std::snprintf(live_temp, sizeof live_temp, "%s", path.c_str());
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        remove_live_temp();
    }
    return f;
}

int write_temp_and_program(void*, char*, int key, int)
{
    if (!is_yes(key))
        return 1;
    FILE* f = create_temp_file();
    bool written = f && std::fwrite(&shell.personality, PERSONALITY_SIZE, 1, f) == 1;
    if (f && std::fclose(f) != 0)
        written = false;
    if (!written) {
        remove_live_temp();
        message_box(MESSAGE_ATTR, "Not enough room to create temporary file", BOX_WAIT, nullptr);
        return 1;
    }
    // The radio's history names the personality being edited, not the
    // temporary file that carries it.
    std::string name = shell.personality_name;
    ::setenv("QVR_HISTORY_FILE",
             name == "New" ? "(new personality)" : (name + "." + shell.extension).c_str(), 1);
    int ran = run_tool(tool_path(shell.program_dir, "qvrwt"), live_temp);
    ::unsetenv("QVR_HISTORY_FILE");
    if (ran < 0)
        message_box(MESSAGE_ATTR, "Problem with write", BOX_WAIT, nullptr);
    remove_live_temp();
    return 1;
}

}  // namespace

int program_radio_from_editor(char*, int, Form*, int)
{
    static bool built = false;
    if (!built) {
        build_program_form();
        built = true;
    }
    if (!personality_check())
        return 1;
    show_title("Program Radio", "L2-B");
    if (form_open(&program_form)) {
        read_card_port(shell);
        form_load(&program_form);
        form_draw(&program_form);
        uint8_t f1 = key_map[SCAN_F1];
        uint8_t f2 = key_map[SCAN_F1 + 1];
        key_map[SCAN_F1] = K_YES;
        key_map[SCAN_F1 + 1] = K_NO;
        form_run(&program_form, 0);
        key_map[SCAN_F1] = f1;
        key_map[SCAN_F1 + 1] = f2;
        form_close(&program_form);
    }
    redraw_channel_screen();
    return 1;
}
