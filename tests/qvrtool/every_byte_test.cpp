// Every command of qvrtool, and qvrwt and qvrrd in line mode, on inputs
// whose texts hold every byte 0x00-0xFF: a personality's radio text and
// Tonvex texts, file names, history rows and labels, a units file, a
// channel list's columns, the devices qvr.ports names, the arguments. What
// they print is valid UTF-8 without a raw control character on either
// stream, --json parses and --csv is valid UTF-8.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "history/history.h"
#include "history/history_store.h"
#include "tests/harness/term_harness.h"
#include "tests/support/output_check.h"
#include "tests/tools/tool_harness.h"

namespace {

// The bytes from..to, leaving out those in skip.
std::string bytes(int from, int to, std::string_view skip = "")
{
    std::string s;
    for (int b = from; b <= to; ++b)
        if (skip.find(static_cast<char>(b)) == std::string_view::npos)
            s += static_cast<char>(b);
    return s;
}

// A text that drives a terminal if printed raw: a title change (OSC), a
// clearing (CSI), the one-byte CSI of C1, as bytes and as UTF-8, DEL.
const std::string ATTACK = "\x1b]0;owned\x07\x1b[2J\x9b" "31m\xc2\x9b" "32m\x7f";

// Every byte an argument or a file name can hold: a file name has no NUL
// and no '/' and is at most 255 bytes, so the bytes go into two names.
const std::string ARGUMENT = bytes(1, 255);
const std::string LOW_NAME = bytes(1, 0x7f, "/") + ".QVR";
const std::string HIGH_NAME = bytes(0x80, 0xff) + ATTACK.substr(0, 10);

std::string csv_field(const std::string& s)
{
    std::string out = "\"";
    for (char c : s)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::vector<uint8_t> bytes_of(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Band 1, two channels in use.
Personality two_channels()
{
    Personality p;
    personality_new(p, 1);
    for (int c = 0; c < 2; ++c) {
        p.channels[c].tx_mhz = p.channels[c].rx_mhz = 152.025;
        p.channels[c].tx_step_5k = p.channels[c].rx_step_5k = 1;
    }
    p.ani_code = 1001;
    return p;
}

// The radio text's seven lines hold bytes 1-238, the Tonvex texts of the
// two channels the bytes after them; a slot's NUL ends its text.
Personality every_byte_personality()
{
    Personality p = two_channels();
    std::string all = bytes(1, 255);
    size_t at = 0;
    for (auto& line : p.radio_text) {
        set_slot_text(line, all.substr(at, sizeof line - 1));
        at += sizeof line - 1;
    }
    for (int c = 0; c < 2; ++c)
        for (char* slot : {p.channels[c].tx_tonvex_text, p.channels[c].rx_tonvex_text}) {
            std::string part = at < all.size() ? all.substr(at, 5) : ATTACK.substr(0, 5);
            std::memcpy(slot, (part + std::string(6, '\0')).data(), 6);
            at += 5;
        }
    return p;
}

// One event of the history with every byte in each of its texts.
HistoryEvent every_byte_event(const std::vector<uint8_t>& image)
{
    std::string all = bytes(0, 255);
    HistoryEvent e;
    e.started_ms = 1766613600000;
    e.duration_ms = 1000;
    e.user = e.host = e.unit = e.file_name = e.radio_level = e.message = all;
    e.program = "qvrwt";
    e.mode = "write";
    e.file_sha256 = all;
    e.radio_type = 0x21;
    e.image_before = image;
    e.fingerprint = history_fingerprint(image.data());
    return e;
}

// Bytes as this test's failure messages show them: no control byte and no
// byte above 0x7E raw.
std::string escaped(const std::string& text)
{
    std::string s;
    for (unsigned char c : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c < 0x20 || c >= 0x7f ? "\\x%02x" : "%c", c);
        s += c == '\n' ? std::string("\n") : hex;
    }
    return s;
}

struct Output {
    std::string what;
    int exit_code = -1;
    std::string out, err;
};

enum class Form { human, csv, json };

// Both streams as a terminal and a script take them, in the command's
// output form.
void expect_trusted(const Output& o, Form form)
{
    SCOPED_TRACE(o.what);
    EXPECT_NE(o.exit_code, -1) << "ended by a signal or the time-out\n" << escaped(o.err);
    // A CSV's records end in CR LF.
    EXPECT_EQ(outcheck::text_problem(o.out, form == Form::csv ? "\r\n" : "\n"), "")
        << escaped(o.out);
    EXPECT_EQ(outcheck::text_problem(o.err), "") << escaped(o.err);
    // A command that fails (exit 2) prints no result at all.
    if (form == Form::json && (o.exit_code != 2 || !o.out.empty())) {
        EXPECT_TRUE(outcheck::json_valid(o.out)) << escaped(o.out);
    }
}

class EveryByte : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("QVR_HISTORY", folder.path("history.sqlite").c_str(), 1);
        ::setenv("TZ", "UTC", 1);
    }
    void TearDown() override { ::setenv("QVR_HISTORY", "off", 1); }

