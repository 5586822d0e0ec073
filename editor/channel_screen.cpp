// The channel data screen: eight channels at a time in two views (Type-K7
// decodes, or crystals and spacing), paged with PgUp and PgDn, swapped with
// F1, left through the save dialog.
#include <array>
#include <bit>
#include <cstring>

#include "common/catalogue.h"
#include "common/tables.h"
#include "editor/channel_rules.h"
#include "editor/editor.h"
#include "editor/editor_screens.h"
#include "screen/form.h"
#include "editor/option_screens.h"
#include "ui/save_dialog.h"
#include "ui/form_parts.h"

namespace {

constexpr int FIRST_ROW_LINE = 6;

// Field numbers inside a row.
enum {
    // The order fixes each field's place within a row, so ROW_FIELDS must match these fifteen
    // entries. The crystal view reuses the last five places: receive crystal, transmit crystal and
    // spacing sit at F_TABLE, F_IND and F_GRP, and empty labels fill the other two.
    F_NUMBER, F_TX, F_RX, F_TX_TONVEX, F_RX_TONVEX, F_POWER, F_STE, F_DTMF, F_ANI, F_BUSY,
    F_TABLE, F_IND, F_GRP, F_SPR, F_QCK
};

char blank_heading[12] = "";

// Labels and handlers run in parallel from F1 to F10. Swap has a label but no handler, because F1
// ends form_run with K_YES and the loop in channel_screen does the swap.
const char* const channel_key_labels[10] = {" Swap ", nullptr, nullptr, " Text ", "Progrm",
                                             " Tone ", "Option", nullptr, " Help ", " Back "};
const KeyHandler channel_key_handlers[10] = {nullptr, nullptr, nullptr, text_screen,
                                             program_radio_from_editor, tone_screen,
                                             options_screen, nullptr, nullptr, nullptr};

// Works only for fields inside the rows. The integer division drops the place within the row:
// HEADING_FIELDS + 2 * ROW_FIELDS + F_RX gives row 2.
int row_of(int field_index)
{
    return (field_index - HEADING_FIELDS) / ROW_FIELDS;
}

// The inverse of row_of, for one of the two views.
FormField& row_field(ChannelScreen& s, int view, int row, int which)
{
    return s.fields[view][HEADING_FIELDS + ROW_FIELDS * row + which];
}

void set_visitable(FormField& f, bool visitable)
{
    // Only the FIELD_SKIP bit changes, so flags such as FIELD_FKEYCHECK set by build_row survive.
    if (visitable)
        f.flags = static_cast<uint16_t>(f.flags & ~FIELD_SKIP);
    else
        f.flags |= FIELD_SKIP;
}

// The rules' decisions on the fields of both views.
void apply_access(ChannelScreen& s)
{
    for (int row = 0; row < CHANNEL_ROWS; ++row) {
        const RowAccess& a = s.edit.access[row];
        // STE and busy stand at the same places in both views, so both are kept in step whichever
        // one is on show.
        for (int view : {DECODE_VIEW, CRYSTAL_VIEW}) {
            set_visitable(row_field(s, view, row, F_STE), a.ste_visitable);
            field_set_hidden(&row_field(s, view, row, F_BUSY), !a.busy_shown);
        }
        // Spr and Qck exist only in the decode view; the crystal view has empty labels there. One
        // flag drives both fields in opposite senses, so exactly one of the two is shown.
        field_set_hidden(&row_field(s, DECODE_VIEW, row, F_SPR), !a.super_shown);
        field_set_hidden(&row_field(s, DECODE_VIEW, row, F_QCK), a.super_shown);
    }
}

void reload_view(ChannelScreen& s)
{
    // The access flags go first, so that the redraw already shows the fields as the rules now
    // allow them.
    apply_access(s);
    form_load(&s.views[s.current_view]);
    form_redraw(&s.views[s.current_view]);
}

// Shows a check's message, and on acceptance the view again from the rows.
int conclude(ChannelScreen& s, const Verdict& v, bool reload)
{
    // A message may also come with an acceptance, as a warning, so it is shown before and apart
    // from the accept test.
    if (v.message)
        message_box(MESSAGE_ATTR, v.message, BOX_WAIT, nullptr);
    // After a refusal nothing is reloaded. The result, 1 to accept and 0 to refuse, is handed on
    // as the field check's own result.
    if (v.accept && reload)
        reload_view(s);
    return v.accept ? 1 : 0;
}

// Only the low byte of the key is compared with Ctrl-E. An accepted frequency has the rows derived
// again, so the whole view is reloaded and not just this field.
int tx_freq_field(Form* form, char* buffer, int key, int index)
{
    ChannelScreen& s = channel_screen_of(form);
    return conclude(s, tx_freq_check(s.edit, row_of(index), buffer, (key & 0xFF) == K_CTRL_E),
                    true);
}

int rx_freq_field(Form* form, char* buffer, int key, int index)
{
    ChannelScreen& s = channel_screen_of(form);
    return conclude(s, rx_freq_check(s.edit, row_of(index), buffer, (key & 0xFF) == K_CTRL_E),
                    true);
}

// An accepted Tonvex can change which STE and busy fields are reachable, so the view is reloaded
// for the access flags as well as the text.
int tx_tonvex_field(Form* form, char* buffer, int, int index)
{
    ChannelScreen& s = channel_screen_of(form);
    return conclude(s, tonvex_check(s.edit, row_of(index), false, buffer), true);
}

int rx_tonvex_field(Form* form, char* buffer, int, int index)
{
    ChannelScreen& s = channel_screen_of(form);
    return conclude(s, tonvex_check(s.edit, row_of(index), true, buffer), true);
}

// Choosing another tone table is never refused, but it can switch between Spr and Qck, so
// availability is decided again before the reload.
int table_field(Form* form, char*, int, int)
{
    ChannelScreen& s = channel_screen_of(form);
    column_availability(s.edit);
    reload_view(s);
    return 1;
}

// The toggle edits the channel itself and the rows hold no copy of it, so there is nothing to
// reload. The ANI and busy checks follow the same pattern.
int ste_field(Form* form, char*, int, int index)
{
    ChannelScreen& s = channel_screen_of(form);
    return conclude(s, ste_check(s.edit, row_of(index)), false);
}

int ani_field(Form* form, char*, int, int index)
{
    ChannelScreen& s = channel_screen_of(form);
    return conclude(s, ani_check(s.edit, row_of(index)), false);
}

int busy_field(Form* form, char*, int, int index)
{
    ChannelScreen& s = channel_screen_of(form);
    return conclude(s, busy_check(s.edit, row_of(index)), false);
}

// No row is passed, because the decode rules span all 16 channels: a toggle here can be refused
// over a channel on the other page.
int decode_field(Form* form, char*, int, int)
{
    ChannelScreen& s = channel_screen_of(form);
    return conclude(s, k7_decode_check(s.edit), false);
}

void build_views(ChannelScreen& s);

// Any key other than K_PGDN turns the page up. The rebuild is needed because the toggles point
// straight at channel bytes: row 2 stands for channel 3 on page 0 and channel 11 on page 1, and
// without it would still edit channel 3. Rebuilding also resets the field flags, so reload_view
// has to come after it to apply the access rules.
int page_key(char*, int key, Form* form, int)
{
    ChannelScreen& s = channel_screen_of(form);
    page_turn(s.edit, key == K_PGDN);
    build_views(s);
    reload_view(s);
    return 1;
}

// The toggle of a channel attribute: its byte in ch, its texts and its help
// from the catalogue.
FormField toggle(uint8_t row, uint8_t col, ChannelAttributeId id, ChannelEntry& ch,
                 FieldValidator check)
{
    const ChannelAttribute& a = channel_attributes[id];
    // The flag mask becomes a bit number, so 0x04 gives 2. A zero mask is handled apart, because
    // countr_zero would return the full width of the type instead of 0.
    return toggle(row, col, static_cast<uint8_t>(toggle_width(a)), &(ch.*a.field),
                  static_cast<uint8_t>(a.flag ? std::countr_zero(a.flag) : 0), toggle_texts(a),
                  a.help, check);
}

const char* help_of(ChannelAttributeId id)
{
    return channel_attributes[id].help;
}

// The frequency and Tonvex fields type into the row; the option toggles
// edit the row's channel itself.
void build_row(ChannelScreen& s, int view, int row, FormField* f)
{
    // The row r stays at the same address on every page, while ch depends on the current page.
    // This is why a page turn must build the rows again.
    ChannelRow& r = s.edit.rows[row];
    ChannelEntry& ch = row_entry(s.edit, row);
    uint8_t line = static_cast<uint8_t>(FIRST_ROW_LINE + row);
    f[F_NUMBER] = input(FIELD_SKIP, line, 2, 2, &r.number, nullptr, nullptr, nullptr);
    f[F_TX] = input(FIELD_FKEYCHECK, line, 5, 9, &r.tx_shown, help_of(ATTR_TX_MHZ),
                    "Enter transmit frequency in Mhz", tx_freq_field);
    f[F_RX] = input(FIELD_FKEYCHECK, line, 15, 9, &r.rx_shown, help_of(ATTR_RX_MHZ),
                    "Enter receive frequency in Mhz", rx_freq_field);
    // The width of 5 leaves the sixth byte of the row's text for the terminator.
    f[F_TX_TONVEX] = input(FIELD_FKEYCHECK | FIELD_TRIM, line, 25, 5, r.tx_tonvex_shown,
                           help_of(ATTR_TX_TONVEX), "Enter Tonvex Tone/Code", tx_tonvex_field);
    f[F_RX_TONVEX] = input(FIELD_FKEYCHECK | FIELD_TRIM, line, 32, 5, r.rx_tonvex_shown,
                           help_of(ATTR_RX_TONVEX), "Enter Tonvex Tone/Code", rx_tonvex_field);
    f[F_POWER] = toggle(line, 40, ATTR_POWER, ch, nullptr);
    f[F_STE] = toggle(line, 43, ATTR_STE, ch, ste_field);
    f[F_DTMF] = toggle(line, 47, ATTR_DTMF, ch, nullptr);
    f[F_ANI] = toggle(line, 52, ATTR_ANI, ch, ani_field);
    f[F_BUSY] = toggle(line, 56, ATTR_BUSY, ch, busy_field);
    if (view == DECODE_VIEW) {
        f[F_TABLE] = toggle(line, 60, ATTR_K7_TABLE, ch, table_field);
        f[F_IND] = toggle(line, 63, ATTR_INDIVIDUAL, ch, decode_field);
        f[F_GRP] = toggle(line, 67, ATTR_GROUP, ch, decode_field);
        f[F_SPR] = toggle(line, 71, ATTR_SUPER, ch, decode_field);
        f[F_QCK] = toggle(line, 75, ATTR_QUICK, ch, decode_field);
    } else {
        f[F_TABLE] = toggle(line, 60, ATTR_RX_CRYSTAL, ch, nullptr);
        f[F_IND] = toggle(line, 65, ATTR_TX_CRYSTAL, ch, nullptr);
        f[F_GRP] = toggle(line, 70, ATTR_SPACING, ch, nullptr);
        // Empty labels keep the number of fields per row equal in both views, so row_of and
        // row_field serve either one.
        f[F_SPR] = label(line, 76, "");
        f[F_QCK] = label(line, 77, "");
    }
}

std::array<FormField, VIEW_FIELDS> view_table(ChannelScreen& s, int view)
{
    // Both branches below must fill the same heading places, 0 to 13, since the rows start at
    // HEADING_FIELDS in either view.
    std::array<FormField, VIEW_FIELDS> f;
    f[0] = label(1, 30, "Channel Data Screen");
    f[1] = input(FIELD_SKIP, 2, 26, 11, blank_heading, nullptr, nullptr, nullptr);
    f[2] = input(FIELD_SKIP, 2, 39, 3, s.band_group, nullptr, nullptr, nullptr);
    f[3] = input(FIELD_SKIP, 2, 44, 11, s.band_range, nullptr, nullptr, nullptr);
    f[4] = label(4, 11, "Frequency");
    f[5] = label(4, 27, "Tonvex");
    f[6] = label(4, 44, "Chan Options");
    f[8] = label(5, 2, "Ch Tx        Rx         Tx     Rx     Pw STE DTMF ANI Bsy");
    if (view == DECODE_VIEW) {
        f[7] = label(4, 61, "Type-K7 Decodes");
        f[9] = label(5, 60, "Tb");
        f[10] = label(5, 63, "Ind");
        f[11] = label(5, 67, "Grp");
        f[12] = label(5, 71, "Spr");
        f[13] = label(5, 75, "Qck");
    } else {
        f[7] = label(4, 60, "Rx   Tx");
        f[9] = label(5, 60, "Xtal");
        f[10] = label(5, 65, "Xtal");
        f[11] = label(5, 70, "Spac");
        f[12] = label(5, 76, "");
        f[13] = label(5, 77, "");
    }
    for (int row = 0; row < CHANNEL_ROWS; ++row)
        build_row(s, view, row, &f[HEADING_FIELDS + ROW_FIELDS * row]);
    return f;
}

// Both views built for the current page: their rows bound to its channels.
void build_views(ChannelScreen& s)
{
    s.fields[DECODE_VIEW].set(view_table(s, DECODE_VIEW));
    s.fields[CRYSTAL_VIEW].set(view_table(s, CRYSTAL_VIEW));
}

Form view_form(ChannelScreen& s, int view)
{
    // The form points into s, so s must stay in place while the form is open. A page turn refills
    // the fields but does not make the form again.
    return {
        .top = 5, .left = 0, .bottom = 20, .right = 79,
        .field_count = VIEW_FIELDS,
        .key_labels = channel_key_labels,
        .keys = YES_KEYS,   // F1 ends the view as Swap
        .key_handlers = channel_key_handlers,
        .fields = s.fields[view].order,
        .help_file = "chan_win.hlp",
        .page_proc = page_key,
        .context = &s,
    };
}

void editor_title(const ShellState& state)
{
    show_title(state.new_personality ? "New" : "Change Radio", "L1-B");
}

// The band of the personality: its limits for the checks, its labels for
// the heading.
void set_band(ChannelScreen& s, int band)
{
    // For a band that band_limits does not know, the heading labels stay as they are.
    if (!band_limits(band, s.edit.band_low, s.edit.band_high))
        return;
    BandLabels labels = band_labels(band);
    std::strcpy(s.band_group, labels.group);
    std::strcpy(s.band_range, labels.range);
}

}  // namespace

