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
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        size_t at = out.size();
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

const char* yes_no(int flag)
{
    return flag ? "Yes" : "No ";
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
    if (p.cct_units != 0)
        add(out, "\n Carrier Control Timer (sec): %3d", p.cct_units * 15);
    else
        add(out, "\n Carrier Control Timer (sec): No ");
    add(out, "     Scan Hang Time (sec)         : %3.1f", p.scan_hang_tenths * 0.1);
    add(out, "\n Audio Alert Beep           : %s", yes_no(p.option_bits & OPT_AUDIO_ALERT_BEEP));
    add(out, "     Hang After PTT Release       : %s", yes_no(p.hang_after_ptt));
    add(out, "\n Backlight                  : %s", yes_no(p.backlight));
    add(out, "     Scan For Tonvex       : %s", yes_no(p.scan_tonvex));
    add(out, "\n Scan Transmit Channel      : %s", p.scan_tx_on_receive ? "Rec CH" : "Sel CH");
    add(out, "\n Standard Reference OSC     : %s", p.alt_ref_osc ? "No " : "Yes");
    add(out, "     Beep on receiving Priority 1 : %s", yes_no(p.priority_beep));
    add(out, "\n Monitor Function           : %s", p.monitor_squelch ? "Squelch" : "Tonvex ");
    static const char* const scan_modes[] = {"Front", "Fixed", "Select"};
    add(out, " Scan Programming Mode        : %s", p.scan_mode <= 2 ? scan_modes[p.scan_mode] : "");
    add(out, "\n Tonvex Enable          : %s", p.tonvex_auto ? "Automatic" : "Manual");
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
    add(out, "\n Hi/Low Power Button:  %s",
        p.option_bits & OPT_POWER_BUTTON_DISABLED ? "Disabled" : "Enabled");
}

// A dialing location: its 13 digit positions (a NUL byte prints as a blank),
// then the three timings.
void print_dial(std::string& out, const DialEntry& d)
{
    for (int i = 0; i < 13; ++i)
        add(out, "%c", d.digits[i] != '\0' ? d.digits[i] : ' ');
    add(out, " %4d   %4d   %4d", d.start_gap_ms, d.digit_ms, d.gap_ms);
}

void print_tones_and_dialing(std::string& out, const Personality& p)
{
    add(out, "\n");
    add(out, "\n\n Type-K7 Tone Table  ");
    add(out, "                 Loc Number        Start  Digit  Gap ");
    add(out, "\n Power Up Mode : %s", p.powerup_monitor ? "Monitor  " : "Selective");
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
    // Tone D of a table is printed only when the table is in QJ format.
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

void print_channel_start(std::string& out, const Personality& p, int n)
{
    const ChannelEntry& c = p.channels[n];
    add(out, "\n%2d %-9.5f %-9.5f  %-5.5s %-5.5s %2s %3s %3s  %3s %3s ", n + 1, c.tx_mhz, c.rx_mhz,
        slot_text(c.tx_tonvex_text).c_str(), slot_text(c.rx_tonvex_text).c_str(),
        c.channel_bits & CH_LOW_POWER ? "Lo" : "Hi", yes_no(c.ste), yes_no(c.dtmf), yes_no(c.ani),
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
        bool qj = p.k7_not_qj[c.k7_table ? 1 : 0] == 0;
        print_channel_start(out, p, n);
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
            yes_no(c.channel_bits & CH_TX_CRYSTAL),
            c.channel_bits & CH_SPACING_12K5 ? "12.5" : "25  ");
    }
    add(out, "\n  * * * End of Data * * *\f");
}

}  // namespace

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
    const char* path = argv[1];
    static Personality p;
    PersonalityLoad loaded = personality_load(path, p);
    if (loaded == PERSONALITY_CANNOT_OPEN)
        return 0;   // nothing is written, not even an empty output file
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
    size_t written = std::fwrite(report.data(), 1, report.size(), stdout);
    if (written != report.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "qvrpt: cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
