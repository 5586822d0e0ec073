/*
 * Turns a personality into text in two forms: one padded report string, appended section by
 * section, and a flat list of names and values for comparing. Both forms take much of their
 * wording from the same small _text helpers, so a word changed there changes in both; the list
 * then strips the padding that the report's columns need. Report lines begin with a newline
 * instead of ending with one, which lets a later call continue an open line. printout_main loads
 * the file, chooses between the report and the invalid-file lines, and writes the finished string
 * in one go.
 */
#include "printer/printout.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "common/tables.h"

namespace {

// Appends formatted text; the buffer grows to whatever the values need, so a
// huge or not-a-number double from a foreign file cannot overflow anything.
__attribute__((format(printf, 2, 3))) void add(std::string& out, const char* format, ...)
{
    // Two passes over the arguments: the first only measures, the second writes. The first
    // vsnprintf uses up args, so the copy has to be taken before it.
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // An empty result or a negative error code leaves out as it was.
    if (n > 0) {
        size_t at = out.size();
        // vsnprintf also writes a closing NUL, so the string grows by one byte more than the text
        // and is cut back afterwards. Adding "Yes" to 10 characters grows it to 14 and leaves 13;
        // without the cut the NUL would stay in the report.
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

// Takes an int so that a masked bit can be passed directly: anything but zero is "Yes". The blank
// in "No " gives both words the same width for the report's columns.
const char* yes_no(int flag)
{
    return flag ? "Yes" : "No ";
}

// The values the report spells out in words, shared with printed_settings.
const char* const SCAN_MODES[] = {"Front", "Fixed", "Select"};

// The stored value is the index into SCAN_MODES, so 1 gives "Fixed". A foreign value such as 7
// would read past the three entries; it gives an empty text instead, which the list shows as "-".
const char* scan_mode_text(const Personality& p)
{
    return p.scan_mode <= 2 ? SCAN_MODES[p.scan_mode] : "";
}
const char* scan_transmit_text(const Personality& p)
{
    return p.scan_tx_on_receive ? "Rec CH" : "Sel CH";
}
// Both words are seven characters wide because the report goes on with another setting on the same
// line.
const char* monitor_text(const Personality& p)
{
    return p.monitor_squelch ? "Squelch" : "Tonvex ";
}
const char* tonvex_enable_text(const Personality& p)
{
    return p.tonvex_auto ? "Automatic" : "Manual";
}
// The bit has a negative sense: set means disabled, so option bits of zero give "Enabled".
const char* power_button_text(const Personality& p)
{
    return p.option_bits & OPT_POWER_BUTTON_DISABLED ? "Disabled" : "Enabled";
}
const char* powerup_text(const Personality& p)
{
    return p.powerup_monitor ? "Monitor  " : "Selective";
}
const char* power_text(const ChannelEntry& c)
{
    return c.channel_bits & CH_LOW_POWER ? "Lo" : "Hi";
}
// A clear bit means 25. Its two trailing blanks match the width of "12.5"; without them the %4s of
// the report would push the number to the right.
const char* spacing_text(const ChannelEntry& c)
{
    return c.channel_bits & CH_SPACING_12K5 ? "12.5" : "25  ";
}
// Tone D of a table is printed only when the table is in QJ format.
bool tone_printed(const Personality& p, int table, int tone)
{
    // Tones count from 0, so 3 is tone D, while A to C pass for either format. k7_not_qj is a
    // negated flag: 0 means QJ format.
    return tone != 3 || p.k7_not_qj[table] == 0;
}
// Super group decode is printed for a QJ table, quick call for the others.
bool channel_qj(const Personality& p, const ChannelEntry& c)
{
    // Any nonzero k7_table picks the second table, so a stray byte in a file cannot index past the
    // two.
    return p.k7_not_qj[c.k7_table ? 1 : 0] == 0;
}

void print_header(std::string& out, const char* path_arg, const Personality& p)
{
    add(out, "\nPersonality: %s", path_arg);
    add(out, "   %s", band_labels(p.band).printout);
    std::string date = slot_text(p.last_programmed);
    if (!date.empty()) {
        add(out, "\n");
        add(out, "\nLast programmed:     %s", date.c_str());
        add(out, "     Radio Software Version: %s", slot_text(p.radio_software).c_str());
    } else {
        // Two bare newlines take the place of the blank line and the date line, so the sections
        // below start at the same height with or without a date.
        add(out, "\n");
        add(out, "\n");
    }
    add(out, "\n");
}

void print_radio_text(std::string& out, const Personality& p)
{
    add(out, "\nRadio Text");
    bool shown = p.radio_text[0][0] != '\0';
    for (int line = 0; line < TEXT_LINES; ++line) {
        if (shown)
            add(out, "\n   %s", slot_text(p.radio_text[line]).c_str());
        else
            add(out, "\n");
    }
}

void print_radio_options(std::string& out, const Personality& p)
{
    add(out, "\n                             Radio Options");
    add(out, "\n");
    // The timer is stored in steps of 15 seconds: 4 prints as 60, and 0 prints as "No" instead of
    // a number.
    if (p.cct_units != 0)
        add(out, "\n Carrier Control Timer (sec): %3d", p.cct_units * 15);
    else
        add(out, "\n Carrier Control Timer (sec): No ");
    // Stored in tenths of a second, so 25 prints as 2.5. The text continues the timer's line,
    // hence no newline.
    add(out, "     Scan Hang Time (sec)         : %3.1f", p.scan_hang_tenths * 0.1);
    add(out, "\n Audio Alert Beep           : %s", yes_no(p.option_bits & OPT_AUDIO_ALERT_BEEP));
    add(out, "     Hang After PTT Release       : %s", yes_no(p.hang_after_ptt));
    add(out, "\n Backlight                  : %s", yes_no(p.backlight));
    add(out, "     Scan For Tonvex       : %s", yes_no(p.scan_tonvex));
    add(out, "\n Scan Transmit Channel      : %s", scan_transmit_text(p));
    // The stored flag has the opposite sense of the printed line: nonzero prints "No".
    add(out, "\n Standard Reference OSC     : %s", p.alt_ref_osc ? "No " : "Yes");
    add(out, "     Beep on receiving Priority 1 : %s", yes_no(p.priority_beep));
    add(out, "\n Monitor Function           : %s", monitor_text(p));
    add(out, " Scan Programming Mode        : %s", scan_mode_text(p));
    add(out, "\n Tonvex Enable          : %s", tonvex_enable_text(p));
    // Only scan mode 1, "Fixed", has a priority channel to show. Channels are stored from 0 and
    // printed from 1, so 4 prints as 5; NO_CHANNEL has to be tested first or the marker itself
    // would be printed as a channel number.
    if (p.scan_mode == 1) {
        if (p.priority_channel == NO_CHANNEL)
            add(out, "      Priority 1 is Channel   None");
        else
            add(out, "      Priority 1 is Channel   %d", p.priority_channel + 1);
    }
    if (p.ani_code != 0)
        add(out, "\n \n A.N.I Code                 : %-5d", p.ani_code);
    else
        add(out, "\n \n A.N.I Code                 : None ");
    add(out, "   A.N.I Transmission           :%s", p.ani_at_end ? " End" : " Front");
    // The delay is stored in units of 100 msec, so 3 prints as 300.
    add(out, "\n A.N.I Delay (msec)         : %4d", p.ani_delay_units * 100);
    add(out, "    A.N.I End Beep               :%s", p.ani_end_beep ? " Yes" : " No");
    if (p.emergency_active) {
        add(out, "\n Number of emergency transmission repeats:  %-2d", p.emergency_repeats);
        add(out, "\n Gap btween emergency transmission repeats:  %-2d", p.emergency_gap_s);
        add(out, "\n Beep after emergency transmission repeats:  %s", p.emergency_beep ? "Yes" : "No");
    } else {
        add(out, "\n Emergency Functions turned off");
    }
    if (p.home_active)
        add(out, "\n\n Home channel is:  %-2d", p.home_channel + 1);
    else
        add(out, "\n\n Home function inactive");
    add(out, "\n Hi/Low Power Button:  %s", power_button_text(p));
}

// A dialing location: its 13 digit positions (a NUL byte prints as a blank),
// then the three timings.
void print_dial(std::string& out, const DialEntry& d)
{
    // All 13 positions are printed rather than stopping at the first NUL, so that the timings
    // after a short number stay in their columns.
    for (int i = 0; i < 13; ++i)
        add(out, "%c", d.digits[i] != '\0' ? d.digits[i] : ' ');
    add(out, " %4d   %4d   %4d", d.start_gap_ms, d.digit_ms, d.gap_ms);
}

// Sets two tables side by side: tones on the left, the first three dialing locations on the right.
// A row is opened by an add that starts with a newline and print_dial continues it, so the calls
// cannot be regrouped table by table without breaking the rows.
void print_tones_and_dialing(std::string& out, const Personality& p)
{
    add(out, "\n");
    add(out, "\n\n Type-K7 Tone Table  ");
    add(out, "                 Loc Number        Start  Digit  Gap ");
    add(out, "\n Power Up Mode : %s", powerup_text(p));
    add(out, "                              (msec) (msec) (msec)");
    add(out, "\n            Table 1      Table 2");
    add(out, "       1  ");
    print_dial(out, p.dial[0]);
    add(out, "\n QJ Format    %3s          %3s  ", p.k7_not_qj[0] ? "No" : "Yes",
        p.k7_not_qj[1] ? "No" : "Yes");
    add(out, "       2  ");
    print_dial(out, p.dial[1]);
    add(out, "\n Tones A   %7.1f      %7.1f", p.k7_tones[0][0], p.k7_tones[1][0]);
    add(out, "        3  ");
    print_dial(out, p.dial[2]);
    add(out, "\n Tones B   %7.1f      %7.1f", p.k7_tones[0][1], p.k7_tones[1][1]);
    add(out, "\n Tones C   %7.1f      %7.1f", p.k7_tones[0][2], p.k7_tones[1][2]);
    uint8_t not_qj1 = p.k7_not_qj[0], not_qj2 = p.k7_not_qj[1];
    // One row serves both tables, so each combination of the two flags needs its own format. With
    // flags 0 and 1 only the tone of Table 1 is printed, with 1 and 0 only that of Table 2, and
    // with 1 and 1 just the row's name.
    if (not_qj1 == 0 && not_qj2 == 0)
        add(out, "\n Tones D   %7.1f      %7.1f", p.k7_tones[0][3], p.k7_tones[1][3]);
    else if (not_qj1 == 1 && not_qj2 == 1)
        add(out, "\n Tones D");
    else if (not_qj1 == 0 && not_qj2 == 1)
        add(out, "\n Tones D   %7.1f", p.k7_tones[0][3]);
    else if (not_qj1 == 1 && not_qj2 == 0)
        add(out, "\n Tones D                  %7.1f", p.k7_tones[1][3]);
}

// The columns both channel tables share; the row is left open for print_channels to complete.
// %-5.5s pads a short Tonvex text to five characters and cuts a longer one there, so stored text
// cannot shift the columns after it. A frequency of 155.025 fills its nine places as 155.02500.
void print_channel_start(std::string& out, const Personality& p, int n)
{
    const ChannelEntry& c = p.channels[n];
    add(out, "\n%2d %-9.5f %-9.5f  %-5.5s %-5.5s %2s %3s %3s  %3s %3s ", n + 1, c.tx_mhz, c.rx_mhz,
        slot_text(c.tx_tonvex_text).c_str(), slot_text(c.rx_tonvex_text).c_str(),
        power_text(c), yes_no(c.ste), yes_no(c.dtmf), yes_no(c.ani),
        yes_no(c.busy_lockout));
}

void print_channels(std::string& out, const Personality& p)
{
    add(out, "\n");
    add(out, "\n                                Channel Data");
    add(out, "\n");
    add(out, "\n       Tx        Rx       Tx    Rx       Chan Options      Type-K7 Decode");
    add(out, "\n Ch Frequency Frequency   VX    VX  Pw Ste Dtmf ANI Busy Tb Ind Grp Spr Qck");
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        const ChannelEntry& c = p.channels[n];
        bool qj = channel_qj(p, c);
        print_channel_start(out, p, n);
        // Spr and Qck exclude each other: a QJ table fills the first, other tables the second. The
        // unused one gets three blanks, the width of a yes or no.
        add(out, "%3s %3s %3s %3s %3s", c.k7_table ? "2" : "1", yes_no(c.k7_individual),
            yes_no(c.k7_group), qj ? yes_no(c.k7_super) : "   ", qj ? "   " : yes_no(c.k7_quick));
    }
    add(out, "\n");
    add(out, "\n");
    add(out, "\n                                Channel Data (Continued)");
    add(out, "\n");
    add(out, "\n       Tx        Rx       Tx    Rx       Chan Options     Rx   Tx");
    add(out, "\n Ch Frequency Frequency   VX    VX  Pw Ste Dtmf ANI Busy Xtal Xtal Spac");
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        const ChannelEntry& c = p.channels[n];
        print_channel_start(out, p, n);
        add(out, "  %3s  %3s  %4s", yes_no(c.channel_bits & CH_RX_CRYSTAL),
            yes_no(c.channel_bits & CH_TX_CRYSTAL), spacing_text(c));
    }
    // The form feed makes a printer eject the last page.
    add(out, "\n  * * * End of Data * * *\f");
}

// printed_settings: one setting a line, its value without padding.
struct Settings {
    // Only a reference, so the list must outlive this object.
    std::vector<PrintedSetting>& out;

