/*
 * Turns a loaded personality into a text report, or into a flat list of names and values for
 * comparing two personalities, and holds the command-line program around the report. The report is
 * one string that the print_ functions append to in page order; a row opens with its own "\n", so
 * a later call can go on filling the row before it. The list repeats the report's conditions for
 * hiding a value but keeps the name, so both must be changed together. printout_main loads the
 * file, builds the whole text in memory, converts it to PDF if asked, and writes the result last.
 */
#include "printer/printout.h"

#include <strings.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "common/catalogue.h"
#include "common/tables.h"
#include "printer/report_pdf.h"

namespace {

// Appends formatted text; the buffer grows to whatever the values need, so a
// huge or not-a-number double from a foreign file cannot overflow anything.
__attribute__((format(printf, 2, 3))) void add(std::string& out, const char* format, ...)
{
    // The first vsnprintf has no buffer and just measures. It uses up args, so the second pass,
    // which writes the text, needs its own copy of the list, taken before the first pass runs.
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A failed conversion gives a negative count and empty text gives 0; both leave out as it was,
    // and again is still ended below.
    if (n > 0) {
        size_t at = out.size();
        // vsnprintf also writes a NUL, so room for one more byte is made and then cut off. With 10
        // characters in out and 5 to add, the string grows to 16 and goes back to 15, and the next
        // call continues right after the text.
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

// The values the report spells out in words, shared with printed_settings.
const char* const SCAN_MODES[] = {"Front", "Fixed", "Select"};

const char* scan_mode_text(const Personality& p)
{
    // The stored value comes from the file and may be larger than the table allows; a value above
    // 2 gives an empty text instead of reading past the array.
    return p.scan_mode <= 2 ? SCAN_MODES[p.scan_mode] : "";
}
const char* monitor_text(const Personality& p)
{
    // Both texts are seven characters wide, so the label that follows on the same row of the
    // report starts in the same column. The list of settings trims the blank again.
    return p.monitor_squelch ? "Squelch" : "Tonvex ";
}
// A two-valued setting's text.
const char* text_of(SettingId id, const Personality& p)
{
    return setting_text(settings[id], p);
}
// Tone D of a table is printed only when the table is in QJ format.
bool tone_printed(const Personality& p, int table, int tone)
{
    // Index 3 is tone D, and a flag of 0 means the table is in QJ format. The printed list asks
    // here, while print_tones_and_dialing tests the same flags itself.
    return tone != 3 || p.k7_not_qj[table] == 0;
}

// Both branches print the same number of line breaks, so the text below starts on the same line
// whether or not a date is stored. The software version is printed only along with a date;
// printed_settings lists it in either case.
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
        add(out, "\n");
        add(out, "\n");
    }
    add(out, "\n");
}

void print_radio_text(std::string& out, const Personality& p)
{
    add(out, "\nRadio Text");
    // The first byte of the first line decides for the whole block. If it is NUL, blank lines are
    // printed in place of the texts, so the block keeps its height.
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
    // The timer is stored in steps of 15 seconds: 4 prints as 60. Zero means no timer, and "No "
    // is padded to the three places of the number so the next column does not move.
    if (p.cct_units != 0)
        add(out, "\n Carrier Control Timer (sec): %3d", p.cct_units * 15);
    else
        add(out, "\n Carrier Control Timer (sec): No ");
    // Stored in tenths of a second: 25 prints as 2.5.
    add(out, "     Scan Hang Time (sec)         : %3.1f", p.scan_hang_tenths * 0.1);
    add(out, "\n Audio Alert Beep           : %-3s", text_of(SET_AUDIO_ALERT_BEEP, p));
    add(out, "     Hang After PTT Release       : %-3s", text_of(SET_HANG_AFTER_PTT, p));
    add(out, "\n Backlight                  : %-3s", text_of(SET_BACKLIGHT, p));
    add(out, "     Scan For Tonvex       : %-3s", text_of(SET_SCAN_TONVEX, p));
    add(out, "\n Scan Transmit Channel      : %s", text_of(SET_SCAN_TX_ON_RECEIVE, p));
    add(out, "\n Standard Reference OSC     : %-3s", text_of(SET_ALT_REF_OSC, p));
    add(out, "     Beep on receiving Priority 1 : %-3s", text_of(SET_PRIORITY_BEEP, p));
    add(out, "\n Monitor Function           : %s", monitor_text(p));
    add(out, " Scan Programming Mode        : %s", scan_mode_text(p));
    add(out, "\n Tonvex Enable          : %s", text_of(SET_TONVEX_AUTO, p));
    // The priority channel is reported only in scan mode 1, "Fixed". Channels are stored from 0
    // and printed from 1, so NO_CHANNEL has to be tested before 1 is added.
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
    add(out, "   A.N.I Transmission           : %s", text_of(SET_ANI_AT_END, p));
    // The delay is stored in steps of 100 msec: 5 prints as 500.
    add(out, "\n A.N.I Delay (msec)         : %4d", p.ani_delay_units * 100);
    add(out, "    A.N.I End Beep               : %s", text_of(SET_ANI_END_BEEP, p));
    // The repeat count, the gap and the beep are left out when the emergency functions are off,
    // whatever values are stored for them. printed_settings shows "-" for them in that case.
    if (p.emergency_active) {
        add(out, "\n Number of emergency transmission repeats:  %-2d", p.emergency_repeats);
        add(out, "\n Gap btween emergency transmission repeats:  %-2d", p.emergency_gap_s);
        add(out, "\n Beep after emergency transmission repeats:  %s",
            text_of(SET_EMERGENCY_BEEP, p));
    } else {
        add(out, "\n Emergency Functions turned off");
    }
    if (p.home_active)
        add(out, "\n\n Home channel is:  %-2d", p.home_channel + 1);
    else
        add(out, "\n\n Home function inactive");
    add(out, "\n Hi/Low Power Button:  %s", text_of(SET_POWER_BUTTON, p));
}

// A dialing location: its 13 digit positions (a NUL byte prints as a blank),
// then the three timings.
void print_dial(std::string& out, const DialEntry& d)
{
    // The digits need not end in a NUL, so they are taken one position at a time and not as a
    // string. Printing all 13 positions keeps the timings in their columns.
    for (int i = 0; i < 13; ++i)
        add(out, "%c", d.digits[i] != '\0' ? d.digits[i] : ' ');
    add(out, " %4d   %4d   %4d", d.start_gap_ms, d.digit_ms, d.gap_ms);
}

// Two tables share these rows: the tone tables on the left and the dialing locations on the right.
// print_dial adds no line break, so it completes the row begun just before it; the order of the
// calls is the layout.
void print_tones_and_dialing(std::string& out, const Personality& p)
{
    add(out, "\n");
    add(out, "\n\n Type-K7 Tone Table  ");
    add(out, "                 Loc Number        Start  Digit  Gap ");
    add(out, "\n Power Up Mode : %-9s", text_of(SET_POWERUP_MONITOR, p));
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
    // Tone D appears only for a table whose flag is 0, so each pairing of the two flags has its
    // own row. With both flags at 1 the label stands alone.
    uint8_t not_qj1 = p.k7_not_qj[0], not_qj2 = p.k7_not_qj[1];
    if (not_qj1 == 0 && not_qj2 == 0)
        add(out, "\n Tones D   %7.1f      %7.1f", p.k7_tones[0][3], p.k7_tones[1][3]);
    else if (not_qj1 == 1 && not_qj2 == 1)
        add(out, "\n Tones D");
    else if (not_qj1 == 0 && not_qj2 == 1)
        add(out, "\n Tones D   %7.1f", p.k7_tones[0][3]);
    else if (not_qj1 == 1 && not_qj2 == 0)
        add(out, "\n Tones D                  %7.1f", p.k7_tones[1][3]);
}

// A channel attribute's column of the report: its text padded to the width
// it has on the channel screen, or blanks where the report shows nothing.
std::string cell(const Personality& p, const ChannelEntry& c, ChannelAttributeId id)
{
    // The text must not be longer than toggle_width(a). The subtraction is unsigned, so a longer
    // text would wrap round to a huge count of blanks. A hidden attribute has an empty text and
    // yields the full width in blanks, which keeps the columns after it in place.
    const ChannelAttribute& a = channel_attributes[id];
    std::string text = attribute_shown(a, p, c) ? attribute_text(a, c) : "";
    return text.append(static_cast<size_t>(toggle_width(a)) - text.size(), ' ');
}

// The left part of a row, the same in both channel tables. n counts from 0 and is printed from 1.
void print_channel_start(std::string& out, const Personality& p, int n)
{
    const ChannelEntry& c = p.channels[n];
    auto at = [&](ChannelAttributeId id) { return cell(p, c, id); };
    // The tone texts are padded or cut to exactly five characters. The strings slot_text returns
    // live until the end of this statement, which is long enough for their c_str pointers.
    add(out, "\n%2d %-9.5f %-9.5f  %-5.5s %-5.5s ", n + 1, c.tx_mhz, c.rx_mhz,
        slot_text(c.tx_tonvex_text).c_str(), slot_text(c.rx_tonvex_text).c_str());
    out += at(ATTR_POWER) + " " + at(ATTR_STE) + " " + at(ATTR_DTMF) + "  " + at(ATTR_ANI) + " " +
           at(ATTR_BUSY) + " ";
}

// The channels are printed twice, because one row does not hold all the columns: first with the
// Type-K7 decode options, then with the crystals and the spacing. A new column needs its heading
// in the matching title row as well as its cell in the loop.
void print_channels(std::string& out, const Personality& p)
{
    add(out, "\n");
    add(out, "\n                                Channel Data");
    add(out, "\n");
    add(out, "\n       Tx        Rx       Tx    Rx       Chan Options      Type-K7 Decode");
    add(out, "\n Ch Frequency Frequency   VX    VX  Pw Ste Dtmf ANI Busy Tb Ind Grp Spr Qck");
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        const ChannelEntry& c = p.channels[n];
        auto at = [&](ChannelAttributeId id) { return cell(p, c, id); };
        print_channel_start(out, p, n);
        out += "  " + at(ATTR_K7_TABLE) + " " + at(ATTR_INDIVIDUAL) + " " + at(ATTR_GROUP) + " " +
               at(ATTR_SUPER) + " " + at(ATTR_QUICK);
    }
    add(out, "\n");
    add(out, "\n");
    add(out, "\n                                Channel Data (Continued)");
    add(out, "\n");
    add(out, "\n       Tx        Rx       Tx    Rx       Chan Options     Rx   Tx");
    add(out, "\n Ch Frequency Frequency   VX    VX  Pw Ste Dtmf ANI Busy Xtal Xtal Spac");
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        const ChannelEntry& c = p.channels[n];
        auto at = [&](ChannelAttributeId id) { return cell(p, c, id); };
        print_channel_start(out, p, n);
        out += "  " + at(ATTR_RX_CRYSTAL) + "  " + at(ATTR_TX_CRYSTAL) + "  " + at(ATTR_SPACING);
    }
    // The form feed ends the last printed page. pages_of in report_pdf.cpp expects it and drops
    // the empty page it would otherwise leave.
    add(out, "\n  * * * End of Data * * *\f");
}

