// The personality editor seen through a real terminal: qvr runs on a
// pseudo-terminal in its own directory; the tests type as a user would and
// check the screen and the files written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "tests/harness/term_harness.h"
#include "tests/testutil.h"

namespace {

using term::Terminal;

// QVR_BIN_DIR is a macro the build has to supply. Each run gets a temporary working directory, so
// an absolute path fits here.
const std::string QVR = std::string(QVR_BIN_DIR) + "/qvr";

// Screen row of channel row r (0..7) and the columns of its fields.
int line(int r) { return 11 + r; }
// Columns count from 0: the channel window's frame stands at 0 and 79. The frequency fields are on
// both views that F1 swaps, while IND, DTMF and BSY are read on the first view and RX_XTAL on the
// second. RX_XTAL and IND can therefore lie close together without meeting on one screen.
constexpr int TX = 5, RX = 15, TX_TONVEX = 25, RX_TONVEX = 32, STE = 43, DTMF = 47, BSY = 56;
constexpr int IND = 63, RX_XTAL = 60;

// --- Expected file bytes, built by hand --------------------------------------

// The 1288 bytes of a personality just created for a band.
std::vector<uint8_t> new_personality_bytes(uint8_t band)
{
    // Starting from zeros matters as much as the bytes copied in below: the tests set just the
    // channel bytes they expect to change, so the comparison also proves that the rest of the file
    // stayed zero.
    std::vector<uint8_t> b(1288, 0);
    // The band lands at byte 24, the same byte the test with band 7 overwrites. The 26 bytes end
    // where channel 1 begins, at chan(1, 0) = 26.
    const uint8_t head[26] = {0x01, 0x00, 0x04, 0x00, 0x01, 0x01, 0x01, 0x00, 0x14,
                              0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00,
                              0x00, 0x01, 0x01, 0x00, 0x00, 0x00, band, 0x00};
    std::memcpy(b.data(), head, sizeof head);
    // These fill bytes 918 to 925. The last-programmed text begins right after them at 926 and
    // stays zero in a new personality.
    const uint8_t tail[8] = {0x03, 0x00, 0x39, 0x30, 0x01, 0x00, 0x01, 0x00};
    std::memcpy(b.data() + 918, tail, sizeof tail);
    return b;
}

// Offset of a byte of channel n (1-based).
size_t chan(int n, size_t offset) { return 26 + 48 * (n - 1) + offset; }

// A little-endian IEEE double, written out byte by byte.
void put(std::vector<uint8_t>& b, size_t at, std::initializer_list<uint8_t> bytes)
{
    // The image is overwritten in place and does not grow, so the whole list has to fit between at
    // and the end of b. A double is given lowest byte first: 141.0 is 0x4061A00000000000 and is
    // passed as five zeros, 0xA0, 0x61, 0x40.
    for (uint8_t v : bytes)
        b[at++] = v;
}

// Copies the characters without a terminator and leaves the rest of the field as it was. That
// gives the right image over zeros; over a longer text the old tail would remain.
void put_text(std::vector<uint8_t>& b, size_t at, const char* text)
{
    std::memcpy(b.data() + at, text, std::strlen(text));
}

// Compares two images byte by byte and names the first difference.
::testing::AssertionResult same_bytes(const std::vector<uint8_t>& want,
                                      const std::vector<uint8_t>& got)
{
    // The size comes first because the loop indexes got by the length of want; a shorter file
    // would be read past its end.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "size " << got.size() << ", want " << want.size();
    for (size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i])
            return ::testing::AssertionFailure()
                   << "byte " << i << " is " << int(got[i]) << ", want " << int(want[i]);
    return ::testing::AssertionSuccess();
}

// --- The editor on a terminal -------------------------------------------------

