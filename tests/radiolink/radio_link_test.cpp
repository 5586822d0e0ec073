// The programming protocol against the real qvrsim on a pseudo-terminal.
// The characters the link sent are read back from the simulator's log.
#include <gtest/gtest.h>

#include "tests/sim_process.h"
#include "radiolink/comm_port.h"
#include "tests/radiolink/message_stub.h"
#include "tests/support/hex_text.h"
#include "platform/platform.h"
#include "radiolink/radio_link.h"
#include "session/session.h"
#include "transfer/transfer.h"

#include <cstring>
#include <poll.h>

using namespace testutil;

namespace {

// Runs the link and session calls against a radio simulator started as a separate process, then
// compares results, shown boxes and the commands the radio logged. SetUp moves into a temporary
// directory and writes the port file there. start() gives the radio a known memory and can open
// COM1, and enter_programming() brings it as far as an accepted identify. Tests of link calls need
// these steps in that order, while session tests leave the port closed because the session opens
// it itself. The log belongs to another process, so counts of unanswered commands are awaited
// before they are compared.
class RadioLinkTest : public ::testing::Test {
protected:
    // Declared first because the initializers of link, memory and log below build their paths from
    // it. Members are destroyed in reverse order, so the simulator object goes before the
    // directory it works in.
    TempDir dir;
    // Taken when the fixture is constructed, before SetUp changes the directory, so that TearDown
    // can go back to it.
    std::string old_cwd = current_directory();
    SimProcess sim;
    std::string link = (dir / "radio");
    std::string memory = (dir / "radio.mem");
    std::string log = (dir / "radio.log");
    SerialLine line{0};
    RadioIdentity radio;

    void SetUp() override
    {
        ASSERT_TRUE(change_directory(dir.path()));
        write_file("qvr.ports", "# the simulated radio\nCOM1 = " + link + "\n");
        // The stub's records are globals that outlive a test, so what an earlier test showed would
        // otherwise be counted in this one.
        shown_messages.clear();
        shown_progress.clear();
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so the next test does not inherit an open COM1.
        comm_close(1);
        change_directory(old_cwd);
    }
    // Starts the radio with a memory of known content and opens COM1 on it.
    void start(std::vector<std::string> extra = {}, bool open = true)
    {
        uint8_t m[512];
        // The product is cut to 8 bits, so the pattern repeats after 256 bytes: byte 100 is 503 -
        // 256 = 247, and so is byte 356. memory_byte() must keep the same formula.
        for (int i = 0; i < 512; ++i)
            m[i] = static_cast<uint8_t>(i * 5 + 3);
        write_file(memory, std::string(reinterpret_cast<char*>(m), 512));
        std::vector<std::string> args = {"--link", link, "--memory", memory, "--log", log};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.start(args, link, (dir / "sim.out"))) << read_file((dir / "sim.out"));
        // Tests that go through session_write or session_read pass false, since the session opens
        // the port and reports a failure to do so.
        if (open) {
            ASSERT_EQ(comm_open(1), 1);
        }
    }
    static uint8_t memory_byte(int i) { return static_cast<uint8_t>(i * 5 + 3); }

    // Commands the radio received, in order (their characters as logged).
    std::vector<std::string> commands()
    {
        std::vector<std::string> out;
        std::string text = read_file(log);
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            // A last line without its newline still counts; pos then moves past the end of the
            // text and the loop stops.
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            // Each log line starts with 24 characters that are not part of the command. A shorter
            // line has no command, and substr(24) would throw on it.
            if (line.size() < 24) {
                continue;
            }
            std::string rest = line.substr(24);
            // Keeps the first word: "<00> wake | line at 300 baud" becomes "<00>". Without a
            // space, find gives npos and the whole rest is kept.
            out.push_back(rest.substr(0, rest.find(' ')));
        }
        return out;
    }
    std::vector<std::string> commands_starting(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& c : commands())
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        return out;
    }
    // Waits until the radio has logged n commands starting with prefix.
    void await_commands(const std::string& prefix, size_t n)
    {
        // Waits for at least n, so a test that needs an exact number must still compare the count
        // afterwards.
        ASSERT_TRUE(wait_for([&] { return commands_starting(prefix).size() >= n; }))
            << read_file(log);
    }
    // A session job on COM1, and what writing an empty personality asks.
    static SessionJob job() { return SessionJob{.program = "test", .mode = "test"}; }
    static WriteRequest empty_personality()
    {
        // Static because the request carries just a pointer to it, which must stay valid after the
        // return. Each call clears and hands out the same object.
        static Personality p;
        personality_clear(p);
        return WriteRequest{.personality = &p};
    }
    // Leaves the radio ready for G commands and its identity in the member radio. It returns void
    // because the ASSERT macros need that, and a failure leaves this helper alone, not the calling
    // test.
    void enter_programming(RadioTypes types = RADIO_TYPES_TOOLS)
    {
        link_set_speed(line);
        ASSERT_EQ(link_handshake(line), LinkResult::done);
        ASSERT_EQ(link_identify(line, types, radio), LinkResult::done);
    }
};

}  // namespace