    // Strips the blanks at both ends that the shared helpers and formats add for the report:
    // "Monitor  " becomes "Monitor". A text of blanks alone ends up as "-", the same as a value
    // that is not shown.
    void add_value(const std::string& name, std::string value)
    {
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(value.begin());
        out.push_back({name, value.empty() ? "-" : value});
    }
    // The attribute counts from 3 and 4 because the hidden this is argument 1. A text is cut at 63
    // characters, so this is for short numbers only.
    __attribute__((format(printf, 3, 4))) void add_format(const std::string& name,
                                                           const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        char text[64];
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        add_value(name, text);
    }
    void add_flag(const std::string& name, int flag) { add_value(name, yes_no(flag)); }
    // A value the report shows only under a condition: "-" otherwise.
    void add_if(bool shown, const std::string& name, const std::string& value)
    {
        // The name goes into the list even when the value is hidden. Leaving it out would shift
        // the later entries, and two lists could no longer be matched by position.
        add_value(name, shown ? value : "");
    }
};

// A frequency with the report's five decimals, one trailing zero dropped
// (155.0250, 151.00625).
std::string frequency_text(double mhz)
{
    std::string out;
    add(out, "%.5f", mhz);
    if (out.size() > 1 && out.back() == '0' && out.find('.') != std::string::npos)
        out.pop_back();
    return out;
}

std::string number_text(long n)
{
    return std::to_string(n);
}

}  // namespace

