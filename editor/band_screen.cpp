// The Setup screen: the band split of new personalities, chosen in the
// band dialog.
#include "editor/editor.h"
#include "screen/form.h"
#include "ui/band_dialog.h"
#include "ui/form_parts.h"

namespace {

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

// The numbers are the positions of the five band_range_field entries in setup_fields, counted from
// 0 with the labels included, so an entry added or removed above them changes what belongs here.
const BandDialog setup_dialog = {&setup_form, {3, 4, 6, 7, 8}};

}  // namespace

void band_screen(ShellState& state)
{
    band_dialog_show(setup_dialog, state.band);
    // When the form cannot be opened the function returns with state.band unchanged.
    if (!form_open(&setup_form))
        return;
    show_title("Setup", "L1-A");
    // The dialog is run on an int copy, and the choice is narrowed back to the 16-bit state field
    // before the form closes.
    int band = state.band;
    band_dialog_run(setup_dialog, band, 0);
    state.band = static_cast<uint16_t>(band);
    form_close(&setup_form);
}