    Output run(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env = {},
               const std::string& input = "")
    {
        term::RunOptions options;
        options.cwd = folder.dir();
        options.env = env;
        term::PipeRun r = term::run_piped(std::string(QVR_BIN_DIR) + "/" + program, args, input,
                                          options, 120000);
        std::string what = program;
        for (const std::string& a : args)
            what += " " + escaped(a);
        return {what, r.timed_out ? -1 : r.exit_code(), r.out, r.err};
    }
    ToolFolder folder;
};

}  // namespace

// The table test itself: any output of any command, on either stream.
TEST_F(EveryByte, QvrtoolCommandsShowEveryByteAsTextOrEscape)
{
    folder.write_personality("ALL.QVR", every_byte_personality());
    folder.write_personality("PLAIN.QVR", two_channels());
    folder.write_personality(LOW_NAME, every_byte_personality());
    folder.write_personality(HIGH_NAME, two_channels());
    // COM1 is a device of every byte qvr.ports can hold (no NUL, no line
    // break, no '#'); the port is missing, so the tools say so by name.
    folder.write_file("qvr.ports",
                      bytes_of("COM1=" + folder.path("tty" + bytes(1, 255, "\n#/")) + "\n" +
                               "COM2=" + folder.path(HIGH_NAME) + "\n"));
    folder.write_ovr(1);

    std::vector<uint8_t> image = patterned_memory();
    ASSERT_EQ(history_record(every_byte_event(image)).text, "");
    HistoryEvent foreign = every_byte_event(image);   // as a damaged database may hold it
    foreign.fingerprint = foreign.new_fingerprint = ARGUMENT;
    foreign.mode = "tracking write";
    foreign.outcome = TransferOutcome::verify_differs;
    ASSERT_EQ(history_record(foreign).text, "");
    ASSERT_EQ(history_set_label(history_fingerprint(image.data()), ARGUMENT).kind,
              HistoryStatus::ok);
    ASSERT_EQ(::mkdir(folder.path("db" + ATTACK).c_str(), 0700), 0);

    // Units files: a column of every byte, units of every byte given twice,
    // one good list whose unit has every byte.
    std::string unit = csv_field(ARGUMENT);
    folder.write_file("columns.csv",
                      bytes_of("unit,ani," + csv_field(ARGUMENT) + "\r\n1,100,x\r\n"));
    folder.write_file("twice.csv",
                      bytes_of("unit,ani\r\n" + unit + ",100\r\n" + unit + ",101\r\n"));
    folder.write_file("units.csv", bytes_of("unit,ani\r\n" + unit + ",100\r\n"));
    folder.write_personality("T.QVR", two_channels());
    // Channel lists: an unknown column of every byte, CHIRP names and
    // values of every byte, under a name of every byte.
    folder.write_file("column.csv",
                      bytes_of("channel,tx_mhz," + csv_field(ARGUMENT) + "\r\n1,152.025,x\r\n"));
    folder.write_file("chirp.csv",
                      bytes_of("Location,Name,Frequency,Tone\r\n1," + csv_field(ARGUMENT) + "," +
                               csv_field(ARGUMENT) + "," + csv_field(ARGUMENT) + "\r\n"));
    // A NUL byte under a column of every byte: refused naming the column.
    folder.write_file("nul.csv", bytes_of("channel,ani," + csv_field(ARGUMENT) + "\r\n1,100," +
                                          std::string("a\0b", 3) + "\r\n"));
    std::string csv_name = bytes(1, 0x7f, "/");
    folder.write_file(csv_name, bytes_of("channel," + csv_field(ARGUMENT) + "\r\n1,x\r\n"));

    const std::vector<std::pair<std::string, std::string>> no_history = {
        {"QVR_HISTORY", folder.path("db" + ATTACK)}};
    // shows: what the output must hold, so that the text is seen to reach it.
    const struct {
        std::vector<std::string> args;
        Form form = Form::human;
        std::string shows = "";
        std::vector<std::pair<std::string, std::string>> env = {};
    } cases[] = {
        {{"history"}, Form::human, "(\\x01\\x02"},
        {{"history", "--csv"}, Form::csv, "\\x1b\\x1c"},
        {{"history", "--radio", ARGUMENT}},
        {{"history", "--file", ARGUMENT}},
        {{"history", "--since", ARGUMENT}},
        {{"history"}, Form::human, "", no_history},
        {{"history", "verify"}},
        {{"history", "verify"}, Form::human, "", no_history},
        {{"show", "1"}, Form::human, "\\x1b\\x1c"},
        {{"show", "2"}},
        {{"show", ARGUMENT}},
        {{"show", "1"}, Form::human, "", no_history},
        {{"label", ARGUMENT, "x"}},
        {{"label", "0123456789ab", ARGUMENT}},
        {{"label", "0123456789ab", "x"}, Form::human, "", no_history},
        {{"restore", "1"}},
        {{"restore", "1", "--yes"}},
        {{"restore", "2", "--yes"}},
        {{"restore", ARGUMENT}},
        {{"ports"}, Form::human, "\\x1b\\x1c"},
        {{"ports", "--json"}, Form::json, "\\u001b\\u001c"},
        {{"diff", "ALL.QVR", "PLAIN.QVR"}, Form::human, "\\x1b"},
        {{"diff", "--json", "ALL.QVR", "PLAIN.QVR"}, Form::json, "\\u001b"},
        {{"diff", "--json", "PLAIN.QVR", LOW_NAME}, Form::json},
        {{"diff", LOW_NAME, HIGH_NAME}},
        {{"diff", ARGUMENT, "PLAIN.QVR"}},
        {{"diff", "ALL.QVR", "--radio"}, Form::human, "no such device"},
        {{"diff", "--json", "ALL.QVR", "--radio"}, Form::json},
        {{"export-csv", "ALL.QVR"}, Form::csv, "\u2229\u2261"},   // CP437 0xEF 0xF0
        {{"export-csv", "ALL.QVR", "--format", "chirp"}, Form::csv},
        {{"export-csv", LOW_NAME, ARGUMENT}},
        {{"export-csv", "ALL.QVR", "--format", ARGUMENT}},
        {{"import-csv", "ALL.QVR", "column.csv"}, Form::human, "\\x1b"},
        {{"import-csv", "ALL.QVR", "chirp.csv"}},
        {{"import-csv", "ALL.QVR", csv_name}},
        {{"import-csv", "ALL.QVR", "nul.csv"}, Form::human, "a NUL byte"},
        {{"import-csv", LOW_NAME, ARGUMENT}},
        {{"fleet", "T.QVR", "--units", "columns.csv"}, Form::human, "\\x1b"},
        {{"fleet", "T.QVR", "--units", "twice.csv", "--save-units", ARGUMENT}},
        {{"fleet", "T.QVR", "--units", "nul.csv"}, Form::human, "a NUL byte"},
        {{"fleet", "T.QVR", "--units", "units.csv", "--auto"}},
        {{"fleet", "T.QVR", "--units", ARGUMENT}},
        {{"fleet", HIGH_NAME, "--ani-from", ARGUMENT, "--count", "2"}},
        {{"fleet", "T.QVR", "--ani-from", ARGUMENT, "--count", "2"}},
        {{ARGUMENT}},
        {{"--" + ARGUMENT}},
        {{"diff", "--trace", HIGH_NAME, "ALL.QVR", "--radio"}},
    };
    for (const auto& c : cases) {
        Output o = run("qvrtool", c.args, c.env);
        expect_trusted(o, c.form);
        EXPECT_TRUE(has(o.out + o.err, c.shows)) << o.what << " shows " << c.shows;
    }
}

