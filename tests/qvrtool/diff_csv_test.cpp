// qvrtool diff, export-csv and import-csv run as a script runs them: exit
// codes, what goes to standard output and error, and files left unchanged
// when something is refused.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/tools/tool_harness.h"

namespace {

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

TEST(QvrtoolDiff, EqualDifferentAndUnreadableFiles)
{
    ToolFolder folder;
    Personality a = two_channels(), b = two_channels();
    // Only the receive side moves, so the diff must not mention channel 2's transmit frequency.
    // Index 1 here is channel 2 in the output.
    b.channels[1].rx_mhz = 152.0375;
    b.ani_code = 1002;
    folder.write_personality("A.QVR", a);
    folder.write_personality("B.QVR", b);
    // This file exists but is too short for a personality, while NONE.QVR is never written; both
    // must end the same way.
    folder.write_file("SHORT.QVR", {1, 2, 3});

    ToolRun same = folder.run("qvrtool", {"diff", "A.QVR", "A.QVR"});
    EXPECT_EQ(same.exit_code, 0);
    EXPECT_EQ(same.out, "");

    ToolRun differ = folder.run("qvrtool", {"diff", "A.QVR", "B.QVR"});
    EXPECT_EQ(differ.exit_code, 1);
    // The ANI code comes first although it was changed last: the order is that of the settings,
    // not of the edits.
    EXPECT_EQ(differ.out, "ANI code: 1001 -> 1002\n"
                          "channel 2 receive frequency: 152.0250 -> 152.0375\n");

    // The JSON form keeps the order, the four decimals and the exit code of the plain form, and
    // gives numbers as strings.
    ToolRun json = folder.run("qvrtool", {"diff", "--json", "A.QVR", "B.QVR"});
    EXPECT_EQ(json.exit_code, 1);
    EXPECT_EQ(json.out, "[\n  {\"setting\": \"ANI code\", \"before\": \"1001\", \"after\": \"1002\"},\n"
                        "  {\"setting\": \"channel 2 receive frequency\", \"before\": \"152.0250\", "
                        "\"after\": \"152.0375\"}\n]\n");

    for (const char* bad : {"NONE.QVR", "SHORT.QVR"}) {
        ToolRun run = folder.run("qvrtool", {"diff", "A.QVR", bad});
        EXPECT_EQ(run.exit_code, 2) << bad;
        // Nothing may reach standard output on failure, or a script could take a partial list for
        // a result.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
    }
}

TEST(QvrtoolDiff, RadioAgainstTheFileItWasProgrammedFrom)
{
    ToolFolder folder;
    Personality p = two_channels();
    // The text is in the file when the radio is compared below, and that comparison must still
    // find no difference.
    set_slot_text(p.radio_text[0], "NOT IN THE RADIO");
    folder.write_personality("A.QVR", p);
    Radio radio(folder, folder.com1());
    ToolRun written = folder.run("qvrwt", {"A.QVR"});
    // For qvrwt, 1 is the code of a completed write, unlike qvrtool's 0. The test stops here
    // otherwise, since the comparisons below need a programmed radio.
    ASSERT_EQ(written.exit_code, 1) << written.err;

    ToolRun same = folder.run("qvrtool", {"diff", "A.QVR", "--radio"});
    EXPECT_EQ(same.exit_code, 0) << same.err;
    EXPECT_EQ(same.out, "");

    // The change starts from the file as qvrwt left it, not from p, so that the power bit is the
    // one difference.
    std::vector<uint8_t> programmed = folder.read_file("A.QVR");
    Personality changed;
    std::memcpy(&changed, programmed.data(), sizeof changed);
    changed.channels[0].channel_bits |= CH_LOW_POWER;
    folder.write_personality("A.QVR", changed);
    ToolRun differ = folder.run("qvrtool", {"diff", "A.QVR", "--radio"});
    EXPECT_EQ(differ.exit_code, 1) << differ.err;
    // The file is the "before" side and the radio the "after" side: the bit was set in the file,
    // so Lo stands on the left.
    EXPECT_EQ(differ.out, "channel 1 power: Lo -> Hi\n");

    // The comparisons only read: the radio got the writer's 16 records.
    std::string log = radio.log();
    size_t records = 0;
    // The commands only: the log's other lines name the test's folder,
    // whose random name may hold the same letters.
    std::string sent = radio_traffic(log);
    for (size_t at = sent.find("G1"); at != std::string::npos; at = sent.find("G1", at + 1))
        ++records;
    EXPECT_EQ(records, 16u);
    // This run expects no radio to answer, so comparisons that need one belong above the call of
    // radio.log().
    EXPECT_EQ(folder.run("qvrtool", {"diff", "A.QVR", "--radio"}).exit_code, 2)
        << "no radio on the port";
}

TEST(QvrtoolCsv, ExportThenImportIntoANewPersonality)
{
    ToolFolder folder;
    folder.write_personality("PLAN.QVR", two_channels());
    Personality fresh;
    personality_new(fresh, 1);
    folder.write_personality("NEW.QVR", fresh);

    ToolRun out = folder.run("qvrtool", {"export-csv", "PLAN.QVR"});
    ASSERT_EQ(out.exit_code, 0) << out.err;
    ToolRun to_file = folder.run("qvrtool", {"export-csv", "PLAN.QVR", "plan.csv"});
    ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
    std::vector<uint8_t> csv = folder.read_file("plan.csv");
    EXPECT_EQ(std::string(csv.begin(), csv.end()), out.out);
    // Taken before the refused exports, which name the source itself as their target.
    std::vector<uint8_t> plan = folder.read_file("PLAN.QVR");
    // Not by another path, nor by another case the save would resolve to it.
    for (const char* same : {"./PLAN.QVR", "plan.qvr"}) {
        EXPECT_EQ(folder.run("qvrtool", {"export-csv", "PLAN.QVR", same}).exit_code, 2) << same;
        EXPECT_EQ(folder.read_file("PLAN.QVR"), plan) << "the personality is never replaced";
    }

    ToolRun import = folder.run("qvrtool", {"import-csv", "NEW.QVR", "plan.csv"});
    ASSERT_EQ(import.exit_code, 0) << import.err;
    // The channel area: 16 channels of 48 bytes from byte 26.
    auto channels = [&](const char* name) {
        // The slice runs from byte 26 up to byte 794 (26 + 768), so settings outside the channels
        // do not affect the comparison.
        std::vector<uint8_t> bytes = folder.read_file(name);
        return std::vector<uint8_t>(bytes.begin() + 26, bytes.begin() + 26 + 16 * 48);
    };
    EXPECT_EQ(channels("NEW.QVR"), channels("PLAN.QVR"));
    EXPECT_EQ(folder.read_file("NEW.QVR").size(), PERSONALITY_SIZE);
}

TEST(QvrtoolCsv, RefusedRowsAreAllListedAndTheFileIsKept)
{
    ToolFolder folder;
    folder.write_personality("PLAN.QVR", two_channels());
    folder.write_file("bad.csv", [] {
        // Three faults in one file: an unknown column, a frequency that is no whole number of 5
        // kHz steps (155.003 / 0.005 = 31000.6) and a bad tone.
        std::string text = "channel,tx_mhz,tx_tonvex,colour\r\n1,155.003,99.9,red\r\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    std::vector<uint8_t> before = folder.read_file("PLAN.QVR");
    long long mtime = folder.mtime_ns("PLAN.QVR");

    ToolRun run = folder.run("qvrtool", {"import-csv", "PLAN.QVR", "bad.csv"});
    EXPECT_EQ(run.exit_code, 1);
    // The header counts as row 1, so the first channel is row 2. The unknown column does not stop
    // the check of the rows after it.
    EXPECT_EQ(run.err, "bad.csv: row 1, column colour: unknown column\n"
                       "bad.csv: row 2, column tx_mhz: Incorrect channel spacing.\n"
                       "bad.csv: row 2, column tx_tonvex: Invalid Tone Tonvex\n"
                       "qvrtool: PLAN.QVR left unchanged\n");
    EXPECT_EQ(folder.read_file("PLAN.QVR"), before);
    // The time catches a rewrite with identical bytes, which the comparison of contents would
    // miss.
    EXPECT_EQ(folder.mtime_ns("PLAN.QVR"), mtime);
    EXPECT_EQ(folder.read_file("PLAN.QVR").size(), PERSONALITY_SIZE);

    ToolRun missing = folder.run("qvrtool", {"import-csv", "PLAN.QVR", "none.csv"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.err.find("none.csv"), std::string::npos) << missing.err;
}

std::vector<uint8_t> bytes_of(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Used both as input and as the expected start of an export, so the exporter must match its column
// order and line end exactly.
const std::string CHIRP_HEADER =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
    "RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n";

TEST(QvrtoolCsv, ChirpListInWithItsWarningsOnceAndOutAgain)
{
    ToolFolder folder;
    Personality fresh;
    personality_new(fresh, 1);
    folder.write_personality("PLAN.QVR", fresh);
    folder.write_file("repeaters.csv",
                      bytes_of(CHIRP_HEADER +
                               "1,NORTH,151.025000,+,0.600000,Tone,100.0,88.5,023,NN,023,"
                               "Tone->Tone,FM,5.00,,5.0W,,,,,\r\n"
                               "2,SOUTH,155.500000,-,0.600000,TSQL,88.5,123.0,023,NN,023,"
                               "Tone->Tone,NFM,5.00,,1.0W,,,,,\r\n"));

    ToolRun in = folder.run("qvrtool", {"import-csv", "PLAN.QVR", "repeaters.csv"});
    EXPECT_EQ(in.exit_code, 0) << in.err;
    // Both rows carry a name, yet the warning comes once for the column, and the import still
    // succeeds.
    EXPECT_EQ(in.err, "repeaters.csv: warning: column Name: dropped, the radio holds no channel "
                      "names\n");
    EXPECT_EQ(in.out, "");
    Personality p;
    std::vector<uint8_t> saved = folder.read_file("PLAN.QVR");
    ASSERT_EQ(saved.size(), PERSONALITY_SIZE);
    std::memcpy(&p, saved.data(), sizeof p);
    // Duplex "-" subtracts the offset: 155.5 - 0.6 = 154.9. The unary plus hands EXPECT_EQ a value
    // instead of a reference to the member.
    EXPECT_EQ(+p.channels[1].tx_mhz, 154.9);
    // With TSQL the tone comes from cToneFreq (123.0), and the row's rToneFreq of 88.5 is not
    // kept.
    EXPECT_EQ(slot_text(p.channels[1].rx_tonvex_text), "123.0");

    ToolRun out = folder.run("qvrtool", {"export-csv", "PLAN.QVR", "--format", "chirp"});
    ASSERT_EQ(out.exit_code, 0) << out.err;
    // The export differs from the list where the personality holds less: names are empty, 5.0W and
    // 1.0W become High and Low, and row 2 has 123.0 in both tone columns.
    EXPECT_EQ(out.out, CHIRP_HEADER +
                           "1,,151.025000,+,0.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,FM,"
                           "5.00,,High,,,,,\r\n"
                           "2,,155.500000,-,0.600000,TSQL,123.0,123.0,023,NN,023,Tone->Tone,NFM,"
                           "5.00,,Low,,,,,\r\n");
    folder.write_file("back.csv", bytes_of(out.out));
    ToolRun back = folder.run("qvrtool", {"import-csv", "PLAN.QVR", "back.csv"});
    EXPECT_EQ(back.exit_code, 0) << back.err;
    // The Name column is still there but empty, so nothing is dropped and no warning is due.
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(folder.read_file("PLAN.QVR"), saved);

    // Read as our own format, the list's columns are unknown ones.
    ToolRun ours = folder.run("qvrtool", {"import-csv", "PLAN.QVR", "back.csv", "--format", "qvr"});
    EXPECT_EQ(ours.exit_code, 1);
    EXPECT_NE(ours.err.find("back.csv: row 1, column Location: unknown column\n"),
              std::string::npos)
        << ours.err;
    for (const char* command : {"import-csv", "export-csv"}) {
        ToolRun bad = folder.run("qvrtool", {command, "PLAN.QVR", "back.csv", "--format", "xls"});
        EXPECT_EQ(bad.exit_code, 2) << command;
    }
    // Covers the refused runs above as well, including the export with an unknown format.
    EXPECT_EQ(folder.read_file("PLAN.QVR"), saved);
}

TEST(QvrtoolCsv, ChirpRowsTheRadioRefusesAreListedAndTheFileIsKept)
{
    ToolFolder folder;
    folder.write_personality("PLAN.QVR", two_channels());
    folder.write_file("list.csv",
                      bytes_of(CHIRP_HEADER +
                               "1,AIR,128.500000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,AM,"
                               "5.00,,5.0W,,,,,\r\n"
                               "2,\x1b[2JX,152.000000,,0.000000,Tone,69.0,88.5,023,NN,023,Tone->Tone,"
                               "FM,5.00,,5.0W,,,,,\r\n"));
    folder.write_file("extra.csv", bytes_of("Location,Frequency,\x1b[31m\r\n1,152.0,x\r\n"));
    std::vector<uint8_t> before = folder.read_file("PLAN.QVR");
    long long mtime = folder.mtime_ns("PLAN.QVR");

    ToolRun run = folder.run("qvrtool", {"import-csv", "PLAN.QVR", "list.csv"});
    EXPECT_EQ(run.exit_code, 1);
    // Both rows have names, but a refused import lists only the errors, without the warning about
    // dropped names. The escape sequence in the second name must not show up either.
    EXPECT_EQ(run.err, "list.csv: row 2, column Frequency: Frequency is out of range.\n"
                       "list.csv: row 3, column rToneFreq: Invalid Tone Tonvex\n"
                       "qvrtool: PLAN.QVR left unchanged\n");
    EXPECT_EQ(folder.read_file("PLAN.QVR"), before);
    EXPECT_EQ(folder.mtime_ns("PLAN.QVR"), mtime);

    // A column of no format's is dropped with a warning that shows its
    // name's control bytes as escapes.
    ToolRun extra = folder.run("qvrtool", {"import-csv", "PLAN.QVR", "extra.csv"});
    // This import succeeds on the same PLAN.QVR, so it has to follow the checks that the file was
    // kept.
    EXPECT_EQ(extra.exit_code, 0) << extra.err;
    EXPECT_EQ(extra.err,
              "extra.csv: warning: column \\x1b[31m: dropped, not a column of the format\n");
}

}  // namespace
