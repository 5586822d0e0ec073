/*
 * Runs the personality directory, a form of name slots whose function keys open dialogs, radio
 * tools and other screens. shell_main builds one Directory around the caller's ShellState, puts
 * its address in the form and runs the form until it ends. Key handlers and dialog validators get
 * that Directory back through directory_of, so they all work on the same state. The Change,
 * Program and Read dialogs go through run_confirmation, but their work is done in the validator of
 * the name field when the key is Yes. When that may have changed the files, refresh_directory
 * lists them again.
 */
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/tables.h"
#include "ui/checks.h"
#include "ui/name_grid.h"
#include "screen/help_viewer.h"
#include "platform/platform.h"
#include "shell/print_dialog.h"
#include "shell/shell.h"
#include "ui/form_parts.h"
#include "ui/tool_run.h"

namespace {

// current_dir as the directory screen shows it: its end when it is longer.
constexpr uint8_t DIR_HEADER_WIDTH = 27;

// --- The directory screen's table ---------------------------------------------

constexpr int SLOT_COLUMNS[7] = {3, 14, 25, 36, 47, 58, 69};

// Labels and handlers are paired by index: entry 5 is Read here and read_handler below. A new key
// needs the same place in both tables. Help and Exit have a label but no handler.
const char* const directory_labels[10] = {"Setup ", "Change", "Utlity", " New  ", "Progrm",
                                           " Read ", nullptr,  nullptr,  " Help ", " Exit "};
const KeyHandler directory_handlers[10] = {setup_handler, change_handler, toggle_utility_keys,
                                           new_handler,   program_handler, read_handler,
                                           nullptr,       nullptr,         nullptr,
                                           nullptr};
const char* const utility_labels[10] = {" Port ", "Maint ", " Dir  ", "Histry", "Delete",
                                         "Print ", " Ext  ", nullptr,  " Help ", " Back "};
// Same pairing by index as for the directory set. The last entry is the toggle itself, so Back
// undoes what Utlity did.
const KeyHandler utility_handlers[10] = {port_utility,   maintenance_utility, dir_utility,
                                         history_utility, delete_utility,      print_utility,
                                         ext_utility,    nullptr,             nullptr,
                                         toggle_utility_keys};
// The utility set's F10 goes to its handler, back to the directory set.
constexpr FunctionKeys UTILITY_KEYS = {
    {K_F1, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_FIELD_HELP, K_F10}};

// The heading, the seventy name slots (seven a row) and the hint.
std::array<FormField, MAIN_FIELD_COUNT> main_table(Directory& d)
{
    std::array<FormField, MAIN_FIELD_COUNT> f;
    // Fields 1 and 2 are skipped by the cursor; they only show values bound to d, so d must
    // outlive the form and stay at its address.
    f[0] = label(1, 25, "Current Personalities -");
    f[1] = input(FIELD_SKIP, 1, 49, 3, d.state.extension, nullptr, nullptr, nullptr);
    f[2] = input(FIELD_SKIP | FIELD_NAME, 2, 25, DIR_HEADER_WIDTH, d.shown_dir, nullptr, nullptr,
                 nullptr);
    // Slot i sits in row 4 + i/7 and column SLOT_COLUMNS[i % 7]: i = 9 gives row 5, column 25, and
    // i = 69 gives row 13, column 69. The slots have no bound value; put_names writes straight
    // into their buffers.
    for (int i = 0; i < NAME_PAGE_SIZE; ++i)
        f[NAME_FIRST_SLOT + i] =
            input(FIELD_RO | FIELD_NAME, static_cast<uint8_t>(4 + i / 7),
                  static_cast<uint8_t>(SLOT_COLUMNS[i % 7]), 8, nullptr, "pers_dir.hlp", nullptr,
                  nullptr);
    f[73] = label(15, 3, "Use the cursor keys to select personality");
    return f;
}

void put_names(Form* form, int first_slot, const NameSlot* names, int count)
{
    // Nothing is checked against the number of slots, so count must not go beyond the slots that
    // follow first_slot.
    for (int i = 0; i < count; ++i)
        set_slot_text(form->fields[first_slot + i]->buffer, names[i]);
}

// The path of a personality of the current directory.
std::string personality_path(const ShellState& state, const char* name)
{
    return make_path(state.current_dir, name, state.extension);
}

}  // namespace