// Commands carry the address at a fixed place with a fixed width, as in G4100120 (count 10,
// address 0120), so leading zeros must not be dropped.
TEST(HexAddress, FourUpperCaseDigits)
{
    EXPECT_EQ(hex_address(0x0120), "0120");
    EXPECT_EQ(hex_address(0x01E0), "01E0");
    EXPECT_EQ(hex_address(0), "0000");
    EXPECT_EQ(hex_address(0xABCD), "ABCD");
}

TEST_F(RadioLinkTest, HandshakeAndIdentifySetTheLevel)
{
    start({"--level", "0x10"});
    long t0 = now_cs();
    enter_programming();
    EXPECT_GE(now_cs() - t0, 50);   // the pause after the wake byte
    EXPECT_EQ(radio.level, 16);
    EXPECT_NE(read_file(log).find("<00> wake | line at 300 baud"), std::string::npos);
    std::vector<std::string> c = commands();
    // One wake byte, one sync byte (answered), then G2.
    ASSERT_GE(c.size(), 3u);
    // Counted from the end of the log, so that whatever was logged before the wake byte does not
    // matter.
    EXPECT_EQ(c[c.size() - 3], "<00>");
    EXPECT_EQ(c[c.size() - 2], "<55>");
    EXPECT_EQ(c[c.size() - 1], "G2");
    // The link functions report through their result alone; the boxes seen in other tests come
    // from the session calls.
    EXPECT_TRUE(shown_messages.empty());
}

// With three zero answers the fourth sync byte is the first to get a real one, hence four in the
// log.
TEST_F(RadioLinkTest, ZeroSyncAnswersAreRetriedSilenceIsNot)
{
    start({"--sync-zeros", "3"});
    link_set_speed(line);
    EXPECT_EQ(link_handshake(line), LinkResult::done);
    await_commands("<55>", 4);
    EXPECT_EQ(commands_starting("<55>").size(), 4u);
    // The second simulator uses the same link path and log, so the port is closed and the first
    // one stopped before it starts.
    comm_close(1);
    sim.stop();

    // A radio that says nothing: one sync byte, then the handshake is done.
    SimProcess silent;
    ASSERT_TRUE(silent.start({"--link", link, "--log", log, "--silent"}, link, (dir / "o2")));
    ASSERT_EQ(comm_open(1), 1);
    // The log may already hold sync bytes, so the check below is on the increase.
    size_t before = commands_starting("<55>").size();
    // Silence is not an error at this stage: the handshake ends with done, and the missing radio
    // is noticed at identify.
    EXPECT_EQ(link_handshake(line), LinkResult::done);
    await_commands("<55>", before + 1);
    // Gives a second sync byte, if one were sent, time to reach the log; without the pause the
    // equality could pass too early.
    delay_cs(30);
    EXPECT_EQ(commands_starting("<55>").size(), before + 1);
}

TEST_F(RadioLinkTest, EveryAnswerZeroFailsTheHandshake)
{
    start({"--sync-zeros", "100000"}, false);
    EXPECT_EQ(session_write(job(), empty_personality(), box_view()).link, LinkResult::no_answer);
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{
                                 "Beginning radio handshake sequence.",
                                 "Error - Check Connections. Recycle power on radio."}));
    // Mode 1 goes with the box shown while work continues, mode 0 with the error that ends the
    // session.
    EXPECT_EQ(shown_messages[0].mode, 1);
    EXPECT_EQ(shown_messages[1].mode, 0);
    await_commands("<55>", 2000);
    EXPECT_EQ(commands_starting("<55>").size(), 2000u);
}