class Editor : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so with dir declared first the terminal goes before
    // the directory its program works in.
    testutil::TempDir dir;
    Terminal t;

    // Runs the program in the test's directory and returns once the directory screen is up, so
    // that no key is typed too early. ASSERT macros need a function returning void, and a failure
    // here ends this helper, not the calling test. The program can be replaced, which the
    // full-disk test uses to start qvr through a shell.
    void start(const std::string& program = QVR, const std::vector<std::string>& args = {})
    {
        term::RunOptions options;
        options.cwd = dir.path();
        ASSERT_TRUE(t.start(program, args, options));
        ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    }

    // Expects the directory screen. It leaves the cursor on the transmit frequency of channel 1,
    // the position from which the tests count their Enter and arrow keys.
    void new_personality()
    {
        t.send_key("F4");
        ASSERT_TRUE(t.wait_text(6, 30, "Channel Data Screen")) << t.screen_dump();
        ASSERT_TRUE(t.wait_text(2, 5, "New")) << t.screen_dump();
        ASSERT_TRUE(wait_cursor(line(0), TX));
    }

    // Polls in steps of 20 ms, by default up to 1000 of them, and returns at the first match. It
    // reports the failure itself and returns a bool, so a caller can wrap it in ASSERT_TRUE and
    // stop. A cursor that already stands at the wanted place matches after the first pump, so such
    // a wait does not prove that a key just sent was handled.
    bool wait_cursor(int row, int col, int timeout_ms = 20000)
    {
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            // Output has to be taken in before looking, otherwise the position compared would be
            // the one from before the last key.
            t.pump(20);
            if (t.cursor_row() == row && t.cursor_col() == col)
                return true;
        }
        ADD_FAILURE() << "cursor at " << t.cursor_row() << "," << t.cursor_col() << ", want "
                      << row << "," << col << "\n"
                      << t.screen_dump();
        return false;
    }

    // Waits for a message box with text, dismisses it and waits until it
    // has gone.
    void expect_message(const std::string& text)
    {
        // The text may be just a part of the message, since it is searched for anywhere on the
        // screen. Waiting until it has gone keeps the next key from reaching the box instead of
        // the field behind it.
        ASSERT_TRUE(t.wait_text_anywhere(text)) << t.screen_dump();
        t.send_key("Enter");
        ASSERT_TRUE(t.wait_text_gone(text)) << t.screen_dump();
    }

    // Types text into the field under the cursor (cleared first) and leaves
    // it with key.
    void enter(const std::string& text, const std::string& key = "Enter")
    {
        // Without clearing, the typed characters would mix with what the field already holds, for
        // instance after a refused entry. An empty text therefore means: empty the field and leave
        // it.
        t.send_key("Ctrl-X");
        t.type(text);
        t.send_key(key);
    }

    // Moves the cursor to the transmit frequency of channel row r.
    void to_row(int r)
    {
        t.send_key("Home");
        ASSERT_TRUE(wait_cursor(line(0), TX));
        for (int i = 0; i < r; ++i) {
            t.send_key("Down");
            ASSERT_TRUE(wait_cursor(line(i + 1), TX));
        }
    }

    // Leaves the editor through the save dialog with F1 and name.
    void save_as(const std::string& name)
    {
        // Works for a name that is not yet in the directory, because the overwrite question is not
        // answered here, and for channels that pass the check before saving. The name goes in
        // without its extension; the tests then read it back with .QVR added.
        t.send_key("Esc");
        ASSERT_TRUE(t.wait_text_anywhere("Save Personality")) << t.screen_dump();
        enter(name, "F1");
        ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
        // The name also stood in the dialog, so it is looked for after the Directory title is
        // back, where finding it means the new file is listed.
        ASSERT_TRUE(t.wait_text_anywhere(name)) << "listed after saving\n" << t.screen_dump();
    }

    // Reads a file relative to the test's directory; the name may contain subfolders. Call it
    // after the editor has returned to the directory screen, when the save is over.
    std::vector<uint8_t> file(const std::string& name)
    {
        std::string bytes = testutil::read_file(dir / name);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
};

// Walks three channels through the upper limit of band 0. 155.0 is accepted, 155.005 is refused on
// Enter but let through by Ctrl-E, and 165.1 is refused with both. The third channel is emptied,
// so the saved file holds two channels.
TEST_F(Editor, FrequencyRangeWideningAndTheReceiveCopy)
{
    start();
    new_personality();
    EXPECT_TRUE(t.wait_text(7, 39, "VHF")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(7, 44, " 136 - 155 "));

    // The limit itself belongs to the band: no message appears and the cursor moves on. Leaving
    // the transmit field also fills the empty receive field, whichever key is used to leave.
    enter("155.0", "Down");
    ASSERT_TRUE(t.wait_text(line(0), RX, "155.00000")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(line(0), TX, "155.00000"));
    ASSERT_TRUE(wait_cursor(line(1), TX));

    enter("155.005");
    expect_message("Frequency is out of range.");
    ASSERT_TRUE(wait_cursor(line(1), TX)) << "the cursor stays in the field";
    t.send_key("Ctrl-E");
    ASSERT_TRUE(t.wait_text(line(1), RX, "155.00500")) << t.screen_dump();
    // The receive copy is outside the band as well: it leaves with Ctrl-E too.
    ASSERT_TRUE(wait_cursor(line(1), RX));
    t.send_key("Enter");
    expect_message("Frequency is out of range.");
    t.send_key("Ctrl-E");
    ASSERT_TRUE(wait_cursor(line(1), TX_TONVEX));
    // Down keeps the column, so the cursor reaches the transmit Tonvex of channel 3; two steps
    // left, over the receive frequency, lead to its transmit frequency.
    t.send_key("Down");
    t.send_key("Left");
    t.send_key("Left");
    ASSERT_TRUE(wait_cursor(line(2), TX));

    enter("165.1");
    expect_message("Frequency is out of range.");
    t.send_key("Ctrl-E");
    expect_message("Frequency is out of range.");
    // An empty field may be left without a message, and nothing is copied to the receive side, so
    // channel 3 remains all zero in the file.
    enter("");
    ASSERT_TRUE(wait_cursor(line(2), RX));

    save_as("FREQ");
    std::vector<uint8_t> want = new_personality_bytes(0);
    // 155.0 is 0x4063600000000000 as a double, stored lowest byte first.
    const std::initializer_list<uint8_t> mhz155 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x63, 0x40};
    put(want, chan(1, 0), mhz155);
    put(want, chan(1, 8), mhz155);
    want[chan(1, 32)] = 1;   // both on the 5 kHz raster
    want[chan(1, 33)] = 1;
    // 155.005 = 0x40636028F5C28F5C
    const std::initializer_list<uint8_t> mhz155005 = {0x5C, 0x8F, 0xC2, 0xF5, 0x28, 0x60, 0x63, 0x40};
    put(want, chan(2, 0), mhz155005);
    put(want, chan(2, 8), mhz155005);
    // 155.005 is 31001 steps of 5 kHz but 24800.8 steps of 6.25 kHz, so one raster alone fits.
    // 155.0 above fits both, with 31000 and 24800 steps, and is marked as 5 kHz too.
    want[chan(2, 32)] = 1;
    want[chan(2, 33)] = 1;
    EXPECT_TRUE(same_bytes(want, file("FREQ.QVR")));
}