// --- Personality directory -----------------------------------------------------

void list_personalities(Directory& d)
{
    DirectoryPage& p = d.page;
    p.dir = d.state.current_dir;
    p.ext = d.state.extension;
    // The pattern is built from dir and ext, and the entries below are read with the pattern, so
    // these assignments must keep their order.
    p.pattern = name_pattern(p.dir, p.ext);
    p.page_size = NAME_PAGE_SIZE;
    p.first_slot = NAME_FIRST_SLOT;
    p.last_slot = 73;
    p.first = 0;
    p.count = 0;
    p.entries = list_directory_entries(p.pattern);
    // The first page is drawn by the paging handler, called as if Page Up had been pressed with
    // first and count at 0. Drawing a page thus has one routine.
    page_personalities(nullptr, K_PGUP, &d.form, 0);
}

int page_personalities(char*, int key, Form* form, int)
{
    Directory& d = directory_of(form);
    DirectoryPage& p = d.page;
    NameSlot names[NAME_PAGE_SIZE];
    turn_directory_page(p, page_move_of(key), names);
    form_clear(form);
    put_names(form, p.first_slot, names, p.count);
    // The page shown before may have been short, so its skipped slots are opened again first.
    set_slots_skipped(form, p.first_slot + 1, p.last_slot, false);
    // Slots without a name are then closed to the cursor: with 5 names, those from first_slot + 5
    // on. With no names the first slot stays open, because the heading fields are skipped too and
    // the cursor would have no field left.
    set_slots_skipped(form, p.first_slot + (p.count > 0 ? p.count : 1), p.last_slot, true);
    set_slot_text(d.shown_dir, path_shown(d.state.current_dir, DIR_HEADER_WIDTH));
    form_load(form);
    return form_draw(form);
}

void refresh_directory(Directory& d)
{
    set_slot_text(d.shown_dir, path_shown(d.state.current_dir, DIR_HEADER_WIDTH));
    form_load(&d.form);
    form_draw(&d.form);
    list_personalities(d);
}

// --- Key sets ---------------------------------------------------------------

int toggle_utility_keys(char*, int, Form* form, int)
{
    Directory& d = directory_of(form);
    // Labels, keys, handlers and help file change together with the flag. If one were left behind,
    // a key would show one action and run another.
    if (!d.utility_keys) {
        show_title("Utility", "L1-C");
        form->key_labels = utility_labels;
        form->keys = UTILITY_KEYS;
        form->key_handlers = utility_handlers;
        form->help_file = "utly_win.hlp";
        d.utility_keys = true;
    } else {
        show_title("Directory", "L0-A");
        form->key_labels = directory_labels;
        form->keys = STANDARD_KEYS;
        form->key_handlers = directory_handlers;
        form->help_file = "pers_win.hlp";
        d.utility_keys = false;
    }
    draw_key_bar(form->key_labels);
    return 1;
}

// --- Change, Program and Read dialogs ------------------------------------------