// printed_settings: one setting a line, its value without padding.
struct Settings {
    // Refers to the caller's list, which must outlive this object.
    std::vector<PrintedSetting>& out;

    // value is passed by copy so that it can be trimmed here. Blanks go from both ends but stay
    // inside the text: "   67.0" becomes "67.0". A value of nothing but blanks becomes "-", so no
    // entry has an empty value.
    void add_value(const std::string& name, std::string value)
    {
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(value.begin());
        out.push_back({name, value.empty() ? "-" : value});
    }
    // A value the report shows only under a condition: "-" otherwise.
    void add_if(bool shown, const std::string& name, const std::string& value)
    {
        // The name is added even when the value is hidden. This keeps the list equally long and in
        // the same order for any personality, so two lists can be compared entry by entry.
        add_value(name, shown ? value : "");
    }
};

// A frequency with the report's five decimals, one trailing zero dropped
// (155.0250, 151.00625).
std::string frequency_text(double mhz)
{
    std::string out;
    add(out, "%.5f", mhz);
    // One zero is dropped and no more, so at least four decimals remain: 155 is formatted as
    // 155.00000 and returned as 155.0000.
    if (out.size() > 1 && out.back() == '0' && out.find('.') != std::string::npos)
        out.pop_back();
    return out;
}

