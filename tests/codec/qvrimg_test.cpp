// qvrimg run from the command line, on files written by the suite's own
// record and image code.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/sim_process.h"
#include "tests/testutil.h"
#include "tests/codec/codec_test_util.h"
#include "image/decoder.h"
#include "image/encoder.h"
#include "common/personality.h"
#include "platform/platform.h"

using testutil::read_file;
using testutil::run_program;
using testutil::RunResult;
using testutil::TempDir;
using testutil::write_file;

namespace {

// QVR_BIN_DIR has to be a string defined by the build, and the tool has to be built before these
// tests run, since each test starts it as a separate process.
const std::string QVRIMG = std::string(QVR_BIN_DIR) + "/qvrimg";

RunResult qvrimg(const std::vector<std::string>& args, const testutil::RunOptions& options = {})
{
    return run_program(QVRIMG, args, options);
}

// Takes the length explicitly, so zero bytes inside a record or image are kept instead of ending
// the string.
std::string bytes_of(const void* data, size_t n)
{
    return std::string(static_cast<const char*>(data), n);
}

std::string bytes_of(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

// ASSERT_TRUE can only stand in a void function. When it fails it leaves this helper, not the
// calling test, which runs on with the failure recorded.
void save(const std::string& path, const Personality& p)
{
    ASSERT_TRUE(personality_save(path, p));
}

// A personality with something in most parts of the record.
Personality rich_personality()
{
    Personality p;
    // personality_new writes the whole record, so p needs no initialiser; the 1 is the band.
    personality_new(p, 1);
    // Channels 0 and 1 stay without a frequency, so the channel count is 3 and the image has to
    // carry a gap below the used channel.
    ChannelEntry& ch = p.channels[2];
    ch.rx_mhz = 151.025;
    ch.tx_mhz = 151.00625;
    // The step bytes follow from the frequencies. 151.025 MHz is 30205 steps of 5 kHz, so it can
    // carry a 1. 151.00625 MHz is 30201.25 such steps but exactly 24161 steps of 6.25 kHz, so it
    // needs a 0.
    ch.rx_step_5k = 1;
    ch.tx_step_5k = 0;
    set_slot_text(ch.rx_tonvex_text, "023");
    ch.rx_tonvex_word = 19;
    ch.rx_tonvex_kind = TONVEX_CODE;
    ch.channel_bits = CH_LOW_POWER | CH_SPACING_12K5;
    ch.k7_table = 1;
    ch.k7_group = 1;
    // The image carries this flag only in the blocks of channels that use the table. Because
    // channel 2 selects table 1 above, the flag survives a round trip; with k7_table at 0 it would
    // read back as 0.
    p.k7_not_qj[1] = 1;
    p.k7_tones[1][0] = 1000.0;
    p.k7_tones[1][1] = 1500.0;
    p.k7_tones[1][3] = 600.0;   // replaced by tone B in the image
    set_slot_text(p.dial[0].digits, "5551234");
    // The times come back from an image only because the location has digits; a location without
    // digits reads back with all three at 0.
    p.dial[0].start_gap_ms = 5000;
    p.dial[0].digit_ms = 500;
    p.dial[0].gap_ms = 300;
    set_slot_text(p.last_programmed, "12/22/26");
    set_slot_text(p.radio_text[0], "kept only in the file");
    return p;
}

}  // namespace

// Help that was asked for is a success: the text goes to standard output with status 0. A wrong
// argument count instead gives status 2 and a message on standard error.
TEST(Qvrimg, HelpPrintsTheUsage)
{
    RunResult r = qvrimg({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("qvrimg decode IMAGE PERSONALITY [LEVEL]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("qvrimg encode PERSONALITY ALIGNMENT IMAGE"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

TEST(Qvrimg, EncodesANewPersonalityWithoutAlignment)
{
    TempDir dir;
    Personality p;
    personality_new(p, 0);
    save(dir / "NEW.QVR", p);
    // The "-" stands in the place of the alignment image and means that there is none.
    RunResult r = qvrimg({"encode", dir / "NEW.QVR", "-", dir / "new.img"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    std::string image = read_file(dir / "new.img");
    ASSERT_EQ(image.size(), IMAGE_SIZE);
    // The size is asserted first because to_hex reads IMAGE_SIZE bytes from the buffer. Comparing
    // hex text rather than raw bytes makes a mismatch readable.
    EXPECT_EQ(to_hex(reinterpret_cast<const uint8_t*>(image.data()), IMAGE_SIZE),
              to_hex(new_personality_image()));
}

TEST(Qvrimg, EncodeTakesOnlyTheAlignmentAreasAndLeavesThePersonalityFile)
{
    TempDir dir;
    Personality p = rich_personality();
    save(dir / "RICH.QVR", p);
    // Taken before any run. The encoder copies tone B over tone D in the record it is given, and
    // this copy shows that the change does not reach the file.
    std::string file_before = read_file(dir / "RICH.QVR");

    // Random content makes a byte taken from the wrong source very likely to show, and the fixed
    // seed makes a failure repeatable.
    std::mt19937 rng(99);
    std::string radio(IMAGE_SIZE, '\0');
    for (char& c : radio)
        c = static_cast<char>(rng());
    write_file(dir / "radio.img", radio);

    // The same personality is encoded twice, with and without the radio's image. The two results
    // together predict each byte: the radio's inside the alignment areas, the plain encoding's
    // outside them.
    ASSERT_EQ(qvrimg({"encode", dir / "RICH.QVR", dir / "radio.img", dir / "out.img"}).status, 0);
    ASSERT_EQ(qvrimg({"encode", dir / "RICH.QVR", "-", dir / "plain.img"}).status, 0);
    std::string out = read_file(dir / "out.img");
    std::string plain = read_file(dir / "plain.img");
    ASSERT_EQ(out.size(), IMAGE_SIZE);
    ASSERT_EQ(plain.size(), IMAGE_SIZE);
    for (int i = 0; i < static_cast<int>(IMAGE_SIZE); ++i) {
        if (in_alignment_area(i))
            EXPECT_EQ(out[i], radio[i]) << i;
        else
            EXPECT_EQ(out[i], plain[i]) << i;
    }

    // The image is the encoder's, date as stored; the file keeps its tone D.
    RadioImage image;
    // The image must start out cleared, because encoding leaves the alignment areas as they are
    // and the run with "-" has to match there too.
    image_clear(image);
    // The encoder changes the record it is given, so it gets a copy.
    Personality q = p;
    encode_personality(q, image);
    EXPECT_EQ(plain, bytes_of(image.bytes, IMAGE_SIZE));
    EXPECT_EQ(read_file(dir / "RICH.QVR"), file_before);
}

TEST(Qvrimg, DecodesAnImageAsTheReaderSavesIt)
{
    TempDir dir;
    std::vector<uint8_t> image = new_personality_image();
    std::vector<uint8_t> block = hex_bytes("00 02 71 00 00 00 00 00 01 E4 30 00 00 01 00 77");
    // Overwrites image bytes 32 to 47, which gives channel 0 the 155.0 MHz pair checked below. The
    // other bytes stay those of a new personality, which is where ani_code 12345 comes from.
    std::copy(block.begin(), block.end(), image.begin() + 32);
    write_file(dir / "radio.img", bytes_of(image));

    RunResult r = qvrimg({"decode", dir / "radio.img", dir / "READ.QVR", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Personality p;
    ASSERT_EQ(personality_load(dir / "READ.QVR", p), PERSONALITY_LOADED);
    EXPECT_STREQ(p.radio_software, "5.8A");
    EXPECT_DOUBLE_EQ(p.channels[0].rx_mhz, 155.0);
    EXPECT_DOUBLE_EQ(p.channels[0].tx_mhz, 155.0);
    // The record is packed, so a reference to a field wider than a byte cannot be bound. The unary
    // plus makes an int copy that EXPECT_EQ can take.
    EXPECT_EQ(+p.ani_code, 12345);
    EXPECT_EQ(p.home_channel, NO_CHANNEL);

    // The same as decoding in memory, byte for byte.
    RadioImage in_memory;
    std::memcpy(in_memory.bytes, image.data(), IMAGE_SIZE);
    Personality expected;
    // Bytes that the decoder does not set must be zero here, or the comparison of the whole record
    // would see leftover stack contents.
    personality_clear(expected);
    decode_image(in_memory, expected);
    decode_software_level("16", expected);
    EXPECT_EQ(read_file(dir / "READ.QVR"), bytes_of(&expected, sizeof expected));

    // Without a level, or with one that names no version: no version.
    for (std::vector<std::string> level : {std::vector<std::string>{}, {"4"}}) {
        // The first pass gives three arguments, the second adds "4". Both must succeed, and both
        // overwrite the file that held "5.8A", so the empty text also shows that the file was
        // really written again.
        std::vector<std::string> args{"decode", dir / "radio.img", dir / "READ.QVR"};
        args.insert(args.end(), level.begin(), level.end());
        ASSERT_EQ(qvrimg(args).status, 0);
        ASSERT_EQ(personality_load(dir / "READ.QVR", p), PERSONALITY_LOADED);
        EXPECT_STREQ(p.radio_software, "");
    }
}

TEST(Qvrimg, FilesGoRoundThroughEncodeAndDecode)
{
    TempDir dir;
    save(dir / "RICH.QVR", rich_personality());
    // The chain is RICH.QVR to a.img to BACK.QVR to b.img. Comparing the two images tests what
    // survives decoding without needing the two personality files to be equal, which they are not.
    ASSERT_EQ(qvrimg({"encode", dir / "RICH.QVR", "-", dir / "a.img"}).status, 0);
    ASSERT_EQ(qvrimg({"decode", dir / "a.img", dir / "BACK.QVR"}).status, 0);
    ASSERT_EQ(qvrimg({"encode", dir / "BACK.QVR", "-", dir / "b.img"}).status, 0);
    // Header, channels and dialing blocks come out the same. The Type-K7
    // area may not: tone B comes back as 1499.9999999999998 Hz, and timing
    // bytes that sit exactly on a whole number for 1500.0 drop by one.
    std::string a = read_file(dir / "a.img"), b = read_file(dir / "b.img");
    // substr throws when its start lies past the end, so a short image has to stop the test here.
    ASSERT_EQ(b.size(), IMAGE_SIZE);
    // Bytes 304 to 463 are left out of the comparison; everything before and after them must match
    // exactly.
    EXPECT_EQ(b.substr(0, 304), a.substr(0, 304));
    EXPECT_EQ(b.substr(464), a.substr(464));

    Personality back;
    ASSERT_EQ(personality_load(dir / "BACK.QVR", back), PERSONALITY_LOADED);
    const ChannelEntry& ch = back.channels[2];
    // The tolerance is 0.001 Hz, enough for the rounding of a double but far below one raster
    // step.
    EXPECT_NEAR(ch.rx_mhz, 151.025, 1e-9);
    EXPECT_NEAR(ch.tx_mhz, 151.00625, 1e-9);
    EXPECT_STREQ(ch.rx_tonvex_text, "023");
    EXPECT_EQ(ch.channel_bits, CH_LOW_POWER | CH_SPACING_12K5);
    EXPECT_EQ(back.k7_not_qj[1], 1);
    EXPECT_NEAR(back.k7_tones[1][1], 1500.0, 1e-3);
    // Set to 600.0 at the start. For a table not in QJ format the image holds a copy of tone B in
    // this place, so the decoder gives 0.0.
    EXPECT_EQ(+back.k7_tones[1][3], 0.0);
    EXPECT_STREQ(back.dial[0].digits, "5551234");
    EXPECT_STREQ(back.last_programmed, "12/22/26");
    EXPECT_STREQ(back.radio_text[0], "");
}

// Every refusal: a non-zero exit, one line on standard error, nothing on
// standard output, and the output file as it was (absent, or its old bytes).
TEST(Qvrimg, BadInputIsRefusedAndLeavesTheOutputAlone)
{
    TempDir dir;
    Personality p;
    personality_new(p, 0);
    save(dir / "GOOD.QVR", p);
    // The wrong files are one byte too short and one too long, so a check for a minimum or a
    // maximum size alone would not pass.
    write_file(dir / "short.qvr", std::string(PERSONALITY_SIZE - 1, '\0'));
    write_file(dir / "long.qvr", std::string(PERSONALITY_SIZE + 1, '\0'));
    write_file(dir / "good.img", bytes_of(new_personality_image()));
    write_file(dir / "short.img", std::string(IMAGE_SIZE - 1, '\0'));
    write_file(dir / "long.img", std::string(IMAGE_SIZE + 1, '\0'));
    // A blank radio: 0xFF outside the alignment areas (which hold values).
    std::string blank(IMAGE_SIZE, '\xFF');
    // With these values in place, a blank check that wanted 0xFF in every byte would miss this
    // image; it has to leave the alignment areas out.
    for (size_t at : {288u, 300u, 314u, 410u, 415u})
        blank[at] = 0x12;
    write_file(dir / "blank.img", blank);
    const std::string old = "old contents";

    // Status 1 is for a run that was asked for correctly but failed: a missing file, a wrong size,
    // a level such as "1x" or "1234", a blank image or an output that cannot be written. Status 2
    // is for a wrong number of arguments or an unknown command.
    struct Case {
        std::vector<std::string> args;
        std::string output;   // file that must stay as it was
        int status;           // 0 = any non-zero
    } cases[] = {
        {{"decode", dir / "missing.img", dir / "OUT.QVR"}, dir / "OUT.QVR", 1},
        {{"decode", dir / "short.img", dir / "OUT.QVR"}, dir / "OUT.QVR", 1},
        {{"decode", dir / "long.img", dir / "OUT.QVR"}, dir / "OUT.QVR", 1},
        {{"decode", dir / "GOOD.QVR", dir / "OUT.QVR"}, dir / "OUT.QVR", 1},
        {{"decode", dir / "good.img", dir / "OUT.QVR", "1x"}, dir / "OUT.QVR", 1},
        {{"decode", dir / "good.img", dir / "OUT.QVR", "1234"}, dir / "OUT.QVR", 1},
        {{"decode", dir / "good.img", dir / "OUT.QVR", ""}, dir / "OUT.QVR", 1},
        {{"decode", dir / "good.img", dir / "nodir/OUT.QVR"}, dir / "nodir/OUT.QVR", 1},
        {{"decode", dir / "blank.img", dir / "OUT.QVR", "16"}, dir / "OUT.QVR", 1},
        {{"encode", dir / "missing.qvr", "-", dir / "out.img"}, dir / "out.img", 1},
        {{"encode", dir / "short.qvr", "-", dir / "out.img"}, dir / "out.img", 1},
        {{"encode", dir / "long.qvr", "-", dir / "out.img"}, dir / "out.img", 1},
        {{"encode", dir / "GOOD.QVR", dir / "short.img", dir / "out.img"}, dir / "out.img", 1},
        {{"encode", dir / "GOOD.QVR", dir / "missing.img", dir / "out.img"}, dir / "out.img", 1},
        {{"encode", dir / "GOOD.QVR", "-", dir / "nodir/out.img"}, dir / "nodir/out.img", 1},
        {{}, dir / "out.img", 2},
        {{"decode", dir / "good.img"}, dir / "good.img", 2},
        {{"decode", dir / "good.img", dir / "OUT.QVR", "16", "x"}, dir / "OUT.QVR", 2},
        {{"encode", dir / "GOOD.QVR", dir / "out.img"}, dir / "out.img", 2},
        {{"convert", dir / "good.img", dir / "OUT.QVR"}, dir / "OUT.QVR", 2},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += " " + a;
        // Outputs under nodir have no directory to lie in, so they cannot be given old contents;
        // for them the check is that no file appears.
        bool existed = c.output.find("nodir") == std::string::npos;
        // good.img is the input of later rows, so it keeps its own bytes as the contents to
        // compare.
        if (existed && c.output != dir / "good.img")
            write_file(c.output, old);
        std::string before = existed ? read_file(c.output) : "";

        RunResult r = qvrimg(c.args);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.out, "") << what;
        // Must come before the newline check: for an empty string, size() - 1 wraps round to npos,
        // which is also what find returns, and the check would pass.
        ASSERT_FALSE(r.err.empty()) << what;
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test.
        EXPECT_EQ(r.err.rfind("qvrimg: ", 0), 0u) << r.err;
        // The first newline has to be the last character, which allows exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": " << r.err;
        if (existed)
            EXPECT_EQ(read_file(c.output), before) << what;
        else
            EXPECT_FALSE(file_exists(c.output)) << what;
    }
    // No temporary file is left behind by a refused run.
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"GOOD.QVR", "OUT.QVR", "blank.img", "good.img", "long.img",
                                        "long.qvr", "out.img", "short.img", "short.qvr"}));
    EXPECT_EQ(qvrimg({"decode", dir / "blank.img", dir / "OUT.QVR"}).err,
              "qvrimg: " + dir / "blank.img" + ": Radio is blank - no personality to read.\n");
}

TEST(Qvrimg, AReadOnlyOutputIsNeverReplaced)
{
    TempDir dir;
    Personality p;
    personality_new(p, 0);
    save(dir / "GOOD.QVR", p);
    write_file(dir / "good.img", bytes_of(new_personality_image()));
    // Replacing a file by renaming another over it needs write permission on the directory, not on
    // the file. Mode 0444 alone would therefore not stop such a replacement; the tool has to
    // respect it.
    for (const char* name : {"RO2.QVR", "ro.img"}) {
        write_file(dir / name, "old");
        ::chmod((dir / name).c_str(), 0444);
    }
    struct Case {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"decode", dir / "good.img", dir / "RO2.QVR"}, dir / "RO2.QVR"},
        {{"encode", dir / "GOOD.QVR", "-", dir / "ro.img"}, dir / "ro.img"},
    };
    for (const Case& c : cases) {
        RunResult r = qvrimg(c.args);
        EXPECT_EQ(r.status, 1) << c.output;
        EXPECT_EQ(r.err, "qvrimg: cannot write " + c.output + ": Permission denied\n");
        EXPECT_EQ(read_file(c.output), "old");
    }
    // The two inputs and the two protected outputs; a fifth name would be a temporary file left
    // behind.
    EXPECT_EQ(dir.names().size(), 4u);
}

TEST(Qvrimg, FullDiskKeepsTheOldOutput)
{
    TempDir dir;
    Personality p;
    personality_new(p, 0);
    save(dir / "GOOD.QVR", p);
    write_file(dir / "good.img", bytes_of(new_personality_image()));
    write_file(dir / "OUT.QVR", "old");
    write_file(dir / "out.img", "old");
    testutil::RunOptions limited;
    // The limit is below the size of both outputs, and it applies only to the runs given these
    // options, so the files set up above are whole.
    limited.file_size_limit = 100;   // the new file cannot be written whole

    RunResult r = qvrimg({"decode", dir / "good.img", dir / "OUT.QVR"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir / "OUT.QVR"), "old");

    r = qvrimg({"encode", dir / "GOOD.QVR", "-", dir / "out.img"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "out.img"), "old");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"GOOD.QVR", "OUT.QVR", "good.img", "out.img"}));
}

