// The main program qvr: its start-up and exit, the directory screen with its
// two function-key sets, the Change, Program and Read dialogs, and the
// utilities (port, directory, delete, extension).
#pragma once

#include <functional>
#include <string>

#include "screen/form.h"
#include "ui/name_grid.h"
#include "ui/shell_state.h"

// --- The screens beside the directory screen ------------------------------

// The editor and maintenance are built beside the directory screen, not
// below it; qvr's main connects them here, each handed the shared state.
struct ScreenEntries {
    void (*band_screen)(ShellState& state);   // the Setup screen
    void (*channel_screen)(ShellState& state, int new_personality);
    void (*maintenance)(const ShellState& state);   // F2 of the utility key set
};

// Runs the program from start to end on the state qvr hands it; the exit
// code: 1, or 0 when the screen cannot be started.
int shell_main(ShellState& state, const ScreenEntries& entries, int argc, char** argv);

// --- The directory screen --------------------------------------------------

constexpr int MAIN_FIELD_COUNT = 74;

// The directory screen while qvr runs: the context of its form and of its
// dialogs, through which their handlers and checks reach the shared state.
struct Directory {
    ShellState& state;
    const ScreenEntries& entries;
    char shown_dir[FIELD_MAX_WIDTH + 1] = "";   // current_dir as the header shows it
    bool utility_keys = false;                  // the utility key set is on
    DirectoryPage page{};
    FieldTable<MAIN_FIELD_COUNT> fields{};
    Form form{};
};

// The directory screen a form (the directory screen's or a dialog's) runs
// for.
inline Directory& directory_of(Form* form)
{
    return *static_cast<Directory*>(form->context);
}

// Lists the personalities of current_dir with extension (the folder is read
// here, once) and shows the first page.
void list_personalities(Directory& d);
// Page procedure of the directory screen (PgUp, PgDn): pages through what
// list_personalities read.
int page_personalities(char* buffer, int key, Form* form, int field_index);
// Reloads and redraws the directory screen from its first page.
void refresh_directory(Directory& d);

// Function-key handlers of the directory screen.
int setup_handler(char* buffer, int key, Form* form, int field_index);
int change_handler(char* buffer, int key, Form* form, int field_index);
int toggle_utility_keys(char* buffer, int key, Form* form, int field_index);
int program_handler(char* buffer, int key, Form* form, int field_index);
int read_handler(char* buffer, int key, Form* form, int field_index);

// F4 of the directory set: the editor on a new personality.
int new_handler(char* buffer, int key, Form* form, int field_index);

// --- Utilities -------------------------------------------------------------

int port_utility(char* buffer, int key, Form* form, int field_index);
int dir_utility(char* buffer, int key, Form* form, int field_index);
int delete_utility(char* buffer, int key, Form* form, int field_index);
int ext_utility(char* buffer, int key, Form* form, int field_index);
int maintenance_utility(char* buffer, int key, Form* form, int field_index);
// F4 of the utility keys: the radio history of the selected file.
int history_utility(char* buffer, int key, Form* form, int field_index);

// Each returns 1 when the change was made, 0 otherwise.
int port_dialog(char* digit);
int dir_dialog(std::string& dir);
int delete_dialog(const char* name, const std::string& dir, const char* ext, long size,
                  const std::function<void()>& after_delete);
int ext_dialog(char* ext, const std::function<void()>& after_change);

// 1 when the port of the digit ('1' or '2') is present; else shows
// "  Invalid port entered" and returns 0.
int check_comm_port(char digit);
// The presence rule on the two serial base addresses of the machine.
bool comm_port_present(char digit, unsigned first_base, unsigned second_base);

// Creates the directory named by text and every missing one above it;
// errors (such as an existing directory) are ignored.
void create_directories(const std::string& text);