// The band chosen in Setup is the one the next new personality gets. Moving the cursor to it is
// enough; Esc then leaves with that choice.
TEST_F(Editor, BandOneRasterAndSpacing)
{
    start();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Frequency Range")) << t.screen_dump();
    t.send_key("Down");
    ASSERT_TRUE(wait_cursor(12, 37));   // band 1's field: window row 7, column 17
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    new_personality();
    EXPECT_TRUE(t.wait_text(7, 44, "150.8 - 174")) << t.screen_dump();

    // 151.00625 is 24161 steps of 6.25 kHz and 30201.25 steps of 5 kHz, so it is accepted on the
    // finer raster's account alone.
    enter("151.00625", "Down");
    ASSERT_TRUE(t.wait_text(line(0), RX, "151.00625")) << t.screen_dump();
    // 151.003 fits neither raster: 30200.6 steps of 5 kHz and 24160.48 steps of 6.25 kHz. It lies
    // inside the band, so the spacing message and not the range message must come.
    enter("151.003");
    expect_message("Incorrect channel spacing.");
    enter("");
    save_as("BAND1");

    std::vector<uint8_t> want = new_personality_bytes(1);
    // 151.00625 = 0x4062E03333333333
    const std::initializer_list<uint8_t> mhz = {0x33, 0x33, 0x33, 0x33, 0x33, 0xE0, 0x62, 0x40};
    put(want, chan(1, 0), mhz);
    put(want, chan(1, 8), mhz);   // step bytes 0: the 6.25 kHz raster
    EXPECT_TRUE(same_bytes(want, file("BAND1.QVR")));
}

// Types receive frequencies with no transmit frequency beside them. 140.08 switches the receive
// crystal to Yes and 141.0 switches it back to No, and the field that shows this is on the second
// view.
TEST_F(Editor, ReceiveCrystalFollowsTheFrequency)
{
    start();
    new_personality();
    t.send_key("Right");
    ASSERT_TRUE(wait_cursor(line(0), RX));
    enter("140.08");
    ASSERT_TRUE(wait_cursor(line(0), TX_TONVEX));
    // F1 swaps the view and puts the cursor back on the transmit frequency of the same row, so the
    // receive field has to be reached again with Right.
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(10, 60, "Xtal")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(line(0), RX_XTAL, "Yes")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(line(0), RX, "140.08000"));

    ASSERT_TRUE(wait_cursor(line(0), TX));
    t.send_key("Right");
    ASSERT_TRUE(wait_cursor(line(0), RX));
    enter("141.0");
    ASSERT_TRUE(t.wait_text(line(0), RX_XTAL, "No ")) << t.screen_dump();
    save_as("XTAL");

    std::vector<uint8_t> want = new_personality_bytes(0);
    put(want, chan(1, 8), {0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x61, 0x40});   // 141.0
    // With a receive frequency alone, byte 32 is set and byte 33 stays 0: the first belongs to the
    // frequency at offset 8, the second to the transmit frequency at offset 0. Byte 41 is 0 again
    // because the crystal was switched back.
    want[chan(1, 32)] = 1;
    EXPECT_TRUE(same_bytes(want, file("XTAL.QVR")));
}

TEST_F(Editor, TonvexTextsCodesAndTones)
{
    start();
    new_personality();
    // Two Enters pass over the empty transmit and receive frequencies; a Tonvex can be entered for
    // a channel that has no frequency.
    t.send_key("Enter");
    t.send_key("Enter");
    ASSERT_TRUE(wait_cursor(line(0), TX_TONVEX));
    const char* const accepted[] = {"023", "I023", "23", "100.0"};
    // Down leaves the field downwards, so each round lands on the transmit Tonvex of the next
    // channel while the receive copy appears in the row just left.
    for (int r = 0; r < 4; ++r) {
        enter(accepted[r], "Down");
        ASSERT_TRUE(t.wait_text(line(r), RX_TONVEX, accepted[r])) << "receive copy\n"
                                                                   << t.screen_dump();
        ASSERT_TRUE(wait_cursor(line(r + 1), TX_TONVEX));
    }
    // The period decides how an entry is judged: "100.0" was taken as a tone above, while "100" is
    // tried as a digital code and refused. The cursor stays in the row, so the next entry replaces
    // it.
    enter("100", "Down");
    expect_message("Invalid Digital Tonvex Code");
    enter("I25", "Down");
    ASSERT_TRUE(wait_cursor(line(5), TX_TONVEX));
    enter("67.5", "Down");
    expect_message("Invalid Tone Tonvex");
    enter("67.0", "Down");
    ASSERT_TRUE(wait_cursor(line(6), TX_TONVEX));

    // A digital code forces STE on; tones leave it as it was.
    for (int r : {0, 1, 2, 4})
        EXPECT_TRUE(t.wait_text(line(r), STE, "Yes")) << r << "\n" << t.screen_dump();
    for (int r : {3, 5})
        EXPECT_TRUE(t.wait_text(line(r), STE, "No ")) << r << "\n" << t.screen_dump();
    save_as("TONES");

    std::vector<uint8_t> want = new_personality_bytes(0);
    // What the file should hold for one entry. kind is 1 for a digital code, 2 for a tone and 3
    // for a code with the letter I. Both "023" and "23" are read as octal, 2 * 8 + 3 = 19, yet
    // each text is kept as typed.
    struct Expected {
        const char* text;
        uint8_t kind;
        uint8_t value;
        uint8_t ste;
    } rows[] = {{"023", 1, 19, 1}, {"I023", 3, 39, 1}, {"23", 1, 19, 1},
                {"100.0", 2, 13, 0}, {"I25", 3, 126, 1}, {"67.0", 2, 1, 0}};
    for (int n = 1; n <= 6; ++n) {
        const Expected& e = rows[n - 1];
        // Transmit and receive halves lie side by side: texts of six bytes at 16 and 22, values at
        // 28 and 30, kinds at 34 and 35. STE, at 37, is one byte for the channel.
        put_text(want, chan(n, 16), e.text);
        put_text(want, chan(n, 22), e.text);
        want[chan(n, 28)] = e.value;
        want[chan(n, 30)] = e.value;
        want[chan(n, 34)] = e.kind;
        want[chan(n, 35)] = e.kind;
        want[chan(n, 37)] = e.ste;
    }
    EXPECT_TRUE(same_bytes(want, file("TONES.QVR")));
}

