// The link over a line in memory with a scripted radio: the paths that a
// real line makes slow or hard to provoke (cut answers at any character, a
// line that goes away in the middle of a record, 2000 zero answers), with
// the exact bytes sent and the pacing in virtual time.
#include <gtest/gtest.h>

#include "radiolink/radio_link.h"
#include "tests/support/hex_text.h"
#include "tests/support/memory_line.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the link code against a radio simulated in the same process. Each byte the link sends
// reaches ScriptedRadio through MemoryLine; the radio collects bytes into a command, carries it
// out on its 512 bytes of memory and queues the answer on the line. Tests then compare the bytes
// sent, the commands understood, the progress reports and the line's virtual clock. A radio
// listens to commands only after a sync byte has been answered with U, or when a test sets
// programming itself.
int hex_at(const std::string& s, size_t at, size_t digits)
{
    return std::stoi(s.substr(at, digits), nullptr, 16);
}

// A radio answering the programming commands from its memory; the answer
// to the command named cut_command stops after cut_at characters.
struct ScriptedRadio {
    uint8_t memory[512];
    int type = 0x21;
    int level = 0x10;
    // Number of sync bytes still to be answered with 0x00 before the radio answers U.
    int sync_zeros = 0;
    // Compared with the first two characters of a command, such as "G4", so it applies to every
    // command of that kind.
    std::string cut_command;
    size_t cut_at = 0;
    bool programming = false;
    std::string command;
    std::vector<std::string> commands;

    ScriptedRadio()
    {
        for (int i = 0; i < 512; ++i)
            memory[i] = static_cast<uint8_t>(i * 5 + 3);
    }
    // Gives the full length of the command being collected, or 0 while too few characters have
    // come to tell. For G1 the count in characters 2 and 3 decides: "G120" means 32 data bytes, so
    // 8 + 64 = 72 characters. A count of 00 stands for 256 bytes, or 520 characters.
    size_t command_length() const
    {
        if (command.size() < 2)
            return 0;
        if (command[1] == '4')
            return 8;
        if (command[1] == '1') {
            if (command.size() < 4)
                return 0;
            int count = hex_at(command, 2, 2);
            return 8 + 2 * static_cast<size_t>(count == 0 ? 256 : count);
        }
        return 2;
    }
    void operator()(MemoryLine& line, uint8_t byte)
    {
        if (command.empty()) {
            // Sync bytes count only at 1200 baud. The wake byte 0x00 matches neither branch and
            // gets no answer.
            if (byte == 0x55 && line.baud() == 1200) {
                // Decided before the counter goes down: with sync_zeros at 1 this byte still gets
                // 0x00, and only the next one gets U and turns programming on.
                programming = sync_zeros == 0;
                line.answer(sync_zeros > 0 ? std::string(1, '\0') : "U");
                sync_zeros -= sync_zeros > 0;
            } else if (byte == 'G' && programming) {
                command = "G";
            }
            return;
        }
        command += static_cast<char>(byte);
        // A length of 0 means not yet known, so collecting has to go on.
        if (command.size() < command_length() || command_length() == 0)
            return;
        commands.push_back(command);
        line.answer(answer_to(command));
        command.clear();
    }
    // Carries out one whole command. G2 answers type and level in four digits, G4 a block given by
    // count and address, and G7 the whole memory in 1024 digits and a closing character. G1 stores
    // its data and, like G9, answers nothing.
    std::string answer_to(const std::string& c)
    {
        std::string answer;
        uint8_t id[2] = {static_cast<uint8_t>(type), static_cast<uint8_t>(level)};
        if (c[1] == '2')
            answer = hex_of(id, 2);
        else if (c[1] == '4')
            answer = hex_of(memory + hex_at(c, 4, 4), hex_at(c, 2, 2));
        else if (c[1] == '7')
            answer = hex_of(memory, 512) + "\r";
        else if (c[1] == '1')
            for (int i = 0; i < hex_at(c, 2, 2); ++i)
                memory[hex_at(c, 4, 4) + i] = static_cast<uint8_t>(hex_at(c, 8 + 2 * i, 2));
        // A cut at or beyond the end leaves the answer whole.
        if (c.compare(0, 2, cut_command) == 0 && cut_at < answer.size())
            answer.resize(cut_at);
        return answer;
    }
};

struct Recorded {
    LinkStep step;
    int done, total;
    bool operator==(const Recorded&) const = default;
};

}  // namespace