namespace {

int read_radio_into_file(Form* form, char* buffer, int key, int)
{
    // Any key but Yes is accepted without action, so the tool never starts on another key.
    if (!is_yes(key))
        return 1;
    Directory& d = directory_of(form);
    // The reader makes the file: it must be one the directory lists and
    // Change opens again, so a period, a blank or a folder in the name is
    // refused here.
    if (const char* problem = new_file_problem(buffer, d.state.extension)) {
        message_box(MESSAGE_ATTR, problem, BOX_WAIT, nullptr);
        return 0;
    }
    // Unless the tool's result is negative, the list is read again so that a newly made file
    // appears in it.
    if (run_tool(tool_path(d.state.program_dir, "qvrrd"), personality_path(d.state, buffer)) < 0)
        message_box(MESSAGE_ATTR, "Problem with read", BOX_WAIT, nullptr);
    else
        refresh_directory(d);
    return 1;
}

int program_radio_from_file(Form* form, char* buffer, int key, int)
{
    if (!is_yes(key))
        return 1;
    Directory& d = directory_of(form);
    // As for Change: a file of another length is no personality to program.
    Personality loaded;
    // The loaded copy serves only this check and is dropped; the tool gets the path, not the data.
    if (personality_load(personality_path(d.state, buffer), loaded) == PERSONALITY_WRONG_LENGTH) {
        message_box(MESSAGE_ATTR, "File is not correct type.", BOX_WAIT, nullptr);
        return 0;
    }
    if (run_tool(tool_path(d.state.program_dir, "qvrwt"), personality_path(d.state, buffer)) < 0)
        message_box(MESSAGE_ATTR, "Problem with write", BOX_WAIT, nullptr);
    else
        refresh_directory(d);
    return 1;
}

// Validator of the Change dialog's name field: on Yes loads the file and
// opens the editor on it.
int open_for_edit(Form* form, char* buffer, int key, int)
{
    Directory& d = directory_of(form);
    ShellState& state = d.state;
    // Set before the key is looked at, so the state holds the name from the field even when the
    // answer is not Yes.
    set_slot_text(state.personality_name, buffer);
    std::string path = personality_path(state, buffer);
    if (!is_yes(key))
        return 1;
    // Opened for reading and writing: a read-only file cannot be edited.
    FILE* f = file_read_only(path) ? nullptr : file_open(path, "r+b");
    if (!f) {
        message_box(MESSAGE_ATTR, "File does not exist.", BOX_WAIT, nullptr);
        return 0;
    }
    // The open was only a test of access. personality_load below is given the path, not this
    // handle.
    std::fclose(f);
    // A file of another length, or whose band no band split has, is no
    // personality the editor can take.
    Personality loaded;
    if (personality_load(path, loaded) != PERSONALITY_LOADED || loaded.band >= BAND_COUNT) {
        message_box(MESSAGE_ATTR, "File is not correct type.", BOX_WAIT, nullptr);
        return 0;
    }
    // Copied only after both checks, so a refused file leaves the personality in memory as it was.
    state.personality = loaded;
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        if (state.personality.channels[i].rx_mhz > 0.0)
            state.channel_in_use[i] = 1;
    // The screen is a function supplied by the caller and may be null; then the file is loaded but
    // no editor opens. The 0 marks an existing personality, where new_handler passes 1.
    if (d.entries.channel_screen) {
        d.entries.channel_screen(state, 0);
        show_title("Directory", "L0-A");
        refresh_directory(d);
    }
    return 1;
}

// The name input must stay at index 2 here and in the two radio dialogs, since run_confirmation
// puts the selected name there.
FieldTable change_fields({
    label(1, 10, "Change/Edit a File"),
    label(3, 6, "File to be edited:"),
    input(FIELD_NAME, 3, 27, 8, nullptr, "change.hlp", nullptr, open_for_edit),
    label(5, 6, "Are you sure:  Yes - Press F1"),
    label(6, 21, "No  - Press F2"),
});
// Takes count and order from change_fields, which must therefore be defined above it: objects in
// one source file are initialized in the order of their definitions.
Form change_form = {
    .top = 10, .left = 20, .bottom = 17, .right = 60,
    .field_count = change_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_NO_KEYS,
    .fields = change_fields.order,
    .help_file = "chng_win.hlp",
};

// A radio dialog: its first five lines, then the lines that ask for the
// radio to be connected to the port shown.
std::array<FormField, 10> with_connection_lines(const FormField (&top)[5], FieldValue port)
{
    // The port digit fits into the sentence: "to COMM" takes columns 2 to 8 of row 9, the digit
    // column 9, and the text goes on at column 11.
    return {top[0], top[1], top[2], top[3], top[4],
            label(8, 2, "Please be sure the radio is connected"),
            label(9, 2, "to COMM"),
            input(FIELD_SKIP, 9, 9, 1, port, nullptr, nullptr, nullptr),
            label(9, 11, "and that the radio is turned"),
            label(10, 2, "on before pressing F1 'Yes'")};
}

// Index of the port input in with_connection_lines: five lines from the caller, then two labels,
// put it at 7.
constexpr int PORT_FIELD = 7;

// The port is left empty here and bound by run_confirmation each time the dialog opens.
FieldTable program_fields(with_connection_lines(
    {
        label(1, 12, "Program Radio"),
        label(3, 4, "Selected Filename:"),
        input(FIELD_NAME, 3, 24, 8, nullptr, "prog.hlp", nullptr, program_radio_from_file),
        label(5, 4, "Are you sure:  Yes - Press F1"),
        label(6, 19, "No  - Press F2"),
    },
    nullptr));
Form program_form = {
    .top = 9, .left = 20, .bottom = 19, .right = 60,
    .field_count = program_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_NO_KEYS,
    .fields = program_fields.order,
    .help_file = "prog_win.hlp",
};

// Differs from the other two name fields by FIELD_UPPER, and starts without a selected name,
// because Read makes a new file.
FieldTable read_fields(with_connection_lines(
    {
        label(1, 10, "Read Radio into File"),
        label(3, 6, "Enter Filename:"),
        input(FIELD_UPPER | FIELD_NAME, 3, 26, 8, nullptr, "read.hlp", nullptr,
              read_radio_into_file),
        label(5, 6, "Are you sure:  Yes - Press F1"),
        label(6, 21, "No  - Press F2"),
    },
    nullptr));
Form read_form = {
    .top = 9, .left = 20, .bottom = 19, .right = 60,
    .field_count = read_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_NO_KEYS,
    .fields = read_fields.order,
    .help_file = "read_win.hlp",
};

// Shows a confirmation dialog over the directory screen: its title pair,
// the port it shows, the name field filled (when prefill is given);
// afterwards the directory's title again.
void run_confirmation(Directory& d, Form* dialog, const char* name, const char* level,
                      FieldValue port, const char* prefill)
{
    show_title(name, level);
    // The title has already changed by now, so a failed open must put the directory's title back.
    if (!form_open(dialog)) {
        show_title("Directory", "L0-A");
        return;
    }
    // Change passes no port, and its table has only five fields, so index PORT_FIELD would lie
    // past its end.
    if (port.type != FieldValue::NONE) {
        // The port value points into d.state, so the state is brought up to date before form_load
        // uses it.
        read_card_port(d.state);
        dialog->fields[PORT_FIELD]->value = port;
    }
    if (prefill)
        set_slot_text(dialog->fields[2]->buffer, prefill);
    // The validators find d through this pointer, so it must be set before form_run.
    dialog->context = &d;
    form_load(dialog);
    form_draw(dialog);
    // The result is not needed: the name field's validator has already acted on Yes.
    form_run(dialog, 0);
    form_close(dialog);
    show_title("Directory", "L0-A");
}

}  // namespace