TEST_F(RadioLinkTest, SilentLineFailsIdentifyAfterFourTimeouts)
{
    start({"--silent"});
    // Values that no answer here could produce, so the checks below show that a failed identify
    // does not touch the identity.
    radio = {0x44, 9};
    link_set_speed(line);
    ASSERT_EQ(link_handshake(line), LinkResult::done);
    long t0 = now_cs();
    EXPECT_EQ(link_identify(line, RADIO_TYPES_TOOLS, radio), LinkResult::wrong_radio_type);
    EXPECT_GE(now_cs() - t0, 160);   // four characters of 40 cs each
    EXPECT_EQ(radio.type, 0x44);     // left as it was
    EXPECT_EQ(radio.level, 9);
    await_commands("G2", 1);
}

// Code 0x1D is what separates the two sets: the tools accept it, the main program does not. 0x22
// and 0x00 are tried against the tools' set and refused.
TEST_F(RadioLinkTest, TypeCodesOfToolsAndMainProgram)
{
    struct Case {
        const char* type;
        RadioTypes types;
        bool accepted;
    } cases[] = {
        {"0x21", RADIO_TYPES_TOOLS, true},   {"0x21", RADIO_TYPES_MAIN_PROGRAM, true},
        {"0x1D", RADIO_TYPES_TOOLS, true},   {"0x1D", RADIO_TYPES_MAIN_PROGRAM, false},
        {"0x22", RADIO_TYPES_TOOLS, false},  {"0x00", RADIO_TYPES_TOOLS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.types == RADIO_TYPES_TOOLS ? " tools" : " main"));
        TempDir d;
        SimProcess s;
        std::string path = (d / "radio");
        // Points COM1 at this case's own simulator; it must be written before comm_open below.
        write_file("qvr.ports", "COM1=" + path + "\n");
        ASSERT_TRUE(s.start({"--link", path, "--type-code", c.type, "--level", "3"}, path,
                            (d / "out")));
        ASSERT_EQ(comm_open(1), 1);
        // Reset for each case, as the level accepted in the previous one would otherwise still be
        // there when a refusal is expected to leave -1.
        radio = {};
        link_set_speed(line);
        ASSERT_EQ(link_handshake(line), LinkResult::done);
        EXPECT_EQ(link_identify(line, c.types, radio),
                  c.accepted ? LinkResult::done : LinkResult::wrong_radio_type);
        EXPECT_EQ(radio.level, c.accepted ? 3 : -1);
        EXPECT_EQ(radio.type, std::stoi(c.type, nullptr, 16));   // also when refused
        comm_close(1);
    }
}

TEST_F(RadioLinkTest, BeginReadRefusesTheOldTypeOnlyForTheMainProgram)
{
    start({"--type-code", "0x1D", "--level", "7"}, false);
    RadioImage image{};
    // Receives the image and identity of a successful read. The null it returns goes with a result
    // of done in the second read below.
    auto taken = [&](const RadioImage& read, const RadioIdentity& identity) {
        image = read;
        radio = identity;
        return static_cast<const char*>(nullptr);
    };
    ReadRequest main_program{.types = RADIO_TYPES_MAIN_PROGRAM, .first = "",
                             .purpose = "Reading.", .check_connections = false, .taken = taken};
    EXPECT_EQ(session_read(job(), main_program, box_view()).link, LinkResult::wrong_radio_type);
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Beginning radio handshake sequence.",
                                                       "Incorrect radio type."}));
    EXPECT_EQ(shown_messages[1].mode, 0);
    // The radio holds 247 at this address, so a zero shows that the refused read did not hand over
    // an image.
    EXPECT_EQ(image.bytes[100], 0);

    // The same simulator is used again: a refused session must leave the port and the radio fit
    // for another one.
    ReadRequest tools{.taken = taken};
    EXPECT_EQ(session_read(job(), tools, {}).link, LinkResult::done);
    EXPECT_EQ(radio.level, 7);
    EXPECT_EQ(radio.type, 0x1D);
    EXPECT_EQ(image.bytes[100], memory_byte(100));
}

TEST_F(RadioLinkTest, BeginReadShowsItsPurposeAndTheProgressRow)
{
    start({}, false);
    uint8_t image[512] = {};
    ReadRequest request{.first = "", .taken = [&](const RadioImage& read, const RadioIdentity&) {
                            std::memcpy(image, read.bytes, 512);
                            return static_cast<const char*>(nullptr);
                        }};
    EXPECT_EQ(session_read(job(), request, box_view()).link, LinkResult::done);
    ASSERT_EQ(shown_messages.size(), 2u);
    EXPECT_EQ(shown_messages[0].text, "Beginning radio handshake sequence.");
    EXPECT_EQ(shown_messages[1].text, "Reading radio personality.");
    EXPECT_EQ(shown_messages[1].mode, 1);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(image[i], memory_byte(i)) << i;
    // Every 32 characters of the answer, then the closing one.
    ASSERT_EQ(shown_progress.size(), 33u);
    EXPECT_EQ(shown_progress.front(), "32 of 1025 characters read");
    // Rows come every 32 characters, so index 31 is 32 * 32 = 1024, the last data character; the
    // closing one gets a row of its own.
    EXPECT_EQ(shown_progress[31], "1024 of 1025 characters read");
    EXPECT_EQ(shown_progress.back(), "1025 of 1025 characters read");
}