TEST_F(Editor, ForcedSteIsSkippedAndBusyNeedsAReceiveTonvex)
{
    start();
    new_personality();
    EXPECT_TRUE(t.wait_text(line(0), BSY, "   ")) << "no receive Tonvex, no busy lock-out\n"
                                                   << t.screen_dump();
    t.send_key("Enter");
    t.send_key("Enter");
    enter("047");
    ASSERT_TRUE(t.wait_text(line(0), RX_TONVEX, "047")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(line(0), STE, "Yes"));
    EXPECT_TRUE(t.wait_text(line(0), BSY, "No ")) << t.screen_dump();
    ASSERT_TRUE(wait_cursor(line(0), RX_TONVEX));
    t.send_key("Enter");   // to Pw
    t.send_key("Enter");   // over STE to DTMF
    ASSERT_TRUE(wait_cursor(line(0), DTMF));

    // Back to the receive Tonvex: emptied, it hides Busy.
    t.send_key("Left");
    // Two steps suffice from DTMF, because the forced STE field is passed over in this direction
    // as well; the stop between is Pw.
    t.send_key("Left");
    ASSERT_TRUE(wait_cursor(line(0), RX_TONVEX));
    enter("");
    ASSERT_TRUE(t.wait_text(line(0), BSY, "   ")) << t.screen_dump();
    // A second transmit code does not fill the receive Tonvex again.
    t.send_key("Left");
    ASSERT_TRUE(wait_cursor(line(0), RX_TONVEX));
    t.send_key("Left");
    ASSERT_TRUE(wait_cursor(line(0), TX_TONVEX));
    enter("100.0");
    // The wait for the cursor comes before the check for blanks. The field was blank already, so
    // without it the check could pass before the entry had been handled.
    ASSERT_TRUE(wait_cursor(line(0), RX_TONVEX));
    EXPECT_TRUE(t.wait_text(line(0), RX_TONVEX, "     ")) << t.screen_dump();
}

TEST_F(Editor, DecodeRulesRefuseWithTheirMessage)
{
    start();
    new_personality();
    // Nine steps reach IND on a channel without a Tonvex. With a digital code STE would be skipped
    // and the count would no longer fit.
    for (int i = 0; i < 9; ++i)
        t.send_key("Enter");
    ASSERT_TRUE(wait_cursor(line(0), IND));
    // Tab toggles the field without complaint; the rule is applied on leaving it. Toggled back to
    // No, the field lets the cursor go on.
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(line(0), IND, "Yes")) << t.screen_dump();
    t.send_key("Enter");
    expect_message("Tone A and B should be programmed in Table 1 (F6 - Tone).");
    ASSERT_TRUE(wait_cursor(line(0), IND));
    t.send_key("Tab");
    t.send_key("Enter");
    ASSERT_TRUE(wait_cursor(line(0), IND + 4));
}

// Rows on the screen are reused for both pages, so line(0) is channel 1 on the first page and
// channel 9 on the second. Different frequencies in the two channels show which page is up.
TEST_F(Editor, PagesOfEightChannelsAndTheTwoViews)
{
    start();
    new_personality();
    enter("150.0");
    ASSERT_TRUE(t.wait_text(line(0), RX, "150.00000"));
    t.send_key("PgDn");
    ASSERT_TRUE(t.wait_text(line(0), 1, " 9")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(line(7), 1, " 16"));
    // Nine blanks cover the full width of "150.00000", so nothing of channel 1 may remain on the
    // second page.
    EXPECT_TRUE(t.wait_text(line(0), TX, "         "));
    ASSERT_TRUE(wait_cursor(line(0), TX));
    enter("151.0");
    ASSERT_TRUE(t.wait_text(line(0), RX, "151.00000"));

    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(10, 60, "Xtal")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(line(0), 1, " 9")) << "Swap keeps the page";
    EXPECT_TRUE(t.wait_text(line(0), 70, "25  ")) << t.screen_dump();
    t.send_key("PgUp");
    ASSERT_TRUE(t.wait_text(line(0), 1, " 1")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(line(0), TX, "150.00000"));
    t.send_key("F1");
    // "Tb" and "Xtal" stand at the same place in the heading, which tells the two views apart. The
    // page chosen before the swap is kept.
    ASSERT_TRUE(t.wait_text(10, 60, "Tb")) << t.screen_dump();
    t.send_key("PgDn");
    ASSERT_TRUE(t.wait_text(line(0), TX, "151.00000")) << t.screen_dump();
}

