#include "shell/print_dialog.h"

#include <cstdio>
#include <cstring>

#include "ui/checks.h"
#include "common/text.h"
#include "screen/help_viewer.h"
#include "platform/platform.h"
#include "platform/ports.h"
#include "platform/printer_port.h"
#include "shell/printing.h"
#include "shell/shell.h"
#include "ui/form_parts.h"
#include "ui/tool_run.h"

namespace {

// Where the printout goes; Tab on "Output to:" steps through them in order.
enum PrintOutput : unsigned char { PRINT_TO_PRINTER = 0, PRINT_TO_SCREEN = 1, PRINT_TO_FILE = 2 };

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

int output_toggle(Form* form, char* buffer, int key, int field_index);
int check_printer_number(Form* form, char* buffer, int key, int field_index);

FieldTable print_fields({
    label(1, 12, "Print Personality"),
    label(3, 4, "Personality:"),
    input(FIELD_UPPER | FIELD_NAME, 3, 18, 8, nullptr, "printper.hlp",
          "Enter the personality to print", nullptr),
    label(4, 6, "Output to:"),
    input(FIELD_RO, 4, 18, 7, nullptr, "prntdst.hlp", "Press TAB to toggle, F9 for help",
          output_toggle),
    // A path: typed letters keep their case, as in every directory field.
    input(FIELD_TRIM | FIELD_NAME, 6, 3, 35, nullptr, "prnfile.hlp",
          "Enter name of file to be generated", nullptr),
    label(8, 5, "Printer No:"),
    input(FIELD_FKEYCHECK, 8, 18, 1, nullptr, "pr_num.hlp", "Enter number of printer to use",
          check_printer_number),
    label(9, 11, "1 - LPT1     3 - COM1"),
    label(10, 11, "2 - LPT2     4 - COM2"),
    label(12, 4, "Are you sure?  Yes - Press F1"),
    label(13, 20, "No - Press F2"),
});
Form print_form = {
    .top = 5, .left = 20, .bottom = 20, .right = 60,
    .field_count = print_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_NO_KEYS,
    .fields = print_fields.order,
    .help_file = "printwn.hlp",
};

// The dialog while it is open: the form's context.
struct PrintDialog {
    std::string dir;        // of the personalities
    std::string help_dir;   // where a printout for the screen or a printer is made
    PrintOutput output = PRINT_TO_PRINTER;
    // The output file File filled in. The field holds 35 characters: while
    // it shows a longer path by its end, unchanged, the whole path is the one
    // meant.
    std::string offered_file{};
};

// Which fields the output choice shows: the file name for File, the
// printer number with its labels for Printer, neither for Screen.
void apply_visibility(Form* form, PrintOutput output)
{
    bool printer = output == PRINT_TO_PRINTER;
    field_set_hidden(form->fields[FILE_FIELD], output != PRINT_TO_FILE);
    for (int i : {PRINTER_LABEL, PRINTER_FIELD, PORTS_LABEL_1, PORTS_LABEL_2})
        field_set_hidden(form->fields[i], !printer);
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

int output_toggle(Form* form, char*, int key, int)
{
    if ((key & 0xFF) != K_TAB)
        return 1;
    PrintDialog& d = *static_cast<PrintDialog*>(form->context);
    d.output = static_cast<PrintOutput>((d.output + 1) % 3);
    set_buffer(*form->fields[OUTPUT_FIELD], OUTPUT_WORDS[d.output]);
    apply_visibility(form, d.output);
    if (d.output == PRINT_TO_FILE) {
        FormField& file = *form->fields[FILE_FIELD];
        std::string path = d.dir;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += form->fields[NAME_FIELD]->buffer;
        path += ".LST";
        set_buffer(file, path_shown(path, static_cast<size_t>(field_width(&file))));
        d.offered_file = path;
    }
    form_draw(form);
    return 0;
}

int check_printer_number(Form*, char* buffer, int, int)
{
    int n = printer_number(buffer);
    if (n < 1 || n > 4) {
        show("Invalid Device Number", BOX_WAIT);
        return 0;
    }
    if (n == 3)
        return check_comm_port('1');
    if (n == 4)
        return check_comm_port('2');
    return 1;
}

// The message for a printer's problem, with the queue it concerns on its
// second line.
void show_printer_problem(const char* problem, const std::string& device)
{
    std::string queue = printer_queue_line(device);
    message_box(MESSAGE_ATTR, problem, BOX_WAIT, queue.empty() ? nullptr : queue.c_str());
}

// 1 when parallel printer 1 or 2 is ready; 0 after its status message.
int printer_status_ok(int port)
{
    std::string device = printer_device(port == 2 ? PORT_LPT2 : PORT_LPT1);
    const char* problem = printer_status_problem(printer_status(device));
    if (!problem)
        return 1;
    show_printer_problem(problem, device);
    return 0;
}

// 1 when printer 1..4 can take a printout; 0 after the message why not.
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

// 1 when the help folder's file system has room; 0 after the message.
int check_free_space(const std::string& help_dir)
{
    const char* problem = free_space_problem(help_dir);
    if (!problem)
        return 1;
    show(problem, BOX_WAIT);
    return 0;
}

// Copies the printout file to the dialog's printer; a queue gets it as one
// job titled title.
void send_to_device(const std::string& text_path, const std::string& title)
{
    static const PortName DEVICES[4] = {PORT_LPT1, PORT_LPT2, PORT_COM1, PORT_COM2};
    int n = field_printer_number();
    if (n < 1 || n > 4)
        return;
    if (n <= 2 && !printer_status_ok(n))
        return;
    std::string device = n <= 2 ? printer_device(DEVICES[n - 1]) : port_device(DEVICES[n - 1]);
    std::string queue;
    if (!device_is_queue(device, queue)) {
        if (const char* problem = copy_printout(text_path, device))
            show(problem, BOX_WAIT);
        return;
    }
    QueueJob job;
    if (const char* problem = queue_printout(text_path, queue, title, job)) {
        show_printer_problem(problem, device);
        return;
    }
    std::string sent =
        "Printout sent to " + shown_utf8(job.queue) + " (job " + std::to_string(job.id) + ").";
    message_box_brief(MESSAGE_ATTR, sent.c_str());
}

// Runs the printer program and sends its output where the dialog says.
// Nonzero when the printout was made.
int produce_printout(const PrintDialog& d, const std::string& tool_path,
                     const std::string& personality_path)
{
    if (d.output == PRINT_TO_FILE) {
        std::string out = print_fields[FILE_FIELD].buffer;
        size_t width = static_cast<size_t>(field_width(&print_fields[FILE_FIELD]));
        if (d.offered_file.size() > width && path_shown(d.offered_file, width) == out)
            out = d.offered_file;
        if (!check_path(out) || !check_free_space(d.help_dir))
            return 0;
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

    if (d.output == PRINT_TO_PRINTER && !check_printer_ready(field_printer_number()))
        return 0;
    if (!is_directory(d.help_dir))
        make_directory(d.help_dir);
    if (!check_free_space(d.help_dir))
        return 0;
    std::string temp;
    if (!printout_temp_create(d.help_dir, temp)) {
        show("Could not open temporary file.", BOX_WAIT);
        return 0;
    }
    bool made = generate(tool_path, personality_path, temp);
    // Without the printer program the file holds no printout: it goes at
    // once, so that nothing empty is printed or shown.
    if (!made)
        printout_temp_remove(temp);
    if (d.output == PRINT_TO_PRINTER)
        send_to_device(temp, "Personality " + path_name(personality_path));
    else if (made)
        help_show(print_form.window, path_name(temp).c_str(), K_WINDOW_HELP);
    else
        show("Could not display file.", BOX_WAIT);
    printout_temp_remove(temp);
    return made ? 1 : 0;
}

}  // namespace

void print_dialog(const char* name, const std::string& dir, const char* ext,
                  const std::string& tool_dir, const char* tool_name, const std::string& help_dir)
{
    PrintDialog d{dir, help_dir};
    set_buffer(print_fields[OUTPUT_FIELD], OUTPUT_WORDS[d.output]);
    apply_visibility(&print_form, d.output);

    if (!form_open(&print_form)) {
        show("Unable to open print window", BOX_WAIT);
        return;
    }
    print_form.context = &d;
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
        std::string personality = make_path(dir, print_fields[NAME_FIELD].buffer, ext);
        if (!check_path(personality))
            continue;
        if (!file_exists(personality)) {
            show("File does not exist.", BOX_WAIT);
            continue;
        }
        produce_printout(d, tool_path(tool_dir, tool_name), personality);
        break;
    }
    form_close(&print_form);
}

int print_utility(char* buffer, int, Form* form, int)
{
    const ShellState& state = directory_of(form).state;
    show_title("Print", "L2-J");
    print_dialog(buffer, state.current_dir, state.extension, state.program_dir, "qvrpt",
                 state.help_dir);
    show_title("Utility", "L1-C");
    form_draw(form);
    return 1;
}
