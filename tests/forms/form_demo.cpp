// A test-only program that runs demonstration forms on the form engine, so
// the engine and the help viewer can be driven through a terminal.
//
//   form_demo HELP_DIR OUT_FILE
//
// Shows the demo form; F2 opens a sub-form (whose F1 is Yes), F3 returns
// "back", F4 reports the field text, F5 misuses the engine, F6 hides the
// byte field and the rate label or shows them again, PgUp/PgDn call the
// page procedure. When the form ends the program writes the stored
// variables, the checks its validators counted in the form's context and
// the ending code to OUT_FILE.
#include <cstdio>
#include <cstring>

#include "screen/form.h"
#include "screen/help_viewer.h"

namespace {

// Program variables edited by the form.
char name[8] = {'A', 'B', 'C'};
uint8_t byte_value = 0;
uint16_t word_value = 0;
double frequency = 851.0125;
float level = 12.5f;
int16_t offset = 0;
uint8_t options = 0x02;   // bit 1: the toggle
char note[10] = {};
char sub_text[6] = {};
uint16_t sub_number = 0;

int page_calls = 0;
int f4_calls = 0;

// The demo form's context: what its validators count.
struct Checks {
    int count = 0;
} checks;

void count_check(Form* form)
{
    ++static_cast<Checks*>(form->context)->count;
}

// Refuses the name "BAD" with a message; the field stays as typed.
int check_name(Form* form, char* buffer, int key, int index)
{
    count_check(form);
    print_at(form->window, 15, 13, 2, "Checked field %d key %d   ", index, key);
    if (std::strcmp(buffer, "BAD") == 0) {
        message_box(14, "Name refused", BOX_WAIT, nullptr);
        return 0;
    }
    return 1;
}

// Refuses the note "NO" for every key, also before a function key.
int check_note(Form* form, char* buffer, int key, int index)
{
    count_check(form);
    print_at(form->window, 15, 13, 2, "Checked field %d key %d   ", index, key);
    return std::strcmp(buffer, "NO") != 0;
}

int show_key(Form* form, char*, int key, int index)
{
    count_check(form);
    print_at(form->window, 15, 13, 2, "Checked field %d key %d   ", index, key);
    return 1;
}

FormField f_title = {.flags = FIELD_LABEL, .row = 1, .col = 2, .attr = 15,
                     .text = "Form engine demonstration"};
FormField f_name_label = {.flags = FIELD_LABEL, .row = 2, .col = 2, .attr = 7, .text = "Name"};
FormField f_name = {.flags = FIELD_UPPER | FIELD_TRIM, .row = 2, .col = 10, .width = 8,
                    .attr = 0x07, .attr_extra = 0x08, .value = name,
                    .help_file = "name.hlp", .text = "Type a name (BAD is refused)",
                    .validator = check_name};
FormField f_byte = {.row = 2, .col = 30, .width = 3, .attr = 0x03,
                    .value = &byte_value, .text = "A byte", .validator = show_key};
FormField f_word = {.row = 2, .col = 45, .width = 5, .attr = 0x03,
                    .value = &word_value};
FormField f_freq = {.row = 3, .col = 10, .width = 10, .attr = 0x06,
                    .value = &frequency, .help_file = "freq.hlp"};
FormField f_level = {.row = 3, .col = 30, .width = 8, .attr = 0x06, .value = &level};
FormField f_offset = {.row = 3, .col = 45, .width = 6, .attr = 0x06,
                      .value = &offset};
FormField f_toggle = {.flags = FIELD_TOGGLE, .row = 4, .col = 10, .width = 3, .toggle_bit = 1,
                      .attr = 0x02, .value = &options, .help_file = "missing.hlp",
                      .text = "Yes/No "};
FormField f_locked = {.flags = FIELD_RO, .row = 4, .col = 30, .width = 6,
                      .attr = 0x05, .buffer = "LOCKED"};
FormField f_skipped = {.flags = FIELD_SKIP, .row = 4, .col = 45, .width = 6,
                       .attr = 0x05, .buffer = "SKIPME"};
FormField f_note = {.flags = FIELD_FKEYCHECK, .row = 5, .col = 10, .width = 10,
                    .attr = 0x07, .value = note, .text = "A note: 100% literal",
                    .validator = check_note};
FormField f_percent = {.row = 5, .col = 30, .width = 12, .attr = 0x07,
                       .buffer = "50% %d %s"};
FormField f_rate = {.flags = FIELD_LABEL, .row = 6, .col = 2, .attr = 7, .text = "Rate %d%%"};

FormField* demo_fields[] = {&f_title, &f_name_label, &f_name,   &f_byte,    &f_word,
                            &f_freq,  &f_level,      &f_offset, &f_toggle,  &f_locked,
                            &f_skipped, &f_note,     &f_percent, &f_rate};

FormField s_label = {.flags = FIELD_LABEL, .row = 1, .col = 2, .attr = 15, .text = "Sub-form"};
FormField s_text = {.row = 2, .col = 2, .width = 5, .attr = 0x07, .value = sub_text};
FormField s_number = {.row = 2, .col = 10, .width = 5, .attr = 0x07,
                      .value = &sub_number};
FormField* sub_fields[] = {&s_label, &s_text, &s_number};
const char* const sub_labels[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, " Back "};
Form sub_form = {.top = 8, .left = 30, .bottom = 12, .right = 60, .field_count = 3,
                 .key_labels = sub_labels,
                 .keys = {{K_YES, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_FIELD_HELP, K_BACK}},
                 .fields = sub_fields};

// The sub-form, then the code it ended with on the calling form.
int open_sub_form(char*, int, Form* form, int)
{
    if (!form_open(&sub_form))
        return 1;
    form_load(&sub_form);
    form_draw(&sub_form);
    int code = form_run(&sub_form, 0);
    form_close(&sub_form);
    print_at(form->window, 15, 10, 2, "Sub ended %02X", code);
    return 1;
}

int go_back(char*, int, Form*, int)
{
    return K_BACK;
}

int report_text(char* buffer, int key, Form* form, int index)
{
    ++f4_calls;
    print_at(form->window, 15, 12, 2, "F4 run %d key %02X field %d: [%s]   ", f4_calls, key,
             index, buffer);
    return 1;
}

// Calls the engine the wrong way round: each call reports its error.
int misuse(char*, int, Form* form, int)
{
    form_open(form);        // already open
    form_close(&sub_form);  // not open
    form_run(nullptr, 0);
    help_show(form->window, "missing.txt", K_WINDOW_HELP);   // a printout that is not there
    return 1;
}

// The byte field and the rate label hidden, or shown again; the last
// field's text made shorter, which the redraw must not leave a tail of.
int hide_or_show(char*, int, Form* form, int)
{
    bool hidden = !(f_byte.flags & FIELD_HIDDEN);
    field_set_hidden(&f_byte, hidden);
    field_set_hidden(&f_rate, hidden);
    std::strcpy(f_percent.buffer, "short");
    form_redraw(form);
    return 1;
}

int turn_page(char* buffer, int key, Form* form, int index)
{
    ++page_calls;
    print_at(form->window, 15, 11, 2, "Page call %d key %02X field %d: [%s]   ", page_calls, key,
             index, buffer);
    return 1;
}

const char* const demo_labels[10] = {" Help ", " Sub  ", " Back ", " Show ", "Misuse",
                                     " Hide ", nullptr, nullptr, nullptr, " Exit "};
const KeyHandler demo_handlers[10] = {nullptr, open_sub_form, go_back, report_text, misuse,
                                      hide_or_show};

Form demo_form = {.top = 5, .left = 0, .bottom = 19, .right = 79,
                  .field_count = sizeof demo_fields / sizeof demo_fields[0],
                  .key_labels = demo_labels, .key_handlers = demo_handlers,
                  .fields = demo_fields, .help_file = "demo.hlp", .page_proc = turn_page,
                  .context = &checks};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: form_demo HELP_DIR OUT_FILE\n");
        return 2;
    }
    help_dir = argv[1];
    if (!screen_start())
        return 3;
    draw_title(title_window, "Demo", "FORM ENGINE", "Demo", "T0-A");
    int code = 0;
    if (form_open(&demo_form)) {
        form_load(&demo_form);
        form_draw(&demo_form);
        code = form_run(&demo_form, 0);
        form_close(&demo_form);
    }
    screen_stop();

    FILE* out = std::fopen(argv[2], "w");
    if (!out)
        return 4;
    std::fprintf(out, "code=%02X\nname=%.8s\nbyte=%u\nword=%u\nfrequency=%.4f\nlevel=%.3f\n"
                      "offset=%d\noptions=%02X\nnote=%.10s\nsub=%.5s %u\npages=%d\nf4=%d\n"
                      "checks=%d\n",
                 code, name, byte_value, word_value, frequency, level, offset, options, note,
                 sub_text, sub_number, page_calls, f4_calls, checks.count);
    std::fclose(out);
    return 0;
}