// The tools without a terminal: their boxes and progress as lines on
// standard error.
TEST_F(EveryByte, ToolsInLineModeShowEveryByteAsTextOrEscape)
{
    folder.write_personality(LOW_NAME, every_byte_personality());
    folder.write_file("qvr.ports",
                      bytes_of("COM1=" + folder.path("tty" + bytes(1, 255, "\n#/")) + "\n"));
    folder.write_ovr(1);
    folder.write_file(HIGH_NAME, bytes_of(ATTACK));   // no trace: refused by name
    for (const char* program : {"qvrwt", "qvrrd"})
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{LOW_NAME}, {HIGH_NAME}, {"--trace", HIGH_NAME, LOW_NAME},
              {"-" + ARGUMENT}, {ARGUMENT}})
            expect_trusted(run(program, args), Form::human);
}

// A radio on the cable: the tools' progress and messages on a file of
// every byte, a batch of a unit of every byte, and restore's question on a
// terminal, which names the radio by its label of every byte.
TEST_F(EveryByte, TransfersAndRestoresQuestionShowEveryByteAsTextOrEscape)
{
    folder.write_file("com1.memory", patterned_memory());
    folder.write_personality(LOW_NAME, every_byte_personality());
    {
        Radio radio(folder, folder.com1());
        expect_trusted(run("qvrwt", {"--backup", LOW_NAME}), Form::human);
        expect_trusted(run("qvrrd", {HIGH_NAME}, {}, "y\n"), Form::human);
        folder.write_personality("T.QVR", two_channels());
        folder.write_file("units.csv", bytes_of("unit,ani\r\n" + csv_field(ARGUMENT) + ",100\r\n"));
        Output fleet = run("qvrtool", {"fleet", "T.QVR", "--units", "units.csv", "--auto"});
        expect_trusted(fleet, Form::human);
        EXPECT_EQ(fleet.exit_code, 0) << escaped(fleet.err);
        EXPECT_TRUE(has(fleet.out, "done: 1 (\\x01\\x02")) << escaped(fleet.out);
    }
    HistoryEntry written;
    ASSERT_EQ(history_find(1, written).kind, HistoryStatus::ok);
    ASSERT_EQ(history_set_label(written.event.fingerprint, ARGUMENT).kind, HistoryStatus::ok);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"history"}, {"show", "1"}, {"show", "2"}, {"show", "3"}})
        expect_trusted(run("qvrtool", args), Form::human);

    Radio radio(folder, folder.com1());
    term::Terminal t;
    term::RunOptions options;
    options.cwd = folder.dir();
    ASSERT_TRUE(t.start(std::string(QVR_BIN_DIR) + "/qvrtool", {"restore", "1"}, options));
    ASSERT_TRUE(t.wait_text_anywhere("[y/N]", 120000)) << t.screen_dump();
    t.send("n\r");
    ASSERT_TRUE(t.wait_exit(120000)) << t.screen_dump();
    EXPECT_EQ(t.exit_code(), 1);
    // The terminal's line ends are CR LF.
    EXPECT_EQ(outcheck::text_problem(t.output(), "\r\n"), "") << escaped(t.output());
    EXPECT_TRUE(has(t.output(), "\\x1b")) << escaped(t.output());
}

