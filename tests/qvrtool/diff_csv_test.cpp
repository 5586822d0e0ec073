// qvrtool diff, export-csv and import-csv run as a script runs them: exit
// codes, what goes to standard output and error, and files left unchanged
// when something is refused.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/tools/tool_harness.h"

namespace {

// Runs the tool on personality files built in a fresh folder per test, all starting from the
// two-channel sample here, and checks exit code, exact output text and the files afterwards. The
// diff tests expect 0 for equal, 1 for different and 2 when one side can't be read. The CSV tests
// expect 0 for success, 1 for refused content and 2 for a missing file or a refused output path.
// Changing the sample's frequency or ANI code changes the expected strings below.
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
    // Index 1 is reported as channel 2, since the output counts channels from 1. Only the receive
    // side moves, so a transmit line in the result would be an error.
    b.channels[1].rx_mhz = 152.0375;
    b.ani_code = 1002;
    folder.write_personality("A.QVR", a);
    folder.write_personality("B.QVR", b);
    folder.write_file("SHORT.QVR", {1, 2, 3});

    ToolRun same = folder.run("qvrtool", {"diff", "A.QVR", "A.QVR"});
    EXPECT_EQ(same.exit_code, 0);
    EXPECT_EQ(same.out, "");

    ToolRun differ = folder.run("qvrtool", {"diff", "A.QVR", "B.QVR"});
    EXPECT_EQ(differ.exit_code, 1);
    EXPECT_EQ(differ.out, "ANI code: 1001 -> 1002\n"
                          "channel 2 receive frequency: 152.0250 -> 152.0375\n");

    ToolRun json = folder.run("qvrtool", {"diff", "--json", "A.QVR", "B.QVR"});
    EXPECT_EQ(json.exit_code, 1);
    EXPECT_EQ(json.out, "[\n  {\"setting\": \"ANI code\", \"before\": \"1001\", \"after\": \"1002\"},\n"
                        "  {\"setting\": \"channel 2 receive frequency\", \"before\": \"152.0250\", "
                        "\"after\": \"152.0375\"}\n]\n");

    // NONE.QVR is never written and SHORT.QVR holds three bytes; both must give 2, not the 1 that
    // means "different".
    for (const char* bad : {"NONE.QVR", "SHORT.QVR"}) {
        ToolRun run = folder.run("qvrtool", {"diff", "A.QVR", bad});
        EXPECT_EQ(run.exit_code, 2) << bad;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
    }
}

TEST(QvrtoolDiff, RadioAgainstTheFileItWasProgrammedFrom)
{
    ToolFolder folder;
    Personality p = two_channels();
    // The comparison with the radio must still come out empty with this text set in the file.
    set_slot_text(p.radio_text[0], "NOT IN THE RADIO");
    folder.write_personality("A.QVR", p);
    Radio radio(folder, folder.com1());
    ToolRun written = folder.run("qvrwt", {"A.QVR"});
    // For qvrwt, exit code 1 is the successful result here, unlike qvrtool's 0.
    ASSERT_EQ(written.exit_code, 1) << written.err;

    ToolRun same = folder.run("qvrtool", {"diff", "A.QVR", "--radio"});
    EXPECT_EQ(same.exit_code, 0) << same.err;
    EXPECT_EQ(same.out, "");

    // Starts from the file as it stands after qvrwt ran, so the power bit is the only difference
    // introduced.
    std::vector<uint8_t> programmed = folder.read_file("A.QVR");
    Personality changed;
    std::memcpy(&changed, programmed.data(), sizeof changed);
    changed.channels[0].channel_bits |= CH_LOW_POWER;
    folder.write_personality("A.QVR", changed);
    ToolRun differ = folder.run("qvrtool", {"diff", "A.QVR", "--radio"});
    EXPECT_EQ(differ.exit_code, 1) << differ.err;
    // The file is the "before" side and the radio the "after" side: the bit set in the file reads
    // Lo, the radio still has Hi.
    EXPECT_EQ(differ.out, "channel 1 power: Lo -> Hi\n");

    // The comparisons only read: the radio got the writer's 16 records.
    std::string log = radio.log();
    size_t records = 0;
    // The commands only: the log's other lines name the test's folder,
    // whose random name may hold the same letters.
    std::string sent = radio_traffic(log);
    for (size_t at = sent.find("G1"); at != std::string::npos; at = sent.find("G1", at + 1))
        ++records;
    // The log covers one write and two comparisons, so a comparison that also wrote would push the
    // count above 16.
    EXPECT_EQ(records, 16u);
    // Expects the port to be without a radio by now, so it has to stay behind the two comparisons
    // that need one.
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
    std::vector<uint8_t> plan = folder.read_file("PLAN.QVR");
    // The "./" spells the same file differently, so comparing the two names as plain text would
    // not catch the overwrite.
    EXPECT_EQ(folder.run("qvrtool", {"export-csv", "PLAN.QVR", "./PLAN.QVR"}).exit_code, 2);
    EXPECT_EQ(folder.read_file("PLAN.QVR"), plan) << "the personality is never replaced";

    ToolRun import = folder.run("qvrtool", {"import-csv", "NEW.QVR", "plan.csv"});
    ASSERT_EQ(import.exit_code, 0) << import.err;
    // The channel area: 16 channels of 48 bytes from byte 26.
    auto channels = [&](const char* name) {
        std::vector<uint8_t> bytes = folder.read_file(name);
        return std::vector<uint8_t>(bytes.begin() + 26, bytes.begin() + 26 + 16 * 48);
    };
    // Compares bytes 26 up to, not including, 794 (26 + 768). The fresh personality never had the
    // two sample channels set, so equality shows that the import carried them over.
    EXPECT_EQ(channels("NEW.QVR"), channels("PLAN.QVR"));
    EXPECT_EQ(folder.read_file("NEW.QVR").size(), PERSONALITY_SIZE);
}

TEST(QvrtoolCsv, RefusedRowsAreAllListedAndTheFileIsKept)
{
    ToolFolder folder;
    folder.write_personality("PLAN.QVR", two_channels());
    // The header counts as row 1, so the only data line is reported as row 2. The unknown column
    // is reported once, at the header, and its value "red" gets no message of its own.
    folder.write_file("bad.csv", [] {
        std::string text = "channel,tx_mhz,tx_tonvex,colour\r\n1,155.003,99.9,red\r\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    std::vector<uint8_t> before = folder.read_file("PLAN.QVR");
    // Taken before the import: an unchanged time also rules out a rewrite with identical bytes,
    // which comparing contents can't show.
    long long mtime = folder.mtime_ns("PLAN.QVR");

    ToolRun run = folder.run("qvrtool", {"import-csv", "PLAN.QVR", "bad.csv"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "bad.csv: row 1, column colour: unknown column\n"
                       "bad.csv: row 2, column tx_mhz: Incorrect channel spacing.\n"
                       "bad.csv: row 2, column tx_tonvex: Invalid Tone Tonvex\n"
                       "qvrtool: PLAN.QVR left unchanged\n");
    EXPECT_EQ(folder.read_file("PLAN.QVR"), before);
    EXPECT_EQ(folder.mtime_ns("PLAN.QVR"), mtime);
    EXPECT_EQ(folder.read_file("PLAN.QVR").size(), PERSONALITY_SIZE);

    ToolRun missing = folder.run("qvrtool", {"import-csv", "PLAN.QVR", "none.csv"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.err.find("none.csv"), std::string::npos) << missing.err;
}

}  // namespace
