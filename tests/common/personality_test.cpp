// The personality record and file: the byte layout, the values of a new
// personality, loading, saving and the channel count.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "tests/testutil.h"
#include "common/personality.h"

using testutil::read_file;
using testutil::TempDir;
using testutil::write_file;

namespace {

// The record's memory is also its file format, so these bytes can be compared directly with a
// file's contents.
std::string bytes_of(const Personality& p)
{
    return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

// The same seed gives the same bytes on each run, so a failure can be repeated.
std::string random_bytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Gives a record with a known pattern, so that a later comparison shows which bytes a call wrote
// or left alone.
Personality filled(unsigned char value)
{
    Personality p;
    std::memset(&p, value, sizeof p);
    return p;
}

}  // namespace

TEST(PersonalityLayout, NewPersonalityBytes)
{
    std::string expected(1288, '\0');
    // These are bytes 0 to 25, ahead of the first channel. Byte 24 is the band, the only one that
    // changes when the band does.
    const unsigned char head[26] = {0x01, 0x00, 0x04, 0x00, 0x01, 0x01, 0x01, 0x00, 0x14,
                                    0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00,
                                    0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Goes to offset 918. Its third and fourth bytes, 39 30, are 0x3039 in little-endian order,
    // the default ANI code 12345.
    const unsigned char ani[8] = {0x03, 0x00, 0x39, 0x30, 0x01, 0x00, 0x01, 0x00};
    std::memcpy(expected.data(), head, sizeof head);
    std::memcpy(expected.data() + 918, ani, sizeof ani);

    // A byte that personality_new forgot to set would still be 0xAA.
    Personality p = filled(0xAA);
    personality_new(p, 0);
    EXPECT_EQ(bytes_of(p), expected);

    personality_new(p, 3);
    expected[24] = 3;
    EXPECT_EQ(bytes_of(p), expected);

    personality_clear(p);
    EXPECT_EQ(bytes_of(p), std::string(1288, '\0'));
}

TEST(PersonalityLayout, ChannelSixteenAndTheFirstTone)
{
    // The last channel and the first tone are chosen because a wrong size in any channel field
    // would move them. Channels start at 26 and take 48 bytes each: 26 + 15 * 48 = 746 for channel
    // 15, and 26 + 16 * 48 = 794 for the first tone.
    Personality p;
    personality_clear(p);
    ChannelEntry& c = p.channels[15];
    c.tx_mhz = 1.0;                 // 00 00 00 00 00 00 F0 3F
    c.rx_mhz = 2.0;                 // 00 00 00 00 00 00 00 40
    set_slot_text(c.tx_tonvex_text, "I023");
    c.rx_tonvex_word = 0x0123;
    c.rx_tonvex_kind = TONVEX_INVERTED_CODE;
    c.channel_bits = CH_SPACING_12K5 | CH_LOW_POWER;
    c.k7_quick = 1;
    p.k7_tones[0][0] = -2.0;        // 00 00 00 00 00 00 00 C0
    p.dial[2].gap_ms = 5000;        // 88 13
    set_slot_text(p.radio_text[6], "Z");
    set_slot_text(p.radio_software, "5.9B");
    std::string b = bytes_of(p);

    std::string expected(1288, '\0');
    // Writes the values to consecutive bytes from the given offset; all others stay zero, so a
    // field that lands elsewhere shows up twice.
    auto put = [&](size_t at, std::initializer_list<int> v) {
        for (int x : v)
            expected[at++] = static_cast<char>(x);
    };
    put(746, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40});
    put(762, {'I', '0', '2', '3'});
    // 0x0123 is stored low byte first.
    put(776, {0x23, 0x01});
    put(781, {3});
    put(787, {0x09});
    put(792, {1});
    put(794, {0, 0, 0, 0, 0, 0, 0, 0xC0});
    put(916, {0x88, 0x13});
    put(1150, {'Z'});
    put(1188, {'5', '.', '9', 'B'});
    EXPECT_EQ(b, expected);
}

TEST(PersonalityFile, LoadAcceptsExactly1288Bytes)
{
    TempDir dir;
    std::string good = random_bytes(1288, 1);
    // The lengths 1287 and 1289 sit directly on either side of the accepted one. The long case
    // appends '\0' as a character, since the literal "\0" would add nothing.
    struct Case {
        const char* name;
        std::string bytes;
        PersonalityLoad result;
    } cases[] = {
        {"GOOD.QVR", good, PERSONALITY_LOADED},
        {"SHORT.QVR", good.substr(0, 1287), PERSONALITY_WRONG_LENGTH},
        {"LONG.QVR", good + '\0', PERSONALITY_WRONG_LENGTH},
        {"EMPTY.QVR", "", PERSONALITY_WRONG_LENGTH},
    };
    for (const Case& c : cases) {
        write_file(dir / c.name, c.bytes);
        // The pattern shows that a refused load leaves the caller's record as it was.
        Personality p = filled(0x5A);
        EXPECT_EQ(personality_load(dir / c.name, p), c.result) << c.name;
        if (c.result == PERSONALITY_LOADED)
            EXPECT_EQ(bytes_of(p), good);
        else
            EXPECT_EQ(bytes_of(p), bytes_of(filled(0x5A))) << c.name;   // untouched
    }
    // A pipe is no personality, and loading it must not wait for a writer.
    ::mkfifo((dir / "PIPE.QVR").c_str(), 0644);
    Personality piped = filled(0x5A);
    EXPECT_EQ(personality_load(dir / "PIPE.QVR", piped), PERSONALITY_WRONG_LENGTH);
    EXPECT_EQ(bytes_of(piped), bytes_of(filled(0x5A)));

    ::mkdir((dir / "FOLDER.QVR").c_str(), 0755);
    // A directory can be opened for reading on POSIX systems, so the loader has to turn it down as
    // one it cannot open.
    for (const char* name : {"MISSING.QVR", "FOLDER.QVR"}) {
        Personality p = filled(0x5A);
        EXPECT_EQ(personality_load(dir / name, p), PERSONALITY_CANNOT_OPEN) << name;
        EXPECT_EQ(bytes_of(p), bytes_of(filled(0x5A))) << name;
    }
    // The case rule applies: good.qvr finds GOOD.QVR.
    Personality p;
    EXPECT_EQ(personality_load(dir / "good.qvr", p), PERSONALITY_LOADED);
}

TEST(PersonalityFile, LoadAndSaveKeepEveryByte)
{
    TempDir dir;
    // Random bytes cover the software revision, the radio software and the
    // reserved bytes, which no program interprets.
    std::string original = random_bytes(1288, 2);
    write_file(dir / "IN.QVR", original);
    Personality p;
    ASSERT_EQ(personality_load(dir / "IN.QVR", p), PERSONALITY_LOADED);
    ASSERT_TRUE(personality_save(dir / "OUT.QVR", p));
    EXPECT_EQ(read_file(dir / "OUT.QVR"), original);
    // Saving over an existing file, named in another case, replaces it.
    ASSERT_TRUE(personality_save(dir / "in.qvr", filled(0x11)));
    EXPECT_EQ(read_file(dir / "IN.QVR"), bytes_of(filled(0x11)));
    // Two names only: the save to in.qvr went to IN.QVR and made no second file.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"IN.QVR", "OUT.QVR"}));
}

TEST(PersonalityFile, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    std::string old = random_bytes(1288, 3);
    write_file(dir / "KEEP.QVR", old);

    // A write that fails midway: the file size limit stops it at 1000 bytes.
    pid_t pid = ::fork();
    // The limit is set in a child process because it would otherwise hold for the rest of the test
    // run. SIGXFSZ is ignored since its default action kills the process; ignored, the write fails
    // with an error that personality_save can report.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 1000 is less than the 1288 bytes of the record. The child leaves through _exit, so it
        // runs no destructors and does not delete the directory that the parent still uses.
        struct rlimit rl = {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        ::_exit(personality_save(dir / "KEEP.QVR", filled(0x22)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WIFEXITED is tested first because the exit status means nothing for a child killed by a
    // signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the save reported success";
    EXPECT_EQ(read_file(dir / "KEEP.QVR"), old);

    // A target that is a directory cannot be replaced; a missing directory
    // cannot hold the new file.
    ::mkdir((dir / "FOLDER.QVR").c_str(), 0755);
    EXPECT_FALSE(personality_save(dir / "FOLDER.QVR", filled(0x22)));
    EXPECT_FALSE(personality_save(dir / "NO-DIR/X.QVR", filled(0x22)));
    // A temporary file must not have been left inside the folder either.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "FOLDER.QVR"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"FOLDER.QVR", "KEEP.QVR"}));   // no temp file
}

TEST(PersonalityChannels, UsedAndCount)
{
    Personality p;
    personality_new(p, 1);
    EXPECT_EQ(channel_count(p), 1);   // at least 1, even with no channel in use
    EXPECT_FALSE(channel_used(p, 0));

    p.channels[0].tx_mhz = 151.0;     // a transmit frequency alone does not count
    EXPECT_FALSE(channel_used(p, 0));
    p.channels[4].rx_mhz = 151.0;
    p.channels[2].rx_mhz = 152.0;
    // The highest used index is 4, so the count is 4 + 1.
    EXPECT_EQ(channel_count(p), 5);   // gaps below the highest channel count
    EXPECT_TRUE(channel_used(p, 4));
    EXPECT_FALSE(channel_used(p, 3));
    p.channels[15].rx_mhz = 160.0;
    EXPECT_EQ(channel_count(p), 16);
    p.channels[15].rx_mhz = -160.0;
    // Neither a negative frequency nor NaN marks a channel as used. NaN compares unequal to zero,
    // so a plain test against 0.0 would count it; here the count falls back to channel index 4.
    p.channels[10].rx_mhz = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(channel_count(p), 5);
    // Indexes outside 0 to 15 give false instead of reading past the array.
    EXPECT_FALSE(channel_used(p, 16));
    EXPECT_FALSE(channel_used(p, -1));
}

TEST(PersonalitySlots, TextIsCutAtTheSlot)
{
    char slot[6];
    // A slot filled to its end has no terminator, so slot_text must stop at the slot's size.
    std::memset(slot, 'A', sizeof slot);
    EXPECT_EQ(slot_text(slot), "AAAAAA");
    set_slot_text(slot, "123.45678");
    // Five characters are kept and the sixth byte is the terminator. The length is given because
    // the string would otherwise end at the first zero.
    EXPECT_EQ(std::string(slot, 6), std::string("123.4\0", 6));
    set_slot_text(slot, "I0");
    // The rest of the slot is zeroed, so nothing of "123.4" stays behind to make equal texts
    // differ in a byte comparison.
    EXPECT_EQ(std::string(slot, 6), std::string("I0\0\0\0\0", 6));
    EXPECT_EQ(slot_text(slot), "I0");
}
