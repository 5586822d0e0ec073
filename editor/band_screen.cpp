// The Setup screen: the five band splits, of which only the current one can
// be reached; the cursor keys move the choice and Back keeps it.
#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "screen/form.h"
#include "ui/shell_state.h"
#include "ui/form_parts.h"
#include "common/tables.h"

double band_low = 0.0;
double band_high = 0.0;
char band_group_text[4] = "";
char band_range_text[12] = "";

namespace {

constexpr uint8_t BAND_NORMAL = 0x06;
constexpr uint8_t BAND_CURRENT = 0x66;
constexpr uint8_t BAND_CHOSEN = 0x60;

int band_key(WINDOW* window, void* value, char* buffer, int key, int field_index);

FormField band_field(uint8_t row, const char* prompt)
{
    FormField f = input(FIELD_RO | FIELD_SKIP, row, 17, 11, 'C', nullptr, "band.hlp", prompt,
                        band_key);
    f.attr = BAND_NORMAL;
    f.attr_extra = 0;
    return f;
}

FormField band_fields[9] = {
    label(1, 13, "Frequency Range"),
    label(3, 13, " "),
    label(6, 9, "VHF -"),
    band_field(6, "Select frequency band split"),
    band_field(7, "Select frequency band split"),
    label(9, 9, "UHF -"),
    band_field(9, "Select Frequency band split"),
    band_field(10, "Select frequency band split"),
    band_field(11, "Select frequency band split"),
};
constexpr int BAND_FIELD_INDEX[BAND_COUNT] = {3, 4, 6, 7, 8};

FormField* band_field_ptrs[9] = {
    &band_fields[0], &band_fields[1], &band_fields[2], &band_fields[3], &band_fields[4],
    &band_fields[5], &band_fields[6], &band_fields[7], &band_fields[8],
};

const char* const band_key_labels[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, " Help ", " Back "};

Form band_form = {nullptr, nullptr, 5, 20, 20, 60, 9, band_key_labels, nullptr, band_field_ptrs,
                  "band_win.hlp", nullptr};

FormField& field_of_band(int band)
{
    return band_fields[BAND_FIELD_INDEX[band]];
}

void draw_band_fields()
{
    if (!band_form.window)
        return;
    for (int b = 0; b < BAND_COUNT; ++b) {
        const FormField& f = field_of_band(b);
        print_at(band_form.window, f.attr | f.attr_extra, f.row, f.col, "%-11.11s", f.buffer);
    }
    touchwin(band_form.window);
    wnoutrefresh(band_form.window);
}

int band_key(WINDOW*, void*, char*, int key, int)
{
    int k = key & 0xFF;
    if (k == K_LEFT || k == K_UP) {
        shell.band = static_cast<uint16_t>(shell.band == 0 ? BAND_COUNT - 1 : shell.band - 1);
        show_band(shell.band);
    } else if (k == K_RIGHT || k == K_DOWN || k == K_ENTER) {
        shell.band = static_cast<uint16_t>(shell.band >= BAND_COUNT - 1 ? 0 : shell.band + 1);
        show_band(shell.band);
    } else if ((k == K_BACK || k == 0xD9) && shell.band < BAND_COUNT) {
        field_of_band(shell.band).attr = BAND_CHOSEN;
    }
    draw_band_fields();
    return 1;
}

}  // namespace

void show_band(int band)
{
    for (int b = 0; b < BAND_COUNT; ++b) {
        FormField& f = field_of_band(b);
        f.flags |= FIELD_SKIP;
        f.attr = BAND_NORMAL;
        std::snprintf(f.buffer, sizeof f.buffer, "%s", band_labels(b).range);
    }
    if (band < 0 || band >= BAND_COUNT)
        return;
    FormField& current = field_of_band(band);
    current.flags = static_cast<uint8_t>(current.flags & ~FIELD_SKIP);
    current.attr = BAND_CURRENT;
    band_limits(band, band_low, band_high);
    BandLabels labels = band_labels(band);
    std::strcpy(band_group_text, labels.group);
    std::strcpy(band_range_text, labels.range);
}

void band_screen()
{
    show_band(shell.band);
    if (!form_open(&band_form))
        return;
    show_title("Setup", "L1-A");
    form_load(&band_form);
    form_draw(&band_form);
    draw_band_fields();
    form_run(&band_form, 0);
    form_close(&band_form);
}
