// Programming a radio straight from the editor: the personality on the
// screen goes to a temporary file for the writer, which is removed again
// whatever happens.
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ui/checks.h"
#include "editor/editor_screens.h"
#include "platform/platform.h"
#include "ui/form_parts.h"
#include "platform/terminate.h"
#include "ui/tool_run.h"

namespace {

int write_temp_and_program(Form* form, char* buffer, int key, int field_index);

std::array<FormField, 9> program_table(ShellState& state)
{
    return {
        label(1, 13, "Program Radio"),
        label(4, 5, "Are you sure: Yes - Press F1"),
        input(FIELD_RO, 4, 34, 1, nullptr, "prog2.hlp", nullptr, write_temp_and_program),
        label(5, 19, "No  - Press F2"),
        label(7, 2, "Please be sure the radio is connected"),
        label(8, 2, "to COMM"),
        input(FIELD_SKIP, 8, 9, 1, &state.shown_comm_port, nullptr, nullptr, nullptr),
        label(8, 11, "and that the radio is turned"),
        label(9, 2, "on before pressing F1 'Yes'"),
    };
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
int create_temp_file(const ShellState& state)
{
    std::string path = make_path(state.current_dir, "temp", state.extension);
    int fd = -1;
    if (!file_exists(path))
        fd = file_create_exclusive(path);
    if (fd < 0) {
        std::string ext = state.extension[0] ? std::string(".") + state.extension : "";
        fd = file_create_unique(state.current_dir, "temp", ext, path);
    }
    if (fd < 0)
        return -1;
    at_termination(remove_live_temp);
    std::snprintf(live_temp, sizeof live_temp, "%s", path.c_str());
    return fd;
}

int write_temp_and_program(Form* form, char*, int key, int)
{
    if (!is_yes(key))
        return 1;
    const ShellState& state = *static_cast<const ShellState*>(form->context);
    int fd = create_temp_file(state);
    if (fd < 0 || !file_write_and_close(fd, &state.personality, PERSONALITY_SIZE)) {
        remove_live_temp();
        message_box(MESSAGE_ATTR, "Not enough room to create temporary file", BOX_WAIT, nullptr);
        return 1;
    }
    // The radio's history names the personality being edited, not the
    // temporary file that carries it.
    std::string name = state.personality_name;
    ::setenv("QVR_HISTORY_FILE",
             name == "New" ? "(new personality)" : (name + "." + state.extension).c_str(), 1);
    int ran = run_tool(tool_path(state.program_dir, "qvrwt"), live_temp);
    ::unsetenv("QVR_HISTORY_FILE");
    if (ran < 0)
        message_box(MESSAGE_ATTR, "Problem with write", BOX_WAIT, nullptr);
    remove_live_temp();
    return 1;
}

}  // namespace

int program_radio_from_editor(char*, int, Form* form, int)
{
    ChannelScreen& screen = channel_screen_of(form);
    ShellState& state = screen.state;
    if (!personality_check(state.personality))
        return 1;
    FieldTable program_fields(program_table(state));
    Form program_form = {
        .top = 9, .left = 20, .bottom = 19, .right = 60,
        .field_count = program_fields.count,
        .key_labels = YES_NO_LABELS,
        .keys = YES_NO_KEYS,
        .fields = program_fields.order,
        .help_file = "prg2_win.hlp",
        .context = &state,
    };
    show_title("Program Radio", "L2-B");
    if (form_open(&program_form)) {
        read_card_port(state);
        form_load(&program_form);
        form_draw(&program_form);
        form_run(&program_form, 0);
        form_close(&program_form);
    }
    redraw_channel_screen(screen);
    return 1;
}