std::string number_text(long n)
{
    return std::to_string(n);
}

}  // namespace

// Builds the list in the order of the calls below. Values come from the same text functions as the
// report's, and conditions are passed to add_if rather than used to skip an entry.
std::vector<PrintedSetting> printed_settings(const Personality& p)
{
    std::vector<PrintedSetting> out;
    Settings s{out};
    // label takes a name from the settings table; setting adds an entry whose value is one of the
    // table's texts. Values that need arithmetic, a unit or a condition are added by hand between
    // these calls.
    auto label = [](SettingId id) { return std::string(settings[id].printed); };
    auto setting = [&](SettingId id) { s.add_value(label(id), text_of(id, p)); };
    s.add_value(label(SET_BAND), band_labels(p.band).printout);
    s.add_value("last programmed", slot_text(p.last_programmed));
    // As the header prints it; the revision has a name of its own.
    s.add_value("radio software version", slot_text(p.radio_software));
    s.add_value("software revision", slot_text(p.software_revision));
    for (int line = 0; line < TEXT_LINES; ++line)
        s.add_value("radio text line " + number_text(line + 1), slot_text(p.radio_text[line]));

    s.add_value("carrier control timer (sec)", p.cct_units ? number_text(p.cct_units * 15) : "No");
    std::string hang;
    add(hang, "%3.1f", p.scan_hang_tenths * 0.1);
    s.add_value(label(SET_SCAN_HANG_TENTHS), hang);
    setting(SET_AUDIO_ALERT_BEEP);
    setting(SET_HANG_AFTER_PTT);
    setting(SET_BACKLIGHT);
    setting(SET_SCAN_TONVEX);
    setting(SET_SCAN_TX_ON_RECEIVE);
    setting(SET_ALT_REF_OSC);
    setting(SET_PRIORITY_BEEP);
    s.add_value("monitor function", monitor_text(p));
    s.add_value(label(SET_SCAN_MODE), scan_mode_text(p));
    setting(SET_TONVEX_AUTO);
    // The same condition as in print_radio_options: outside scan mode 1 the entry reads "-", and
    // in it a missing channel reads "None".
    s.add_if(p.scan_mode == 1, "priority 1 channel",
             p.priority_channel == NO_CHANNEL ? "None" : number_text(p.priority_channel + 1));
    s.add_value("ANI code", p.ani_code ? number_text(p.ani_code) : "None");
    setting(SET_ANI_AT_END);
    s.add_value("ANI delay (msec)", number_text(p.ani_delay_units * 100));
    setting(SET_ANI_END_BEEP);
    setting(SET_EMERGENCY_ACTIVE);
    s.add_if(p.emergency_active, "emergency transmission repeats", number_text(p.emergency_repeats));
    s.add_if(p.emergency_active, "gap between emergency transmission repeats",
             number_text(p.emergency_gap_s));
    s.add_if(p.emergency_active, label(SET_EMERGENCY_BEEP), text_of(SET_EMERGENCY_BEEP, p));
    s.add_if(p.home_active, label(SET_HOME_CHANNEL), number_text(p.home_channel + 1));
    setting(SET_POWER_BUTTON);

    setting(SET_POWERUP_MONITOR);
    for (int t = 0; t < 2; ++t) {
        std::string table = "table " + number_text(t + 1);
        s.add_value(table + " QJ format", p.k7_not_qj[t] ? "No" : "Yes");
        for (int tone = 0; tone < 4; ++tone) {
            std::string value;
            // Uses the report's format, so the value is rounded the same way; add_value removes
            // the padding. The letter is counted up from 'A', so tone 3 is named D.
            add(value, "%7.1f", p.k7_tones[t][tone]);
            s.add_if(tone_printed(p, t, tone),
                     table + " tone " + static_cast<char>('A' + tone), value);
        }
    }
    for (int k = 0; k < DIAL_LOCATIONS; ++k) {
        const DialEntry& d = p.dial[k];
        std::string loc = "dialing location " + number_text(k + 1);
        // The number ends at the first NUL or after 13 digits, whichever comes first, because a
        // full number has no NUL behind it. The report instead prints a blank for a NUL and goes
        // on to the later positions.
        s.add_value(loc + " number", std::string(d.digits, strnlen(d.digits, 13)));
        s.add_value(loc + " start (msec)", number_text(d.start_gap_ms));
        s.add_value(loc + " digit (msec)", number_text(d.digit_ms));
        s.add_value(loc + " gap (msec)", number_text(d.gap_ms));
    }

    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        const ChannelEntry& c = p.channels[n];
        std::string ch = "channel " + number_text(n + 1) + " ";
        for (const ChannelAttribute& a : channel_attributes) {
            // An attribute is one of three kinds: a frequency if it has an mhz function, a tone
            // text if it has a tonvex member, otherwise a choice with its own text. The order
            // matters, as attribute_text is reached only when both pointers are null.
            std::string value = a.mhz      ? frequency_text(a.mhz(c))
                                : a.tonvex ? slot_text(c.*a.tonvex)
                                           : attribute_text(a, c);
            s.add_if(attribute_shown(a, p, c), ch + a.printed, value);
        }
    }
    return out;
}