// The files of the radio tools: a raw image read by qvrrd /h decodes to the
// personality qvrrd saves, and the personality file qvrwt programmed (with
// its date) encodes over that image's alignment areas to the radio's memory.
TEST(Qvrimg, AgreesWithTheRadioTools)
{
    TempDir dir;
    write_file(dir / "qvr.ports", "COM1=" + (dir / "radio") + "\n");
    testutil::SimProcess sim;
    ASSERT_TRUE(sim.start({"--link", dir / "radio", "--memory", dir / "radio.mem", "--level", "16"},
                          dir / "radio", dir / "sim.out"));
    save(dir / "RICH.QVR", rich_personality());
    testutil::RunOptions here;
    // The tools run in the directory that holds qvr.ports, which maps COM1 to the simulator's
    // link.
    here.cwd = dir.path();
    const std::string bin = QVR_BIN_DIR;

    // Programming comes first, so that both reads below see the rich personality. It also puts the
    // date into RICH.QVR, which is why the last encode uses the file and not a fresh record.
    RunResult r = run_program(bin + "/qvrwt", {dir / "RICH.QVR"}, here);
    ASSERT_EQ(r.status, 1) << r.err;   // programmed and verified
    r = run_program(bin + "/qvrrd", {dir / "READ.QVR"}, here);
    ASSERT_TRUE(file_exists(dir / "READ.QVR")) << r.err;
    r = run_program(bin + "/qvrrd", {dir / "RAW.IMG", "/h"}, here);
    ASSERT_TRUE(file_exists(dir / "RAW.IMG")) << r.err;
    // radio.mem is read only after the simulator has ended with status 0.
    ASSERT_EQ(sim.stop(), 0);

    // The level has to be the one the simulator was started with, or radio_software would differ
    // in the byte comparison.
    ASSERT_EQ(qvrimg({"decode", dir / "RAW.IMG", dir / "IMG.QVR", "16"}).status, 0);
    EXPECT_EQ(read_file(dir / "IMG.QVR"), read_file(dir / "READ.QVR"));

    ASSERT_EQ(qvrimg({"encode", dir / "RICH.QVR", dir / "RAW.IMG", dir / "OUT.IMG"}).status, 0);
    std::string memory = read_file(dir / "radio.mem");
    ASSERT_EQ(memory.size(), IMAGE_SIZE);
    EXPECT_EQ(read_file(dir / "OUT.IMG"), memory);
    EXPECT_EQ(read_file(dir / "RAW.IMG"), memory);
}