int change_handler(char* buffer, int, Form* form, int)
{
    Directory& d = directory_of(form);
    // Cleared only while the Change dialog runs and set to 1 again afterwards, whatever was
    // answered.
    d.state.new_personality = 0;
    run_confirmation(d, &change_form, "Change Radio", "L1-B", nullptr, buffer);
    d.state.new_personality = 1;
    form_draw(form);
    return 1;
}

int program_handler(char* buffer, int, Form* form, int)
{
    Directory& d = directory_of(form);
    // buffer is the text of the selected slot and becomes the dialog's first file name.
    run_confirmation(d, &program_form, "Program Radio", "L1-D", &d.state.config.comm_port, buffer);
    form_draw(form);
    return 1;
}

int read_handler(char*, int, Form* form, int)
{
    Directory& d = directory_of(form);
    run_confirmation(d, &read_form, "Read Radio", "L1-E", &d.state.shown_comm_port, nullptr);
    form_draw(form);
    return 1;
}

int new_handler(char*, int, Form* form, int)
{
    Directory& d = directory_of(form);
    if (d.entries.channel_screen) {
        d.entries.channel_screen(d.state, 1);
        show_title("Directory", "L0-A");
        refresh_directory(d);
    }
    form_draw(form);
    return 1;
}

// The band split screen: its frame and keys until the band choice is built.
int setup_handler(char*, int, Form* form, int)
{
    Directory& d = directory_of(form);
    // Unlike new_handler, this does not read the list again; it only restores the title and
    // redraws the form.
    if (d.entries.band_screen)
        d.entries.band_screen(d.state);
    show_title("Directory", "L0-A");
    form_draw(form);
    return 1;
}