TEST_F(Editor, SaveDialogBackNoAndOverwrite)
{
    // A file of the right size with a filler byte: any write to it, even a partial one, would
    // change what is read back.
    std::string old(1288, '\x5A');
    testutil::write_file(dir / "KEEP.QVR", old);
    start();
    new_personality();

    // F10 in the dialog returns to the editor.
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_anywhere("Save Personality")) << t.screen_dump();
    t.send_key("F10");
    ASSERT_TRUE(t.wait_text_gone("Save Personality")) << t.screen_dump();
    ASSERT_TRUE(wait_cursor(line(0), TX));
    EXPECT_TRUE(t.wait_text(2, 5, "New"));

    // N to the overwrite question leaves the old file and the dialog open.
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_anywhere("Save Personality"));
    enter("KEEP", "F1");
    ASSERT_TRUE(t.wait_text_anywhere("File exists. Press 'Y' to overwrite, 'N' to quit."))
        << t.screen_dump();
    t.type("n");
    ASSERT_TRUE(t.wait_text_gone("File exists.")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(8, 30, "  Save Personality")) << t.screen_dump();
    EXPECT_EQ(testutil::read_file(dir / "KEEP.QVR"), old);

    // F2 leaves without writing.
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    EXPECT_EQ(testutil::read_file(dir / "KEEP.QVR"), old);
    // The list is exact, so a leftover temporary file would fail it. qvr.ovr is not put there by
    // the test; the program creates it.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"KEEP.QVR", "qvr.ovr"}));

    // Y replaces it.
    new_personality();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_anywhere("Save Personality"));
    enter("KEEP", "F1");
    ASSERT_TRUE(t.wait_text_anywhere("File exists.")) << t.screen_dump();
    t.type("Y");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    EXPECT_TRUE(same_bytes(new_personality_bytes(0), file("KEEP.QVR")));
}

TEST_F(Editor, PreSaveCheckKeepsTheEditorOpen)
{
    start();
    new_personality();
    // Right accepts the frequency and steps into its receive copy. Emptying that copy leaves a
    // transmit frequency without a receive one, which is refused; the opposite case is saved in
    // the receive crystal test.
    enter("150.0", "Right");
    ASSERT_TRUE(wait_cursor(line(0), RX));
    enter("");
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_anywhere("Save Personality"));
    enter("PAIR", "F1");
    expect_message("Invalid TX/RX frequency pair. Please enter RX frequency.");
    // After this message the dialog closes and the channel screen returns, unlike a failed write,
    // which leaves the dialog open.
    ASSERT_TRUE(t.wait_text_gone("Save Personality")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(6, 30, "Channel Data Screen"));
    EXPECT_FALSE(std::filesystem::exists(dir / "PAIR.QVR"));
}

TEST_F(Editor, FullDiskLeavesTheOldFileAndNoPartialOne)
{
    std::string old(1288, '\x11');
    // The limit below counts in blocks of 512 bytes, so 2 blocks are less than the 1288 needed.
    // Going past it normally raises XFSZ, which would end the program; an ignored signal stays
    // ignored across exec, so the write returns an error that qvr can report.
    testutil::write_file(dir / "OLD.QVR", old);
    // Files of this run may grow to 1024 bytes only: the save cannot complete.
    start("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 2; exec " + QVR});
    new_personality();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_anywhere("Save Personality"));
    enter("OLD", "F1");
    ASSERT_TRUE(t.wait_text_anywhere("File exists.")) << t.screen_dump();
    t.type("y");
    expect_message("Cannot save file - disk full");
    EXPECT_TRUE(t.wait_text(8, 30, "  Save Personality")) << t.screen_dump();
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    EXPECT_EQ(testutil::read_file(dir / "OLD.QVR"), old);
    // The old file has to survive whole and no partly written file may remain beside it.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"OLD.QVR", "qvr.ovr"}));
}

TEST_F(Editor, TextWindowKeepsNotes)
{
    start();
    new_personality();
    t.send_key("F4");
    ASSERT_TRUE(t.wait_text(6, 34, "Text Window")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(2, 71, "L2-B"));
    EXPECT_TRUE(t.wait_text(8, 22, "Last Date Programmed:"));
    EXPECT_TRUE(t.wait_text(8, 45, "          ")) << "never programmed";
    ASSERT_TRUE(wait_cursor(12, 22));
    t.type("Fleet 7, car 12");
    t.send_key("Down");
    // F1, Swap on the channel data screen, has no use here: the cursor
    // stays on the second line.
    t.send_key("F1");
    t.type("spare");
    // Letters outside ASCII typed on a Linux keyboard are kept as the code
    // page's bytes; one the code page lacks (the euro sign) is ignored.
    t.send_key("Down");
    // The euro sign is dropped without leaving a gap, so the half sign follows the blank directly.
    t.type("M\u00fcller \u20ac\u00bd");
    ASSERT_TRUE(t.wait_text(14, 22, "M\u00fcller \u00bd ")) << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_gone("Text Window")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(2, 5, "New"));
    ASSERT_TRUE(wait_cursor(line(0), TX));
    save_as("NOTES");

    std::vector<uint8_t> want = new_personality_bytes(0);
    // The text lines are 35 bytes apart: 940, 975, 1010. In code page 437 the u with diaeresis is
    // 0x81 and the half sign 0xAB.
    put_text(want, 940, "Fleet 7, car 12");
    put_text(want, 975, "spare");
    put_text(want, 1010, "M\x81ller \xab");
    EXPECT_TRUE(same_bytes(want, file("NOTES.QVR")));
}

TEST_F(Editor, SaveIntoAnotherDirectoryKeepsTheListedOne)
{
    // Folder names as Linux has them: periods, several periods, spaces.
    const std::string sub = "qvr-1.0/j.smith v2";
    std::filesystem::create_directories(dir / sub);
    start();
    new_personality();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_anywhere("Save Personality"));
    ASSERT_TRUE(wait_cursor(13, 43));   // the name field
    t.send_key("Left");
    ASSERT_TRUE(wait_cursor(11, 19));   // the path field, in the case typed
    enter(dir / sub);
    ASSERT_TRUE(wait_cursor(13, 43));
    enter("OTHER", "F1");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    EXPECT_TRUE(same_bytes(new_personality_bytes(0), file(sub + "/OTHER.QVR")));
    // The header still shows the directory qvr was started in, not the one saved to. The whole
    // path is expected here, so it must be short enough for a header that cuts long ones.
    EXPECT_TRUE(t.wait_text(7, 25, dir.path())) << t.screen_dump();
    EXPECT_FALSE(std::filesystem::exists(dir / "OTHER.QVR"));
}

