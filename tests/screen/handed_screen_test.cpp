// The screen image qvr hands to a radio tool: written and read back whole,
// and any damage to the file refused before one cell is drawn.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/sha256.h"
#include "screen/handed_screen.h"

namespace {

HandedScreen sample()
{
    HandedScreen s{25, 80, {}};
    // Every attribute on the ASCII letters; the line set takes no others.
    for (int i = 0; i < 25 * 80; ++i) {
        char32_t ch = U"Qü╔═ x"[i % 6];
        s.cells.push_back({ch, static_cast<uint16_t>(i % (ch < 0x80 ? 8 : 4)),
                           static_cast<uint8_t>(i % 64)});
    }
    return s;
}

// The SHA-256 qvr hands over with the file's name.
std::string sum(const std::string& bytes)
{
    return sha256_hex(bytes.data(), bytes.size());
}

// A file read as the tool reads it, with the hash of the bytes qvr wrote.
bool read_as_handed(const std::string& bytes, const std::string& written, HandedScreen& screen)
{
    return handed_screen_read(bytes, sum(written), screen);
}

bool same(const HandedScreen& a, const HandedScreen& b)
{
    if (a.rows != b.rows || a.cols != b.cols || a.cells.size() != b.cells.size())
        return false;
    for (size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i].ch != b.cells[i].ch || a.cells[i].attrs != b.cells[i].attrs ||
            a.cells[i].pair != b.cells[i].pair)
            return false;
    return true;
}

}  // namespace

TEST(HandedScreen, ReadsBackWhatWasWrittenAndCellsItCannotDrawAsPlaceholders)
{
    HandedScreen written = sample();
    std::string bytes = handed_screen_bytes(written);
    EXPECT_EQ(bytes.size(), handed_screen_length(25, 80));
    HandedScreen read;
    ASSERT_TRUE(read_as_handed(bytes, bytes, read));
    EXPECT_TRUE(same(read, written));
    EXPECT_FALSE(handed_screen_read(bytes, std::string(64, '0'), read)) << "another hash";

    // A control character, a surrogate, a line character outside ASCII, an
    // unknown attribute and a pair past the layer's are written as '?'.
    const ScreenCell bad[] = {{U'\x1b', 0, 0}, {0xD800, 0, 0}, {U'\u2500', SCREEN_CELL_LINE_DRAWING, 0},
                              {U'a', 0x80, 0}, {U'a', 0, 64}, {0x110000, 0, 0}};
    HandedScreen odd{1, 6, std::vector<ScreenCell>(std::begin(bad), std::end(bad))};
    std::string odd_bytes = handed_screen_bytes(odd);
    ASSERT_TRUE(read_as_handed(odd_bytes, odd_bytes, read));
    for (const ScreenCell& cell : read.cells)
        EXPECT_EQ(cell.ch, U'?');
}

TEST(HandedScreen, DamagedFilesAreRefused)
{
    const std::string good = handed_screen_bytes(sample());
    HandedScreen read;
    // Empty, cut short at every part, one byte too many, another heading.
    for (size_t length : {size_t{0}, size_t{5}, size_t{13}, size_t{17}, size_t{1000},
                          good.size() - 8, good.size() - 1})
        EXPECT_FALSE(read_as_handed(good.substr(0, length), good, read)) << length;
    EXPECT_FALSE(read_as_handed(good + '\0', good, read));
    EXPECT_FALSE(read_as_handed("QVR screen 2\n" + good.substr(13), good, read));

    // Each bit flipped anywhere in the file.
    for (size_t at = 0; at < good.size(); at += 61)
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = good;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
            ASSERT_FALSE(read_as_handed(flipped, good, read)) << at << " bit " << bit;
        }

    // Random bytes of the right length; then files whose hash holds (qvr's
    // own, were it to write them) with another heading, a size past the
    // limits or none, or a cell the tool may not draw.
    std::mt19937 random(25);
    for (int n = 0; n < 20; ++n) {
        std::string noise(good.size(), '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        EXPECT_FALSE(read_as_handed(noise, good, read));
    }
    std::string other = "QVR screen 2\n" + good.substr(13);
    EXPECT_FALSE(read_as_handed(other, other, read));
    std::string escape = good;
    escape[17] = '\x1b';
    EXPECT_FALSE(read_as_handed(escape, escape, read));
    HandedScreen huge{HANDED_SCREEN_MAX_ROWS + 1, 1,
                      std::vector<ScreenCell>(HANDED_SCREEN_MAX_ROWS + 1)};
    std::string huge_bytes = handed_screen_bytes(huge);
    EXPECT_FALSE(read_as_handed(huge_bytes, huge_bytes, read));
    HandedScreen none{0, 80, {}};
    std::string none_bytes = handed_screen_bytes(none);
    EXPECT_FALSE(read_as_handed(none_bytes, none_bytes, read));
    EXPECT_EQ(read.rows, 0) << "the image is left as it was";
}