// The checks themselves: what they must refuse.
TEST(OutputCheck, RefusesWhatATerminalOrAScriptCannotTrust)
{
    for (const char* text : {"\x1b[2J", "a\x9b", "\xc2\x9b", "\x7f", "\xc0\x80", "\xed\xa0\x80",
                             "\xf4\x90\x80\x80", "\xe2\x82", "\r", "\t"})
        EXPECT_NE(outcheck::text_problem(text), "") << outcheck::text_problem(text);
    EXPECT_EQ(outcheck::text_problem("M\xc3\xbcller \xe2\x95\x94\xf0\x9f\x93\xbb\n"), "");
    EXPECT_EQ(outcheck::text_problem("a,b\r\n", "\r\n"), "");

    for (const char* json : {"[]", "{\"a\": [1, -2.5e3, true, false, null, \"\\u001b\\n\"]}",
                             " {\"\": {}} \n"})
        EXPECT_TRUE(outcheck::json_valid(json)) << json;
    for (const char* json : {"", "[", "[1,]", "{\"a\" 1}", "{1: 2}", "\"a\x1b\"", "\"\\x1b\"",
                             "\"\\u00g1\"", "01", "1.", "[1] [2]", "tru", "{\"a\": 1,}"})
        EXPECT_FALSE(outcheck::json_valid(json)) << json;
}
