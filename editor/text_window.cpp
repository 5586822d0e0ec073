// The text window: the date of the last programming, the software revision
// and version of the radio, and seven lines of notes kept in the personality.
#include "editor/editor_screens.h"
#include "ui/shell_state.h"
#include "ui/form_parts.h"

namespace {

// Seven fixed entries, indices 0 to 6, precede the note lines; the count sizes both arrays and the
// form.
constexpr int TEXT_FIELDS = 7 + TEXT_LINES;

FormField text_fields[TEXT_FIELDS];
FormField* text_field_ptrs[TEXT_FIELDS];

const char* const text_key_labels[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, " Help ", " Back "};

Form text_form = {nullptr, nullptr, 5, 20, 20, 58, TEXT_FIELDS, text_key_labels, nullptr,
                  text_field_ptrs, "text_win.hlp", nullptr};

void build_text_form()
{
    // The inputs are bound to the buffers inside the shell's personality, so they stay bound to
    // that storage after this function returns.
    Personality& p = shell.personality;
    FormField* f = text_fields;
    f[0] = label(1, 14, "Text Window");
    f[1] = label(3, 2, "Last Date Programmed:");
    f[2] = input(FIELD_SKIP, 3, 25, 10, 'C', p.last_programmed, nullptr, nullptr, nullptr);
    f[3] = label(4, 2, "Software Revision:");
    f[4] = input(FIELD_SKIP, 4, 25, 2, 'C', p.software_revision, nullptr, nullptr, nullptr);
    // The radio's software version the reader recognised, beside it.
    f[5] = input(FIELD_SKIP, 4, 28, 4, 'C', p.radio_software, nullptr, nullptr, nullptr);
    f[6] = label(6, 9, "User Defined Text:");
    for (int line = 0; line < TEXT_LINES; ++line)
        f[7 + line] = input(0, static_cast<uint8_t>(7 + line), 2, 34, 'C', p.radio_text[line],
                            "text.hlp", "Enter notes or comments", nullptr);
    for (int i = 0; i < TEXT_FIELDS; ++i)
        text_field_ptrs[i] = &text_fields[i];
}

}  // namespace

int text_screen(char*, int, Form*, int)
{
    // The layout and its buffer addresses do not change between calls, so one build is enough;
    // form_load runs on each opening.
    static bool built = false;
    if (!built) {
        build_text_form();
        built = true;
    }
    SubScreenKeys keys;
    show_title("Change Radio", "L2-B");
    if (form_open(&text_form)) {
        form_load(&text_form);
        form_draw(&text_form);
        // Any result other than K_BACK starts the form again from field 0.
        while (form_run(&text_form, 0) != K_BACK) {
        }
        form_close(&text_form);
    }
    // Also runs when form_open fails, since the title was already changed before it.
    show_title("Change Radio", "L1-B");
    redraw_channel_screen();
    return 1;
}