// Follows the report's order, except that each channel's settings stay together where the report
// splits them over two tables. What the report leaves out under a condition becomes a "-" entry
// here.
std::vector<PrintedSetting> printed_settings(const Personality& p)
{
    std::vector<PrintedSetting> out;
    Settings s{out};
    s.add_value("band", band_labels(p.band).printout);
    s.add_value("last programmed", slot_text(p.last_programmed));
    s.add_value("radio software version", slot_text(p.software_revision));
    for (int line = 0; line < TEXT_LINES; ++line)
        s.add_value("radio text line " + number_text(line + 1), slot_text(p.radio_text[line]));

    s.add_value("carrier control timer (sec)", p.cct_units ? number_text(p.cct_units * 15) : "No");
    s.add_format("scan hang time (sec)", "%3.1f", p.scan_hang_tenths * 0.1);
    s.add_flag("audio alert beep", p.option_bits & OPT_AUDIO_ALERT_BEEP);
    s.add_flag("hang after PTT release", p.hang_after_ptt);
    s.add_flag("backlight", p.backlight);
    s.add_flag("scan for Tonvex", p.scan_tonvex);
    s.add_value("scan transmit channel", scan_transmit_text(p));
    s.add_value("standard reference OSC", p.alt_ref_osc ? "No" : "Yes");
    s.add_flag("beep on receiving priority 1", p.priority_beep);
    s.add_value("monitor function", monitor_text(p));
    s.add_value("scan programming mode", scan_mode_text(p));
    s.add_value("Tonvex enable", tonvex_enable_text(p));
    // The value is computed even in the other scan modes and then dropped by add_if.
    s.add_if(p.scan_mode == 1, "priority 1 channel",
             p.priority_channel == NO_CHANNEL ? "None" : number_text(p.priority_channel + 1));
    s.add_value("ANI code", p.ani_code ? number_text(p.ani_code) : "None");
    s.add_value("ANI transmission", p.ani_at_end ? "End" : "Front");
    s.add_value("ANI delay (msec)", number_text(p.ani_delay_units * 100));
    s.add_value("ANI end beep", p.ani_end_beep ? "Yes" : "No");
    s.add_value("emergency functions", p.emergency_active ? "On" : "Off");
    s.add_if(p.emergency_active, "emergency transmission repeats", number_text(p.emergency_repeats));
    s.add_if(p.emergency_active, "gap between emergency transmission repeats",
             number_text(p.emergency_gap_s));
    s.add_if(p.emergency_active, "beep after emergency transmission repeats",
             p.emergency_beep ? "Yes" : "No");
    s.add_if(p.home_active, "home channel", number_text(p.home_channel + 1));
    s.add_value("hi/low power button", power_button_text(p));

    s.add_value("power up mode", powerup_text(p));
    for (int t = 0; t < 2; ++t) {
        std::string table = "table " + number_text(t + 1);
        s.add_value(table + " QJ format", p.k7_not_qj[t] ? "No" : "Yes");
        for (int tone = 0; tone < 4; ++tone) {
            std::string value;
            add(value, "%7.1f", p.k7_tones[t][tone]);
            // The cast makes the sum a letter again: tone 2 of the first table is named "table 1
            // tone C". The padding of %7.1f is trimmed later by add_value.
            s.add_if(tone_printed(p, t, tone),
                     table + " tone " + static_cast<char>('A' + tone), value);
        }
    }
    for (int k = 0; k < DIAL_LOCATIONS; ++k) {
        const DialEntry& d = p.dial[k];
        std::string loc = "dialing location " + number_text(k + 1);
        // The digits may fill all 13 positions with no NUL after them, so the length is bounded by
        // strnlen. Unlike print_dial, the number ends at the first NUL.
        s.add_value(loc + " number", std::string(d.digits, strnlen(d.digits, 13)));
        s.add_value(loc + " start (msec)", number_text(d.start_gap_ms));
        s.add_value(loc + " digit (msec)", number_text(d.digit_ms));
        s.add_value(loc + " gap (msec)", number_text(d.gap_ms));
    }

    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        const ChannelEntry& c = p.channels[n];
        std::string ch = "channel " + number_text(n + 1) + " ";
        bool qj = channel_qj(p, c);
        s.add_value(ch + "transmit frequency", frequency_text(c.tx_mhz));
        s.add_value(ch + "receive frequency", frequency_text(c.rx_mhz));
        s.add_value(ch + "transmit Tonvex", slot_text(c.tx_tonvex_text));
        s.add_value(ch + "receive Tonvex", slot_text(c.rx_tonvex_text));
        s.add_value(ch + "power", power_text(c));
        s.add_flag(ch + "STE", c.ste);
        s.add_flag(ch + "DTMF", c.dtmf);
        s.add_flag(ch + "ANI", c.ani);
        s.add_flag(ch + "busy lock-out", c.busy_lockout);
        s.add_value(ch + "Type-K7 table", c.k7_table ? "2" : "1");
        s.add_flag(ch + "individual decode", c.k7_individual);
        s.add_flag(ch + "group decode", c.k7_group);
        s.add_if(qj, ch + "super group decode", yes_no(c.k7_super));
        s.add_if(!qj, ch + "quick call decode", yes_no(c.k7_quick));
        s.add_flag(ch + "receive crystal", c.channel_bits & CH_RX_CRYSTAL);
        s.add_flag(ch + "transmit crystal", c.channel_bits & CH_TX_CRYSTAL);
        s.add_value(ch + "spacing", spacing_text(c));
    }
    return out;
}

