// The option screens of the editor. Each is a form over the personality
// being edited; the carrier control timer, hang time, ANI delay and the home
// and priority channel numbers are edited through shown copies in user
// units, which the checks convert back into the record. The other values
// wider than a byte (tones, ANI code, emergency counts, dialing times) are
// edited through plain copies too, because the record is packed and the
// form engine reads and writes its fields through typed pointers; a check
// that accepts writes the value into the record.
#include "editor/option_screens.h"

#include <array>
#include <cstring>

#include "editor/channel_rules.h"
#include "editor/editor_screens.h"
#include "editor/option_checks.h"
#include "ui/form_parts.h"

namespace {

const char* const SCREEN_NAME = "Change Radio";

// The option screens opened from one key of the channel data screen: the
// context of their forms.
struct OptionScreens {
    // Kept so that a closing sub-screen can have the channel data screen drawn again beneath the
    // options screen.
    ChannelScreen& channel;
    // Refers to the personality in the shared state, not to a copy: what a check accepts is in the
    // record at once, and leaving a screen with Back undoes nothing.
    Personality& p;
    // Lives as long as the options screen does, so the hang time and ANI delay loaded there are
    // still in place when the scan or ANI screen is opened a second time.
    OptionsShown shown{};
    // Copies of the record's multi-byte values, loaded when their screen
    // opens (the emergency counts as the fields show them, without sign).
    double tones[2][4] = {};
    uint16_t ani_code = 0;
    uint16_t repeats = 0;
    uint16_t gap_s = 0;
    int16_t dial_ms[DIAL_LOCATIONS][3] = {};   // start gap, digit length, gap
    // Flag fields are edited over these texts, not over the flag bytes. Each holds three
    // characters and the terminator, just enough for " No" or "Yes"; a longer text from flag_text
    // would overrun it.
    char emergency_text[4] = "";
    char home_text[4] = "";
    char scan_mode_shown[6] = "";
};

// Valid only for forms run through run_until_back, which sets the context. The forms of the
// channel data screen carry a ChannelScreen instead, and the cast would not notice the mix-up; use
// channel_screen_of for those.
OptionScreens& options_of(Form* form)
{
    return *static_cast<OptionScreens*>(form->context);
}

// Needed after code, not the user, has changed a value or a hidden flag: the values are loaded
// into the fields first, so that the drawing shows the new ones.
void reload(Form* form)
{
    form_load(form);
    form_redraw(form);
}

// A check's refusal shown; 1 when it accepted.
int conclude(const char* problem)
{
    if (!problem)
        return 1;
    message_box(MESSAGE_ATTR, problem, BOX_WAIT, nullptr);
    return 0;
}

bool is_tab(int key)
{
    // The low byte alone is compared, so whatever the key code carries in its upper bits does not
    // matter.
    return (key & 0xFF) == K_TAB;
}

// Indexed by function key less one: " Help " at 8 is F9, as the prompts say, and " Back " at 9 is
// F10.
const char* const BACK_LABELS[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, " Help ", " Back "};

// Opens the form over the option screens' state, shows it and runs it
// until Back; closes it.
template <size_t N>
void run_until_back(OptionScreens& o, FieldTable<N>& fields, Form form, void (*prepare)(Form*))
{
    // The form arrives by value, so the constant forms below serve as templates: the fields and
    // the context of this run are filled into the copy and the template can be used again.
    form.field_count = fields.count;
    form.fields = fields.order;
    form.context = &o;
    if (!form_open(&form))
        return;
    // Runs between opening and loading because it fills the plain copies and hides fields. Run
    // after the reload, it would leave the first picture with zeros in the copies and lines that
    // should be hidden.
    if (prepare)
        prepare(&form);
    reload(&form);
    // Any other result of form_run just runs the form again, so Back is the one way out of these
    // screens.
    while (form_run(&form, 0) != K_BACK) {
    }
    form_close(&form);
}

// --- Type-K7 tone table --------------------------------------------------------------

enum {
    // Tone t of a table has the index 12 + 4 * table + t, both counted from 0: tone D of the
    // second table is 12 + 4 + 3 = 19, the last of the 20 fields. tone_d_show and tone_range_check
    // rely on this order.
    TONE_FIRST = 12,       // tones A..D of table 1, then of table 2
    TONE_FIELDS = TONE_FIRST + 8
};

void tone_d_show(Form* form)
{
    for (int table = 0; table < 2; ++table)
        field_set_hidden(form->fields[TONE_FIRST + 4 * table + 3],
                         !tone_d_shown(options_of(form).p, table));
}

void tone_screen_open(Form* form)
{
    OptionScreens& o = options_of(form);
    // Copies all eight doubles at once, so the record must keep its tones in the same 2 by 4
    // layout. A byte copy also avoids a double pointer into the packed record.
    std::memcpy(o.tones, o.p.k7_tones, sizeof o.tones);
    tone_d_show(form);
}

// Runs as the check of both QJ format toggles, since the format decides whether tone D can be
// edited. It refuses nothing; it only brings the hidden fields and the picture up to date.
int tone_d_availability(Form* form, char*, int, int)
{
    tone_d_show(form);
    reload(form);
    return 1;
}

int tone_range_check(Form* form, char*, int, int field_index)
{
    OptionScreens& o = options_of(form);
    // Turns the field index back into table and tone. Field 18, for example, gives (18 - 12) / 4 =
    // 1 and 6 % 4 = 2, which is tone C of the second table.
    int table = (field_index - TONE_FIRST) / 4, tone = (field_index - TONE_FIRST) % 4;
    double v = o.tones[table][tone];
    if (!conclude(tone_range_problem(v)))
        return 0;
    // Reached only after acceptance. A refused tone stays in the copy, while the record keeps its
    // former value.
    o.p.k7_tones[table][tone] = v;
    return 1;
}

// The fields hold pointers into the option state and the record, so both must outlive the table.
// The array starts without values, and each index up to TONE_FIELDS has to be assigned here.
std::array<FormField, TONE_FIELDS> tone_table(OptionScreens& o)
{
    Personality& p = o.p;
    std::array<FormField, TONE_FIELDS> f;
    f[0] = label(1, 12, "Type-K7 Tone Table");
    f[1] = label(3, 9, "Power Up Mode");
    // Both choices of a toggle are padded to the width of the field, here nine characters each, so
    // the shorter one covers the longer when they change places.
    f[2] = toggle(3, 24, 9, &p.powerup_monitor, 0, "Monitor  /Selective", "tk7_mode.hlp",
                  nullptr);
    f[3] = label(6, 18, "Table 1");
    f[4] = label(6, 28, "Table 2");
    f[5] = label(8, 5, "QJ Format?");
    // The flag says "not QJ" while the label asks for QJ, hence "No /Yes" here against the "Yes/No
    // " of toggles whose flag and label agree. Turning round only the texts or only the flag would
    // invert the meaning of stored records.
    f[6] = toggle(8, 20, 3, &p.k7_not_qj[0], 0, "No /Yes", "format.hlp", tone_d_availability);
    f[7] = toggle(8, 30, 3, &p.k7_not_qj[1], 0, "No /Yes", "format.hlp", tone_d_availability);
    static const char* const tone_names[4] = {"Tone A", "Tone B", "Tone C", "Tone D"};
    for (int t = 0; t < 4; ++t)
        f[8 + t] = label(static_cast<uint8_t>(10 + t), 5, tone_names[t]);
    // The first table stands in column 19 and the second in column 29, on the rows of the tone
    // names. The two loops must fill the fields in the order that tone_range_check takes apart.
    for (int table = 0; table < 2; ++table)
        for (int t = 0; t < 4; ++t)
            f[TONE_FIRST + 4 * table + t] =
                input(0, static_cast<uint8_t>(10 + t), table ? 29 : 19, 6, &o.tones[table][t],
                      "tone.hlp", "Enter a Tone Value", tone_range_check);
    return f;
}

const Form tone_form = {
    .top = 5, .left = 20, .bottom = 20, .right = 60,
    .key_labels = BACK_LABELS,
    .help_file = "tone_win.hlp",
};

// --- Radio options ---------------------------------------------------------------------

enum { OPTION_FIELDS = 13 };

const char* const OPTION_LABELS[10] = {nullptr,  nullptr,  nullptr,  nullptr,  nullptr,
                                       " SCAN ", " ANI  ", " DTMF ", " Help ", " Back "};
// Runs parallel to OPTION_LABELS: index 5 is F6 for scan, 6 is F7 for ANI and 7 is F8 for dialing.
// A key moved in one array must be moved in the other.
const KeyHandler OPTION_HANDLERS[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                        scan_screen, ani_screen, dial_screen, nullptr, nullptr};
const Form options_form = {
    .top = 5, .left = 17, .bottom = 20, .right = 62,
    .key_labels = OPTION_LABELS,
    .key_handlers = OPTION_HANDLERS,
    .help_file = "opt_win.hlp",
};

int cct_check(Form* form, char* buffer, int, int)
{
    // Works on the typed text because the check allows digits only, which the converted number
    // could no longer show. A typed 45 is stored as 45 / 15 = 3 units.
    return conclude(cct_problem(buffer, options_of(form).p));
}

int alt_ref_warning(Form* form, char*, int, int)
{
    if (const char* warning = alt_ref_warning_text(options_of(form).p))
        message_box(MESSAGE_ATTR, warning, BOX_WAIT, nullptr);
    // The warning is information, not a refusal: the choice stands once the message box has been
    // acknowledged.
    return 1;
}

std::array<FormField, OPTION_FIELDS> option_table(OptionScreens& o)
{
    Personality& p = o.p;
    std::array<FormField, OPTION_FIELDS> f;
    f[0] = label(1, 18, "Radio Options");
    f[1] = label(3, 7, "Carrier Control Timer");
    f[2] = input(0, 3, 36, 3, &o.shown.cct_shown, "cct.hlp", "Enter in 15 second increments",
                 cct_check);
    f[3] = label(4, 7, "Audio Alert Beep");
    // Shares the byte option_bits with the Hi/Low Power Button toggle below; the number after the
    // pointer, 0 here and 1 there, tells the two apart.
    f[4] = toggle(4, 36, 3, &p.option_bits, 0, "Yes/No ", "alert.hlp", nullptr);
    f[5] = label(5, 7, "Backlight");
    f[6] = toggle(5, 36, 3, &p.backlight, 0, "Yes/No ", "lite.hlp", nullptr);
    f[7] = label(7, 7, "Standard REF. OSC.");
    f[8] = toggle(7, 36, 3, &p.alt_ref_osc, 0, "No /Yes", "ref_osc.hlp", alt_ref_warning);
    f[9] = label(8, 7, "Tonvex Enable");
    f[10] = toggle(8, 33, 6, &p.tonvex_auto, 0, "  Auto/Manual", "vx_sw.hlp", nullptr);
    f[11] = label(10, 7, "Hi/Low Power Button");
    f[12] = toggle(10, 31, 8, &p.option_bits, 1, "Disabled/ Enabled", "pwrbutt.hlp", nullptr);
    return f;
}

// A sub-screen of the options screen has closed: the channel data screen is
// drawn beneath, the options screen over it when the key handler returns.
void back_to_options(OptionScreens& o)
{
    // The order matters: redrawing the channel data screen also draws its own title bar, so the
    // title of the options screen has to be put back afterwards.
    redraw_channel_screen(o.channel);
    show_title(SCREEN_NAME, "L2-D");
}

// --- ANI, emergency and home -------------------------------------------------------------

enum {
    // Positions in the array that ani_table fills. ani_screen_show hides fields by these numbers,
    // so a field inserted in the table shifts all that follow it here.
    ANI_CODE = 2,
    ANI_DELAY = 4,
    EMERGENCY_LABEL = 9,
    EMERGENCY_KEY = 10,
    DETAILS_FIRST = 11,    // labels and fields of the three detail lines
    DETAILS_LAST = 16,
    HOME_KEY = 18,
    HOME_LABEL = 19,
    HOME_CHANNEL = 20,
    ANI_FIELDS = 21
};

const Form ani_form = {
    .top = 5, .left = 14, .bottom = 20, .right = 65,
    .key_labels = BACK_LABELS,
    .help_file = "ani.hlp",
};

// Sets the flag texts and which lines show; reloads and redraws the form.
void ani_screen_show(Form* form)
{
    OptionScreens& o = options_of(form);
    std::strcpy(o.emergency_text, flag_text(o.p.emergency_active));
    std::strcpy(o.home_text, flag_text(o.p.home_active));
    // Does more than report: it switches the emergency beep off in the record when the detail
    // lines are hidden. It therefore comes before the reload, which then loads the beep toggle as
    // it now is.
    AniLayout layout = ani_layout(o.p);
    field_set_hidden(form->fields[EMERGENCY_LABEL], !layout.emergency_shown);
    field_set_hidden(form->fields[EMERGENCY_KEY], !layout.emergency_shown);
    // Labels and inputs alternate from 11 to 16, so one run over the range covers the three detail
    // lines entirely.
    for (int i = DETAILS_FIRST; i <= DETAILS_LAST; ++i)
        field_set_hidden(form->fields[i], !layout.details_shown);
    field_set_hidden(form->fields[HOME_LABEL], !layout.home_shown);
    field_set_hidden(form->fields[HOME_CHANNEL], !layout.home_shown);
    reload(form);
}

int ani_code_check(Form* form, char* buffer, int, int)
{
    // The text is judged, not o.ani_code, because five digits can exceed 16 bits: 65537 would be 1
    // in a uint16_t and pass the limit of 16383.
    if (!conclude(ani_code_problem(buffer, options_of(form).p)))
        return 0;
    // An ANI code going to or from 0 changes whether the emergency lines show, so the layout is
    // worked out again after each accepted code.
    ani_screen_show(form);
    return 1;
}

int ani_delay_check(Form* form, char*, int, int)
{
    OptionScreens& o = options_of(form);
    return conclude(ani_delay_problem(o.shown.ani_delay_shown, o.p));
}

// Tab flips the flag and keeps the cursor on the field; other keys leave.
int flip_on_tab(Form* form, uint8_t& flag, int key)
{
    if (!is_tab(key))
        return 1;
    // Any value other than 0 counts as set and becomes 0, so the flag is 0 or 1 after the first
    // Tab, whatever the record held.
    flag = flag ? 0 : 1;
    // The field displays a text and not the flag, so the text must be set anew; the lines that
    // depend on the flag appear or vanish in the same pass.
    ani_screen_show(form);
    return 0;
}

int emergency_key(Form* form, char*, int key, int)
{
    return flip_on_tab(form, options_of(form).p.emergency_active, key);
}

int home_key(Form* form, char*, int key, int)
{
    return flip_on_tab(form, options_of(form).p.home_active, key);
}

int repeats_check(Form* form, char*, int, int)
{
    OptionScreens& o = options_of(form);
    return conclude(repeats_problem(o.repeats, o.p));
}

int gap_check(Form* form, char*, int, int)
{
    OptionScreens& o = options_of(form);
    return conclude(gap_problem(o.gap_s, o.p));
}

int home_check(Form* form, char*, int, int)
{
    OptionScreens& o = options_of(form);
    // The number is in user units: 1 to 16 become the index 0 to 15, and 0 is stored as 16,
    // meaning no home channel.
    return conclude(home_problem(o.shown.home_shown, o.p));
}

std::array<FormField, ANI_FIELDS> ani_table(OptionScreens& o)
{
    Personality& p = o.p;
    // Read-only, because the text changes through Tab in emergency_key and home_key alone; typing
    // into it would leave it at odds with the flag.
    const uint8_t flag_field = FIELD_RO | FIELD_FKEYCHECK;
    const char* const tab_prompt = "Press TAB to toggle, F9 for Help";
    std::array<FormField, ANI_FIELDS> f;
    f[0] = label(1, 13, "A.N.I. Options Programming  ");
    f[1] = label(3, 8, "A.N.I. Code");
    f[ANI_CODE] = input(0, 3, 38, 5, &o.ani_code, "ani_code.hlp", "Enter A.N.I. code",
                        ani_code_check);
    f[3] = label(4, 8, "PTT A.N.I. Delay (msec)");
    f[ANI_DELAY] = input(0, 4, 38, 4, &o.shown.ani_delay_shown, "ani_del.hlp",
                         "Enter A.N.I. Delay in 100 msec increments", ani_delay_check);
    f[5] = label(5, 8, "PTT A.N.I. Transmission");
    f[6] = toggle(5, 38, 5, &p.ani_at_end, 0, "End  /Front", "ani_opt.hlp", nullptr);
    f[7] = label(6, 8, "PTT A.N.I. End Beep");
    f[8] = toggle(6, 38, 3, &p.ani_end_beep, 0, "Yes/No ", "ani_bep.hlp", nullptr);
    f[EMERGENCY_LABEL] = label(8, 8, "Enable Emergency");
    f[EMERGENCY_KEY] = input(flag_field, 8, 38, 3, o.emergency_text, "emer_on.hlp",
                             tab_prompt, emergency_key);
    f[11] = label(9, 10, "How many repeat xmits");
    f[12] = input(0, 9, 38, 2, &o.repeats, "emer_rep.hlp",
                  "Input number of times to repeat auto-transmit", repeats_check);
    f[13] = label(10, 10, "Delay between repeats");
    f[14] = input(0, 10, 38, 2, &o.gap_s, "emer_gap.hlp",
                  "Input delay time between auto-tx (sec.)", gap_check);
    f[15] = label(11, 10, "Beep on transmit");
    f[16] = toggle(11, 38, 3, &p.emergency_beep, 0, "Yes/No ", "emer_bep.hlp", nullptr);
    f[17] = label(13, 8, "Home Function Active");
    f[HOME_KEY] = input(flag_field, 13, 38, 3, o.home_text, "home_on.hlp", tab_prompt,
                        home_key);
    f[HOME_LABEL] = label(14, 10, "Home Channel");
    f[HOME_CHANNEL] = input(0, 14, 38, 2, &o.shown.home_shown, "home.hlp",
                            "Enter Channel Number", home_check);
    return f;
}

// --- Scan ----------------------------------------------------------------------------------

enum { SCAN_MODE = 12, PRIORITY = 14, SCAN_FIELDS = 15 };

const Form scan_form = {
    .top = 7, .left = 17, .bottom = 17, .right = 62,
    .key_labels = BACK_LABELS,
    .help_file = "scn_win.hlp",
};

// Applies scan mode m: its text, and the priority field editable in fixed
// mode only. The field shows the priority channel the record holds.
void scan_mode_show(Form* form, uint8_t mode)
{
    OptionScreens& o = options_of(form);
    // Writes to the record: outside fixed mode the priority channel becomes 16. Opening the scan
    // screen passes through here too, with the mode the record already has.
    bool fixed = scan_mode_apply(o.p, mode);
    std::strcpy(o.scan_mode_shown, scan_mode_text(mode));
    field_set_hidden(form->fields[PRIORITY], !fixed);
    // Must follow scan_mode_apply, which may just have cleared the channel: 16 is shown as 0, and
    // index 4 as channel 5.
    o.shown.priority_shown = channel_number(o.p.priority_channel);
}

int hang_check(Form* form, char* buffer, int, int)
{
    return conclude(hang_problem(buffer, options_of(form).p));
}

int scan_mode_key(Form* form, char*, int key, int)
{
    if (!is_tab(key))
        return 1;
    // The modes come round in the order FRONT, FIXED, SELEC. Tabbing on from FIXED drops the
    // priority channel, and coming back to FIXED does not restore it.
    scan_mode_show(form, scan_mode_next(options_of(form).p.scan_mode));
    reload(form);
    return 0;
}

// An empty priority field may be left upwards or leftwards, back to the
// mode field: with no channel in use there would otherwise be no way off
// it. Leaving the screen in fixed mode without a priority channel is still
// refused by the check before saving.
int priority_check(Form* form, char* buffer, int key, int)
{
    int low = key & 0xFF;
    // Looks at the text, since an empty field and a typed 0 are the same number. This way out
    // skips the check, so the record's priority channel is left as it was.
    if (buffer[0] == '\0' && (low == K_UP || low == K_LEFT))
        return 1;
    OptionScreens& o = options_of(form);
    return conclude(priority_problem(o.shown.priority_shown, o.p));
}

std::array<FormField, SCAN_FIELDS> scan_table(OptionScreens& o)
{
    Personality& p = o.p;
    std::array<FormField, SCAN_FIELDS> f;
    f[0] = label(1, 17, "Scan Options");
    f[1] = label(3, 5, "Scan Hang Time (seconds)");
    // Edited as a float in seconds, while the record keeps tenths: hang_check turns an accepted
    // 2.5 into 25.
    f[2] = input(FIELD_FKEYCHECK, 3, 36, 3, &o.shown.hang_shown, "hang_vl.hlp",
                 "Enter Hang Time value in .1 sec increments", hang_check);
    f[3] = label(4, 5, "Hang after PTT Release");
    f[4] = toggle(4, 36, 3, &p.hang_after_ptt, 0, "Yes/No ", "ptt_hang.hlp", nullptr);
    f[5] = label(5, 5, "Scan for Tonvex");
    f[6] = toggle(5, 36, 3, &p.scan_tonvex, 0, "Yes/No ", "scn_vx.hlp", nullptr);
    f[7] = label(6, 5, "Transmit Channel in Scan");
    f[8] = toggle(6, 36, 6, &p.scan_tx_on_receive, 0, "Rec CH/Sel CH", "scn_tx.hlp", nullptr);
    f[9] = label(7, 5, "Beep on Receiving Priority 1");
    f[10] = toggle(7, 36, 3, &p.priority_beep, 0, "Yes/No ", "pr1_beep.hlp", nullptr);
    f[11] = label(8, 5, "Scan Programming Mode");
    f[SCAN_MODE] = input(FIELD_RO | FIELD_FKEYCHECK, 8, 36, 5, o.scan_mode_shown,
                         "scn_prog.hlp", "Press TAB key to toggle, F9 for help", scan_mode_key);
    f[13] = label(9, 10, "Priority 1 is Channel");
    f[PRIORITY] = input(0, 9, 36, 2, &o.shown.priority_shown, "fix_pr1.hlp",
                        "Enter Priority 1 Channel Number", priority_check);
    return f;
}

// --- Automatic dialing table -----------------------------------------------------------------

enum { DIAL_FIRST = 3, DIAL_FIELDS_PER_LOCATION = 5, DIAL_FIELDS = 18 };

const Form dial_form = {
    .top = 5, .left = 15, .bottom = 17, .right = 66,
    .key_labels = BACK_LABELS,
    .help_file = "dtmf_win.hlp",
};

int dial_digits_check(Form*, char* buffer, int, int)
{
    return conclude(dial_digits_problem(buffer));
}

int dial_time_check(Form* form, char*, int, int field_index)
{
    OptionScreens& o = options_of(form);
    // A location has five fields: label, number and three times, the first number at index 4 and
    // the first time at 5. Field 11 gives (11 - 4) / 5 = 1 and (11 - 5) % 5 = 1, the digit length
    // of the second location.
    int location = (field_index - (DIAL_FIRST + 1)) / DIAL_FIELDS_PER_LOCATION;
    int which = (field_index - (DIAL_FIRST + 2)) % DIAL_FIELDS_PER_LOCATION;
    int16_t ms = o.dial_ms[location][which];
    DialEntry& d = o.p.dial[location];
    // The location is passed along because 0 ms is accepted only where it has no digits; a time is
    // thus judged against the number now in the record.
    if (!conclude(dial_time_problem(ms, d)))
        return 0;
    if (which == 0)
        d.start_gap_ms = ms;
    else if (which == 1)
        d.digit_ms = ms;
    else
        d.gap_ms = ms;
    return 1;
}

void dial_screen_open(Form* form)
{
    OptionScreens& o = options_of(form);
    // Has to run before the form is loaded, as the time fields point at these copies and would
    // otherwise show 0.
    for (int k = 0; k < DIAL_LOCATIONS; ++k) {
        const DialEntry& d = o.p.dial[k];
        o.dial_ms[k][0] = d.start_gap_ms;
        o.dial_ms[k][1] = d.digit_ms;
        o.dial_ms[k][2] = d.gap_ms;
    }
}

std::array<FormField, DIAL_FIELDS> dial_table(OptionScreens& o)
{
    std::array<FormField, DIAL_FIELDS> f;
    f[0] = label(1, 14, "Automatic Dialing Table");
    f[1] = label(4, 3, "Location    Number       Start   Digit   Gap ");
    f[2] = label(5, 29, "Gap   Length  Length");
    static const char* const numbers[DIAL_LOCATIONS] = {"1", "2", "3"};
    for (int k = 0; k < DIAL_LOCATIONS; ++k) {
        DialEntry& d = o.p.dial[k];
        uint8_t row = static_cast<uint8_t>(7 + 2 * k);
        // Points at the first of this location's five fields, index 3, 8 or 13. dial_time_check
        // undoes the same arithmetic, so the order of l[0] to l[4] is fixed.
        FormField* l = f.data() + DIAL_FIRST + DIAL_FIELDS_PER_LOCATION * k;
        l[0] = label(row, 6, numbers[k]);
        // Digits are single characters, so this field can point straight into the packed record;
        // the times beside it need their copies.
        l[1] = input(0, row, 13, 13, d.digits, "dial.hlp",
                     "Enter digits to be stored (0 to 9)", dial_digits_check);
        l[2] = input(0, row, 28, 4, &o.dial_ms[k][0], "strt_gap.hlp",
                     "Enter gap duration in 100 msec increments", dial_time_check);
        l[3] = input(0, row, 36, 4, &o.dial_ms[k][1], "length.hlp",
                     "Enter digit length in 100 msec increments", dial_time_check);
        l[4] = input(0, row, 44, 4, &o.dial_ms[k][2], "gap.hlp",
                     "Enter gap duration in 100 msec increments", dial_time_check);
    }
    return f;
}

}  // namespace

