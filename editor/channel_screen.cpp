// The channel data screen: eight channels at a time in two views (Type-K7
// decodes, or crystals and spacing), paged with PgUp and PgDn, swapped with
// F1, left through the save dialog.
#include <bit>
#include <cstdio>
#include <cstring>

#include "common/catalogue.h"
#include "editor/channel_rules.h"
#include "editor/editor.h"
#include "editor/editor_screens.h"
#include "screen/form.h"
#include "editor/option_screens.h"
#include "ui/save_dialog.h"
#include "ui/shell_state.h"
#include "ui/form_parts.h"

ChannelEdit channel_edit;

namespace {

constexpr int HEADING_FIELDS = 14;
constexpr int ROW_FIELDS = 15;
constexpr int VIEW_FIELDS = HEADING_FIELDS + ROW_FIELDS * CHANNEL_ROWS;
constexpr int FIRST_ROW_LINE = 6;

// Field numbers inside a row.
enum {
    F_NUMBER, F_TX, F_RX, F_TX_TONVEX, F_RX_TONVEX, F_POWER, F_STE, F_DTMF, F_ANI, F_BUSY,
    F_TABLE, F_IND, F_GRP, F_SPR, F_QCK
};

constexpr uint8_t SHOWN_ATTR = 6;
constexpr uint8_t SHOWN_EXTRA = 8;

char blank_heading[12] = "";

enum View { DECODE_VIEW, CRYSTAL_VIEW };

FormField view_fields[2][VIEW_FIELDS];
FormField* view_field_ptrs[2][VIEW_FIELDS];

const char* const channel_key_labels[10] = {" Swap ", nullptr, nullptr, " Text ", "Progrm",
                                             " Tone ", "Option", nullptr, " Help ", " Back "};
const KeyHandler channel_key_handlers[10] = {nullptr, nullptr, nullptr, text_screen,
                                             program_radio_from_editor, tone_screen,
                                             options_screen, nullptr, nullptr, nullptr};

int page_key(char* buffer, int key, Form* form, int field_index);

Form views[2] = {
    {nullptr, nullptr, 5, 0, 20, 79, VIEW_FIELDS, channel_key_labels, channel_key_handlers,
     view_field_ptrs[DECODE_VIEW], "chan_win.hlp", page_key},
    {nullptr, nullptr, 5, 0, 20, 79, VIEW_FIELDS, channel_key_labels, channel_key_handlers,
     view_field_ptrs[CRYSTAL_VIEW], "chan_win.hlp", page_key},
};
int current_view = DECODE_VIEW;

int row_of(int field_index)
{
    return (field_index - HEADING_FIELDS) / ROW_FIELDS;
}

FormField& row_field(int view, int row, int which)
{
    return view_fields[view][HEADING_FIELDS + ROW_FIELDS * row + which];
}

// Field contents drawn again from the buffers, cut and padded to their width;
// a hidden field as blanks.
void draw_view(Form* form)
{
    if (!form->window)
        return;
    for (int i = 0; i < form->field_count; ++i) {
        const FormField* f = form->fields[i];
        if (f->flags & FIELD_LABEL) {
            field_draw(form->window, f);
            continue;
        }
        int width = field_width(f);
        if (f->attr == 0)
            print_at(form->window, 0, f->row, f->col, "%*s", width, "");
        else
            print_at(form->window, f->attr | f->attr_extra, f->row, f->col, "%-*.*s", width, width,
                     f->buffer);
    }
    place_window(form->window);
}

void set_visitable(FormField& f, bool visitable)
{
    if (visitable)
        f.flags = static_cast<uint8_t>(f.flags & ~FIELD_SKIP);
    else
        f.flags |= FIELD_SKIP;
}

void set_shown(FormField& f, bool shown)
{
    set_visitable(f, shown);
    f.attr = shown ? SHOWN_ATTR : 0;
    f.attr_extra = shown ? SHOWN_EXTRA : 0;
}

// The rules' decisions on the fields of both views.
void apply_access()
{
    for (int row = 0; row < CHANNEL_ROWS; ++row) {
        const RowAccess& a = channel_edit.access[row];
        for (int view : {DECODE_VIEW, CRYSTAL_VIEW}) {
            set_visitable(row_field(view, row, F_STE), a.ste_visitable);
            set_shown(row_field(view, row, F_BUSY), a.busy_shown);
        }
        set_shown(row_field(DECODE_VIEW, row, F_SPR), a.super_shown);
        set_shown(row_field(DECODE_VIEW, row, F_QCK), !a.super_shown);
    }
}

void reload_view(int view)
{
    apply_access();
    form_load(&views[view]);
    draw_view(&views[view]);
}

// Shows a check's message, and on acceptance the view again from the rows.
int conclude(const Verdict& v, bool reload)
{
    if (v.message)
        message_box(MESSAGE_ATTR, v.message, BOX_WAIT, nullptr);
    if (v.accept && reload)
        reload_view(current_view);
    return v.accept ? 1 : 0;
}

int tx_freq_field(void*, char* buffer, int key, int index)
{
    return conclude(tx_freq_check(channel_edit, row_of(index), buffer, (key & 0xFF) == K_CTRL_E),
                    true);
}

int rx_freq_field(void*, char* buffer, int key, int index)
{
    return conclude(rx_freq_check(channel_edit, row_of(index), buffer, (key & 0xFF) == K_CTRL_E),
                    true);
}

int tx_tonvex_field(void*, char* buffer, int, int index)
{
    return conclude(tonvex_check(channel_edit, row_of(index), false, buffer), true);
}

int rx_tonvex_field(void*, char* buffer, int, int index)
{
    return conclude(tonvex_check(channel_edit, row_of(index), true, buffer), true);
}

int table_field(void*, char*, int, int)
{
    column_availability(channel_edit);
    reload_view(current_view);
    return 1;
}

int ste_field(void*, char*, int, int index)
{
    return conclude(ste_check(channel_edit, row_of(index)), false);
}

int ani_field(void*, char*, int, int index)
{
    return conclude(ani_check(channel_edit, row_of(index)), false);
}

int busy_field(void*, char*, int, int index)
{
    return conclude(busy_check(channel_edit, row_of(index)), false);
}

int decode_field(void*, char*, int, int)
{
    return conclude(k7_decode_check(channel_edit), false);
}

void build_views();

int page_key(char*, int key, Form*, int)
{
    page_turn(channel_edit, key == K_PGDN);
    build_views();
    reload_view(current_view);
    return 1;
}

// The toggle of a channel attribute: its byte in ch, its texts and its help
// from the catalogue.
FormField toggle(uint8_t row, uint8_t col, ChannelAttributeId id, ChannelEntry& ch,
                 FieldValidator check)
{
    const ChannelAttribute& a = channel_attributes[id];
    FormField f = input(FIELD_TOGGLE, row, col, static_cast<uint8_t>(toggle_width(a)), 'C',
                        &(ch.*a.field), a.help, toggle_texts(a), check);
    f.toggle_bit = static_cast<uint8_t>(a.flag ? std::countr_zero(a.flag) : 0);
    return f;
}

const char* help_of(ChannelAttributeId id)
{
    return channel_attributes[id].help;
}

// The frequency and Tonvex fields type into the row; the option toggles
// edit the row's channel itself.
void build_row(int view, int row)
{
    ChannelRow& r = channel_edit.rows[row];
    ChannelEntry& ch = row_entry(channel_edit, row);
    uint8_t line = static_cast<uint8_t>(FIRST_ROW_LINE + row);
    FormField* f = &row_field(view, row, 0);
    f[F_NUMBER] = input(FIELD_SKIP, line, 2, 2, 'I', &r.number, nullptr, nullptr, nullptr);
    f[F_TX] = input(FIELD_FKEYCHECK, line, 5, 9, 'D', &r.tx_shown, help_of(ATTR_TX_MHZ),
                    "Enter transmit frequency in Mhz", tx_freq_field);
    f[F_RX] = input(FIELD_FKEYCHECK, line, 15, 9, 'D', &r.rx_shown, help_of(ATTR_RX_MHZ),
                    "Enter receive frequency in Mhz", rx_freq_field);
    f[F_TX_TONVEX] = input(FIELD_FKEYCHECK | FIELD_TRIM, line, 25, 5, 'C', r.tx_tonvex_shown,
                           help_of(ATTR_TX_TONVEX), "Enter Tonvex Tone/Code", tx_tonvex_field);
    f[F_RX_TONVEX] = input(FIELD_FKEYCHECK | FIELD_TRIM, line, 32, 5, 'C', r.rx_tonvex_shown,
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
        f[F_SPR] = label(line, 76, "");
        f[F_QCK] = label(line, 77, "");
    }
}

void build_view(int view)
{
    FormField* f = view_fields[view];
    f[0] = label(1, 30, "Channel Data Screen");
    f[1] = input(FIELD_SKIP, 2, 26, 11, 'C', blank_heading, nullptr, nullptr, nullptr);
    f[2] = input(FIELD_SKIP, 2, 39, 3, 'C', band_group_text, nullptr, nullptr, nullptr);
    f[3] = input(FIELD_SKIP, 2, 44, 11, 'C', band_range_text, nullptr, nullptr, nullptr);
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
        build_row(view, row);
    for (int i = 0; i < VIEW_FIELDS; ++i)
        view_field_ptrs[view][i] = &view_fields[view][i];
}

// Both views built for the current page: their rows bound to its channels.
void build_views()
{
    build_view(DECODE_VIEW);
    build_view(CRYSTAL_VIEW);
}

void editor_title()
{
    show_title(shell.new_personality ? "New" : "Change Radio", "L1-B");
}

}  // namespace