TEST_F(RadioLinkTest, PrepareImageReadsTheAlignmentAreas)
{
    start();
    enter_programming();
    uint8_t image[512] = {};
    EXPECT_EQ(link_prepare_image(line, image), LinkResult::done);
    // Each command is G4, a two-digit count and a four-digit address, in hex. The first asks for
    // 16 bytes from 288, the other seven for 6 bytes each, from 314 in steps of 16 up to 410: 16 +
    // 7 * 6 = 58 bytes.
    EXPECT_EQ(commands_starting("G4"),
              (std::vector<std::string>{"G4100120", "G406013A", "G406014A", "G406015A",
                                        "G406016A", "G406017A", "G406018A", "G406019A"}));
    for (int i = 288; i < 304; ++i)
        EXPECT_EQ(image[i], memory_byte(i)) << i;
    // Only the 58 bytes of the areas were filled.
    int filled = 0;
    // Counting nonzero bytes works because the pattern has no zero inside the areas. Its zeros
    // fall at 153 and 409, the latter just below the last area, 410 to 415. A change of pattern or
    // areas must keep this true.
    for (int i = 0; i < 512; ++i)
        filled += image[i] != 0;
    EXPECT_EQ(filled, 58);
    // The neighbours of the first area, 288 to 303, then the last byte of the last area and the
    // one after it, to catch a block placed one byte off.
    EXPECT_EQ(image[287], 0);
    EXPECT_EQ(image[304], 0);
    EXPECT_EQ(image[415], memory_byte(415));
    EXPECT_EQ(image[416], 0);
}

TEST_F(RadioLinkTest, ReadImageTakes1025CharactersAndDropsTheLast)
{
    start();
    enter_programming();
    uint8_t image[512] = {};
    EXPECT_EQ(link_read_image(line, image, 512), LinkResult::done);
    // A character left in the receive queue would be taken as the start of the next answer and
    // shift it by one.
    EXPECT_EQ(comm_rx_count(0), 0);   // the closing character is gone too
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(image[i], memory_byte(i)) << i;
    // The next command's answer is read from its first character.
    ASSERT_EQ(link_identify(line, RADIO_TYPES_TOOLS, radio), LinkResult::done);
}

TEST_F(RadioLinkTest, CutReadBackFailsTheRead)
{
    // 300 characters end after 150 whole bytes, 301 in the middle of a byte, and 1024 after the
    // last data digit, with just the closing character missing.
    for (const char* cut : {"300", "301", "1024"}) {
        SCOPED_TRACE(cut);
        TempDir d;
        SimProcess s;
        std::string path = (d / "radio");
        write_file("qvr.ports", "COM1=" + path + "\n");
        ASSERT_TRUE(s.start({"--link", path, "--cut-readback", cut}, path, (d / "out")));
        ASSERT_EQ(comm_open(1), 1);
        enter_programming();
        shown_messages.clear();
        uint8_t image[512] = {};
        // Only the last character missing is no failure.
        bool whole = std::string(cut) == "1024";
        LinkResult read = link_read_image(line, image, 512);
        EXPECT_EQ(read, whole ? LinkResult::done : LinkResult::read_failed);
        EXPECT_STREQ(link_result_text(read), whole ? "" : "Read failed. Check Connection.");
        comm_close(1);
    }
}