TEST(LinkOverMemory, WritesAndVerifiesWithTheExactBytesProgressAndPacing)
{
    ScriptedRadio radio;
    // std::ref makes the line talk to this very object, so the test can read its commands and
    // change its memory later.
    MemoryLine line{std::ref(radio)};
    std::vector<Recorded> reports;
    ProgressFn record = [&](const LinkProgress& p) { reports.push_back({p.step, p.done, p.total}); };

    uint8_t image[512] = {};
    RadioIdentity answered;
    ASSERT_EQ(link_begin_write(line, image, answered, record), LinkResult::done);
    EXPECT_EQ(answered.level, 0x10);
    // Wake byte, one sync byte, identify, then the alignment areas.
    EXPECT_EQ(line.sent().substr(0, 4), std::string("\0UG2", 4));
    // The first area is 16 bytes from 0x120, which is 288. The other seven are 6 bytes each, 16
    // apart, from 314 up to 415.
    EXPECT_EQ(radio.commands,
              (std::vector<std::string>{"G2", "G4100120", "G406013A", "G406014A", "G406015A",
                                        "G406016A", "G406017A", "G406018A", "G406019A"}));
    // Byte 300 lies in the first area and is filled; byte 0 lies in none and keeps its zero.
    EXPECT_EQ(image[300], radio.memory[300]);
    EXPECT_EQ(image[0], 0);

    for (int i = 0; i < 512; ++i)
        image[i] = static_cast<uint8_t>(255 - i);
    radio.commands.clear();
    reports.clear();
    long before = line.now_cs();
    ASSERT_EQ(link_write_image(line, image, 512, record), LinkResult::done);
    // 1 cs after each of the 72 characters of a record, 2 cs after each record.
    EXPECT_EQ(line.now_cs() - before, 16 * (72 + 2));
    ASSERT_EQ(radio.commands.size(), 16u);
    // The second record has count 0x20 and address 0x0020, followed by 64 hex digits.
    EXPECT_EQ(radio.commands[1], "G1200020" + hex_of(image + 32, 32));
    ASSERT_EQ(reports.size(), 16u);
    EXPECT_EQ(reports.front(), (Recorded{LinkStep::writing, 1, 16}));
    EXPECT_EQ(reports.back(), (Recorded{LinkStep::writing, 16, 16}));

    uint8_t scratch[512];
    reports.clear();
    EXPECT_EQ(link_verify_image(line, image, scratch, 512, record), LinkResult::done);
    // One report for every 32 of the 1024 digits, and one more for the closing character.
    ASSERT_EQ(reports.size(), 33u);
    EXPECT_EQ(reports[0], (Recorded{LinkStep::reading, 32, IMAGE_ANSWER_CHARS}));
    EXPECT_EQ(reports[32], (Recorded{LinkStep::reading, 1025, IMAGE_ANSWER_CHARS}));
    // A single changed bit in the last byte must be enough to fail the comparison.
    radio.memory[511] ^= 1;
    EXPECT_EQ(link_verify_image(line, image, scratch, 512), LinkResult::verify_differs);
    EXPECT_EQ(link_end(line), LinkResult::done);
    EXPECT_EQ(radio.commands.back(), "G9");
}

TEST(LinkOverMemory, CutAnswersEndWithTheirResult)
{
    // Writing asks for G4 areas and never for G7, and reading does the reverse, so a cut in one
    // leaves the other result at done. A cut of 31 loses just the last digit of the first area.
    struct Case {
        const char* command;
        size_t cut_at;
        LinkResult begin_write, begin_read;
    } cases[] = {
        {"G2", 0, LinkResult::wrong_radio_type, LinkResult::wrong_radio_type},
        {"G2", 2, LinkResult::wrong_radio_type, LinkResult::wrong_radio_type},   // no level
        {"G2", 3, LinkResult::wrong_radio_type, LinkResult::wrong_radio_type},
        {"G4", 0, LinkResult::no_answer, LinkResult::done},
        {"G4", 31, LinkResult::no_answer, LinkResult::done},
        {"G7", 0, LinkResult::done, LinkResult::read_failed},
        {"G7", 1, LinkResult::done, LinkResult::read_failed},
        {"G7", 1023, LinkResult::done, LinkResult::read_failed},
        {"G7", 1024, LinkResult::done, LinkResult::done},   // only the closing character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " cut at " + std::to_string(c.cut_at));
        uint8_t image[512] = {};
        RadioIdentity answered;
        for (bool write : {true, false}) {
            // A fresh radio and line for each direction, so neither the programming state nor the
            // clock carries over.
            ScriptedRadio radio;
            radio.cut_command = c.command;
            radio.cut_at = c.cut_at;
            MemoryLine line{std::ref(radio)};
            LinkResult result = write ? link_begin_write(line, image, answered)
                                      : link_begin_read(line, image, 512, RADIO_TYPES_TOOLS,
                                                        answered);
            EXPECT_EQ(result, write ? c.begin_write : c.begin_read) << (write ? "write" : "read");
            // However the answer was cut, every wait was bounded.
            EXPECT_LT(line.now_cs(), 1000);
        }
    }
}

