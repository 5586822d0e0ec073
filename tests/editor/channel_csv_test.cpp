// Channels to CSV and back: the bytes export writes, a round trip that
// gives the same channel area (also for every personality fixture of the
// suite, in both formats), and import refusing what the channel data screen
// refuses on a changed row, naming row and column, without changing the
// personality.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/tables.h"
#include "editor/channel_csv.h"

namespace {

// The complete first line of an export, 18 columns ending in CR LF. The expected rows must give
// their cells in this order.
const std::string HEADER =
    "channel,tx_mhz,rx_mhz,tx_tonvex,rx_tonvex,power,spacing,ste,dtmf,ani,busy,rx_crystal,"
    "tx_crystal,k7_table,individual,group,super,quick\r\n";

// Band 1 (VHF 150.8 - 174) with channels the screen would accept: a tone in
// both directions with busy lock-out, a digital code (STE forced on), a
// 6.25 kHz receive-only frequency pair, a hand-set crystal bit.
Personality fleet_plan()
{
    // Export carries only texts and numbers, so the kinds, words and step flags set here by hand
    // must be exactly what import works out again from the cells. Otherwise the byte comparison of
    // the round trip fails.
    Personality p;
    personality_new(p, 1);
    ChannelEntry& a = p.channels[0];
    a.tx_mhz = a.rx_mhz = 155.025;
    // 155.025 MHz is a whole number of 5 kHz steps (31005), so both step flags are 1.
    a.tx_step_5k = a.rx_step_5k = 1;
    set_slot_text(a.tx_tonvex_text, "100.0");
    set_slot_text(a.rx_tonvex_text, "100.0");
    a.tx_tonvex_kind = a.rx_tonvex_kind = TONVEX_TONE;
    a.tx_tonvex_word = a.rx_tonvex_word = 13;
    a.busy_lockout = 1;
    a.channel_bits = CH_LOW_POWER | CH_SPACING_12K5;
    ChannelEntry& b = p.channels[2];
    b.tx_mhz = 151.00625;
    b.rx_mhz = 151.0125;
    // Neither frequency is a multiple of 5 kHz (151012.5 / 5 = 30202.5), so both directions take
    // the 6.25 kHz step, flag 0.
    b.tx_step_5k = 0;
    b.rx_step_5k = 0;
    set_slot_text(b.tx_tonvex_text, "023");
    set_slot_text(b.rx_tonvex_text, "I023");
    // A code and its inverted form differ in kind and also in word: 023 goes with 19 and I023 with
    // 39. Import has to arrive at both from the text alone.
    b.tx_tonvex_kind = TONVEX_CODE;
    b.tx_tonvex_word = 19;
    b.rx_tonvex_kind = TONVEX_INVERTED_CODE;
    b.rx_tonvex_word = 39;
    b.ste = 1;
    b.dtmf = 1;
    b.ani = 1;
    b.channel_bits = CH_TX_CRYSTAL;
    // Stored from 0: this is table 2, and the export's k7_table cell reads 2.
    b.k7_table = 1;
    // Channel 10. The channels in use, 1, 3 and 10, leave gaps, so export has to skip empty
    // entries and import has to go by the channel number and not by the row's position.
    ChannelEntry& c = p.channels[9];
    c.tx_mhz = c.rx_mhz = 160.0;
    c.tx_step_5k = c.rx_step_5k = 1;
    return p;
}

// Compares raw bytes over the whole channel area, so leftovers in a text slot or in an unused
// channel count as differences too.
bool same_channels(const Personality& a, const Personality& b)
{
    return std::memcmp(a.channels, b.channels, sizeof a.channels) == 0;
}

TEST(ChannelCsv, ExportWritesTheChannelsInUse)
{
    Personality p = fleet_plan();
    // A comma and a quote in the text force the cell into quotes with the inner quote doubled, so
    // 1,"2 is written as "1,""2".
    set_slot_text(p.channels[9].tx_tonvex_text, "1,\"2");   // any bytes a file may hold
    EXPECT_EQ(channels_csv(p),
              HEADER +
                  "1,155.02500,155.02500,100.0,100.0,Lo,12.5,No,No,No,Yes,No,No,1,No,No,No,No\r\n"
                  "3,151.00625,151.01250,023,I023,Hi,25,Yes,Yes,Yes,No,No,Yes,2,No,No,No,No\r\n"
                  "10,160.00000,160.00000,\"1,\"\"2\",,Hi,25,No,No,No,No,No,No,1,No,No,No,No\r\n");
}

TEST(ChannelCsv, ExportThenImportGivesTheSameChannelArea)
{
    Personality plan = fleet_plan();
    // The new personality must be of the plan's band, since import refuses frequencies outside the
    // band of the personality it fills.
    Personality fresh;
    personality_new(fresh, 1);
    ChannelCsvResult r = import_channels_csv(fresh, channels_csv(plan));
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    EXPECT_TRUE(same_channels(fresh, plan));
    Personality untouched;
    personality_new(untouched, 1);
    // The unary plus hands the macro a plain value instead of a reference to the record's field.
    EXPECT_EQ(+fresh.ani_code, +untouched.ani_code) << "only the channels are replaced";
}

// Collects the files whose extension is exactly .QVR. The directory iterator gives them in no
// fixed order, so the tests name the file in their messages.
std::vector<std::string> fixture_files()
{
    std::vector<std::string> out;
    for (const char* folder : {"tests/codec/fixtures", "tests/printer/fixtures"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(QVR_SOURCE_DIR) + "/" + folder))
            if (entry.path().extension() == ".QVR")
                out.push_back(entry.path().string());
    return out;
}

// Exported and imported back into itself, a personality keeps every byte,
// whatever its channels hold (decoded from odd images, or combinations the
// screen would refuse if they were typed); and the other program's list,
// typed into a new personality of the band, gives the same list again.
TEST(ChannelCsv, EveryFixtureExportedAndImportedBackKeepsItsBytes)
{
    for (const std::string& file : fixture_files()) {
        Personality p;
        ASSERT_EQ(personality_load(file, p), PERSONALITY_LOADED) << file;
        for (CsvFormat format : {CsvFormat::QVR, CsvFormat::CHIRP}) {
            SCOPED_TRACE(file + (format == CsvFormat::CHIRP ? " as CHIRP's" : " as ours"));
            std::string csv = channels_csv(p, format);
            // Import goes into a copy that already holds these channels, so the rows count as
            // unchanged and may keep what the list cannot express. No format is passed: import has
            // to recognise the other program's list by itself.
            Personality back = p;
            ChannelCsvResult r = import_channels_csv(back, csv);
            EXPECT_EQ(r.problems, std::vector<std::string>{});
            EXPECT_EQ(r.warnings, std::vector<std::string>{});
            EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
            // The second half is for CHIRP's list only, and for bands where band_split gives a
            // value other than zero.
            if (format != CsvFormat::CHIRP || !band_split(p.band))
                continue;
            Personality fresh;
            // In an empty personality the rows count as typed. The lists are compared instead of
            // the bytes because this format has no columns for options such as DTMF or ANI, which
            // are lost on the way.
            personality_new(fresh, p.band);
            EXPECT_EQ(import_channels_csv(fresh, csv).problems, std::vector<std::string>{});
            EXPECT_EQ(channels_csv(fresh, format), csv);
        }
    }
}

TEST(ChannelCsv, AChangedRowGetsTheScreensRulesTheUnchangedOnesPass)
{
    Personality rich;
    ASSERT_EQ(personality_load(std::string(QVR_SOURCE_DIR) + "/tests/printer/fixtures/rich.QVR",
                               rich),
              PERSONALITY_LOADED);
    std::string csv = channels_csv(rich);
    // Channel 1 to low power: its busy lock-out with Type-K7 decodes, which
    // the file already held, is now typed.
    size_t at = csv.find("\r\n1,") + 2;
    // The search starts at channel 1's row. The comma in "\r\n1," keeps channels 10 to 16 from
    // matching, and the +2 steps over the line end. The first ",Hi," after that is the power cell.
    at = csv.find(",Hi,", at);
    csv.replace(at, 4, ",Lo,");
    Personality p = rich;
    ChannelCsvResult r = import_channels_csv(p, csv);
    // The changed cell is power but the complaint is about busy: one changed cell puts the whole
    // row under the screen's rules. The header is row 1, so channel 1 is row 2.
    EXPECT_EQ(r.problems, std::vector<std::string>{
                              "row 2, column busy: T-K7 enabled on this channel, busy not allowed"});
    EXPECT_EQ(std::memcmp(&p, &rich, sizeof p), 0);
    // Channel 1 as the screen takes it: its busy lock-out off.
    at = csv.find(",Yes,No,No,1,Yes,Yes,Yes,No\r\n");
    ASSERT_NE(at, std::string::npos);
    csv.replace(at, 4, ",No");
    // The same p can be used again because the refused import left it byte for byte as loaded.
    r = import_channels_csv(p, csv);
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    EXPECT_EQ(+p.channels[0].busy_lockout, 0);
    EXPECT_EQ(p.channels[0].channel_bits & CH_LOW_POWER, CH_LOW_POWER);
    // Channels 2 to 16: their rows were not edited, so their bytes must not move although channel
    // 1 was rewritten.
    EXPECT_EQ(std::memcmp(p.channels + 1, rich.channels + 1, 15 * sizeof(ChannelEntry)), 0);
}

TEST(ChannelCsv, ColumnsInAnyOrderAndOnlySome)
{
    Personality p;
    personality_new(p, 1);
    // Quoted cells, reordered and missing columns, a trailing blank line.
    ChannelCsvResult r = import_channels_csv(
        p, "rx_mhz,channel,tx_tonvex\n\"152.5\",2,\"71.9\"\n155.0,16,\n\n");
    ASSERT_EQ(r.problems, std::vector<std::string>{});
    // The list has no tx_mhz column, so the transmit frequency stays 0 and the channel only
    // receives.
    EXPECT_EQ(+p.channels[1].tx_mhz, 0.0);
    EXPECT_EQ(+p.channels[1].rx_mhz, 152.5);
    // No column gives the step; import derives it from the frequency. 152.5 MHz is 30500 steps of
    // 5 kHz, so the flag is 1.
    EXPECT_EQ(+p.channels[1].rx_step_5k, 1);
    EXPECT_EQ(slot_text(p.channels[1].rx_tonvex_text), "71.9") << "copied as on the screen";
    EXPECT_EQ(+p.channels[15].rx_mhz, 155.0);
    // channel_used counts from 0, so this asks about channel 1, which the list does not mention.
    EXPECT_FALSE(channel_used(p, 0));
}

// As a spreadsheet saves UTF-8: a byte-order mark before the header.
TEST(ChannelCsv, AByteOrderMarkBeforeTheHeaderIsTaken)
{
    Personality p;
    personality_new(p, 1);
    // The literal is split after the mark because a hex escape takes as many hex digits as follow:
    // the "c" of "channel" would otherwise become part of \xBF.
    ChannelCsvResult r = import_channels_csv(p, "\xEF\xBB\xBF" "channel,rx_mhz\r\n2,152.5\r\n");
    ASSERT_EQ(r.problems, std::vector<std::string>{});
    EXPECT_EQ(+p.channels[1].rx_mhz, 152.5);
}

TEST(ChannelCsv, RefusedRowsNameRowAndColumnAndChangeNothing)
{
    struct Case {
        const char* name;
        std::string csv;
        std::vector<std::string> problems;
    };
    // Rows are numbered with the header as row 1, so the first channel row is row 2. Problems are
    // collected over the whole list instead of stopping at the first. The case with the NUL byte
    // passes its length, 29, because a string made from the literal alone would end at the NUL.
    const Case cases[] = {
        {"off raster, unknown Tonvex, unknown column",
         "channel,tx_mhz,tx_tonvex,colour\n1,155.003,100.0,red\n2,155.0,67.5,blue\n",
         {"row 1, column colour: unknown column", "row 2, column tx_mhz: Incorrect channel spacing.",
          "row 3, column tx_tonvex: Invalid Tone Tonvex"}},
        {"off raster and unknown Tonvex",
         "channel,tx_mhz,tx_tonvex\n1,155.003,100.0\n2,155.0,67.5\n3,155.0,X1\n",
         {"row 2, column tx_mhz: Incorrect channel spacing.",
          "row 3, column tx_tonvex: Invalid Tone Tonvex",
          "row 4, column tx_tonvex: Invalid Tonvex Tone/Code"}},
        {"out of band, not numeric",
         "channel,rx_mhz\n1,140.0\n2,15O.0\n",
         {"row 2, column rx_mhz: Frequency is out of range.",
          "row 3, column rx_mhz: Invalid data. Please enter numeric data."}},
        {"channel numbers",
         "channel,rx_mhz\n0,152.0\n5,152.0\n5,153.0\nx,152.0\n",
         {"row 2, column channel: Invalid channel number (1 to 16).",
          "row 4, column channel: Channel given twice.",
          "row 5, column channel: Invalid channel number (1 to 16)."}},
        {"toggle values and rules",
         "channel,rx_mhz,power,busy,ani\n1,152.0,high,No,No\n2,152.0,Hi,Yes,No\n",
         {"row 2, column power: Lo or Hi expected",
          "row 3, column busy: Busy lock-out needs a receive Tonvex."}},
        {"Type-K7 decode without its tones",
         "channel,rx_mhz,individual\n4,152.0,Yes\n",
         {"row 2, column individual: Tone A and B should be programmed in Table 1 (F6 - Tone)."}},
        {"a transmit-only channel",
         "channel,tx_mhz,rx_mhz\n1,152.0,\n",
         {"row 2, column rx_mhz: Invalid TX/RX frequency pair. Please enter RX frequency."}},
        {"fields missing", "channel,rx_mhz\n1\n", {"row 2: 1 fields, the header has 2"}},
        {"a quote inside an unquoted field", "channel,rx_mhz\n1,15\"0\n",
         {"row 2: error parsing data while strict checking enabled"}},
        {"no channel column", "rx_mhz\n152.0\n", {"row 1, column channel: column missing"}},
        {"a NUL byte, which would cut the cell", std::string("channel,rx_mhz\n1,152.0\0 junk\n", 29),
         {"row 2, column rx_mhz: a NUL byte"}},
        {"a header and no channel rows", "channel,rx_mhz\r\n\r\n",
         {"no channel rows: nothing imported"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a personality with channels in it, so rows that are good on their own, such
        // as channel 5 at 152.0 beside a bad channel number, would show if they were stored before
        // the list as a whole was accepted.
        Personality p = fleet_plan();
        Personality before = p;
        ChannelCsvResult r = import_channels_csv(p, c.csv);
        EXPECT_EQ(r.problems, c.problems);
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << "nothing changed";
    }
}

TEST(ChannelCsv, ScreenWarningsAreGivenButAccepted)
{
    Personality p;
    personality_new(p, 1);
    ChannelCsvResult r = import_channels_csv(p, "channel,rx_mhz,ste\n1,152.0,Yes\n");
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.warnings,
              std::vector<std::string>{
                  "row 2, column ste: STE does not operate properly without RX and TX V.Xs"});
    // A warning does not hold the row back: the value is stored as given.
    EXPECT_EQ(+p.channels[0].ste, 1);
}

}  // namespace