TEST_F(RadioLinkTest, WriteRecordCharacters)
{
    start();
    enter_programming();
    uint8_t data[256];
    // XOR with a constant gives 256 different values, so a lost, doubled or swapped byte shows in
    // the record. The first three are F0, F1 and F2.
    for (int i = 0; i < 256; ++i)
        data[i] = static_cast<uint8_t>(0xF0 ^ i);
    EXPECT_EQ(link_write_record(line, data, 32, 0x01E0), LinkResult::done);
    EXPECT_EQ(link_write_record(line, data, 3, 0x0010), LinkResult::done);
    // Sending a record does not wait for an answer, so the radio may still be logging it when the
    // call returns.
    await_commands("G1", 2);
    std::vector<std::string> records = commands_starting("G1");
    EXPECT_EQ(records[0], "G12001E0" + hex_of(data, 32));
    EXPECT_EQ(records[1], "G1030010F0F1F2");

    // A count of 256 goes out as 00, followed by all 256 bytes.
    EXPECT_EQ(link_write_record(line, data, 256, 0x0100), LinkResult::done);
    await_commands("G1", 3);
    EXPECT_EQ(commands_starting("G1")[2], "G1000100" + hex_of(data, 256));
}

TEST_F(RadioLinkTest, WriteImageThenVerify)
{
    start();
    enter_programming();
    uint8_t image[512], scratch[512];
    for (int i = 0; i < 512; ++i)
        image[i] = static_cast<uint8_t>(255 - i);
    long t0 = now_cs();
    EXPECT_EQ(link_write_image(line, image, 512, show_progress_row), LinkResult::done);
    // Paced for the radio: 1 cs after each of the 72 characters of a record
    // and 2 cs after each record.
    EXPECT_GE(now_cs() - t0, 16 * (72 + 2));
    ASSERT_EQ(shown_progress.size(), 16u);
    EXPECT_EQ(shown_progress.front(), "1 of 16 records sent");
    EXPECT_EQ(shown_progress.back(), "16 of 16 records sent");
    await_commands("G1", 16);
    std::vector<std::string> records = commands_starting("G1");
    ASSERT_EQ(records.size(), 16u);
    // Records go out in rising address order, 32 bytes each: record 1 at 0020, record 15 at 01E0.
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(records[r], "G120" + hex_address(static_cast<uint16_t>(32 * r)) +
                                  hex_of(image + 32 * r, 32));
    EXPECT_EQ(link_verify_image(line, image, scratch, 512), LinkResult::done);
    // Changes the expected image rather than the radio's memory, so one bit is enough to fail the
    // verify. It is flipped back below because the image is compared with the memory file at the
    // end.
    image[77] ^= 0x40;
    EXPECT_EQ(link_verify_image(line, image, scratch, 512), LinkResult::verify_differs);
    image[77] ^= 0x40;
    EXPECT_EQ(link_end(line), LinkResult::done);
    // The memory file is read after the simulator has exited, and the exit code is checked first
    // so that a failed run shows its output and log.
    EXPECT_EQ(sim.stop(), 0) << read_file(dir / "sim.out") << read_file(log);
    EXPECT_EQ(read_file(memory), std::string(reinterpret_cast<char*>(image), 512));
    EXPECT_TRUE(shown_messages.empty());
}

TEST_F(RadioLinkTest, VerifyFailsOnCorruptedOrIgnoredWrites)
{
    uint8_t image[512], scratch[512];
    for (int i = 0; i < 512; ++i)
        image[i] = memory_byte(i);
    // Lies in the one record this test writes, bytes 384 to 415, and differs from the pattern's
    // 211 at that place.
    image[400] = 0x5A;
    struct Case {
        const char* fault;
        LinkResult verified;
    } cases[] = {{"", LinkResult::done},
                 {"--corrupt-byte", LinkResult::verify_differs},
                 {"--ignore-records", LinkResult::verify_differs},
                 {"--cut-readback", LinkResult::read_failed}};
    for (const auto& [fault, verified] : cases) {
        SCOPED_TRACE(fault);
        TempDir d;
        SimProcess s;
        std::string path = (d / "radio");
        write_file("qvr.ports", "COM1=" + path + "\n");
        // The radio starts with the image except for those 32 bytes, which are zero: 384 + 32 + 96
        // = 512. Verify can thus succeed only if the record was really stored.
        write_file((d / "m"), std::string(reinterpret_cast<char*>(image), 384) +
                                    std::string(32, '\0') +
                                    std::string(reinterpret_cast<char*>(image) + 416, 96));
        std::vector<std::string> args = {"--link", path, "--memory", (d / "m")};
        if (*fault)
            args.push_back(fault);
        // The flag for ignored records takes no number. For the corrupted byte, 400 is an address
        // inside the written record; for the cut read-back it is a number of characters, which
        // ends the answer after 200 of the 512 bytes.
        if (*fault && std::string(fault) != "--ignore-records")
            args.push_back("400");
        ASSERT_TRUE(s.start(args, path, (d / "out")));
        ASSERT_EQ(comm_open(1), 1);
        enter_programming();
        // Done means that the characters were sent, even when the radio ignores the record; the
        // read-back is what reveals it.
        EXPECT_EQ(link_write_record(line, image + 384, 32, 384), LinkResult::done);
        EXPECT_EQ(link_verify_image(line, image, scratch, 512), verified);
        comm_close(1);
    }
}