// The sections must be called in this order, since they append to one string and the layout runs
// on from one to the next.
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

namespace {

bool ends_with_pdf(const char* path)
{
    // The length test comes first, so path + n - 4 cannot point before the start of a short name.
    // The comparison ignores case: "list.PDF" counts.
    size_t n = std::strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ".pdf") == 0;
}

// Writes the output to path, or to standard output without one. The
// program's exit status.
int write_output(const char* path, const std::string& output)
{
    if (path) {
        if (!file_write_output(path, output.data(), output.size())) {
            std::fprintf(stderr, "qvrpt: cannot write %s: %s\n", path, std::strerror(errno));
            return 1;
        }
        return 0;
    }
    size_t written = std::fwrite(output.data(), 1, output.size(), stdout);
    // fwrite may only fill the stream's buffer, so an error such as a full disk can show up as
    // late as the flush. Without the flush the program could report success for output that was
    // lost.
    if (written != output.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "qvrpt: cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int printout_main(int argc, char** argv)
{
    const char* usage = "usage: qvrpt [--pdf] personality [output]\n";
    // --pdf is recognised only as the first argument. Dropping it moves the others down by one, so
    // from here on argv[1] is the personality and argv[2] the output in both forms of the call.
    bool pdf = argc >= 2 && std::strcmp(argv[1], "--pdf") == 0;
    if (pdf) {
        --argc;
        ++argv;
    }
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
    const char* output = argc >= 3 ? argv[2] : nullptr;
    static Personality p;
    // Three outcomes are told apart: a file that cannot be opened ends the program with status 2,
    // a loaded one gives the report, and any other result gives the invalid-file lines. errno is
    // read at once, before another call can change it.
    PersonalityLoad loaded = personality_load(path, p);
    if (loaded == PERSONALITY_CANNOT_OPEN) {
        // Nothing is written, not even an empty output file.
        if (errno == ENOENT)
            std::fputs("File does not exist.\n", stderr);
        else
            std::fprintf(stderr, "qvrpt: cannot read %s: %s\n", path, std::strerror(errno));
        return 2;
    }
    // The invalid-file lines are treated as a report from here on: they can become a PDF too, and
    // the exit status is 0 once they are written.
    std::string report = loaded == PERSONALITY_LOADED ? personality_report(path, p)
                                                      : invalid_personality_report(path);
    // output is tested before its ending, because ends_with_pdf needs a real string. With --pdf
    // and no output name the document goes to standard output.
    if (!pdf && !(output && ends_with_pdf(output)))
        return write_output(output, report);
    std::string document;
    // The document is made completely before anything is written, so a failure here leaves an
    // existing output file untouched.
    if (!report_pdf(report, "Personality " + path_name(path) + " - " + today_mmddyy(),
                    document)) {
        std::fputs("qvrpt: cannot make the PDF document\n", stderr);
        return 1;
    }
    return write_output(output, document);
}