void redraw_channel_screen()
{
    editor_title();
    apply_access();
    draw_view(&views[current_view]);
}

int personality_check()
{
    if (const char* problem = personality_problem(shell.personality)) {
        message_box(MESSAGE_ATTR, problem, BOX_WAIT, nullptr);
        return 0;
    }
    return 1;
}

void channel_screen(int new_personality)
{
    channel_edit.personality = &shell.personality;
    channel_edit.channel_in_use = shell.channel_in_use;
    channel_edit.page = 0;
    current_view = DECODE_VIEW;
    if (new_personality) {
        personality_new(shell.personality, shell.band);
        set_slot_text(shell.personality_name, "New");
    }
    editor_title();
    shell.band = shell.personality.band;
    show_band(shell.band);
    channel_edit.band_low = band_low;
    channel_edit.band_high = band_high;
    load_rows(channel_edit);
    build_views();

    if (form_open(&views[DECODE_VIEW])) {
        if (form_open(&views[CRYSTAL_VIEW])) {
            column_availability(channel_edit);
            apply_access();
            form_load(&views[CRYSTAL_VIEW]);
            draw_view(&views[CRYSTAL_VIEW]);
            form_load(&views[DECODE_VIEW]);
            draw_view(&views[DECODE_VIEW]);

            // The editor's own keys, whatever its caller had mapped (the
            // Change dialog maps F2 to No): F1 ends the view as Swap, F2
            // goes to its handler slot, which has none.
            SavedKeys saved = save_function_keys();
            for (;;) {
                set_dialog_keys(K_F2);
                int code = form_run(&views[current_view], 0);
                if (code == K_YES) {
                    current_view = current_view == DECODE_VIEW ? CRYSTAL_VIEW : DECODE_VIEW;
                    reload_view(current_view);
                    continue;
                }
                if (save_personality_dialog(shell.personality_name, shell.current_dir,
                                            shell.extension, &shell.personality,
                                            PERSONALITY_SIZE, personality_check, nullptr)) {
                    break;
                }
                redraw_channel_screen();
            }
            restore_function_keys(saved);
            form_close(&views[CRYSTAL_VIEW]);
        }
        form_close(&views[DECODE_VIEW]);
    }
    for (uint16_t& flag : shell.channel_in_use)
        flag = 0;
}
