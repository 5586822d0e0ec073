// The Setup screen: the band split of new personalities, chosen in the
// band dialog.
#include <cstring>

#include "editor/editor.h"
#include "screen/form.h"
#include "ui/band_dialog.h"
#include "ui/form_parts.h"
#include "ui/shell_state.h"

// Limits and labels of the current band, set together by make_band_current and zero or empty until
// its first valid call.
double band_low = 0.0;
double band_high = 0.0;
// Sized for the labels in band_splits plus the terminator: three characters here and eleven in the
// next one. The strcpy calls below rely on this.
char band_group_text[4] = "";
char band_range_text[12] = "";

namespace {

// The order matters: setup_dialog refers to the five band fields by their positions here, counting
// the labels too.
FieldTable setup_fields({
    label(1, 13, "Frequency Range"),
    label(3, 13, " "),
    label(6, 9, "VHF -"),
    band_range_field(6, "Select frequency band split"),
    band_range_field(7, "Select frequency band split"),
    label(9, 9, "UHF -"),
    band_range_field(9, "Select Frequency band split"),
    band_range_field(10, "Select frequency band split"),
    band_range_field(11, "Select frequency band split"),
});

const char* const setup_key_labels[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, " Help ", " Back "};

Form setup_form = {
    .top = 5, .left = 20, .bottom = 20, .right = 60,
    .field_count = setup_fields.count,
    .key_labels = setup_key_labels,
    .fields = setup_fields.order,
    .help_file = "band_win.hlp",
};

// The band's limits and labels made the editor's.
void make_band_current(int band)
{
    // An invalid band leaves the previous limits and labels in place.
    if (band < 0 || band >= BAND_COUNT)
        return;
    band_limits(band, band_low, band_high);
    BandLabels labels = band_labels(band);
    std::strcpy(band_group_text, labels.group);
    std::strcpy(band_range_text, labels.range);
}

void band_moved(int band)
{
    shell.band = static_cast<uint16_t>(band);
    make_band_current(band);
}

// Band 0 is field 3, band 1 is field 4, and bands 2 to 4 are fields 6 to 8, with the "UHF -" label
// between them at 5.
const BandDialog setup_dialog = {&setup_form, {3, 4, 6, 7, 8}, band_moved};

}  // namespace

void show_band(int band)
{
    // Does not write shell.band; only band_moved does.
    band_dialog_show(setup_dialog, band);
    make_band_current(band);
}

void band_screen()
{
    show_band(shell.band);
    if (!form_open(&setup_form))
        return;
    show_title("Setup", "L1-A");
    // A choice reaches shell.band through band_moved, not through this local.
    int band = shell.band;
    band_dialog_run(setup_dialog, band, 0);
    form_close(&setup_form);
}