// --- Start-up and exit ----------------------------------------------------------

namespace {

void show_signon()
{
    WINDOW* w = open_window_rect(5, 20, 0, 79);
    // The sign-on is only for show, so start-up goes on without it when no window can be had.
    if (!w)
        return;
    draw_frame(w, 2, FRAME_SINGLE, 0, 15, 0, 79);
    const char* lines[3] = {PROGRAM_TITLE, "Personalities of QVR-610/620 portable FM radios",
                            "Edit - Program - Read - Print - Maintain"};
    const int rows[3] = {5, 7, 9};
    // Each line is centred on column 40: the third has 40 characters and starts at 40 - 20 = 20.
    for (int i = 0; i < 3; ++i)
        print_at(w, 15, rows[i], 40 - static_cast<int>(std::strlen(lines[i])) / 2, "%s", lines[i]);
    show_window(w);
    delay_cs(55);
    close_window(w);
}

}  // namespace

// Returns 0 for the two options and when the screen cannot start, and 1 once it has started, even
// if the form did not open.
int shell_main(ShellState& state, const ScreenEntries& entries, int argc, char** argv)
{
    // Answered without starting the screen.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs("usage: qvr  (the personality directory and editor of the current folder;"
                   " needs a terminal of 80 x 25)\n",
                   stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("qvr %s\n", QVR_VERSION);
        return 0;
    }
    state.program_dir = program_directory();
    state.help_dir = state.program_dir + "/HELP";
    // Holds the program's folder only for now; the working folder replaces it once the form is
    // open and before the first listing.
    state.current_dir = state.program_dir;
    help_dir = state.help_dir;
    if (!screen_start())
        return 0;
    show_signon();
    Directory d{state, entries};
    // The fields must be set before the form below copies their count and order. Both table and
    // form keep addresses inside d, so d must not be moved or copied from here on.
    d.fields.set(main_table(d));
    d.form = Form{
        .top = 5, .left = 0, .bottom = 20, .right = 79,
        .field_count = d.fields.count,
        .key_labels = directory_labels,
        .key_handlers = directory_handlers,
        .fields = d.fields.order,
        .help_file = "pers_win.hlp",
        .page_proc = page_personalities,
        .context = &d,
    };
    if (form_open(&d.form)) {
        state.current_dir = current_directory();
        load_config(state);
        list_personalities(d);
        show_title("Directory", "L0-A");
        form_load(&d.form);
        form_draw(&d.form);
        form_run(&d.form, 0);
        form_close(&d.form);
        // Only a configuration that was read is written back: without it the
        // defaults in memory would replace the user's file.
        save_config(state);
    }
    // Outside the block above, so the terminal is given back even when the form could not open.
    erase_window(title_window);
    screen_stop();
    return 1;
}
