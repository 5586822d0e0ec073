/*
 * Lets the user step through the band splits while only one range field is reachable.
 * band_dialog_run loads and draws the form, then publishes the dialog and the caller's band
 * through two file-level pointers, because band_key is handed neither. While form_run runs,
 * band_key changes the band, has band_dialog_show rewrite flags, colours and texts, and repaints
 * the ranges.
 */
#include "ui/band_dialog.h"

#include <cstdio>

#include "ui/form_parts.h"

namespace {

constexpr uint8_t BAND_NORMAL = 0x06;
constexpr uint8_t BAND_CURRENT = 0x66;
constexpr uint8_t BAND_CHOSEN = 0x60;

// The dialog form_run is running, and its current band.
const BandDialog* running = nullptr;
int* running_band = nullptr;

FormField& range_of(const BandDialog& dialog, int band)
{
    return *dialog.form->fields[dialog.range_field[band]];
}

void draw_ranges(const BandDialog& dialog)
{
    WINDOW* window = dialog.form->window;
    if (!window)
        return;
    for (int b = 0; b < BAND_COUNT; ++b) {
        const FormField& f = range_of(dialog, b);
        print_at(window, f.attr | f.attr_extra, f.row, f.col, "%-11.11s", f.buffer);
    }
    place_window(window);
}

int band_key(void*, char*, int key, int)
{
    if (!running)
        return 1;
    int& band = *running_band;
    // The key arrives sign-extended, so a code such as 0xD9 would be negative; the mask makes it
    // comparable.
    int k = key & 0xFF;
    bool moved = true;
    if (k == K_LEFT || k == K_UP) {
        band = band == 0 ? BAND_COUNT - 1 : band - 1;
    } else if (k == K_RIGHT || k == K_DOWN || k == K_ENTER) {
        // Enter steps on like Right and Down. With five bands, 4 goes to 0 here, and Left from 0
        // goes to 4.
        band = band >= BAND_COUNT - 1 ? 0 : band + 1;
    } else {
        moved = false;
        // The band is an index into range_field, so one outside the table must not reach range_of.
        if ((k == K_BACK || k == 0xD9) && band >= 0 && band < BAND_COUNT)
            range_of(*running, band).attr = BAND_CHOSEN;
    }
    if (moved) {
        band_dialog_show(*running, band);
        if (running->moved)
            running->moved(band);
    }
    draw_ranges(*running);
    return 1;
}

}  // namespace

FormField band_range_field(uint8_t row, const char* prompt)
{
    FormField f = input(FIELD_RO | FIELD_SKIP, row, 17, 11, 'C', nullptr, "band.hlp", prompt,
                        band_key);
    f.attr = BAND_NORMAL;
    f.attr_extra = 0;
    return f;
}

void band_dialog_show(const BandDialog& dialog, int band)
{
    for (int b = 0; b < BAND_COUNT; ++b) {
        FormField& f = range_of(dialog, b);
        f.flags |= FIELD_SKIP;
        f.attr = BAND_NORMAL;
        std::snprintf(f.buffer, sizeof f.buffer, "%s", band_labels(b).range);
    }
    // Without a valid band, all the ranges stay skipped and in the normal colour.
    if (band < 0 || band >= BAND_COUNT)
        return;
    FormField& current = range_of(dialog, band);
    current.flags = static_cast<uint8_t>(current.flags & ~FIELD_SKIP);
    current.attr = BAND_CURRENT;
}

int band_dialog_run(const BandDialog& dialog, int& band, int start)
{
    form_load(dialog.form);
    form_draw(dialog.form);
    draw_ranges(dialog);
    running = &dialog;
    running_band = &band;
    int code = form_run(dialog.form, start);
    // The pointers refer to the caller's objects and must not outlive this run.
    running = nullptr;
    running_band = nullptr;
    return code;
}