TEST(LinkOverMemory, LineLostInARecordSendsNoFurtherRecord)
{
    ScriptedRadio radio;
    // The write is called without a handshake, so the radio must already be accepting commands.
    radio.programming = true;
    int sends = 0;
    MemoryLine line{[&](MemoryLine& l, uint8_t byte) {
        // The line goes away at byte 112, after one record of 72 characters and 40 of the next.
        if (++sends == 72 + 40)   // in the middle of the second record
            l.hang_up();
        radio(l, byte);
    }};
    std::vector<int> records_reported;
    uint8_t image[512] = {};
    EXPECT_EQ(link_write_image(line, image, 512,
                               [&](const LinkProgress& p) { records_reported.push_back(p.done); }),
              LinkResult::port_lost);
    EXPECT_EQ(line.sent().size(), 72u + 40u);
    EXPECT_EQ(records_reported, std::vector<int>{1});
    // Only the first record was complete; the radio is left holding a part of the second, which it
    // never carries out.
    EXPECT_EQ(radio.commands.size(), 1u);
    EXPECT_EQ(link_end(line), LinkResult::port_lost);
}

TEST(LinkOverMemory, HandshakeAndIdentifyRules)
{
    // 2000 sync bytes all answered 0x00: no radio to talk to.
    {
        ScriptedRadio radio;
        radio.sync_zeros = 100000;
        MemoryLine line{std::ref(radio)};
        EXPECT_EQ(link_handshake(line), LinkResult::no_answer);
        EXPECT_EQ(line.sent().size(), 1u + 2000u);
    }
    struct Case {
        int type;
        RadioTypes types;
        bool accepted;
    } cases[] = {
        {0x21, RADIO_TYPES_MAIN_PROGRAM, true},
        {0x1D, RADIO_TYPES_TOOLS, true},
        {0x1D, RADIO_TYPES_MAIN_PROGRAM, false},
        {0x12, RADIO_TYPES_TOOLS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ScriptedRadio radio;
        radio.type = c.type;
        radio.level = 0xFF;
        radio.sync_zeros = 3;   // zero answers are tried again at once
        MemoryLine line{std::ref(radio)};
        RadioIdentity answered;
        ASSERT_EQ(link_handshake(line), LinkResult::done);
        EXPECT_EQ(line.sent(), std::string("\0UUUU", 5));
        EXPECT_EQ(link_identify(line, c.types, answered),
                  c.accepted ? LinkResult::done : LinkResult::wrong_radio_type);
        EXPECT_EQ(answered.level, c.accepted ? 255 : -1);
        EXPECT_EQ(answered.type, c.type) << "the code answered, also when refused";
    }
}

// A radio woken just before (the knock with which a fleet finds it): the
// sync bytes at once, no wake byte. One that does not answer the first of
// them is woken, and its answer to that sync, should it come late (during
// the wake), is not taken for the next: identify still gets its own answer.
TEST(LinkOverMemory, AWokenHandshakeSyncsAtOnceAndWakesARadioThatDoesNotAnswer)
{
    const struct {
        const char* radio;
        int sync_zeros;
        bool asleep;         // answers sync bytes only after a wake byte
        bool late;           // asleep, and its answer to the first sync comes with the wake
        std::string sent;
        long cs;             // time the handshake took
    } cases[] = {
        {"awake", 0, false, false, "U", 0},
        {"awake, not ready once", 1, false, false, "UU", 0},
        {"asleep again", 0, true, false, std::string("U\0U", 3), 200 + 50},
        {"slow to answer", 0, true, true, std::string("U\0U", 3), 200 + 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        ScriptedRadio radio;
        radio.sync_zeros = c.sync_zeros;
        bool awake = !c.asleep;
        bool answer_due = false;
        MemoryLine line{[&](MemoryLine& l, uint8_t byte) {
            if (byte == 0x00 && l.baud() == 300) {
                if (answer_due)
                    l.answer("U");
                awake = true;
            } else if (awake) {
                radio(l, byte);
            } else {
                answer_due = c.late && byte == 0x55;
            }
        }};
        ASSERT_EQ(link_handshake(line, LinkWake::woken), LinkResult::done);
        EXPECT_EQ(line.sent(), c.sent);
        EXPECT_EQ(line.now_cs(), c.cs);
        RadioIdentity answered;
        EXPECT_EQ(link_identify(line, RADIO_TYPES_TOOLS, answered), LinkResult::done);
        EXPECT_EQ(answered.type, 0x21);
    }
}