// The sections append to one string, so the order of these calls is the order on paper.
std::string personality_report(const char* path_arg, const Personality& p)
{
    std::string out;
    print_header(out, path_arg, p);
    print_radio_text(out, p);
    print_radio_options(out, p);
    print_tones_and_dialing(out, p);
    print_channels(out, p);
    return out;
}

std::string invalid_personality_report(const char* path_arg)
{
    std::string out;
    add(out, "\n***  Invalid Personality  *** %s", path_arg);
    add(out, "\n***  File is not a correct Personality  *** %s", path_arg);
    return out;
}

// Options are recognised only as the first argument, and arguments after the output name are
// ignored.
int printout_main(int argc, char** argv)
{
    const char* usage = "usage: qvrpt personality [output]\n";
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0) {   // not a personality file to look for
        std::fputs(usage, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("qvrpt %s\n", QVR_VERSION);
        return 0;
    }
    const char* path = argv[1];
    static Personality p;
    PersonalityLoad loaded = personality_load(path, p);
    // errno is looked at before any other library call, which could change it.
    if (loaded == PERSONALITY_CANNOT_OPEN) {
        // Nothing is written, not even an empty output file.
        if (errno == ENOENT)
            std::fputs("File does not exist.\n", stderr);
        else
            std::fprintf(stderr, "qvrpt: cannot read %s: %s\n", path, std::strerror(errno));
        return 2;
    }
    // Any other load result gets the invalid-file lines. They go to the same output as a report,
    // and the exit status is still 0.
    std::string report = loaded == PERSONALITY_LOADED ? personality_report(path, p)
                                                      : invalid_personality_report(path);
    if (argc >= 3) {
        const char* output = argv[2];
        if (!file_write_output(output, report.data(), report.size())) {
            std::fprintf(stderr, "qvrpt: cannot write %s: %s\n", output, std::strerror(errno));
            return 1;
        }
        return 0;
    }
    // fwrite may only fill the buffer, so an error such as a full disk can first show up in
    // fflush.
    size_t written = std::fwrite(report.data(), 1, report.size(), stdout);
    if (written != report.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "qvrpt: cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