// Unlike reload_view, this does not load the fields again; it only restores the title, the access
// flags and the picture, as after a save dialog that returns to editing.
void redraw_channel_screen(ChannelScreen& s)
{
    editor_title(s.state);
    apply_access(s);
    form_redraw(&s.views[s.current_view]);
}

// Returns 1 when the personality is consistent. Otherwise it shows the first problem and returns
// 0, which channel_screen passes to the save dialog as a failed check.
int personality_check(const Personality& p)
{
    if (const char* problem = personality_problem(p)) {
        message_box(MESSAGE_ATTR, problem, BOX_WAIT, nullptr);
        return 0;
    }
    return 1;
}

void channel_screen(ShellState& state, int new_personality)
{
    ChannelScreen s{state};
    s.edit.personality = &state.personality;
    s.edit.channel_in_use = state.channel_in_use;
    s.edit.page = 0;
    if (new_personality) {
        // A new personality is made for the band in state. Afterwards state.band is read back from
        // the personality, so an existing one brings its own band with it.
        personality_new(state.personality, state.band);
        set_slot_text(state.personality_name, "New");
    }
    editor_title(state);
    state.band = state.personality.band;
    set_band(s, state.band);
    // The rows get their values and the views their bindings before any form is opened or loaded.
    load_rows(s.edit);
    build_views(s);
    s.views[DECODE_VIEW] = view_form(s, DECODE_VIEW);
    s.views[CRYSTAL_VIEW] = view_form(s, CRYSTAL_VIEW);

    if (form_open(&s.views[DECODE_VIEW])) {
        if (form_open(&s.views[CRYSTAL_VIEW])) {
            // load_rows settles only the STE and busy rules, so the Spr/Qck choice has to be made
            // here before the first apply_access.
            column_availability(s.edit);
            apply_access(s);
            form_load(&s.views[CRYSTAL_VIEW]);
            form_redraw(&s.views[CRYSTAL_VIEW]);
            // Both views cover the same screen area, so the decode view is drawn last to be the
            // one left showing.
            form_load(&s.views[DECODE_VIEW]);
            form_redraw(&s.views[DECODE_VIEW]);

            for (;;) {
                int code = form_run(&s.views[s.current_view], 0);
                // F1 only swaps the views and keeps editing. Any other code that ends form_run
                // leads to the save dialog.
                if (code == K_YES) {
                    s.current_view = s.current_view == DECODE_VIEW ? CRYSTAL_VIEW : DECODE_VIEW;
                    reload_view(s);
                    continue;
                }
                // A true result leaves the loop; otherwise the screen is drawn again and editing
                // goes on with the personality as it stands.
                if (save_personality_dialog(
                        state.personality_name, state.current_dir, state.extension,
                        &state.personality, PERSONALITY_SIZE,
                        [&] { return personality_check(state.personality) != 0; }, nullptr)) {
                    break;
                }
                redraw_channel_screen(s);
            }
            form_close(&s.views[CRYSTAL_VIEW]);
        }
        form_close(&s.views[DECODE_VIEW]);
    }
    // This also runs when a form could not be opened, so the flags for the automatic receive
    // Tonvex copy are cleared on every way out.
    for (uint16_t& flag : state.channel_in_use)
        flag = 0;
}
