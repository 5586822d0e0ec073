// CHIRP's channel lists and the radio's channels: lists written by hand
// from the format's documentation, each pinned against the 16-byte image
// blocks of the radio's byte map that its channels must encode to (and the
// Tonvex texts the channel data screen then shows); what the radio must
// refuse, naming row and column and changing nothing; the power levels;
// the text export writes; and a list edited in the other program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/channel_csv.h"
#include "image/encoder.h"
#include "image/radio_image.h"

namespace {

// The 21 columns export writes, in this order and ending in CR LF. Import does not need them all:
// shorter headers are used further down.
const std::string CHIRP_HEADER =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
    "RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n";

// Opened in binary so that line ends reach import as they are in the file. A file that cannot be
// opened gives an empty text here, not an error.
std::string list_file(const std::string& name)
{
    std::ifstream in(std::string(QVR_FIXTURE_DIR) + "/chirp/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Channel n's block of the image the encoder makes of p, in hex.
std::string image_block(const Personality& p, int n)
{
    // The braces zero the image, so bytes the encoder leaves alone have a known value. The channel
    // number n counts from 1, unlike the index into p.channels.
    RadioImage image{};
    encode_channels(p, channel_count(p), image);
    std::string out;
    const uint8_t* block = image_channel(image, n);
    for (int i = 0; i < IMAGE_CHANNEL_SIZE; ++i) {
        // Room for a space, two hex digits and the closing NUL. The first byte is printed without
        // the space, so the result can be compared directly with the blocks written out below.
        char hex[4];
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", block[i]);
        out += hex;
    }
    return out;
}

// What one channel must become. The Tonvex pair is written as transmit/receive, so "100.0/" is a
// tone on transmit only, "/100.0" would be one on receive only, and "/" is none in either
// direction.
struct ChannelBytes {
    int number;
    const char* block;      // the image block, from the byte map
    const char* tonvex;     // the transmit and receive Tonvex as the screen shows them
};

TEST(ChirpCsv, HandWrittenListsGiveTheChannelsOfTheByteMap)
{
    // The warnings are compared as a whole list, so one too many or a different order fails as
    // well.
    struct Case {
        const char* file;
        int band;
        std::vector<ChannelBytes> channels;
        std::vector<std::string> warnings;
    };
    // Block and Tonvex text are both given because they check different parts of a channel: the
    // same block can come from differently typed texts, so a right image does not prove that the
    // screen shows the right text.
    const Case cases[] = {
        {"repeaters.csv", 1,   // + and - offsets, a tone on transmit only, tone squelch, DCS, split
         {{1, "00 02 64 4A 00 00 00 00 01 D9 6A 0D 00 01 00 FE", "100.0/"},
          {2, "01 02 72 48 13 00 00 01 01 E4 08 13 00 00 00 2F", "123.0/123.0"},
          {3, "00 02 7B 74 3E E0 00 00 01 FE 74 3E 60 01 00 DF", "754/754"},   // receive crystal
          {4, "81 02 00 44 00 00 00 81 01 8D 42 01 00 01 00 E6", "67.0/"},
          {5, "00 02 67 50 00 00 00 00 01 EC 18 00 00 01 00 41", "/"}},
         {"column Name: dropped, the radio holds no channel names",
          "column TStep: dropped, the radio's steps are 5 and 6.25 kHz"}},
        {"simplex.csv", 3,   // Locations from 0, taken in their order; 69.3 Hz is the radio's 69.4
         {{1, "81 03 AC 02 00 80 00 81 04 5B 02 00 00 80 00 EC", "/"},
          {2, "81 03 AC 06 00 80 00 81 04 5B 06 00 00 80 00 E4", "/"},
          {3, "80 03 D5 34 17 00 00 80 04 84 34 17 00 01 00 09", "141.3/141.3"},
          {4, "80 03 E1 74 00 00 00 80 04 90 74 02 00 01 00 9D", "69.4/"}},
         {}},
        {"dcs.csv", 1,   // both polarities in each direction
         {{1, "00 02 67 50 13 60 00 00 01 DB 00 13 60 01 00 84", "023/023"},
          {2, "00 02 69 18 27 70 00 00 01 DC 48 13 60 01 00 4D", "023/I023"},
          {3, "00 02 6A 60 3E 60 00 00 01 DE 10 30 70 01 00 06", "I754/754"},
          {4, "00 02 6C 28 30 70 00 00 01 DF 58 30 70 01 00 F1", "I754/I754"}},
         {}},
        {"cross.csv", 1,
         {{1, "00 02 67 50 13 00 00 00 01 DB 00 0D 00 01 00 4A", "100.0/123.0"},
          {2, "00 02 69 18 13 70 00 00 01 DC 48 01 20 01 00 B3", "67.0/I047"},
          {3, "00 02 6A 60 32 20 00 00 01 DE 10 59 60 01 00 39", "131/254.1"},
          {4, "00 02 6C 28 09 00 00 00 01 DF 58 00 00 01 00 28", "/88.5"},
          {5, "00 02 6D 70 15 60 00 00 01 E1 20 00 20 01 00 89", "/025"},
          {6, "00 02 6F 38 00 20 00 00 01 E2 68 7E 70 01 00 FD", "I025/"},
          {7, "00 02 74 10 30 70 00 00 01 E7 40 13 60 01 00 3E", "023/I754"}},
         {"row 6, column CrossMode: STE does not operate properly without RX and TX V.Xs",
          "row 7, column CrossMode: STE does not operate properly without RX and TX V.Xs"}},
        {"unused.csv", 1,   // values the row's mode does not use, even unreadable ones
         {{1, "00 02 67 50 00 00 00 00 01 DB 00 00 00 01 00 6A", "/"},
          {2, "00 02 69 18 00 00 00 00 01 DC 48 03 00 01 00 54", "71.9/"},
          {3, "00 02 6A 60 05 00 00 00 01 DE 10 05 00 01 00 3A", "77.0/77.0"},
          {4, "00 02 6C 28 27 60 00 00 01 DF 58 27 60 01 00 23", "047/047"}},
         {}},
        {"names.csv", 3,   // Locations that are channel numbers; an empty memory
         {{5, "81 03 BE 40 00 80 00 81 04 7A 00 1A 00 01 00 E4", "156.7/"},
          {6, "80 03 BE 50 00 80 00 80 04 6D 50 00 00 81 00 2D", "/"}},
         {"column Name: dropped, the radio holds no channel names",
          "column Mode: the radio holds FM and NFM only, other modes are taken as FM",
          "column Skip: dropped, the radio has no scan skip per channel",
          "column Comment: dropped, the radio holds no comments",
          "column URCALL: dropped, the radio holds no D-STAR settings",
          "column RPT1CALL: dropped, the radio holds no D-STAR settings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Personality p;
        // The band has to fit the list, since a frequency outside it would be refused: the lists
        // differ in band, 1 or 3.
        personality_new(p, c.band);
        // No format is named, so import has to recognise the list as CHIRP's by itself.
        ChannelCsvResult r = import_channels_csv(p, list_file(c.file));
        // Stops here if the list was refused, since the channels would then be unchanged and the
        // checks below would only repeat the failure.
        ASSERT_EQ(r.problems, std::vector<std::string>{});
        EXPECT_EQ(r.warnings, c.warnings);
        // Counts the channels in use over the whole personality, so a channel stored in a place
        // the case does not list is noticed too.
        int used = 0;
        for (int n = 1; n <= CHANNEL_COUNT; ++n)
            used += channel_used(p, n - 1);
        EXPECT_EQ(used, static_cast<int>(c.channels.size()));
        for (const ChannelBytes& ch : c.channels) {
            SCOPED_TRACE(ch.number);
            // The numbers in the cases count from 1 and the array from 0.
            const ChannelEntry& entry = p.channels[ch.number - 1];
            EXPECT_EQ(image_block(p, ch.number), ch.block);
            // Both texts are checked in one string, so a tone that lands in the wrong direction
            // fails: "67.0/" is not "/67.0".
            EXPECT_EQ(slot_text(entry.tx_tonvex_text) + "/" + slot_text(entry.rx_tonvex_text),
                      ch.tonvex);
        }
    }
}

TEST(ChirpCsv, RefusalsNameRowAndColumnAndChangeNothing)
{
    // Has no Mode, Name or TStep column. Rows must keep to these twelve cells, or they would fail
    // for their number of fields and not for the fault the case is about.
    const std::string head =
        "Location,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
        "RxDtcsCode,CrossMode,Power\n";
    // A row import would accept. Placed before faulty ones it is row 2, so the row numbers
    // expected after it start at 3, and it shows that a good row is not stored when a later one is
    // refused.
    const std::string good = "1,152.000000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,High\n";
    // Seventeen rows that are valid one by one, one more than the radio has channels. The refusal
    // is about the list as a whole, so its message names no row or column.
    std::string seventeen = head;
    for (int i = 1; i <= 17; ++i)
        seventeen += std::to_string(i) + ",152.000000,,0.000000,,88.5,88.5,023,NN,023,,\n";
    struct Case {
        const char* name;
        std::string csv;
        std::vector<std::string> problems;
    };
    // The blame goes to the cell that causes the fault. In the first case Location 4 receives on
    // 173.5 MHz, which is in the band, but 173.5 + 5 = 178.5 is above its end at 174, so Offset is
    // named. Location 5 would transmit on 152 - 200 = -48 MHz, which is no frequency at all and
    // gets a message of its own.
    const Case cases[] = {
        {"out of band, off raster, through the offset", head + good +
             "2,140.000000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,High\n"
             "3,152.003000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,High\n"
             "4,173.500000,+,5.000000,,88.5,88.5,023,NN,023,Tone->Tone,High\n"
             "5,152.000000,-,200.000000,,88.5,88.5,023,NN,023,Tone->Tone,High\n"
             "6,15x,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,High\n",
         {"row 3, column Frequency: Frequency is out of range.",
          "row 4, column Frequency: Incorrect channel spacing.",
          "row 5, column Offset: Frequency is out of range.",
          "row 6, column Offset: the offset leaves no transmit frequency",
          "row 7, column Frequency: Invalid data. Please enter numeric data."}},
        {"tones and codes the radio lacks", head +
             "1,152.000000,,0.000000,Tone,67.5,88.5,023,NN,023,Tone->Tone,High\n"
             "2,152.000000,,0.000000,TSQL,88.5,254.2,023,NN,023,Tone->Tone,High\n"
             "3,152.000000,,0.000000,DTCS,88.5,88.5,017,NN,023,Tone->Tone,High\n"
             "4,152.000000,,0.000000,Cross,88.5,88.5,023,NR,752,Tone->DTCS,High\n",
         {"row 2, column rToneFreq: Invalid Tone Tonvex",
          "row 3, column cToneFreq: Invalid Tone Tonvex",
          "row 4, column DtcsCode: Invalid Digital Tonvex Code",
          "row 5, column RxDtcsCode: Invalid Digital Tonvex Code"}},
        {"what the format does not allow", head +
             "1,152.000000,x,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,High\n"
             "2,152.000000,+,,,88.5,88.5,023,NN,023,Tone->Tone,High\n"
             "3,152.000000,,0.000000,TSQL-R,88.5,88.5,023,NN,023,Tone->Tone,High\n"
             "4,152.000000,,0.000000,DCS,88.5,88.5,023,NN,023,Tone->Tone,High\n"
             "5,152.000000,,0.000000,Cross,88.5,88.5,023,NN,023,Tone-DTCS,High\n"
             "6,152.000000,,0.000000,DTCS,88.5,88.5,023,NX,023,Tone->Tone,High\n"
             "7,152.000000,,0.000000,DTCS,88.5,88.5,23a,NN,023,Tone->Tone,High\n"
             "8,152.000000,,0.000000,Tone,fast,88.5,023,NN,023,Tone->Tone,High\n"
             "9,152.000000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,Turbo\n",
         {"row 2, column Duplex: +, -, split, off or nothing expected",
          "row 3, column Offset: a frequency in MHz expected",
          "row 4, column Tone: the radio has no reverse tone squelch",
          "row 5, column Tone: nothing, Tone, TSQL, DTCS or Cross expected",
          "row 6, column CrossMode: Tone->Tone, Tone->DTCS, DTCS->Tone, DTCS->DTCS, ->Tone, "
          "->DTCS, Tone-> or DTCS-> expected",
          "row 7, column DtcsPolarity: NN, NR, RN or RR expected",
          "row 8, column DtcsCode: a code of three digits expected",
          "row 9, column rToneFreq: a tone in Hz expected",
          "row 10, column Power: a level (High, Mid, Low) or watts (5.0W) expected"}},
        {"locations", head + good + "1,153.000000,,,,,,,,,,\nx,153.000000,,,,,,,,,,\n",
         {"row 3, column Location: Location given twice.",
          "row 4, column Location: a whole number expected"}},
        {"more channels than the radio has", seventeen,
         {"17 rows hold a frequency; the radio has 16 channels"}},
        {"no frequency column", "Location,Name\n1,A\n",
         {"row 1, column Frequency: column missing"}},
        {"a receive frequency of 0", head + "1,0,off,0.000000,,,,,,,,\n",
         {"row 2, column Frequency: A channel in the list needs its receive frequency."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Personality p;
        personality_new(p, 1);
        // Puts channel 1 in use first, so that an import which clears the old channels before it
        // has checked the new list would be caught.
        p.channels[0].rx_mhz = p.channels[0].tx_mhz = 160.0;
        Personality before = p;
        ChannelCsvResult r = import_channels_csv(p, c.csv);
        EXPECT_EQ(r.problems, c.problems);
        // A refused list gives its problems only, without warnings beside them.
        EXPECT_EQ(r.warnings, std::vector<std::string>{});
        // Compares the whole record and not just the channels, so settings outside the channel
        // area must be untouched too.
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << "nothing changed";
    }
}

TEST(ChirpCsv, PowerByLevelNameOrTheUpperHalfOfTheListsWatts)
{
    // One power cell a row, and for each whether the channel must end up with the low power bit.
    struct Case {
        std::vector<const char*> power;
        std::vector<bool> low;
    };
    // Watts are judged against the middle of the list's lowest and highest: (0.5 + 5) / 2 = 2.75.
    // Values below it are low and the middle itself is high, which is also why a list with a
    // single level comes out high. Names are taken in either case, and "mid" or an empty cell
    // means high.
    const Case cases[] = {
        {{"0.5W", "2.0W", "5W", "2.75"}, {true, true, false, false}},   // the middle is 2.75 W
        {{"4.0W", "4.0W"}, {false, false}},                               // one level: the higher
        {{"Low", "mid", "HIGH", "lo", "Hi", ""}, {true, false, false, true, false, false}},
    };
    for (const Case& c : cases) {
        // Only three columns, so the result rests on the power cells and not on tones or offsets.
        std::string csv = "Location,Frequency,Power\n";
        for (size_t i = 0; i < c.power.size(); ++i)
            csv += std::to_string(i + 1) + ",152.000000," + c.power[i] + "\n";
        SCOPED_TRACE(csv);
        Personality p;
        personality_new(p, 1);
        // Here the format is named in the call and not left for import to find out.
        ASSERT_EQ(import_channels_csv(p, csv, CsvFormat::CHIRP).problems,
                  std::vector<std::string>{});
        // The result is read from the flag bit: set is low, clear is high.
        for (size_t i = 0; i < c.low.size(); ++i)
            EXPECT_EQ((p.channels[i].channel_bits & CH_LOW_POWER) != 0, c.low[i]) << i;
    }
}

// Channels of every kind the format spells differently.
Personality mixed_plan()
{
    Personality p;
    personality_new(p, 1);
    // Most cells are left empty, so import has to fill in the format's defaults. Channel 3
    // transmits below its receive frequency, 151.0125 - 0.00625 = 151.00625; with NR its code is
    // normal on transmit and inverted on receive. Channel 4 has no transmit frequency. The
    // Locations 1, 3, 4 and 10 are kept as channel numbers, gaps included.
    const char* rows = "Location,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
                       "DtcsPolarity,RxDtcsCode,CrossMode,Mode,Power\n"
                       "1,155.025,,,TSQL,,69.3,,,,,NFM,Low\n"
                       "3,151.0125,-,0.00625,DTCS,,,023,NR,,,FM,High\n"
                       "4,160.0,off,,Cross,,88.5,,,,->Tone,FM,High\n"
                       "10,160.5,+,5,Cross,100.0,,,NR,754,Tone->DTCS,FM,High\n";
    // Checked here because the tests using this plan would otherwise go on with an empty
    // personality and fail in misleading ways.
    EXPECT_EQ(import_channels_csv(p, rows).problems, std::vector<std::string>{});
    return p;
}

TEST(ChirpCsv, ExportWritesEveryColumnAndUnusedValuesAsTheFormatDoes)
{
    // Cells a row does not use get fixed values: 88.5 for tones, 023 for codes, NN for polarity.
    // Channel 1 was given only cToneFreq, yet 69.3 is written in both tone columns. TStep follows
    // from the frequency: 151.0125 MHz is not a multiple of 5 kHz, so channel 3 gets 6.25 and the
    // others 5.00.
    EXPECT_EQ(channels_csv(mixed_plan(), CsvFormat::CHIRP),
              CHIRP_HEADER +
                  "1,,155.025000,,0.000000,TSQL,69.3,69.3,023,NN,023,Tone->Tone,NFM,5.00,,Low,,,,,\r\n"
                  "3,,151.012500,-,0.006250,DTCS,88.5,88.5,023,NR,023,Tone->Tone,FM,6.25,,High,,,,,\r\n"
                  "4,,160.000000,off,0.000000,Cross,88.5,88.5,023,NN,023,->Tone,FM,5.00,,High,,,,,\r\n"
                  "10,,160.500000,+,5.000000,Cross,100.0,88.5,023,NR,754,Tone->DTCS,FM,5.00,,High,,"
                  ",,,\r\n");
}

TEST(ChirpCsv, ARowEditedInTheOtherProgramIsTypedAgainTheOthersStayAsTheyWere)
{
    Personality p = mixed_plan();
    // One option goes on a channel whose row will count as unchanged and one on the channel that
    // is edited, so the test can tell a kept option from a lost one.
    p.channels[0].dtmf = 1;   // options the format cannot carry
    p.channels[2].ani = 1;
    p.ani_code = 1001;
    // Taken after the options are set, so the byte comparison below includes them.
    Personality before = p;
    std::string csv = channels_csv(p, CsvFormat::CHIRP);
    // Names added, and channel 3's receive frequency moved by the offset's
    // other side.
    csv.replace(csv.find("\r\n1,,") + 2, 3, "1,Gate,");
    // Both strings are 12 characters and the offset cell behind them stays 0.006250. The transmit
    // frequency is therefore the same as before, 151.0 + 0.00625 = 151.00625; only the receive
    // side has moved.
    size_t at = csv.find("151.012500,-");
    csv.replace(at, 12, "151.000000,+");
    ChannelCsvResult r = import_channels_csv(p, csv);
    ASSERT_EQ(r.problems, std::vector<std::string>{});
    EXPECT_EQ(r.warnings,
              std::vector<std::string>{"column Name: dropped, the radio holds no channel names"});
    // Indexes 0, 3 and 9 are channels 1, 4 and 10. Channel 1 is among them although its row now
    // has a name: that column is dropped, so it does not make the row a changed one.
    for (int c : {0, 3, 9})
        EXPECT_EQ(std::memcmp(&p.channels[c], &before.channels[c], sizeof(ChannelEntry)), 0) << c;
    // The list has no DTMF column, so this 1 can only come from the channel as it was before the
    // import.
    EXPECT_EQ(+p.channels[0].dtmf, 1);
    const ChannelEntry& moved = p.channels[2];
    EXPECT_EQ(+moved.rx_mhz, 151.0);
    EXPECT_EQ(+moved.tx_mhz, 151.00625);
    // The edited row is built again from its cells, and polarity NR with code 023 must still give
    // the inverted code on receive.
    EXPECT_EQ(slot_text(moved.rx_tonvex_text), "I023");
    EXPECT_EQ(+moved.ani, 0) << "a typed row starts from an empty channel";
}

}  // namespace
