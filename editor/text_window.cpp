// The text window: the date of the last programming, the software revision
// and version of the radio, and seven lines of notes kept in the personality.
#include <array>

#include "editor/editor_screens.h"
#include "ui/form_parts.h"

namespace {

// Seven fixed entries, f[0] to f[6], come before the note lines, so a new label or field here also
// shifts the 7 + line index in text_table.
constexpr int TEXT_FIELDS = 7 + TEXT_LINES;

const char* const text_key_labels[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, " Help ", " Back "};

// The inputs are handed the text slots of p itself, so p has to be the personality being edited,
// not a temporary copy.
std::array<FormField, TEXT_FIELDS> text_table(Personality& p)
{
    std::array<FormField, TEXT_FIELDS> f;
    f[0] = label(1, 14, "Text Window");
    f[1] = label(3, 2, "Last Date Programmed:");
    f[2] = input(FIELD_SKIP, 3, 25, 10, p.last_programmed, nullptr, nullptr, nullptr);
    f[3] = label(4, 2, "Software Revision:");
    f[4] = input(FIELD_SKIP, 4, 25, 2, p.software_revision, nullptr, nullptr, nullptr);
    // The radio's software version the reader recognised, beside it.
    f[5] = input(FIELD_SKIP, 4, 28, 4, p.radio_software, nullptr, nullptr, nullptr);
    f[6] = label(6, 9, "User Defined Text:");
    for (int line = 0; line < TEXT_LINES; ++line)
        f[7 + line] = input(FIELD_CP437, static_cast<uint8_t>(7 + line), 2, 34, p.radio_text[line],
                            "text.hlp", "Enter notes or comments", nullptr);
    return f;
}

}  // namespace

int text_screen(char*, int, Form* form, int)
{
    ChannelScreen& screen = channel_screen_of(form);
    // Declared before the form and kept in scope until it closes, because the form is built from
    // its count and order.
    FieldTable text_fields(text_table(screen.state.personality));
    Form text_form = {
        .top = 5, .left = 20, .bottom = 20, .right = 58,
        .field_count = text_fields.count,
        .key_labels = text_key_labels,
        .fields = text_fields.order,
        .help_file = "text_win.hlp",
    };
    show_title("Change Radio", "L2-B");
    if (form_open(&text_form)) {
        form_load(&text_form);
        form_draw(&text_form);
        // Any other result starts the form again at field 0; only K_BACK ends the window.
        while (form_run(&text_form, 0) != K_BACK) {
        }
        form_close(&text_form);
    }
    // Runs even when the form did not open, since the title was already changed to L2-B.
    show_title("Change Radio", "L1-B");
    redraw_channel_screen(screen);
    return 1;
}