TEST_F(Editor, DirectoryLongerThanThePathFieldIsShownByItsEndAndUsedWhole)
{
    const std::string folder = "a long folder for the radios/of the shop/customer-1.0/fleet";
    std::filesystem::create_directories(dir / folder);
    term::RunOptions options;
    options.cwd = dir / folder;
    // The path field shows 42 characters, three periods and the last 39; the header shows 27,
    // three periods and the last 24. A longer path guarantees that both are cut.
    ASSERT_GT(options.cwd.size(), 42u);
    ASSERT_TRUE(t.start(QVR, {}, options));
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    // The directory header and the path field show the end of the folder.
    const std::string& cwd = options.cwd;
    EXPECT_TRUE(t.wait_text(7, 25, "..." + cwd.substr(cwd.size() - 24))) << t.screen_dump();
    new_personality();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_anywhere("Save Personality")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text(11, 19, "..." + cwd.substr(cwd.size() - 39))) << t.screen_dump();
    // The path field is left untouched. The file must arrive in the full folder, although what the
    // field shows is no usable path.
    enter("LONG", "F1");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    EXPECT_TRUE(same_bytes(new_personality_bytes(0), file(folder + "/LONG.QVR")));
}

TEST_F(Editor, ReadOnlyFileIsNotReplaced)
{
    std::string old(1288, '\x33');
    // The mode set next protects the contents of the file, while its directory stays writable.
    // Renaming a new file over it would still be possible there, so the refusal has to come from
    // looking at the file itself.
    testutil::write_file(dir / "LOCKED.QVR", old);
    ::chmod((dir / "LOCKED.QVR").c_str(), 0444);
    start();
    new_personality();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_anywhere("Save Personality"));
    enter("LOCKED", "F1");
    ASSERT_TRUE(t.wait_text_anywhere("File exists.")) << t.screen_dump();
    t.type("Y");
    expect_message("Could not open file.");
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    EXPECT_EQ(testutil::read_file(dir / "LOCKED.QVR"), old);
}

TEST_F(Editor, BandScreenWrapsAndOnlyBackEndsIt)
{
    start();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(2, 5, "Setup")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(11, 37, " 136 - 155 "));
    ASSERT_TRUE(wait_cursor(11, 37));   // band 0, the current band
    t.send_key("Up");
    ASSERT_TRUE(wait_cursor(16, 37));   // band 4 after band 0
    t.send_key("Right");
    ASSERT_TRUE(wait_cursor(11, 37));   // band 0 after band 4
    t.send_key("Enter");
    ASSERT_TRUE(wait_cursor(12, 37)) << "Enter steps on, it does not end the screen";
    t.send_key("Down");
    // Row 13 holds no field, so the step from band 1 goes from row 12 to row 14.
    ASSERT_TRUE(wait_cursor(14, 37));
    t.send_key("Left");
    ASSERT_TRUE(wait_cursor(12, 37));
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();

    new_personality();
    ASSERT_TRUE(t.wait_text(7, 44, "150.8 - 174")) << t.screen_dump();
    // 140.0 lies inside band 0 but below band 1's 150.8, so the message proves that the chosen
    // band is in force. 174.0, the upper limit, is accepted.
    enter("140.0");
    expect_message("Frequency is out of range.");
    enter("174.0", "Right");
    ASSERT_TRUE(wait_cursor(line(0), RX));
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_anywhere("Save Personality"));
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
    // Read after the program has ended, so its last write is included. The last of the six bytes
    // is the band.
    std::string ovr = testutil::read_file(dir / "qvr.ovr");
    ASSERT_EQ(ovr.size(), 6u);
    EXPECT_EQ(ovr[5], 1) << "the band chosen is kept";
}

TEST_F(Editor, ChangingAFileKeepsItsBandAndNeverCopiesTheTonvex)
{
    // The file is of band 1 while no qvr.ovr is supplied, so the range shown after opening must
    // come from the file.
    std::vector<uint8_t> before = new_personality_bytes(1);
    const std::initializer_list<uint8_t> mhz151 = {0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x62, 0x40};
    put(before, chan(1, 0), mhz151);
    put(before, chan(1, 8), mhz151);
    before[chan(1, 32)] = 1;
    before[chan(1, 33)] = 1;
    testutil::write_file(dir / "UNIT.QVR", std::string(before.begin(), before.end()));
    start();
    ASSERT_TRUE(t.wait_text(9, 3, "UNIT")) << t.screen_dump();
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text_anywhere("Change/Edit a File")) << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(6, 30, "Channel Data Screen")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text(2, 5, "Change Radio"));
    ASSERT_TRUE(t.wait_text(7, 44, "150.8 - 174"));
    ASSERT_TRUE(t.wait_text(line(0), RX, "151.00000"));
    // F2 has no label and does nothing here, also when the Change dialog
    // that opened the file maps it to No: it does not leave the editor.
    t.send_key("F2");
    t.send_key("F4");
    ASSERT_TRUE(t.wait_text(6, 34, "Text Window")) << t.screen_dump();
    EXPECT_EQ(t.find_text("Save Personality").first, -1) << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_gone("Text Window")) << t.screen_dump();
    ASSERT_TRUE(wait_cursor(line(0), TX));
    t.send_key("Enter");
    t.send_key("Enter");
    ASSERT_TRUE(wait_cursor(line(0), TX_TONVEX));
    enter("023");
    ASSERT_TRUE(wait_cursor(line(0), RX_TONVEX));
    EXPECT_TRUE(t.wait_text(line(0), RX_TONVEX, "     ")) << "a loaded channel gets no copy\n"
                                                         << t.screen_dump();

    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text(13, 43, "UNIT")) << "the name offered\n" << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("File exists.")) << t.screen_dump();
    t.type("y");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    // Starting from the bytes loaded, everything not named below has to pass through the editor
    // unchanged. Receive text, value and kind stay zero, because a loaded channel gets no copy.
    std::vector<uint8_t> want = before;
    put_text(want, chan(1, 16), "023");
    want[chan(1, 28)] = 19;
    want[chan(1, 34)] = 1;
    want[chan(1, 37)] = 1;   // STE forced by the code
    EXPECT_TRUE(same_bytes(want, file("UNIT.QVR")));

    t.send_key("Esc");
    ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
    EXPECT_EQ(testutil::read_file(dir / "qvr.ovr")[5], 1) << "the band of the file edited";
}