int tone_screen(char*, int, Form* form, int)
{
    ChannelScreen& channel = channel_screen_of(form);
    OptionScreens o{channel, channel.state.personality};
    // Declared after the option state because its fields point into it. The number of fields is
    // deduced from the array tone_table returns.
    FieldTable fields(tone_table(o));
    show_title(SCREEN_NAME, "L2-C");
    run_until_back(o, fields, tone_form, tone_screen_open);
    // A changed format flag moves the Spr/Qck choice of every channel on
    // that table.
    column_availability(channel.edit);
    redraw_channel_screen(channel);
    return 0;
}

int options_screen(char*, int, Form* form, int)
{
    ChannelScreen& channel = channel_screen_of(form);
    OptionScreens o{channel, channel.state.personality};
    FieldTable fields(option_table(o));
    // The form has no prepare step, so the values must be loaded before it runs. Doing so after
    // the table is built is fine, since the table holds only their addresses. The home and
    // priority channels are loaded by their own screens.
    options_shown_from(o.p, o.shown);
    show_title(SCREEN_NAME, "L2-D");
    run_until_back(o, fields, options_form, nullptr);
    redraw_channel_screen(channel);
    return 0;
}

int scan_screen(char*, int, Form* form, int)
{
    // The form handed in is the options form, so this screen works on the option state already
    // open and not on one of its own. It cannot be hung on a key of the channel data screen, whose
    // context is of another type.
    OptionScreens& o = options_of(form);
    FieldTable fields(scan_table(o));
    show_title(SCREEN_NAME, "L3-B");
    run_until_back(o, fields, scan_form,
                   [](Form* scan) { scan_mode_show(scan, options_of(scan).p.scan_mode); });
    back_to_options(o);
    return 0;
}

int ani_screen(char*, int, Form* form, int)
{
    OptionScreens& o = options_of(form);
    FieldTable fields(ani_table(o));
    // These copies are taken from the record at each opening, so a number refused on an earlier
    // visit does not come back.
    o.shown.home_shown = channel_number(o.p.home_channel);
    o.ani_code = o.p.ani_code;
    o.repeats = static_cast<uint16_t>(o.p.emergency_repeats);
    o.gap_s = static_cast<uint16_t>(o.p.emergency_gap_s);
    show_title(SCREEN_NAME, "L3-C");
    run_until_back(o, fields, ani_form, ani_screen_show);
    back_to_options(o);
    return 0;
}

int dial_screen(char*, int, Form* form, int)
{
    OptionScreens& o = options_of(form);
    FieldTable fields(dial_table(o));
    show_title(SCREEN_NAME, "L3-D");
    run_until_back(o, fields, dial_form, dial_screen_open);
    // Unlike tone_screen, which returns to the channel data screen, this one was opened over the
    // options screen and has to leave that screen's title showing.
    back_to_options(o);
    return 0;
}
