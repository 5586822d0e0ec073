/*
 * Runs the main screen: a paged grid of the personality files in the current folder, with two sets
 * of function keys that act on the selected name. shell_main starts the screen, reads the
 * configuration, lists the folder and hands control to form_run, which works through the handlers
 * in main_form. Change, Program and Read share run_confirmation, and their work is done by the
 * callback on the name field, while the dialog is still open. The handlers share the global shell,
 * the page state in personality_page and the key map, so whatever changes a title or a key must
 * put it back. After an editor or a radio program has run, refresh_directory reads the folder
 * again.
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
// The value of header field 2, which is given its address; it has to be filled before form_load
// for the header to show the current folder.
char shown_dir[FIELD_MAX_WIDTH + 1];

// --- The directory screen's table ---------------------------------------------

constexpr int MAIN_FIELD_COUNT = 74;
// The columns are 11 apart: eight characters of name and three blanks. The last name ends in
// column 76, inside the window.
constexpr int SLOT_COLUMNS[7] = {3, 14, 25, 36, 47, 58, 69};

const char* const directory_labels[10] = {"Setup ", "Change", "Utlity", " New  ", "Progrm",
                                           " Read ", nullptr,  nullptr,  " Help ", " Exit "};
const KeyHandler directory_handlers[10] = {setup_handler, change_handler, toggle_utility_keys,
                                           new_handler,   program_handler, read_handler,
                                           nullptr,       nullptr,         nullptr,
                                           nullptr};
const char* const utility_labels[10] = {" Port ", "Maint ", " Dir  ", "Histry", "Delete",
                                         "Print ", " Ext  ", nullptr,  " Help ", " Back "};
// Labels and handlers are matched by position, so an entry moved in one table must move in the
// other. The tenth key has a handler only in this set; in the directory set it is the exit key.
const KeyHandler utility_handlers[10] = {port_utility,   maintenance_utility, dir_utility,
                                         history_utility, delete_utility,      print_utility,
                                         ext_utility,    nullptr,             nullptr,
                                         toggle_utility_keys};

// The heading, the seventy name slots (seven a row) and the hint.
std::array<FormField, MAIN_FIELD_COUNT> main_table()
{
    std::array<FormField, MAIN_FIELD_COUNT> f;
    f[0] = label(1, 25, "Current Personalities -");
    f[1] = input(FIELD_SKIP, 1, 49, 3, 'C', shell.extension, nullptr, nullptr, nullptr);
    f[2] = input(FIELD_SKIP, 2, 25, DIR_HEADER_WIDTH, 'C', shown_dir, nullptr, nullptr, nullptr);
    // The slots fill row by row: slot 16 is in row 4 + 16 / 7 = 6 and, as 16 % 7 is 2, in column
    // 25.
    for (int i = 0; i < NAME_PAGE_SIZE; ++i)
        f[NAME_FIRST_SLOT + i] =
            input(FIELD_RO, static_cast<uint8_t>(4 + i / 7), static_cast<uint8_t>(SLOT_COLUMNS[i % 7]),
                  8, 'C', nullptr, "pers_dir.hlp", nullptr, nullptr);
    f[73] = label(15, 3, "Use the cursor keys to select personality");
    return f;
}

// Must stay above main_form, whose initializer reads its count and order; objects in one source
// file are initialized in the order of their definitions.
FieldTable main_fields(main_table());

DirectoryPage personality_page;

// Changes only the field buffers, starting at first_slot; the caller draws the form.
void put_names(Form* form, int first_slot, const NameSlot* names, int count)
{
    for (int i = 0; i < count; ++i)
        set_slot_text(form->fields[first_slot + i]->buffer, names[i]);
}

}  // namespace

// The entries start out null, and each call here tests its entry first, so the directory also
// works without the channel and band screens.
ScreenEntries screen_entries = {};

Form main_form = {
    .top = 5, .left = 0, .bottom = 20, .right = 79,
    .field_count = main_fields.count,
    .key_labels = directory_labels,
    .key_handlers = directory_handlers,
    .fields = main_fields.order,
    .help_file = "pers_win.hlp",
    .page_proc = page_personalities,
};

// --- Personality directory -----------------------------------------------------

void list_personalities(Form* form)
{
    // The page state is set up completely before page_personalities is called, since that function
    // takes the pattern, the page size and the slots from it.
    DirectoryPage& p = personality_page;
    p.dir = shell.current_dir;
    p.ext = shell.extension;
    p.pattern = name_pattern(p.dir, p.ext);
    p.page_size = NAME_PAGE_SIZE;
    p.first_slot = NAME_FIRST_SLOT;
    // Index 73 is the hint line, right after the last name slot.
    p.last_slot = 73;
    p.first = 0;
    p.count = 0;
    // With first and count at 0, the page-up request serves to read and draw the first page of the
    // new listing.
    page_personalities(nullptr, K_PGUP, form, 0);
}

int page_personalities(char*, int key, Form* form, int)
{
    DirectoryPage& p = personality_page;
    // The move is worked out from the count of the page still shown, so this must come before
    // p.count is overwritten below.
    p.first = static_cast<int16_t>(personality_page_first(p.first, p.count, p.page_size, page_move_of(key)));
    form_clear(form);
    NameSlot names[NAME_PAGE_SIZE];
    p.count = static_cast<int16_t>(read_directory_page(names, p.first, p.page_size, p.pattern));
    put_names(form, p.first_slot, names, p.count);
    // The slots are first all opened again, because the page before may have had fewer names; then
    // those past the last name are closed. With 12 names, the slots from first_slot + 12 on are
    // skipped. The first slot stays open even in an empty folder, so the cursor has a place to
    // stand.
    set_slots_skipped(form, p.first_slot + 1, p.last_slot, false);
    set_slots_skipped(form, p.first_slot + (p.count > 0 ? p.count : 1), p.last_slot, true);
    set_slot_text(shown_dir, path_shown(shell.current_dir, DIR_HEADER_WIDTH));
    form_load(form);
    return form_draw(form);
}

// Starts again at the first page, because list_personalities resets the page state; the page that
// was shown is not kept.
void refresh_directory()
{
    set_slot_text(shown_dir, path_shown(shell.current_dir, DIR_HEADER_WIDTH));
    form_load(&main_form);
    form_draw(&main_form);
    list_personalities(&main_form);
}

// --- Key sets ---------------------------------------------------------------

int toggle_utility_keys(char*, int, Form* form, int)
{
    // In utility mode F10 must arrive as K_F10 to reach the tenth handler, which is this function
    // and leads back to the directory. In directory mode it arrives as K_BACK and leaves the
    // screen. The key code, title, labels, handlers, help file and mode flag have to change
    // together.
    if (shell.utility_mode == 0) {
        key_map[SCAN_F10] = K_F10;
        show_title("Utility", "L1-C");
        form->key_labels = utility_labels;
        form->key_handlers = utility_handlers;
        form->help_file = "utly_win.hlp";
        shell.utility_mode = 1;
    } else {
        key_map[SCAN_F10] = K_BACK;
        show_title("Directory", "L0-A");
        form->key_labels = directory_labels;
        form->key_handlers = directory_handlers;
        form->help_file = "pers_win.hlp";
        shell.utility_mode = 0;
    }
    draw_key_bar(form->key_labels);
    return 1;
}

// --- Change, Program and Read dialogs ------------------------------------------

namespace {

// Runs as the check of the name field: any key but yes is let through with nothing done, and 0 is
// returned only when the name is refused.
int read_radio_into_file(void*, char* buffer, int key, int)
{
    if (!is_yes(key))
        return 1;
    // The reader makes the file: it must be one the directory lists and
    // Change opens again, so a period, a blank or a folder in the name is
    // refused here.
    if (const char* problem = new_file_problem(buffer, shell.extension)) {
        message_box(MESSAGE_ATTR, problem, BOX_WAIT, nullptr);
        return 0;
    }
    // The folder is listed again after the reader has run, since there may be a new file in it.
    if (run_tool(tool_path(shell.program_dir, "qvrrd"), personality_path(buffer)) < 0)
        message_box(MESSAGE_ATTR, "Problem with read", BOX_WAIT, nullptr);
    else
        refresh_directory();
    return 1;
}

int program_radio_from_file(void*, char* buffer, int key, int)
{
    if (!is_yes(key))
        return 1;
    // As for Change: a file of another length is no personality to program.
    static Personality loaded;
    // The loaded data serves this test alone; the writer is given the path. Only a wrong length
    // stops here, and other load results go on to the writer.
    if (personality_load(personality_path(buffer), loaded) == PERSONALITY_WRONG_LENGTH) {
        message_box(MESSAGE_ATTR, "File is not correct type.", BOX_WAIT, nullptr);
        return 0;
    }
    if (run_tool(tool_path(shell.program_dir, "qvrwt"), personality_path(buffer)) < 0)
        message_box(MESSAGE_ATTR, "Problem with write", BOX_WAIT, nullptr);
    else
        refresh_directory();
    return 1;
}

// The name must stay the third field in all three dialogs, because run_confirmation fills
// fields[2]. Its last argument is the callback that does the dialog's work.
FieldTable change_fields({
    label(1, 10, "Change/Edit a File"),
    label(3, 6, "File to be edited:"),
    input(0, 3, 27, 8, 'C', nullptr, "change.hlp", nullptr, open_for_edit),
    label(5, 6, "Are you sure:  Yes - Press F1"),
    label(6, 21, "No  - Press F2"),
});
Form change_form = {
    .top = 10, .left = 20, .bottom = 17, .right = 60,
    .field_count = change_fields.count,
    .key_labels = YES_NO_LABELS,
    .fields = change_fields.order,
    .help_file = "chng_win.hlp",
};

// A radio dialog: its first five lines, then the lines that ask for the
// radio to be connected to the port shown.
std::array<FormField, 10> with_connection_lines(const FormField (&top)[5], void* port_value,
                                                char port_type)
{
    // The port field gets the address of the caller's variable, not a copy, so a port read after
    // the table was built can still be shown. port_type has to suit that variable.
    return {top[0], top[1], top[2], top[3], top[4],
            label(8, 2, "Please be sure the radio is connected"),
            label(9, 2, "to COMM"),
            input(FIELD_SKIP, 9, 9, 1, port_type, port_value, nullptr, nullptr, nullptr),
            label(9, 11, "and that the radio is turned"),
            label(10, 2, "on before pressing F1 'Yes'")};
}

FieldTable program_fields(with_connection_lines(
    {
        label(1, 12, "Program Radio"),
        label(3, 4, "Selected Filename:"),
        input(0, 3, 24, 8, 'C', nullptr, "prog.hlp", nullptr, program_radio_from_file),
        label(5, 4, "Are you sure:  Yes - Press F1"),
        label(6, 19, "No  - Press F2"),
    },
    &shell.config.comm_port, 'B'));
Form program_form = {
    .top = 9, .left = 20, .bottom = 19, .right = 60,
    .field_count = program_fields.count,
    .key_labels = YES_NO_LABELS,
    .fields = program_fields.order,
    .help_file = "prog_win.hlp",
};

FieldTable read_fields(with_connection_lines(
    {
        label(1, 10, "Read Radio into File"),
        label(3, 6, "Enter Filename:"),
        input(FIELD_UPPER, 3, 26, 8, 'C', nullptr, "read.hlp", nullptr, read_radio_into_file),
        label(5, 6, "Are you sure:  Yes - Press F1"),
        label(6, 21, "No  - Press F2"),
    },
    &shell.shown_comm_port, 'U'));
// Apart from its texts this is the Program dialog with another port variable and a name field that
// turns letters into capitals.
Form read_form = {
    .top = 9, .left = 20, .bottom = 19, .right = 60,
    .field_count = read_fields.count,
    .key_labels = YES_NO_LABELS,
    .fields = read_fields.order,
    .help_file = "read_win.hlp",
};

// Shows a confirmation dialog: its title pair, the name field filled (when
// prefill is given), F1 = Yes and F2 = No while it runs; afterwards the
// directory's title again.
void run_confirmation(Form* dialog, const char* name, const char* level, const char* prefill,
                      bool card_port)
{
    show_title(name, level);
    if (!form_open(dialog)) {
        show_title("Directory", "L0-A");
        return;
    }
    // The port is read before form_load so that the connection lines show the port as it is now.
    if (card_port)
        read_card_port(shell);
    if (prefill)
        set_slot_text(dialog->fields[2]->buffer, prefill);
    form_load(dialog);
    form_draw(dialog);
    // F1 and F2 mean yes and no only while form_run is active. The old codes are put back right
    // after it, otherwise the directory's own F1 and F2 would stop working.
    uint8_t f1 = key_map[SCAN_F1];
    uint8_t f2 = key_map[SCAN_F1 + 1];
    key_map[SCAN_F1] = K_YES;
    key_map[SCAN_F1 + 1] = K_NO;
    form_run(dialog, 0);
    key_map[SCAN_F1] = f1;
    key_map[SCAN_F1 + 1] = f2;
    form_close(dialog);
    show_title("Directory", "L0-A");
}

}  // namespace

int change_handler(char* buffer, int, Form* form, int)
{
    // The flag is 0 for the whole dialog, which includes the channel screen that open_for_edit
    // starts from inside it, and is set back to 1 afterwards.
    shell.new_personality = 0;
    run_confirmation(&change_form, "Change Radio", "L1-B", buffer, false);
    shell.new_personality = 1;
    form_draw(form);
    return 1;
}

int program_handler(char* buffer, int, Form* form, int)
{
    // The selected name is offered as the file to program, and the port is read again each time.
    run_confirmation(&program_form, "Program Radio", "L1-D", buffer, true);
    form_draw(form);
    return 1;
}

int read_handler(char*, int, Form* form, int)
{
    // No name is offered, since the user names the file that is to be made.
    run_confirmation(&read_form, "Read Radio", "L1-E", nullptr, true);
    form_draw(form);
    return 1;
}

int open_for_edit(void*, char* buffer, int key, int)
{
    set_slot_text(shell.personality_name, buffer);
    std::string path = personality_path(buffer);
    if (!is_yes(key))
        return 1;
    // Opened for reading and writing: a read-only file cannot be edited.
    FILE* f = file_read_only(path) ? nullptr : file_open(path, "r+b");
    if (!f) {
        message_box(MESSAGE_ATTR, "File does not exist.", BOX_WAIT, nullptr);
        return 0;
    }
    // The file was opened only to test access; personality_load works from the path.
    std::fclose(f);
    // A file of another length, or whose band no band split has, is no
    // personality the editor can take.
    Personality loaded;
    // The file is loaded into a local copy, so a refused one leaves the personality in shell as it
    // was. The band test keeps later uses of the band inside the range below BAND_COUNT.
    if (personality_load(path, loaded) != PERSONALITY_LOADED || loaded.band >= BAND_COUNT) {
        message_box(MESSAGE_ATTR, "File is not correct type.", BOX_WAIT, nullptr);
        return 0;
    }
    shell.personality = loaded;
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        if (shell.personality.channels[i].rx_mhz > 0.0)
            shell.channel_in_use[i] = 1;
    if (screen_entries.channel_screen) {
        // The argument is 0 for an existing personality and 1 when new_handler starts the screen.
        screen_entries.channel_screen(0);
        show_title("Directory", "L0-A");
        refresh_directory();
    }
    return 1;
}

int new_handler(char*, int, Form* form, int)
{
    // Unlike Change, this goes to the channel screen without asking for a name first.
    if (screen_entries.channel_screen) {
        screen_entries.channel_screen(1);
        show_title("Directory", "L0-A");
        refresh_directory();
    }
    form_draw(form);
    return 1;
}

// The band split screen: its frame and keys until the band choice is built.
int setup_handler(char*, int, Form* form, int)
{
    if (screen_entries.band_screen)
        screen_entries.band_screen();
    show_title("Directory", "L0-A");
    form_draw(form);
    return 1;
}

// --- Start-up and exit ----------------------------------------------------------

namespace {

void show_signon()
{
    WINDOW* w = open_window_rect(5, 20, 0, 79);
    if (!w)
        return;
    draw_frame(w, 2, FRAME_SINGLE, 0, 15, 0, 79);
    const char* lines[3] = {PROGRAM_TITLE, "Personalities of QVR-610/620 portable FM radios",
                            "Edit - Program - Read - Print - Maintain"};
    const int rows[3] = {5, 7, 9};
    // Each line is centred on column 40: the last one has 40 characters and starts in column 20.
    for (int i = 0; i < 3; ++i)
        print_at(w, 15, rows[i], 40 - static_cast<int>(std::strlen(lines[i])) / 2, "%s", lines[i]);
    show_window(w);
    delay_cs(55);
    close_window(w);
}

}  // namespace

// Gives 0 when an option was answered or the screen could not be started, and 1 once a session has
// ended.
int shell_main(int argc, char** argv)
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
    // The program's folder stands in as the current one until the main form is open. The help
    // folder is derived from the program's folder, so it does not depend on where the user
    // started.
    shell.program_dir = program_directory();
    shell.help_dir = shell.program_dir + "/HELP";
    shell.current_dir = shell.program_dir;
    help_dir = shell.help_dir;
    if (!screen_start())
        return 0;
    show_signon();
    if (form_open(&main_form)) {
        // Must come before list_personalities, which builds its file pattern from current_dir.
        shell.current_dir = current_directory();
        load_config(shell);
        if (screen_entries.show_band)
            screen_entries.show_band(0);
        list_personalities(&main_form);
        show_title("Directory", "L0-A");
        form_load(&main_form);
        form_draw(&main_form);
        form_run(&main_form, 0);
        form_close(&main_form);
        // Only a configuration that was read is written back: without it the
        // defaults in memory would replace the user's file.
        save_config(shell);
    }
    // Reached also when the main form could not be opened, so the terminal is given back in either
    // case.
    erase_window(title_window);
    screen_stop();
    return 1;
}