TEST_F(RadioLinkTest, BeginWriteReadsTheAlignmentAreasIntoTheImage)
{
    // The older type code is accepted for writing, unlike in a read by the main program.
    start({"--type-code", "0x1D"}, false);
    SessionResult r = session_write(job(), empty_personality(), box_view());
    EXPECT_EQ(r.link, LinkResult::done);
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Beginning radio handshake sequence.",
                                                       "Preparing radio personality.",
                                                       "Writing radio personality.",
                                                       "verifying the write.",
                                                       "Radio programmed and verified."}));
    ASSERT_EQ(r.event.image_written.size(), 512u);
    // The personality is empty, so this value, 223, can only have come from the radio's own
    // alignment area.
    EXPECT_EQ(r.event.image_written[300], memory_byte(300));
}

TEST_F(RadioLinkTest, WrongRadioTypeStopsTheWrite)
{
    start({"--wrong-type"}, false);
    EXPECT_EQ(session_write(job(), empty_personality(), box_view()).link,
              LinkResult::wrong_radio_type);
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Beginning radio handshake sequence.",
                                                       "Incorrect radio type."}));
    // The type is checked before any alignment area is requested, so a refused radio is asked for
    // nothing more.
    EXPECT_TRUE(commands_starting("G4").empty());
}

TEST_F(RadioLinkTest, AlignmentAreaNotAnsweredInFullStopsTheWrite)
{
    // The radio stops in the middle of the first block, in the middle of
    // its fifth byte: writing an image now would put wrong alignment values
    // into the radio.
    start({"--cut-block", "9"}, false);
    SessionResult r = session_write(job(), empty_personality(), box_view());
    EXPECT_EQ(r.link, LinkResult::no_answer);
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{
                                 "Beginning radio handshake sequence.",
                                 "Preparing radio personality.",
                                 "Error - Check Connections. Recycle power on radio."}));
    EXPECT_EQ(shown_messages[2].mode, 0);
    // The session stopped before it had an image to write, and its event says so.
    EXPECT_TRUE(r.event.image_written.empty());
    // No further area was asked for.
    EXPECT_EQ(commands_starting("G4"), (std::vector<std::string>{"G4100120"}));
}

// Answers that come at the pace of the real line are read in full: every
// wait is per character, not for a whole answer.
TEST_F(RadioLinkTest, AnswersPacedAtTheLineRateAreReadInFull)
{
    start({"--line-rate"}, false);
    uint8_t image[512] = {};
    uint8_t areas[512] = {};
    // The areas are read inside the callback because the session still has the port open and the
    // radio in programming mode there.
    ReadRequest request{.first = "", .taken = [&](const RadioImage& read, const RadioIdentity&) {
                            std::memcpy(image, read.bytes, 512);
                            // The radio still answers at its pace after the read.
                            EXPECT_EQ(link_prepare_image(line, areas), LinkResult::done);
                            return static_cast<const char*>(nullptr);
                        }};
    // 1025 characters, about 8.5 s
    EXPECT_EQ(session_read(job(), request, box_view()).link, LinkResult::done);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(image[i], memory_byte(i)) << i;
    // The last byte of the last area, so the eighth block was also read to its end.
    EXPECT_EQ(areas[415], memory_byte(415));
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Beginning radio handshake sequence.",
                                                       "Reading radio personality."}));
}

TEST_F(RadioLinkTest, PortThatDidNotOpenFailsTheTransferWithoutHanging)
{
    // No simulator is started here; the port file names a path that does not exist.
    write_file("qvr.ports", "COM1=" + (dir / "missing") + "\n");
    SessionResult r = session_write(job(), empty_personality(), box_view());
    EXPECT_EQ(r.outcome, TransferOutcome::port_not_opened);
    // The single box shows that the session gave up before the handshake.
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Failed to initialize Comm Port."}));
    // Ending a link whose port is not open returns at once with port_lost, and closing that port
    // gives 0, so clean-up code may call both after a failed open.
    EXPECT_EQ(link_end(line), LinkResult::port_lost);
    EXPECT_EQ(comm_close(1), 0);
}
