/*
 * Asks which personality to print and where to, then has a separate printer program make the
 * printout. print_dialog runs the form, and output_toggle changes the destination and with it the
 * visible fields. On yes, produce_printout either writes straight to the chosen file or makes a
 * temporary one, which is sent to a device or shown on the screen and then removed. The form, the
 * chosen output and the offered path are kept in file-wide variables, so only one such dialog can
 * be open at a time.
 */
#include "shell/print_dialog.h"

#include <cstdio>
#include <cstring>

#include "ui/checks.h"
#include "screen/help_viewer.h"
#include "platform/platform.h"
#include "platform/ports.h"
#include "platform/printer_port.h"
#include "shell/printing.h"
#include "shell/shell.h"
#include "ui/form_parts.h"
#include "ui/tool_run.h"

namespace {

// These are positions in print_fields; a field added or moved there shifts them.
constexpr int NAME_FIELD = 2;
constexpr int OUTPUT_FIELD = 4;
constexpr int FILE_FIELD = 5;
constexpr int PRINTER_LABEL = 6;
constexpr int PRINTER_FIELD = 7;
constexpr int PORTS_LABEL_1 = 8;
constexpr int PORTS_LABEL_2 = 9;

// Indexed by the PrintOutput value, so both must keep the same order.
const char* const OUTPUT_WORDS[3] = {"Printer", "Screen", "File"};

// The dialog's state while it is open.
PrintOutput output = PRINT_TO_PRINTER;
// The folder given to print_dialog, kept here because output_toggle needs it and cannot get it
// through its parameters.
std::string dialog_dir;
// The output file File filled in. The field holds 35 characters: while it
// shows a longer path by its end, unchanged, the whole path is the one meant.
std::string offered_file;

FormField print_fields[12] = {
    label(1, 12, "Print Personality"),
    label(3, 4, "Personality:"),
    input(FIELD_UPPER, 3, 18, 8, 'C', nullptr, "printper.hlp", "Enter the personality to print",
          nullptr),
    label(4, 6, "Output to:"),
    input(FIELD_RO, 4, 18, 7, 'C', nullptr, "prntdst.hlp", "Press TAB to toggle, F9 for help",
          output_toggle),
    // A path: typed letters keep their case, as in every directory field.
    input(FIELD_TRIM, 6, 3, 35, 'C', nullptr, "prnfile.hlp", "Enter name of file to be generated",
          nullptr),
    label(8, 5, "Printer No:"),
    input(FIELD_FKEYCHECK, 8, 18, 1, 'C', nullptr, "pr_num.hlp", "Enter number of printer to use",
          check_printer_number),
    label(9, 11, "1 - LPT1     3 - COM1"),
    label(10, 11, "2 - LPT2     4 - COM2"),
    label(12, 4, "Are you sure?  Yes - Press F1"),
    label(13, 20, "No - Press F2"),
};
FormField* print_ptrs[12];
Form print_form = {nullptr, nullptr, 5, 20, 20, 60, 12, YES_NO_LABELS, nullptr, print_ptrs,
                   "printwn.hlp", nullptr};

// A hidden field is never visited and shows nothing: its colour is 0 and
// its text blanks (the screen would still show text drawn in colour 0). The
// label texts and the printer number come back when it is shown again.
const char* const BLANKS = "                                   ";
// Filled the first time a label is shown or hidden, before its text can be replaced by blanks.
const char* label_text[12];
char printer_digits[FIELD_MAX_WIDTH + 1] = "1";

void set_label_shown(int index, bool shown)
{
    FormField& f = print_fields[index];
    if (!label_text[index])
        label_text[index] = f.text;
    f.attr = shown ? LABEL_ATTR : 0;
    // Points into BLANKS so that just as many blanks remain as the label has characters: "Printer
    // No:" has 11, so it starts at 35 - 11 = 24. A label handled here may therefore not be longer
    // than 35.
    f.text = shown ? label_text[index] : BLANKS + (35 - std::strlen(label_text[index]));
}

void set_input_shown(FormField& f, bool shown, char* keep)
{
    // The old state decides whether text is saved or restored. With printer 3 chosen, going to
    // Screen saves "3"; going on to File finds the field already hidden and does not save its
    // blanks over it.
    bool was_shown = !(f.flags & FIELD_SKIP);
    f.attr = shown ? FIELD_ATTR : 0;
    f.attr_extra = shown ? FIELD_BRIGHT : 0;
    if (shown) {
        f.flags = static_cast<uint8_t>(f.flags & ~FIELD_SKIP);
        if (!was_shown && keep)
            std::snprintf(f.buffer, sizeof f.buffer, "%s", keep);
    } else {
        f.flags |= FIELD_SKIP;
        if (was_shown && keep)
            std::snprintf(keep, FIELD_MAX_WIDTH + 1, "%s", f.buffer);
        std::memset(f.buffer, ' ', field_width(&f));
        f.buffer[field_width(&f)] = '\0';
    }
}

// Which fields the output choice shows: the file name for File, the
// printer number with its labels for Printer, neither for Screen.
void apply_visibility()
{
    bool printer = output == PRINT_TO_PRINTER;
    // The file name is not kept: the field comes back blank, and output_toggle then writes a path
    // into it.
    set_input_shown(print_fields[FILE_FIELD], output == PRINT_TO_FILE, nullptr);
    set_label_shown(PRINTER_LABEL, printer);
    set_input_shown(print_fields[PRINTER_FIELD], printer, printer_digits);
    set_label_shown(PORTS_LABEL_1, printer);
    set_label_shown(PORTS_LABEL_2, printer);
}

void set_buffer(FormField& f, const std::string& text)
{
    // Cuts the text to the field's width, which may be less than the buffer holds.
    std::snprintf(f.buffer, sizeof f.buffer, "%.*s", field_width(&f), text.c_str());
}

int field_printer_number()
{
    return printer_number(print_fields[PRINTER_FIELD].buffer);
}

void show(const char* text, int mode)
{
    message_box(MESSAGE_ATTR, text, mode, nullptr);
}

// "Printout being generated" while the printer program runs; "Problem with
// Print" when it cannot be started or did not make the printout (any exit
// status but 0). True when the printout was made.
bool generate(const std::string& tool_path, const std::string& personality_path,
              const std::string& output_path)
{
    show("Printout being generated", BOX_BUSY);
    int status = run_printer(tool_path, personality_path, output_path);
    if (status == 0)
        return true;
    show("Problem with Print", BOX_WAIT);
    return false;
}

}  // namespace