// Sets one field on the first view and two on the second, and expects them together in one byte of
// the file. The channel has no frequency, and its settings are stored all the same.
TEST_F(Editor, ToggledBitsReachTheChannel)
{
    start();
    new_personality();
    for (int i = 0; i < 4; ++i)
        t.send_key("Enter");
    ASSERT_TRUE(wait_cursor(line(0), 40));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(line(0), 40, "Lo")) << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(10, 60, "Xtal")) << t.screen_dump();
    ASSERT_TRUE(wait_cursor(line(0), TX));
    for (int i = 0; i < 8; ++i)
        t.send_key("Enter");
    ASSERT_TRUE(wait_cursor(line(0), RX_XTAL));
    t.send_key("Tab");
    t.send_key("Enter");
    t.send_key("Enter");
    ASSERT_TRUE(wait_cursor(line(0), 70));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(line(0), 70, "12.5")) << t.screen_dump();
    // Enter on the last field of a row goes on to the first field of the next one.
    t.send_key("Enter");
    ASSERT_TRUE(wait_cursor(line(1), TX));
    EXPECT_TRUE(t.wait_text(line(0), 40, "Lo"));
    EXPECT_TRUE(t.wait_text(line(0), RX_XTAL, "Yes"));
    save_as("BITS");

    std::vector<uint8_t> want = new_personality_bytes(0);
    want[chan(1, 41)] = 0x0B;   // low power, receive crystal, 12.5 kHz spacing
    EXPECT_TRUE(same_bytes(want, file("BITS.QVR")));
}

