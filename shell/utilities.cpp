/*
 * Runs the port, directory, delete and extension dialogs, and the function-key handlers that start
 * them. A dialog opens its form, puts the present value in a field, runs the form and, once the
 * user has confirmed, writes the result to the caller's variable or carries out the deletion. The
 * handlers reach the shared state through the form's context, pass parts of it to the dialog and
 * afterwards restore the title and redraw the form they were called from. Forms, field tables and
 * their buffers are file-level objects, so a field's text can still be read after its form is
 * closed.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/checks.h"
#include "radiolink/comm_port.h"
#include "platform/platform.h"
#include "platform/port_access.h"
#include "platform/ports.h"
#include "shell/shell.h"
#include "ui/form_parts.h"

namespace {

constexpr const char* SURE_YES = "Are you sure?  Yes - Press F1";

// --- Dialog tables ----------------------------------------------------------

// The device each COM name maps to, and whether it is there: "COM1
// /dev/ttyUSB0  present".
constexpr size_t COM_LINE_WIDTH = 36;
// The last two labels of the port form are built on these buffers; show_com_devices fills them
// before the form is drawn.
char com_lines[2][COM_LINE_WIDTH + 1];
FieldTable port_fields({
    label(1, 8, "Communications Port Setup"),
    label(3, 14, "COMM Port"),
    input(0, 3, 25, 1, nullptr, "chg_port.hlp", "Enter the COMM Port ID", nullptr),
    label(5, 6, SURE_YES),
    label(6, 22, "No - Press F2"),
    name_label(8, 3, com_lines[0]),
    name_label(9, 3, com_lines[1]),
});
Form port_form = {
    .top = 9, .left = 20, .bottom = 19, .right = 60,
    .field_count = port_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_BACK_KEYS,
    .fields = port_fields.order,
    .help_file = "portwind.hlp",
};

constexpr size_t DIR_WIDTH = 36;
int change_dir_check(Form* form, char* buffer, int key, int field_index);
FieldTable dir_fields({
    label(1, 12, "Change Directory"),
    input(FIELD_TRIM | FIELD_NAME, 3, 3, DIR_WIDTH, nullptr, "dir.hlp", "Enter desired directory",
          change_dir_check),
    label(5, 5, SURE_YES),
    label(6, 20, "No  - Press F2"),
});
Form dir_form = {
    .top = 9, .left = 20, .bottom = 17, .right = 60,
    .field_count = dir_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_NO_KEYS,
    .fields = dir_fields.order,
    .help_file = "dirwnd.hlp",
};

// A nonzero result accepts the field. The name is judged only when the key confirms, so a bad name
// does not keep the user from backing out.
int delete_name_check(Form*, char* buffer, int key, int)
{
    return !is_yes(key) || check_name(buffer);
}

FieldTable delete_fields({
    label(1, 13, "Delete File"),
    label(3, 5, "Delete the file"),
    input(FIELD_UPPER | FIELD_TRIM | FIELD_NAME, 3, 23, 8, nullptr, "del_file.hlp", nullptr,
          delete_name_check),
    label(5, 3, "Are you sure?   Yes - Press F1"),
    label(6, 19, "No  - Press F2"),
});
Form delete_form = {
    .top = 9, .left = 20, .bottom = 17, .right = 60,
    .field_count = delete_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_BACK_KEYS,
    .fields = delete_fields.order,
    .help_file = "del_wind.hlp",
};

// Same rule as delete_name_check: any key that does not confirm passes, whatever the field holds.
int extension_check(Form*, char* buffer, int key, int)
{
    return !is_yes(key) || check_extension(buffer);
}

FieldTable ext_fields({
    label(1, 12, "Change Extension"),
    label(3, 4, "Enter file name extension -"),
    input(FIELD_UPPER | FIELD_TRIM, 3, 34, 3, nullptr, "ext.hlp", "Enter desired extension",
          extension_check),
    label(5, 4, SURE_YES),
    label(6, 19, "No  - Press F2"),
});
Form ext_form = {
    .top = 9, .left = 20, .bottom = 17, .right = 60,
    .field_count = ext_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_BACK_KEYS,
    .fields = ext_fields.order,
    .help_file = "extwind.hlp",
};

}  // namespace

// --- Port ---------------------------------------------------------------------

bool comm_port_present(char digit, unsigned first_base, unsigned second_base)
{
    // COM2 is accepted from either slot. A machine whose one port sits at 0x2F8, with first_base
    // 0x2F8 and second_base 0, has port '2' but not port '1'. Any other digit is refused.
    if (digit == '1')
        return first_base == 0x3F8;
    if (digit == '2')
        return second_base == 0x2F8 || first_base == 0x2F8;
    return false;
}

int check_comm_port(char digit)
{
    if (comm_port_present(digit, comm_base_address(1), comm_base_address(2)))
        return 1;
    message_box(MESSAGE_ATTR, "  Invalid port entered", BOX_WAIT, nullptr);
    return 0;
}

void show_com_devices()
{
    for (int i = 0; i < 2; ++i) {
        std::string device = port_device(i == 0 ? PORT_COM1 : PORT_COM2);
        PortAccess access = port_access_check(device);
        std::string state = access.problem == PORT_USABLE ? "present" : port_access_reason(access);
        std::string head = i == 0 ? "COM1 " : "COM2 ";
        // The 2 stands for the blanks between path and state. With "present" used is 5 + 2 + 7 =
        // 14, which leaves 36 - 14 = 22 characters for the path. A long reason can use up the
        // line: the path then gets 0, and snprintf cuts the text at 36 characters.
        size_t used = head.size() + 2 + state.size();
        std::string shown = path_shown(device, COM_LINE_WIDTH > used ? COM_LINE_WIDTH - used : 0);
        std::snprintf(com_lines[i], sizeof com_lines[i], "%s%s  %s", head.c_str(), shown.c_str(),
                      state.c_str());
    }
}

// digit is both the value offered and the result, and is written only after check_comm_port has
// accepted the entry. A refused port runs the same form again; leaving with anything but K_YES
// returns 0 and keeps digit as it was.
int port_dialog(char* digit)
{
    if (!form_open(&port_form))
        return 0;
    form_load(&port_form);
    port_fields[2].buffer[0] = *digit;
    port_fields[2].buffer[1] = '\0';
    show_com_devices();
    form_draw(&port_form);
    int stored = 0;
    while (form_run(&port_form, 0) == K_YES) {
        if (check_comm_port(port_fields[2].buffer[0])) {
            *digit = port_fields[2].buffer[0];
            stored = 1;
            break;
        }
    }
    form_close(&port_form);
    return stored;
}

int port_utility(char*, int, Form* form, int)
{
    ShellState& state = directory_of(form).state;
    show_title("Port", "L2-G");
    // The port number is turned into its character and back: 1 + 0x30 is '1', and '2' - 0x30 is 2.
    // The dialog's result is not needed, because an abandoned dialog leaves digit alone and the
    // same number is stored and saved again.
    char digit = static_cast<char>(state.config.comm_port + 0x30);
    port_dialog(&digit);
    state.config.comm_port = static_cast<uint8_t>(digit - 0x30);
    save_config(state);
    show_title("Utility", "L1-C");
    form_draw(form);
    return 1;
}

// --- Change Directory -----------------------------------------------------------

void create_directories(const std::string& text)
{
    // Every directory above the last one, from the top; a leading "/" names
    // the root, which exists.
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] == '/' && text[i - 1] != '/')
            make_directory(text.substr(0, i));
    // For "/a/b//c" the loop makes "/a" and "/a/b", skipping the second slash of the pair, and
    // this call makes the full path. No result is looked at here; change_dir_check learns the
    // outcome by changing to the directory.
    make_directory(text);
}

namespace {

// The field holds 36 characters: when it still shows the longer directory
// the dialog was opened with (by its end), unchanged, that whole directory
// is meant, not a folder named "...".
bool shows_offered_dir(const std::string& offered_dir, const char* buffer)
{
    // A directory of up to 36 characters fits the field whole and counts as typed text; from 37 on
    // it can be recognised by its shortened form.
    return offered_dir.size() > DIR_WIDTH && path_shown(offered_dir, DIR_WIDTH) == buffer;
}

// The dialog's context is the directory it was opened with.
int change_dir_check(Form* form, char* buffer, int key, int)
{
    // This check does the dialog's real work: on the confirming key it changes the working
    // directory, after creating it if the user agrees, and returns 0 when that fails or the user
    // declines. dir_dialog afterwards only records the result.
    if (!is_yes(key))
        return 1;
    const std::string& offered_dir = *static_cast<const std::string*>(form->context);
    if (shows_offered_dir(offered_dir, buffer) && change_directory(offered_dir))
        return 1;
    if (!check_directory(buffer))
        return 0;
    if (change_directory(buffer))
        return 1;
    message_box(MESSAGE_ATTR, "Dir doesn't exist, Press 'Y' to create, 'N' to continue.",
                BOX_CHOICE, nullptr);
    if (!read_yes_no())
        return 0;
    create_directories(buffer);
    if (change_directory(buffer))
        return 1;
    message_box(MESSAGE_ATTR, "Unable to create directory.", BOX_WAIT, nullptr);
    return 0;
}

}  // namespace

int dir_dialog(std::string& dir)
{
    if (!form_open(&dir_form))
        return 0;
    form_draw(&dir_form);
    std::string offered_dir = dir;
    // The context points to a local copy, so it is good only until this function returns and is
    // set anew at each opening. The copy also keeps the opening value for the comparison made
    // after the form has closed.
    dir_form.context = &offered_dir;
    set_slot_text(dir_fields[1].buffer, path_shown(dir, DIR_WIDTH));
    form_draw(&dir_form);
    int code = form_run(&dir_form, 0);
    form_close(&dir_form);
    if (code != K_YES)
        return 0;
    // The validator has made the text the working directory. A relative
    // text is kept as the absolute directory it named, so that the listing
    // does not look for it again below itself.
    std::string typed = dir_fields[1].buffer;
    if (shows_offered_dir(offered_dir, typed.c_str()))
        return 1;   // the directory stays
    // current_directory is right here because change_dir_check has already moved there: "data"
    // confirmed in "/srv" is kept as "/srv/data".
    dir = typed[0] == '/' ? typed : current_directory();
    return 1;
}

int dir_utility(char*, int, Form* form, int)
{
    Directory& d = directory_of(form);
    show_title("Change Dir", "L2-H");
    dir_dialog(d.state.current_dir);
    // The list is read again even when the dialog was abandoned.
    refresh_directory(d);
    show_title("Utility", "L1-C");
    form_draw(form);
    return 1;
}

// --- Delete -----------------------------------------------------------------

int delete_dialog(const char* name, const std::string& dir, const char* ext, long size,
                  const std::function<void()>& after_delete)
{
    // Deleting takes two confirmations, the form's yes key and then 'Y'. A 'N', a missing file, a
    // wrong length or a failed deletion goes back to the form; leaving the form with another key
    // ends the loop and returns 0.
    if (!form_open(&delete_form))
        return 0;
    set_slot_text(delete_fields[2].buffer, name);
    form_draw(&delete_form);
    int done = 0;
    while (!done && form_run(&delete_form, 0) == K_YES) {
        message_box(MESSAGE_ATTR, "Press 'Y' to Delete, 'N' to quit.", BOX_CHOICE, nullptr);
        if (!read_yes_no())
            continue;
        std::string path = make_path(dir, delete_fields[2].buffer, ext);
        long length = file_length(path);
        if (length < 0) {
            message_box(MESSAGE_ATTR, "File not found.", BOX_WAIT, nullptr);
            continue;
        }
        // The exact length serves as the type test: a file one byte longer or shorter than size is
        // kept, even if its extension matches.
        if (length != size) {
            message_box(MESSAGE_ATTR, "File is not correct type.", BOX_WAIT, nullptr);
            continue;
        }
        // A read-only file is kept, as the read-only mark asks.
        if (file_read_only(path) || !file_delete(path)) {
            message_box(MESSAGE_ATTR, "Could not delete file.", BOX_WAIT, nullptr);
            continue;
        }
        // The callback runs while the dialog is still open, since form_close comes after the loop.
        // An empty function is allowed.
        if (after_delete)
            after_delete();
        done = 1;
    }
    form_close(&delete_form);
    return done;
}

int delete_utility(char* buffer, int, Form* form, int)
{
    Directory& d = directory_of(form);
    show_title("Delete", "L2-I");
    // buffer supplies the name the dialog opens with; the user may type another before confirming.
    delete_dialog(buffer, d.state.current_dir, d.state.extension, PERSONALITY_SIZE,
                  [&] { refresh_directory(d); });
    show_title("Utility", "L1-C");
    form_draw(form);
    return 1;
}

// --- Change Extension -------------------------------------------------------------

int ext_dialog(char* ext, const std::function<void()>& after_change)
{
    // ext must have room for four characters, three of text and the terminator. It is written only
    // on K_YES.
    if (!form_open(&ext_form))
        return 0;
    set_slot_text(ext_fields[2].buffer, ext);
    form_draw(&ext_form);
    int changed = 0;
    if (form_run(&ext_form, 0) == K_YES) {
        // strncpy adds no terminator when the field holds three characters, such as "ABC", and
        // fills up with zeros for a shorter text; the next line ends the string in both cases.
        std::strncpy(ext, ext_fields[2].buffer, 3);
        ext[3] = '\0';
        // ext already holds the new text here, so the refresh that ext_utility passes in lists by
        // the new extension.
        if (after_change)
            after_change();
        changed = 1;
    }
    form_close(&ext_form);
    return changed;
}

int ext_utility(char*, int, Form* form, int)
{
    Directory& d = directory_of(form);
    show_title("Change Ext", "L2-K");
    ext_dialog(d.state.extension, [&] { refresh_directory(d); });
    show_title("Utility", "L1-C");
    form_draw(form);
    return 1;
}

// --- Maintenance ----------------------------------------------------------------

int maintenance_utility(char*, int, Form* form, int)
{
    Directory& d = directory_of(form);
    // With no maintenance screen connected the key does nothing, not even a redraw.
    if (!d.entries.maintenance)
        return 1;
    d.entries.maintenance(d.state);
    show_title("Utility", "L1-C");
    form_draw(form);
    draw_key_bar(form->key_labels);
    return 1;
}
