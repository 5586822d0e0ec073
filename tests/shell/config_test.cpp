/*
 * Checks how the shell settings are loaded from and saved to qvr.ovr, and how card.ovr can
 * override the port. The file holds six bytes: four for the extension with its zero, one for the
 * port and one for the band. Loading fills a ShellState, reading the card port may then change it,
 * and saving writes it back, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>

#include "tests/shell/shell_fixture.h"
#include "ui/shell_state.h"

using Bytes = std::vector<unsigned char>;

// The tests reach the same files by bare name and through dir_, so they rely on the temporary
// directory being the current one.
class ConfigTest : public TempDirTest {};

TEST_F(ConfigTest, FirstStartWritesDefaults)
{
    ShellState s;
    load_config(s);
    // No save has been called: loading alone creates the file.
    EXPECT_EQ(read_file("qvr.ovr"), (Bytes{'Q', 'V', 'R', 0x00, 0x01, 0x00}));
    EXPECT_STREQ(s.extension, "QVR");
    EXPECT_EQ(s.shown_comm_port, 1);
    EXPECT_EQ(s.band, 0);
}

TEST_F(ConfigTest, ReadsAndWritesBack)
{
    write_file("qvr.ovr", {'D', 'A', 'T', 0x00, 0x02, 0x03});
    ShellState s;
    load_config(s);
    EXPECT_STREQ(s.extension, "DAT");
    EXPECT_EQ(s.shown_comm_port, 2);
    EXPECT_EQ(s.config.comm_port, 2);
    EXPECT_EQ(s.band, 3);

    set_slot_text(s.extension, "A");
    s.band = 4;
    s.config.comm_port = 0;   // never written as 0
    save_config(s);
    // Port 0 goes out as 1, and nothing of the old "DAT" remains after the A.
    EXPECT_EQ(read_file("qvr.ovr"), (Bytes{'A', 0x00, 0x00, 0x00, 0x01, 0x04}));
}

TEST_F(ConfigTest, ExtensionIsCutAtThreeCharacters)
{
    // The fourth byte is not zero, so the text must be ended by force after LON.
    write_file("qvr.ovr", {'L', 'O', 'N', 'G', 0x01, 0x00});
    ShellState s;
    load_config(s);
    EXPECT_STREQ(s.extension, "LON");
}

TEST_F(ConfigTest, ShortFileKeepsTheRest)
{
    // Four bytes are enough to count as a file: the extension is taken, while port and band keep
    // their initial values.
    write_file("qvr.ovr", {'X', 0x00, 0x00, 0x00});
    ShellState s;
    load_config(s);
    EXPECT_STREQ(s.extension, "X");
    EXPECT_EQ(s.config.comm_port, 0);   // zero from the start
    save_config(s);
    EXPECT_EQ(read_file("qvr.ovr"), (Bytes{'X', 0x00, 0x00, 0x00, 0x01, 0x00}));
}

TEST_F(ConfigTest, ReadOnlyFileGivesDefaultsAndIsNeverWritten)
{
    const Bytes stored{'D', 'A', 'T', 0x00, 0x02, 0x03};
    write_file("qvr.ovr", stored);
    ASSERT_EQ(::chmod((dir_ + "/qvr.ovr").c_str(), 0444), 0);
    ShellState s;
    load_config(s);
    EXPECT_STREQ(s.extension, "QVR");
    EXPECT_EQ(s.shown_comm_port, 1);
    EXPECT_EQ(s.band, 0);
    // Differs from the stored band 3, so a write would show in the bytes.
    s.band = 2;
    save_config(s);
    EXPECT_EQ(read_file("qvr.ovr"), stored);
}

TEST_F(ConfigTest, SpecialOrEmptyFilesCountAsMissing)
{
    const Bytes defaults{'Q', 'V', 'R', 0x00, 0x01, 0x00};
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool written;   // replaced by the defaults at once
    } cases[] = {
        {"empty", [this](const std::string& n) { write_file(n, {}); }, true},
        {"three bytes", [this](const std::string& n) { write_file(n, {'D', 'A', 'T'}); }, true},
        {"FIFO", [](const std::string& n) { ::mkfifo(n.c_str(), 0644); }, false},
        {"link to /dev/zero", [](const std::string& n) { ::symlink("/dev/zero", n.c_str()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink("qvr.ovr");
        ::unlink("card.ovr");
        c.make("qvr.ovr");
        c.make("card.ovr");
        ShellState s;
        load_config(s);
        EXPECT_STREQ(s.extension, "QVR");
        EXPECT_EQ(s.band, 0);
        // Only regular files are read back; reading a FIFO without a writer would block, and
        // /dev/zero never ends.
        if (c.written) {
            EXPECT_EQ(read_file("qvr.ovr"), defaults);
        }
        s.config.comm_port = 2;
        read_card_port(s);   // ignored: the configured port stays
        EXPECT_EQ(s.shown_comm_port, 1);
        EXPECT_EQ(s.config.comm_port, 2);
    }
}

TEST_F(ConfigTest, CardPort)
{
    write_file("qvr.ovr", {'Q', 'V', 'R', 0x00, 0x02, 0x03});
    ShellState s;
    load_config(s);

    // Without card.ovr the shown port is 1 and the configured one stays.
    read_card_port(s);
    // Loading had set the shown port to 2, so this is a reset.
    EXPECT_EQ(s.shown_comm_port, 1);
    EXPECT_EQ(s.config.comm_port, 2);

    // card.ovr's port replaces the configured one and reaches qvr.ovr.
    write_file("qvr.ovr", {'Q', 'V', 'R', 0x00, 0x01, 0x03});
    load_config(s);
    // Extension and band differ from qvr.ovr, so the saved file proves that only the port is taken
    // over.
    write_file("card.ovr", {'Z', 'Z', 'Z', 0x00, 0x02, 0x01});
    read_card_port(s);
    EXPECT_EQ(s.shown_comm_port, 2);
    EXPECT_EQ(s.config.comm_port, 2);
    save_config(s);
    EXPECT_EQ(read_file("qvr.ovr"), (Bytes{'Q', 'V', 'R', 0x00, 0x02, 0x03}));
    EXPECT_EQ(read_file("card.ovr"), (Bytes{'Z', 'Z', 'Z', 0x00, 0x02, 0x01}));
}
