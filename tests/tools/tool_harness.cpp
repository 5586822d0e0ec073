/*
 * Creates temporary folders with simulated radios, runs the command-line programs in them, and
 * builds, reads back and compares the memory images and personality records the tests use. A
 * ToolFolder comes first, because its constructor writes the port map. A Radio is then started on
 * one of the mapped link paths, where a program run in the same folder can find it. Its memory and
 * log are files named after the link, and the accessors stop the simulator before reading them.
 * The free functions supply test data with known values or turn logs and records into text that a
 * failing test can print.
 */
#include "tests/tools/tool_harness.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/platform.h"
#include "tests/harness/term_harness.h"
#include "common/tables.h"

ToolFolder::ToolFolder()
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any program can look for it.
    std::ofstream(path("qvr.ports")) << "# the simulated radios of this test\n"
                                     << "COM1=" << com1() << "\n"
                                     << "COM2=" << com2() << "\n";
}

void ToolFolder::write_file(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    std::ofstream f(path(name), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ToolFolder::write_personality(const std::string& name, const Personality& p) const
{
    // The file is the record's own memory layout, sizeof p bytes with no header; personality_of is
    // the reverse step.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
    write_file(name, std::vector<uint8_t>(b, b + sizeof p));
}

void ToolFolder::write_ovr(uint8_t comm_port) const
{
    write_file("qvr.ovr", {'Q', 'V', 'R', 0, comm_port, 1});
}

std::vector<uint8_t> ToolFolder::read_file(const std::string& name) const
{
    std::ifstream f(path(name), std::ios::binary);
    // If the file could not be opened, the first iterator already equals the end one and the
    // result is an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

bool ToolFolder::exists(const std::string& name) const
{
    struct stat st;
    return ::stat(path(name).c_str(), &st) == 0;
}

long long ToolFolder::mtime_ns(const std::string& name) const
{
    struct stat st;
    if (::stat(path(name).c_str(), &st) != 0)
        return -1;
    // The factor is a long long so that the product is 64 bits wide: 1,700,000,000 s becomes
    // 1.7e18, below the limit of about 9.2e18.
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

ToolRun ToolFolder::run(const std::string& program, const std::vector<std::string>& args,
                        const std::string& input, int timeout_s) const
{
    // Input the tool does not read must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    term::RunOptions options;
    options.cwd = dir();
    // A bare name such as "qvrrd" is looked up in the build's folder, while a leading slash, as in
    // "/usr/bin/env", takes the path as given.
    std::string path = program[0] == '/' ? program : std::string(QVR_BIN_DIR) + "/" + program;
    term::PipeRun piped = term::run_piped(path, args, input, options, timeout_s * 1000);
    ToolRun result;
    result.exit_code = piped.timed_out ? -1 : piped.exit_code();
    result.out = piped.out;
    result.err = piped.err;
    return result;
}

Radio::Radio(const ToolFolder& folder, const std::string& link,
             const std::vector<std::string>& options)
    : memory_(link + ".memory"), log_(link + ".log")
{
    // The memory path follows from the link alone, so a test can put "com1.memory" in place before
    // it makes the radio, and a later radio on the same link uses the same file.
    std::vector<std::string> args{"--link", link, "--memory", memory_, "--log", log_};
    args.insert(args.end(), options.begin(), options.end());
    // A throw here skips ~Radio, but the members already built, sim_ among them, are still
    // destroyed.
    if (!sim_.start(args, link, link + ".out"))
        throw std::runtime_error("qvrsim did not start in " + folder.dir());
}

Radio::~Radio()
{
    stop();
}

void Radio::stop()
{
    // Reached repeatedly on one radio, for example by log(), then memory(), then the destructor,
    // so stopping a stopped simulator has to stay harmless.
    sim_.stop();
}

std::vector<uint8_t> Radio::memory()
{
    stop();
    std::ifstream f(memory_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::string Radio::log()
{
    stop();
    std::ifstream f(log_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Takes the text between the second space and the bar of each line: "d t G2 | answered 2110" has
// them at 3 and 6, which gives "G2". Commands are joined without a separator, so "G" and "9"
// logged on two lines still read as "G9". Lines without a bar or a command are skipped.
std::string radio_traffic(const std::string& log)
{
    std::string traffic;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // "date time command | what the radio did"
        size_t start = line.find(' ');
        start = start == std::string::npos ? start : line.find(' ', start + 1);
        size_t bar = line.find(" | ");
        if (start != std::string::npos && bar != std::string::npos && bar > start)
            traffic += line.substr(start + 1, bar - start - 1);
    }
    return traffic;
}

std::vector<uint8_t> patterned_memory()
{
    std::vector<uint8_t> m(512);
    // Multiplying by the odd number 7 gives 256 different values in each half, and the XOR with i
    // >> 8 sets the halves apart: byte 0 is 3, byte 256 is 2.
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = static_cast<uint8_t>((i * 7 + 3) ^ (i >> 8));
    return m;
}

std::vector<uint8_t> memory_of_radio(int k)
{
    std::vector<uint8_t> m = patterned_memory();
    // As 17 is odd, k from 1 to 255 gives a different nonzero low byte each time: 1 flips with
    // 11h, 16 with 10h (272 cut to 8 bits). A k of 0 would leave the plain pattern.
    for (int offset : alignment_offsets())
        m[offset] = static_cast<uint8_t>(m[offset] ^ (17 * k));
    return m;
}

Personality fleet_template()
{
    Personality p;
    personality_new(p, 1);
    for (int c = 0; c < 2; ++c) {
        p.channels[c].tx_mhz = p.channels[c].rx_mhz = 152.025 + 0.5 * c;
        p.channels[c].tx_step_5k = p.channels[c].rx_step_5k = 1;
    }
    p.ani_code = 0;
    return p;
}

std::vector<int> alignment_offsets()
{
    std::vector<int> offsets;
    // Pairs of first offset and length: 16 bytes from 288, then seven runs of 6 bytes spaced 16
    // apart, 58 offsets in all. They must stay below 512, since memory_of_radio indexes with them
    // unchecked.
    const int areas[][2] = {{288, 16}, {314, 6}, {330, 6}, {346, 6},
                            {362, 6},  {378, 6}, {394, 6}, {410, 6}};
    for (auto& a : areas)
        for (int i = 0; i < a[1]; ++i)
            offsets.push_back(a[0] + i);
    return offsets;
}

namespace {

// Kind, word and text describe the same tone and are set together. The text is padded to five
// characters, so 67.0 becomes " 67.0" and 100.0 fills the width.
void set_tone(ChannelEntry& ch, bool transmit, double hz)
{
    char text[8];
    std::snprintf(text, sizeof text, "%5.1f", hz);
    if (transmit) {
        ch.tx_tonvex_kind = TONVEX_TONE;
        ch.tx_tonvex_word = static_cast<uint16_t>(tone_value(hz));
        set_slot_text(ch.tx_tonvex_text, text);
    } else {
        ch.rx_tonvex_kind = TONVEX_TONE;
        ch.rx_tonvex_word = static_cast<uint16_t>(tone_value(hz));
        set_slot_text(ch.rx_tonvex_text, text);
    }
}

// The code is passed as the decimal number that shows its digits: 23 is written "023", or "I023"
// when inverted.
void set_code(ChannelEntry& ch, bool transmit, int code, bool inverted)
{
    char text[8];
    std::snprintf(text, sizeof text, inverted ? "I%03d" : "%03d", code);
    auto kind = inverted ? TONVEX_INVERTED_CODE : TONVEX_CODE;
    auto word = static_cast<uint16_t>(code_value(code, inverted));
    if (transmit) {
        ch.tx_tonvex_kind = kind;
        ch.tx_tonvex_word = word;
        set_slot_text(ch.tx_tonvex_text, text);
    } else {
        ch.rx_tonvex_kind = kind;
        ch.rx_tonvex_word = word;
        set_slot_text(ch.rx_tonvex_text, text);
    }
}

void set_dial(DialEntry& d, const char* digits, int start, int digit, int gap)
{
    set_slot_text(d.digits, digits);
    d.start_gap_ms = static_cast<int16_t>(start);
    d.digit_ms = static_cast<int16_t>(digit);
    d.gap_ms = static_cast<int16_t>(gap);
}

}  // namespace

Personality sample_personality()
{
    Personality p;
    personality_new(p, 1);   // VHF 150.8 - 174
    p.option_bits = OPT_AUDIO_ALERT_BEEP | OPT_POWER_BUTTON_DISABLED;
    p.cct_units = 6;
    p.scan_mode = 1;
    p.priority_channel = 1;
    p.home_active = 1;
    p.home_channel = 0;
    p.emergency_active = 1;
    p.emergency_repeats = 3;
    p.emergency_gap_s = 5;
    p.tonvex_auto = 1;
    p.ani_code = 4321;
    p.ani_delay_units = 7;

    ChannelEntry& c1 = p.channels[0];
    c1.rx_mhz = c1.tx_mhz = 155.0;
    c1.rx_step_5k = c1.tx_step_5k = 1;
    set_tone(c1, false, 100.0);
    set_code(c1, true, 23, false);
    c1.channel_bits = CH_SPACING_12K5 | CH_LOW_POWER;
    c1.k7_super = 1;
    c1.k7_group = 1;

    ChannelEntry& c2 = p.channels[1];
    c2.rx_mhz = c2.tx_mhz = 155.0125;   // 6.25 kHz raster
    set_code(c2, false, 23, true);
    set_tone(c2, true, 67.0);
    c2.ste = c2.dtmf = c2.ani = c2.busy_lockout = 1;
    c2.k7_table = 1;
    c2.k7_individual = c2.k7_group = c2.k7_quick = 1;

    ChannelEntry& c4 = p.channels[3];   // receive only, after an unused channel
    c4.rx_mhz = 160.5;
    c4.rx_step_5k = c4.tx_step_5k = 1;

    p.k7_not_qj[1] = 1;
    const double table1[4] = {1000.0, 1500.0, 0.0, 600.0};
    const double table2[4] = {1000.0, 1500.0, 700.0, 900.0};
    // Copying bytes avoids taking a double pointer into the packed record; each row must hold
    // exactly four doubles.
    std::memcpy(p.k7_tones[0], table1, sizeof table1);
    std::memcpy(p.k7_tones[1], table2, sizeof table2);

    // Entry 1 is left as personality_new made it, so the used dialing entries have a gap between
    // them.
    set_dial(p.dial[0], "5551234", 5000, 500, 300);
    set_dial(p.dial[2], "*12#", 100, 100, 100);

    set_slot_text(p.software_revision, "AB");
    set_slot_text(p.radio_text[0], "Fleet 7, unit 12");
    return p;
}

RunDays::RunDays() : began_(today_mmddyy()) {}

std::vector<std::string> RunDays::dates() const
{
    // Today is read afresh at each call, so the answer can grow from one date to two while the
    // object lives.
    std::string ended = today_mmddyy();
    if (ended == began_)
        return {began_};
    return {began_, ended};
}

bool RunDays::holds(const std::string& date) const
{
    std::vector<std::string> all = dates();
    return std::find(all.begin(), all.end(), date) != all.end();
}

// Compares in two passes: frequencies and tones within a tolerance, then everything else byte for
// byte.
std::string personality_differences(const Personality& a, const Personality& b)
{
    Personality x = a, y = b;
    std::string diff;
    // The record is packed: its doubles are read and written by value.
    auto near = [&](double u, double v, const std::string& name, double within) {
        // std::to_string prints six decimals, so a difference just above 1e-7 can be reported with
        // two figures that look alike.
        if (std::fabs(u - v) > within)
            diff += name + " " + std::to_string(u) + " / " + std::to_string(v) + "\n";
    };
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        std::string name = "channel " + std::to_string(c + 1);
        near(x.channels[c].tx_mhz, y.channels[c].tx_mhz, name + " tx_mhz", 1e-7);
        near(x.channels[c].rx_mhz, y.channels[c].rx_mhz, name + " rx_mhz", 1e-7);
        // Zeroed in both copies once compared, otherwise the byte pass would report rounding
        // differences that the tolerance has just accepted.
        x.channels[c].tx_mhz = y.channels[c].tx_mhz = 0.0;
        x.channels[c].rx_mhz = y.channels[c].rx_mhz = 0.0;
    }
    for (int t = 0; t < 2; ++t)
        for (int j = 0; j < 4; ++j) {
            near(x.k7_tones[t][j], y.k7_tones[t][j],
                 "k7 table " + std::to_string(t + 1) + " tone " + std::string(1, char('A' + j)), 1e-3);
            x.k7_tones[t][j] = y.k7_tones[t][j] = 0.0;
        }
    const uint8_t* u = reinterpret_cast<const uint8_t*>(&x);
    const uint8_t* v = reinterpret_cast<const uint8_t*>(&y);
    // The number reported is the byte's offset in the record, which leads back to the field.
    for (size_t i = 0; i < sizeof x; ++i)
        if (u[i] != v[i])
            diff += "byte " + std::to_string(i) + ": " + std::to_string(u[i]) + " / " +
                    std::to_string(v[i]) + "\n";
    return diff;
}

Personality personality_of(const std::vector<uint8_t>& bytes)
{
    Personality p;
    personality_clear(p);
    // A longer input is cut at the record's size; a shorter one leaves the rest as
    // personality_clear set it.
    std::memcpy(&p, bytes.data(), std::min(bytes.size(), sizeof p));
    return p;
}