// Texts from a file may hold any byte. Each byte a terminal cannot show as
// one cell is one placeholder: no escape sequence reaches the terminal, no
// field spills, every frame stays whole, and the bytes are kept.
TEST_F(Editor, UnprintableBytesStayInsideTheirFields)
{
    std::vector<uint8_t> bytes = new_personality_bytes(0);
    const std::initializer_list<uint8_t> mhz151 = {0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x62, 0x40};
    put(bytes, chan(1, 0), mhz151);
    put(bytes, chan(1, 8), mhz151);
    bytes[chan(1, 32)] = 1;
    bytes[chan(1, 33)] = 1;
    // Repeats the pattern over the whole field, so no terminator is left for a reader to stop at.
    // The callers start it at different places to put other bytes first.
    auto fill = [&](size_t at, size_t n, const std::string& pattern) {
        for (size_t i = 0; i < n; ++i)
            bytes[at + i] = static_cast<uint8_t>(pattern[i % pattern.size()]);
    };
    // The first four bytes are the terminal sequence that clears the screen; sent raw, they would
    // wipe the title checked in each window below.
    const std::string nasty("\x1b[2J\xff\x0a\x0d\x08\x09\x07\x7f\x80\xc3\x01", 14);
    fill(chan(1, 16), 6, nasty);              // Tonvex texts, no terminator
    fill(chan(1, 22), 6, nasty.substr(4));
    fill(858, 14, nasty);                     // dialing location 1
    fill(926, 11, nasty.substr(2));           // last programmed
    fill(937, 3, nasty.substr(3));            // software revision
    fill(940, 7 * 35, nasty);                 // the seven text lines
    fill(1188, 5, nasty.substr(1));           // radio software
    testutil::write_file(dir / "ODD.QVR", std::string(bytes.begin(), bytes.end()));

    start();
    ASSERT_TRUE(t.wait_text(9, 3, "ODD")) << t.screen_dump();
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text_anywhere("Change/Edit a File")) << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(6, 30, "Channel Data Screen")) << t.screen_dump();

    // Each screen: how it is reached from the one before, a text that shows
    // it is up, its double frame (rows top..bottom, columns left..right).
    struct Window {
        std::vector<std::string> keys;
        int row, col;
        const char* text;
        int top, left, bottom, right;
    };
    // The keys depend on the order of the rows. Scan Options and A.N.I. Options are opened from
    // Radio Options, so Esc there returns to that window and not to the channel screen.
    const Window windows[] = {
        {{}, 6, 30, "Channel Data Screen", 5, 0, 21, 79},
        {{"F4"}, 6, 34, "Text Window", 5, 20, 21, 58},
        {{"Esc", "F6"}, 6, 32, "Type-K7 Tone Table", 5, 20, 21, 60},
        {{"Esc", "F7"}, 6, 35, "Radio Options", 5, 17, 21, 62},
        {{"F6"}, 8, 34, "Scan Options", 7, 17, 18, 62},
        {{"Esc", "F7"}, 6, 27, "A.N.I. Options", 5, 14, 21, 65},
        {{"Esc", "F8"}, 6, 29, "Automatic Dialing Table", 5, 15, 18, 66},
    };
    const char* shown = nullptr;
    for (const Window& w : windows) {
        SCOPED_TRACE(w.text);
        for (const std::string& k : w.keys) {
            t.send_key(k);
            if (k == "Esc") {
                // The next key is sent once the window before has gone, otherwise that window
                // would still receive it. The first row has no keys, so shown is set before the
                // first Esc.
                ASSERT_TRUE(t.wait_text_gone(shown)) << t.screen_dump();
                shown = nullptr;
            }
        }
        shown = w.text;
        ASSERT_TRUE(t.wait_text(w.row, w.col, w.text)) << t.screen_dump();
        t.pump(200);
        // Both sides and all four corners of the frame must be whole. A field spilling to the
        // right would break the side, and a control byte moving the cursor would displace what
        // follows.
        ASSERT_TRUE(t.wait_for([&] {
            for (int r = w.top + 1; r < w.bottom; ++r)
                if (t.cell(r, w.left).ch != U'\u2551' || t.cell(r, w.right).ch != U'\u2551')
                    return false;
            return t.cell(w.top, w.left).ch == U'\u2554' && t.cell(w.top, w.right).ch == U'\u2557' &&
                   t.cell(w.bottom, w.left).ch == U'\u255A' &&
                   t.cell(w.bottom, w.right).ch == U'\u255D';
        })) << t.screen_dump();
        // The title bar was never cleared or overwritten by a sequence.
        EXPECT_TRUE(t.has_text_at(2, 5, "Change Radio")) << t.screen_dump();
        EXPECT_EQ(t.find_text("~").first, -1) << t.screen_dump();
    }
    // The text window keeps every byte inside its field.
    // Digits that are no digits are refused on leaving, as typed ones are;
    // the user clears them.
    t.send_key("Esc");
    expect_message("Invalid data. Valid entries are 0 - 9, * and #");
    t.send_key("Ctrl-X");
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_gone("Automatic Dialing Table")) << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_gone("Radio Options")) << t.screen_dump();
    t.send_key("F4");
    ASSERT_TRUE(t.wait_text(6, 34, "Text Window")) << t.screen_dump();
    // The code page's letters show as themselves (0xFF is its no-break
    // space, 0x80 and 0xC3 are "Ç" and "├"), each control byte as one
    // placeholder.
    const std::string one = "?[2J\u00a0??????Ç├?";
    // A line of 35 bytes shows 34 cells: two patterns of 14, then six more characters and a blank.
    // The 35th byte is not shown but must still be saved.
    EXPECT_TRUE(t.wait_text(12, 22, one + one + "?[2J\u00a0? ")) << t.screen_dump();
    // The radio's software version, beside the revision.
    EXPECT_TRUE(t.wait_text(9, 48, "[2J\u00a0")) << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_gone("Text Window")) << t.screen_dump();

    // Saved, every text not edited keeps its bytes.
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_anywhere("Save Personality")) << t.screen_dump();
    enter("COPY", "F1");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    std::vector<uint8_t> saved = file("COPY.QVR");
    ASSERT_EQ(saved.size(), bytes.size());
    // Offset and length of each text left alone. The first entry spans both Tonvex texts of six
    // bytes; the dialing location at 858 is missing because it was cleared above.
    const std::pair<size_t, size_t> texts[] = {
        {chan(1, 16), 12}, {926, 11}, {937, 3}, {940, 7 * 35}, {1188, 5}};
    for (auto [at, n] : texts)
        EXPECT_TRUE(std::equal(bytes.begin() + at, bytes.begin() + at + n, saved.begin() + at))
            << "text at " << at;
}

// A band byte no band split has, in a file or in qvr.ovr, never leaves the
// user without Setup or a band for new personalities.
TEST_F(Editor, BandOutsideTheTableIsRefusedOrCountsAsBandZero)
{
    std::vector<uint8_t> band7 = new_personality_bytes(0);
    band7[24] = 7;
    testutil::write_file(dir / "BAND7.QVR", std::string(band7.begin(), band7.end()));
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end. The last byte is the band, 7, while the bands run from 0 to 4.
    testutil::write_file(dir / "qvr.ovr", std::string("QVR\0\x01\x07", 6));
    start();
    ASSERT_TRUE(t.wait_text(9, 3, "BAND7")) << t.screen_dump();
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text_anywhere("Change/Edit a File")) << t.screen_dump();
    t.send_key("F1");
    // The refusal leaves the Change dialog open, so F2 is needed to get back to the directory.
    expect_message("File is not correct type.");
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text_gone("Change/Edit a File")) << t.screen_dump();

    t.send_key("F1");
    ASSERT_TRUE(t.wait_text(2, 5, "Setup")) << t.screen_dump();
    ASSERT_TRUE(wait_cursor(11, 37));   // band 0
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    new_personality();
    EXPECT_TRUE(t.wait_text(7, 44, " 136 - 155 ")) << t.screen_dump();
    enter("150.0", "Right");
    ASSERT_TRUE(t.wait_text(line(0), TX, "150.00000")) << t.screen_dump();
    save_as("NEW0");
    EXPECT_EQ(file("NEW0.QVR")[24], 0);
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_exit()) << t.screen_dump();
    // After Setup and a new personality in band 0, the program has replaced the 7 by 0 and kept
    // the other five bytes.
    EXPECT_EQ(testutil::read_file(dir / "qvr.ovr"), std::string("QVR\0\x01\x00", 6));
    EXPECT_TRUE(same_bytes(band7, file("BAND7.QVR")));
}

}  // namespace