int output_toggle(void*, char*, int key, int)
{
    // Keys other than Tab are let through with 1 and change nothing.
    if ((key & 0xFF) != K_TAB)
        return 1;
    // Goes round from Printer to Screen to File and back to Printer.
    output = static_cast<PrintOutput>((output + 1) % 3);
    set_buffer(print_fields[OUTPUT_FIELD], OUTPUT_WORDS[output]);
    // Must come before the path is filled in, since hiding the file field overwrites its buffer
    // with blanks.
    apply_visibility();
    if (output == PRINT_TO_FILE) {
        // The path is built anew each time File is reached, from the name as it stands then:
        // "/home/u/pers" and "RADIO1" give "/home/u/pers/RADIO1.LST". What was typed in the field
        // before is replaced.
        std::string path = dialog_dir;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += print_fields[NAME_FIELD].buffer;
        path += ".LST";
        set_buffer(print_fields[FILE_FIELD],
                   path_shown(path, static_cast<size_t>(field_width(&print_fields[FILE_FIELD]))));
        offered_file = path;
    }
    if (print_form.window)
        form_draw(&print_form);
    return 0;
}

int check_printer_number(void*, char* buffer, int, int)
{
    int n = printer_number(buffer);
    if (n < 1 || n > 4) {
        show("Invalid Device Number", BOX_WAIT);
        return 0;
    }
    // Numbers 3 and 4 stand for COM1 and COM2, which have a check of their own that takes the
    // port's digit.
    if (n == 3)
        return check_comm_port('1');
    if (n == 4)
        return check_comm_port('2');
    return 1;
}

int printer_status_ok(int port)
{
    // Port 2 means LPT2, and any other number means LPT1, so callers pass only 1 or 2.
    const char* problem =
        printer_status_problem(printer_status_byte(port_device(port == 2 ? PORT_LPT2 : PORT_LPT1)));
    if (!problem)
        return 1;
    show(problem, BOX_WAIT);
    return 0;
}

int check_printer_ready(int number)
{
    if (number == 1 || number == 2)
        return printer_status_ok(number);
    // The serial ports are accepted without a status query, which is made only for LPT1 and LPT2.
    if (number == 3 || number == 4)
        return 1;
    show("GENERAL ERROR", BOX_WAIT);
    return 0;
}

int check_free_space()
{
    const char* problem = free_space_problem(shell.help_dir);
    if (!problem)
        return 1;
    show(problem, BOX_WAIT);
    return 0;
}

