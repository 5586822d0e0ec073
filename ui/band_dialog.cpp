/*
 * Keeps one band current through field flags and colours: band_dialog_show resets the range
 * fields, then opens and highlights the current one. band_dialog_run puts the dialog and the
 * caller's band in the form's context before form_run starts, because band_key reads them there,
 * moves the band and shows the result.
 */
#include "ui/band_dialog.h"

#include <cstdio>

#include "ui/form_parts.h"

namespace {

constexpr uint8_t BAND_NORMAL = 0x06;
constexpr uint8_t BAND_CURRENT = 0x66;
constexpr uint8_t BAND_CHOSEN = 0x60;

// The dialog while form_run runs it, and its current band: the form's
// context.
struct BandRun {
    const BandDialog& dialog;
    int& band;
};

FormField& range_of(const BandDialog& dialog, int band)
{
    return *dialog.form->fields[dialog.range_field[band]];
}

int band_key(Form* form, char*, int key, int)
{
    BandRun& run = *static_cast<BandRun*>(form->context);
    int& band = run.band;
    int k = key & 0xFF;
    if (k == K_LEFT || k == K_UP) {
        // Wraps at the ends: with five bands, up from 0 gives 4 and down from 4 gives 0.
        band = band == 0 ? BAND_COUNT - 1 : band - 1;
        band_dialog_show(run.dialog, band);
    } else if (k == K_RIGHT || k == K_DOWN || k == K_ENTER) {
        band = band >= BAND_COUNT - 1 ? 0 : band + 1;
        band_dialog_show(run.dialog, band);
    } else if ((k == K_BACK || k == 0xD9) && band >= 0 && band < BAND_COUNT) {
        // Only the colour changes: band keeps its value, and the next band_dialog_show overwrites
        // the mark.
        range_of(run.dialog, band).attr = BAND_CHOSEN;
    }
    form_redraw(form);
    return 1;
}

}  // namespace

FormField band_range_field(uint8_t row, const char* prompt)
{
    FormField f = input(FIELD_RO | FIELD_SKIP, row, 17, 11, nullptr, "band.hlp", prompt,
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
    // A band out of range, such as -1, leaves every range field skipped and none highlighted.
    if (band < 0 || band >= BAND_COUNT)
        return;
    FormField& current = range_of(dialog, band);
    current.flags = static_cast<uint16_t>(current.flags & ~FIELD_SKIP);
    current.attr = BAND_CURRENT;
}

int band_dialog_run(const BandDialog& dialog, int& band, int start)
{
    form_load(dialog.form);
    form_redraw(dialog.form);
    BandRun run{dialog, band};
    dialog.form->context = &run;
    int code = form_run(dialog.form, start);
    // run is local to this call, so a pointer left in the form would dangle.
    dialog.form->context = nullptr;
    return code;
}