void send_to_device(const std::string& text_path)
{
    // Printer number n is entry n - 1, in the order of the dialog's two lines of port labels.
    static const PortName DEVICES[4] = {PORT_LPT1, PORT_LPT2, PORT_COM1, PORT_COM2};
    int n = field_printer_number();
    if (n < 1 || n > 4)
        return;
    // The printer is asked again, because its state may have changed while the printout was being
    // made.
    if (n <= 2 && !printer_status_ok(n))
        return;
    const char* problem = copy_printout(text_path, port_device(DEVICES[n - 1]));
    if (problem)
        show(problem, BOX_WAIT);
}

int produce_printout(const std::string& tool_path, const std::string& personality_path)
{
    if (output == PRINT_TO_FILE) {
        std::string out = print_fields[FILE_FIELD].buffer;
        size_t width = static_cast<size_t>(field_width(&print_fields[FILE_FIELD]));
        // A path of 50 characters shows only its end in the field. If the field still shows
        // exactly that, the full path is used; if the user has edited it, the text in the field
        // counts.
        if (offered_file.size() > width && path_shown(offered_file, width) == out)
            out = offered_file;
        if (!check_path(out) || !check_free_space())
            return 0;
        // The question comes only after the path has been accepted, and any answer but yes leaves
        // the existing file alone.
        if (file_exists(out)) {
            show("The file already exists!...Overwrite?! (Y/N)", BOX_CHOICE);
            if (!read_yes_no())
                return 0;
        }
        if (!generate(tool_path, personality_path, out))
            return 0;
        message_box_brief(MESSAGE_ATTR, "Printout written to file.");
        return 1;
    }

    // Tested before anything is made, so a printer that is not ready costs no run of the printer
    // program.
    if (output == PRINT_TO_PRINTER && !check_printer_ready(field_printer_number()))
        return 0;
    // The temporary file is made in the help folder, which may not exist yet.
    if (!is_directory(shell.help_dir))
        make_directory(shell.help_dir);
    if (!check_free_space())
        return 0;
    std::string temp;
    if (!printout_temp_create(shell.help_dir, temp)) {
        show("Could not open temporary file.", BOX_WAIT);
        return 0;
    }
    bool made = generate(tool_path, personality_path, temp);
    // Without the printer program the file holds no printout: it goes at
    // once, so that nothing empty is printed or shown.
    if (!made)
        printout_temp_remove(temp);
    if (output == PRINT_TO_PRINTER)
        send_to_device(temp);
    else if (made)
        help_show(print_form.window, path_name(temp).c_str(), K_WINDOW_HELP);
    else
        show("Could not display file.", BOX_WAIT);
    printout_temp_remove(temp);
    return made ? 1 : 0;
}

void print_dialog(const char* name, const std::string& dir, const char* ext,
                  const std::string& tool_dir, const char* tool_name)
{
    for (int i = 0; i < 12; ++i)
        print_ptrs[i] = &print_fields[i];
    // Each opening starts with Printer and number 1, whatever was chosen the last time. This is
    // done before the form is opened, so that the right fields are visible from the start.
    output = PRINT_TO_PRINTER;
    set_buffer(print_fields[OUTPUT_FIELD], OUTPUT_WORDS[output]);
    std::snprintf(printer_digits, sizeof printer_digits, "1");
    apply_visibility();
    dialog_dir = dir;

    SavedKeys saved = save_function_keys();
    set_dialog_keys(K_NO);
    if (!form_open(&print_form)) {
        // The keys go back before the message, as the dialog they were set for is not there.
        restore_function_keys(saved);
        show("Unable to open print window", BOX_WAIT);
        return;
    }
    set_buffer(print_fields[NAME_FIELD], name ? name : "");
    set_buffer(print_fields[PRINTER_FIELD], "1");
    form_load(&print_form);
    form_draw(&print_form);

    for (;;) {
        int code = form_run(&print_form, OUTPUT_FIELD);
        if (code == K_NO || code == K_BACK)
            break;
        if (code != K_YES)
            continue;
        // A refused path or a missing file leads back to the dialog with its entries kept. Once
        // produce_printout has been called the dialog ends, whatever the result.
        std::string personality = make_path(dir, print_fields[NAME_FIELD].buffer, ext);
        if (!check_path(personality))
            continue;
        if (!file_exists(personality)) {
            show("File does not exist.", BOX_WAIT);
            continue;
        }
        produce_printout(tool_path(tool_dir, tool_name), personality);
        break;
    }
    form_close(&print_form);
    restore_function_keys(saved);
}

int print_utility(char* buffer, int, Form* form, int)
{
    show_title("Print", "L2-J");
    print_dialog(buffer, shell.current_dir, shell.extension, shell.program_dir, "qvrpt");
    show_title("Utility", "L1-C");
    // The form may be null here; then nothing is drawn again.
    if (form)
        form_draw(form);
    return 1;
}
