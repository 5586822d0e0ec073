// Golden screens of qvr: each test walks one program through a part of its
// screens as a user reaches them and compares the whole screen at every
// stop with its file in screens/ (QVR_GOLDEN_UPDATE=1 writes the files).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "history/history.h"
#include "history/history_store.h"
#include "tests/golden/golden.h"
#include "tests/harness/term_harness.h"
#include "tests/qvr_program.h"
#include "tests/sim_process.h"

namespace {

using golden::Mask;
using testutil::QvrProgram;

// Ports at fixed paths that do not exist: the Port dialog names them the
// same on every machine.
const char* const FIXED_PORTS = "COM1=/dev/qvr-golden/com1\nCOM2=/dev/qvr-golden/com2\n"
                                "LPT1=/dev/qvr-golden/lpt1\nLPT2=/dev/qvr-golden/lpt2\n";

// The test's folders are made in /tmp whatever TMPDIR says, so that their
// paths, and the screens that show them, are as long on every machine:
// "/tmp/qvr-test-" and six random characters, masked where a path shows.
const char* const TEMP_FOLDER = "/tmp";
// Length of the fixed part: 5 characters for "/tmp/" and 9 for "qvr-test-". With another folder or
// prefix the masks would slip off the random characters.
constexpr int RANDOM_AT = 14;

// The random part of a path shown from (row, col).
Mask random_part(int row, int col, const char* what)
{
    // The column given is where the path's first '/' stands. For (7, 25) the mask starts at 25 +
    // 14 = 39 and covers columns 39 to 44.
    return {row, col + RANDOM_AT, 6, what};
}

// These positions belong to the screen layouts. When a screen moves its path, the pair here moves
// with it and the golden file changes too, as its header lists the masked columns.
const Mask DIRECTORY_PATH = random_part(7, 25, "the working folder");
const Mask CHANGE_DIR_PATH = random_part(12, 23, "the working folder");
const Mask PRINT_FILE_PATH = random_part(11, 23, "a file in the working folder");
const Mask SAVE_PATH = random_part(11, 19, "the working folder");
const Mask TRACKING_PATH = random_part(7, 29, "qvr's own folder");
const Mask PRINTOUT_PATH = random_part(7, 15, "the personality's folder");

// One step of a walk: what to press and the screen that must follow. A screen reached twice is
// listed twice under one name, which holds both visits to one golden file.
struct Stop {
    // walk() neither waits nor compares between these, so just the screen after the last one is
    // checked. Empty when the screen comes up by itself.
    std::vector<std::string> keys;   // pressed first: key names, or text to type after '='
    std::string name;                // golden file screens/<name>.screen
    std::string what;                // what the screen is, for the file's header
    // May already stand on the screen before, as "Frequency Range" does when the next band is
    // chosen. The wait then ends at once, and the comparison, which waits too, has to catch the
    // change.
    std::string shown;               // a text that tells the screen is up
    // Part of the comparison through the file's header. An empty list compares the whole screen
    // and the cursor.
    std::vector<Mask> masks;
};

// Runs qvr on a terminal in folders filled anew for each test, since the framework makes a fresh
// fixture object per test. A test may add or replace files, then calls start() and after it
// walk(); a second walk goes on from the screen where the first one stopped.
class GoldenQvr : public ::testing::Test {
protected:
    // The personalities written here show on the directory screen, which the tests compare whole,
    // so adding or renaming one means writing golden files again.
    void SetUp() override
    {
        qvr.write_ovr("QVR", 1, 0);
        // The ports lead nowhere, and the stops about a port that is not there rely on that.
        // MaintenanceTransfers overwrites this file with a port of its own.
        testutil::write_file(qvr.work("qvr.ports"), FIXED_PORTS);
        testutil::write_file(qvr.work("RICH.QVR"), testutil::read_file(PRINTER_FIXTURE_DIR "/rich.QVR"));
        testutil::write_file(qvr.work("NEW.QVR"), testutil::read_file(PRINTER_FIXTURE_DIR "/new.QVR"));
        testutil::write_file(qvr.work("SHORT.QVR"), std::string(100, '\0'));
        // The tools go beside the qvr that start() runs. copy_file throws when it fails, and the
        // framework then reports the exception and skips the test body.
        for (const char* tool : {"qvrwt", "qvrrd"})
            std::filesystem::copy_file(std::string(QVR_BIN_DIR) + "/" + tool, qvr.program(tool));
    }

    // History is off unless a test asks for it. env is appended after that default, so
    // HistoryOfAFile, which passes QVR_HISTORY again, counts on the later entry taking effect.
    void start(const std::vector<std::pair<std::string, std::string>>& env = {})
    {
        term::RunOptions options;
        options.cwd = qvr.work_dir();
        options.env = {{"QVR_HISTORY", "off"}};
        options.env.insert(options.env.end(), env.begin(), env.end());
        ASSERT_TRUE(t.start(qvr.program("qvr"), {}, options));
    }

    // A screen that differs is recorded and the walk goes on to the next stop; a text that did not
    // come ends the walk, after the comparison has been made.
    void walk(const std::vector<Stop>& stops)
    {
        for (const Stop& s : stops) {
            for (const std::string& k : s.keys) {
                // The '=' is cut off, so "=3" types 3 while "F3" presses the key. An entry without
                // it must be a key name the harness knows.
                if (!k.empty() && k[0] == '=')
                    t.type(k.substr(1));
                else
                    t.send_key(k);
            }
            // The result is kept rather than asserted here, so that the comparison still runs and
            // shows which rows differ when the text is missing.
            bool reached = t.wait_text_anywhere(s.shown);
            EXPECT_TRUE(golden::matches(t, s.name, s.what, s.masks));
            // Without it the keys that follow would go to another screen.
            ASSERT_TRUE(reached) << "\"" << s.shown << "\" is not shown";
        }
    }

    QvrProgram qvr{true, TEMP_FOLDER};
    term::Terminal t;
};

// Goes from the directory into its help and dialogs and comes back after each one. The returns
// name the same golden file, so a dialog that leaves something behind, or moves the cursor, fails
// the comparison.
TEST_F(GoldenQvr, DirectoryDialogsAndHelp)
{
    start();
    // Stops that leave the directory's path in view carry its mask; the help windows carry none,
    // so the path must not show there. The boxes about the Comm Port follow from FIXED_PORTS, and
    // Enter on them leads to the directory, not to the dialog they came from.
    walk({
        {{}, "qvr-directory", "qvr: the directory screen", "RICH", {DIRECTORY_PATH}},
        {{"F9"}, "qvr-help-field", "qvr: field help (F9) of a directory slot", "PERSONALITY NAME",
         {}},
        {{"Esc"}, "qvr-directory", "qvr: the directory screen", "Exit", {DIRECTORY_PATH}},
        {{"Shift-F9"}, "qvr-help-window", "qvr: window help (Shift-F9) of the directory",
         "PERSONALITY DIRECTORY", {}},
        {{"PgDn"}, "qvr-help-window-page-2", "qvr: the directory's window help, second page",
         "[PgUp]", {}},
        {{"Esc"}, "qvr-directory", "qvr: the directory screen", "Exit", {DIRECTORY_PATH}},
        {{"F2"}, "qvr-change", "qvr: Change (F2) of the directory", "Change/Edit a File",
         {DIRECTORY_PATH}},
        {{"Ctrl-X", "=nofile", "F1"}, "qvr-change-no-file",
         "qvr: Change of a file that does not exist", "File does not exist.", {DIRECTORY_PATH}},
        {{"Enter"}, "qvr-change-typed", "qvr: Change after the message, the name typed",
         "nofile", {DIRECTORY_PATH}},
        {{"Esc"}, "qvr-directory", "qvr: the directory screen", "Exit", {DIRECTORY_PATH}},
        {{"F5"}, "qvr-program", "qvr: Program Radio (F5) of the directory", "Selected Filename:",
         {DIRECTORY_PATH}},
        {{"F1"}, "qvr-program-no-port", "qvr: Program Radio, the writer's box of a port that is not there",
         "Failed to initialize Comm Port.", {DIRECTORY_PATH}},
        {{"Enter"}, "qvr-directory", "qvr: the directory screen", "Exit", {DIRECTORY_PATH}},
        {{"F6"}, "qvr-read", "qvr: Read Radio (F6) of the directory", "Read Radio into File",
         {DIRECTORY_PATH}},
        {{"=copy", "F1"}, "qvr-read-no-port", "qvr: Read Radio, the reader's box of a port that is not there",
         "Failed to initialize Comm Port.", {DIRECTORY_PATH}},
        {{"Enter"}, "qvr-directory", "qvr: the directory screen", "Exit", {DIRECTORY_PATH}},
        {{"F1"}, "qvr-setup", "qvr: Setup (F1), the band split", "Frequency Range",
         {DIRECTORY_PATH}},
        {{"Right"}, "qvr-setup-next", "qvr: Setup, the next band split chosen", "Frequency Range",
         {DIRECTORY_PATH}},
        {{"Esc"}, "qvr-directory", "qvr: the directory screen", "Exit", {DIRECTORY_PATH}},
    });
}

// Goes through the dialogs behind the utility keys. Both questions that would change the disk,
// creating a folder and deleting a file, are answered with n, and the utility screen compared
// afterwards has to list the same files as before.
TEST_F(GoldenQvr, UtilityDialogs)
{
    start();
    // Must equal the list the other tests pass for the same golden names, since the masks are
    // written into the file's header.
    const std::vector<Mask> dir = {DIRECTORY_PATH};
    // Change Dir first needs two masks, as the path stands in the directory (row 7, columns 39 to
    // 44) and in the field (row 12, columns 37 to 42). Once a fixed path is typed the first is
    // enough. In Print, Tab goes round from printer to screen to file and back to printer; one
    // more Tab picks the screen, so that F1 opens the printout on the terminal.
    walk({
        {{}, "qvr-directory", "qvr: the directory screen", "RICH", dir},
        {{"F3"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry", dir},
        {{"F1"}, "qvr-port", "qvr: Port (F1 of the utility keys)", "Communications Port Setup",
         dir},
        {{"Ctrl-X", "=3", "F1"}, "qvr-port-invalid", "qvr: Port, a port that is not there",
         "Invalid port entered", dir},
        {{"Enter"}, "qvr-port-typed", "qvr: Port after the message", "Enter the COMM Port ID", dir},
        {{"Esc"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry", dir},
        {{"F3"}, "qvr-change-dir", "qvr: Change Dir (F3 of the utility keys)", "Change Directory",
         {DIRECTORY_PATH, CHANGE_DIR_PATH}},
        {{"Ctrl-X", "=/nonexistent-golden/folder", "F1"}, "qvr-change-dir-missing",
         "qvr: Change Dir, a folder that does not exist", "Dir doesn't exist", dir},
        {{"=n"}, "qvr-change-dir-typed", "qvr: Change Dir after No to creating the folder",
         "Enter desired directory", dir},
        {{"Esc"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry", dir},
        {{"F4"}, "qvr-history-off", "qvr: History (F4) without a history database",
         "Radio History", {}},
        {{"Esc"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry", dir},
        {{"F5"}, "qvr-delete", "qvr: Delete (F5 of the utility keys)", "Delete File", dir},
        {{"F1"}, "qvr-delete-question", "qvr: Delete, the question before deleting",
         "Press 'Y' to Delete", dir},
        {{"=n"}, "qvr-delete", "qvr: Delete (F5 of the utility keys)", "Delete File", dir},
        {{"Esc"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry", dir},
        {{"F6"}, "qvr-print", "qvr: Print (F6 of the utility keys), output to a printer",
         "Print Personality", {}},
        {{"Tab"}, "qvr-print-screen", "qvr: Print, output to the screen", "Screen", {}},
        {{"Tab"}, "qvr-print-file", "qvr: Print, output to a file", "File   ",
         {PRINT_FILE_PATH}},
        {{"Tab"}, "qvr-print", "qvr: Print (F6 of the utility keys), output to a printer",
         "Printer", {}},
        {{"Tab"}, "qvr-print-screen", "qvr: Print, output to the screen", "Screen", {}},
        {{"F1"}, "qvr-printout", "qvr: Print to the screen, the printout", "Last programmed:", {PRINTOUT_PATH}},
        {{"PgDn"}, "qvr-printout-page-2", "qvr: the printout, second page", "[PgUp]", {}},
        {{"Esc"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry", dir},
        {{"F7"}, "qvr-ext", "qvr: Change Ext (F7 of the utility keys)", "Change Extension", dir},
        {{"Esc"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry", dir},
        {{"Esc"}, "qvr-directory", "qvr: the directory screen", "Exit", dir},
    });
}

// Leaves maintenance without keeping the new record: F2 on Save File returns to the tracking
// files, and that list is held to the same golden file as on entry, so a saved record would show.
TEST_F(GoldenQvr, MaintenanceScreens)
{
    start();
    const std::vector<Mask> dir = {DIRECTORY_PATH};
    const std::vector<Mask> tracking = {TRACKING_PATH};
    // The value 300 is refused against the range 0 to 255, still stands in its field after Enter
    // closes the message, and is then replaced by 60. The two names fail differently: nofile has
    // no file behind it, while "a b" is refused as a name for its blank.
    walk({
        {{"F3"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry", dir},
        {{"F2"}, "maintenance-warning", "qvr maintenance: the warning (F2 of the utility keys)",
         "AUTHORIZED SERVICE PERSONNEL ONLY", dir},
        {{"F1"}, "maintenance-files", "qvr maintenance: the tracking files", "QVR Maintenance",
         tracking},
        {{"F2"}, "maintenance-edit", "qvr maintenance: Edit (F2)", "Change/Edit a File", tracking},
        {{"=nofile", "F1"}, "maintenance-edit-no-file",
         "qvr maintenance: Edit of a file that does not exist", "Press enter to continue.",
         tracking},
        {{"Enter"}, "maintenance-files", "qvr maintenance: the tracking files", "Exit", tracking},
        {{"F5"}, "maintenance-write", "qvr maintenance: Write (F5), program tracking data",
         "Program Tracking Data", tracking},
        {{"Esc"}, "maintenance-files", "qvr maintenance: the tracking files", "Exit", tracking},
        {{"F6"}, "maintenance-read-no-port",
         "qvr maintenance: Read (F6) with a port that is not there", "COM1", tracking},
        {{"Enter"}, "maintenance-files", "qvr maintenance: the tracking files", "Exit", tracking},
        {{"F3"}, "maintenance-band", "qvr maintenance: New (F3), the band of the new record",
         "Frequency Range", tracking},
        {{"Right"}, "maintenance-band-next", "qvr maintenance: New, the next band chosen",
         "Frequency Range", tracking},
        {{"F1"}, "maintenance-data", "qvr maintenance: the tracking data of a new record",
         "QVR Tracking Data", {}},
        {{"Ctrl-X", "=300", "Enter"}, "maintenance-data-range",
         "qvr maintenance: a tracking value out of range", "Valid range is 0 to 255", {}},
        {{"Enter"}, "maintenance-data-typed", "qvr maintenance: the tracking data after the message",
         "300", {}},
        {{"Ctrl-X", "=60"}, "maintenance-data-changed", "qvr maintenance: a tracking value typed",
         "60 ", {}},
        {{"Esc"}, "maintenance-save", "qvr maintenance: Save File, leaving the tracking data",
         "Save  File", {}},
        {{"=a b", "F1"}, "maintenance-save-bad-name", "qvr maintenance: Save File, a name with a blank",
         "Invalid file name.", {}},
        {{"Enter"}, "maintenance-save-typed", "qvr maintenance: Save File after the message",
         "Save  File", {}},
        {{"F2"}, "maintenance-files", "qvr maintenance: the tracking files", "Exit", tracking},
        {{"Esc"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry", dir},
    });
}

// The editor on a personality with every kind of channel and option.
TEST_F(GoldenQvr, EditorScreensOfAFullPersonality)
{
    start();
    // The first stops go round in a square: decodes of page 1, decodes of page 2, crystals of page
    // 2, crystals of page 1 and back. F1 thus has to keep the page, and PgUp the crystals. Esc
    // from the scan, A.N.I. and dialing screens leads to Radio Options, not to the channels.
    // Saving over the existing file is declined with n.
    walk({
        {{"F2"}, "qvr-change-rich", "qvr: Change (F2) of the directory's first file", "RICH",
         {DIRECTORY_PATH}},
        {{"F1"}, "editor-rich-decode", "qvr editor: channels 1-8 of a full personality, decodes",
         "Channel Data Screen", {}},
        {{"PgDn"}, "editor-rich-decode-page-2", "qvr editor: channels 9-16, decodes", "16", {}},
        {{"F1"}, "editor-rich-crystal-page-2", "qvr editor: channels 9-16, crystals (F1 Swap)",
         "Xtal", {}},
        {{"PgUp"}, "editor-rich-crystal", "qvr editor: channels 1-8, crystals", "1 ", {}},
        {{"F1"}, "editor-rich-decode", "qvr editor: channels 1-8 of a full personality, decodes",
         "Type-K7 Decodes", {}},
        {{"F4"}, "editor-rich-text", "qvr editor: the text window (F4)", "CITY WATER DEPT", {}},
        {{"Esc"}, "editor-rich-decode", "qvr editor: channels 1-8 of a full personality, decodes",
         "Type-K7 Decodes", {}},
        {{"F5"}, "editor-rich-program-refused",
         "qvr editor: Program Radio (F5) refused by the check of a channel",
         "Press enter to continue.", {}},
        {{"Enter"}, "editor-rich-decode", "qvr editor: channels 1-8 of a full personality, decodes",
         "Type-K7 Decodes", {}},
        {{"F6"}, "editor-rich-tone", "qvr editor: the Type-K7 tone table (F6), table 2 not in QJ format",
         "Type-K7 Tone Table", {}},
        {{"Esc"}, "editor-rich-decode", "qvr editor: channels 1-8 of a full personality, decodes",
         "Type-K7 Decodes", {}},
        {{"F7"}, "editor-rich-options", "qvr editor: Radio Options (F7)", "Radio Options", {}},
        {{"F6"}, "editor-rich-scan", "qvr editor: Scan Options (F6 of the options), a fixed priority channel",
         "Scan Options", {}},
        {{"Esc"}, "editor-rich-options", "qvr editor: Radio Options (F7)", "Radio Options", {}},
        {{"F7"}, "editor-rich-ani", "qvr editor: A.N.I. Options (F7 of the options), emergency and home on",
         "A.N.I. Options", {}},
        {{"Esc"}, "editor-rich-options", "qvr editor: Radio Options (F7)", "Radio Options", {}},
        {{"F8"}, "editor-rich-dial", "qvr editor: the Automatic Dialing Table (F8 of the options)",
         "Automatic Dialing Table", {}},
        {{"Esc"}, "editor-rich-options", "qvr editor: Radio Options (F7)", "Radio Options", {}},
        {{"Esc"}, "editor-rich-decode", "qvr editor: channels 1-8 of a full personality, decodes",
         "Type-K7 Decodes", {}},
        {{"Esc"}, "editor-rich-save", "qvr editor: Save Personality, leaving the editor",
         "Save Personality", {SAVE_PATH}},
        {{"Up"}, "editor-rich-save-path", "qvr editor: Save Personality, on the folder",
         "Save Personality", {SAVE_PATH}},
        {{"Down"}, "editor-rich-save", "qvr editor: Save Personality, leaving the editor",
         "Save Personality", {SAVE_PATH}},
        {{"F1"}, "editor-rich-save-exists", "qvr editor: Save Personality over a file that exists",
         "Y", {SAVE_PATH}},
        {{"=n"}, "editor-rich-not-saved", "qvr editor: back in the editor after No to the question",
         "Type-K7 Decodes", {}},
        {{"Esc"}, "editor-rich-save", "qvr editor: Save Personality, leaving the editor",
         "Save Personality", {SAVE_PATH}},
        {{"F2"}, "qvr-directory", "qvr: the directory screen", "Exit", {DIRECTORY_PATH}},
    });
}

// The editor on a new personality, and what a typed value changes on it.
TEST_F(GoldenQvr, EditorScreensOfANewPersonality)
{
    start();
    // 100 lies outside the band split, and 16384 is one more than the greatest A.N.I. code, 16383.
    // Screens closed after the frequency is typed again return to editor-new-channel-1-again, a
    // golden file separate from editor-new-channel-1. The emergency stop sends seven entries in
    // one go, and just the screen after Tab is compared.
    walk({
        {{"F4"}, "editor-new-decode", "qvr editor: a new personality (F4 New), decodes",
         "Channel Data Screen", {}},
        {{"F1"}, "editor-new-crystal", "qvr editor: a new personality, crystals", "Xtal", {}},
        {{"F1"}, "editor-new-decode", "qvr editor: a new personality (F4 New), decodes",
         "Type-K7 Decodes", {}},
        {{"=151.025", "Enter"}, "editor-new-channel-1", "qvr editor: a transmit frequency typed on channel 1",
         "151.02500", {}},
        {{"Ctrl-X", "=100", "Enter"}, "editor-new-frequency-refused",
         "qvr editor: a frequency outside the band split", "Press enter to continue.", {}},
        {{"Enter"}, "editor-new-frequency-typed", "qvr editor: the refused frequency after the message",
         "Type-K7 Decodes", {}},
        {{"Ctrl-X", "=151.025", "Enter"}, "editor-new-channel-1-again",
         "qvr editor: the frequency typed again", "151.02500", {}},
        {{"F4"}, "editor-new-text", "qvr editor: the text window of a new personality",
         "Text Window", {}},
        {{"Esc"}, "editor-new-channel-1-again", "qvr editor: the frequency typed again",
         "Type-K7 Decodes", {}},
        {{"F5"}, "editor-new-program", "qvr editor: Program Radio (F5)",
         "Are you sure: Yes - Press F1", {}},
        {{"Esc"}, "editor-new-channel-1-again", "qvr editor: the frequency typed again",
         "Type-K7 Decodes", {}},
        {{"F6"}, "editor-new-tone", "qvr editor: the tone table of a new personality",
         "Type-K7 Tone Table", {}},
        {{"Esc"}, "editor-new-channel-1-again", "qvr editor: the frequency typed again",
         "Type-K7 Decodes", {}},
        {{"F7"}, "editor-new-options", "qvr editor: Radio Options of a new personality",
         "Radio Options", {}},
        {{"F6"}, "editor-new-scan", "qvr editor: Scan Options of a new personality", "Scan Options",
         {}},
        {{"Esc"}, "editor-new-options", "qvr editor: Radio Options of a new personality",
         "Radio Options", {}},
        {{"F7"}, "editor-new-ani", "qvr editor: A.N.I. Options of a new personality",
         "A.N.I. Options", {}},
        {{"Ctrl-X", "=16384", "Enter"}, "editor-new-ani-refused",
         "qvr editor: an A.N.I. code over its maximum", "Maximum value is 16383", {}},
        {{"Enter"}, "editor-new-ani-typed", "qvr editor: the refused A.N.I. code after the message",
         "A.N.I. Options", {}},
        {{"Ctrl-X", "=7", "Enter", "Enter", "Enter", "Enter", "Tab"}, "editor-new-ani-emergency",
         "qvr editor: the emergency function switched on (Tab)", "How many repeat xmits", {}},
        {{"Esc"}, "editor-new-options", "qvr editor: Radio Options of a new personality",
         "Radio Options", {}},
        {{"F8"}, "editor-new-dial", "qvr editor: the dialing table of a new personality",
         "Automatic Dialing Table", {}},
        {{"Esc"}, "editor-new-options", "qvr editor: Radio Options of a new personality",
         "Radio Options", {}},
        {{"Esc"}, "editor-new-channel-1-again", "qvr editor: the frequency typed again",
         "Type-K7 Decodes", {}},
        {{"Esc"}, "editor-new-save", "qvr editor: Save Personality of a new personality",
         "Save Personality", {SAVE_PATH}},
        {{"F2"}, "qvr-directory", "qvr: the directory screen", "Exit", {DIRECTORY_PATH}},
    });
}

// Maintenance's transfers against a simulated radio: the tracking data read
// from it, the box of a write, and the boxes of a read the radio breaks off
// (its box stays while the link waits for the rest).
TEST_F(GoldenQvr, MaintenanceTransfers)
{
    // Replaces the ports SetUp wrote: COM1 now names the path that the simulated radio is given as
    // its link.
    testutil::write_file(qvr.work("qvr.ports"), "COM1=" + qvr.work("com1") + "\n");
    // A record of 70 bytes: 20 that count up from 100 to 119, then 50 zeros.
    std::string record;
    for (int i = 0; i < 20; ++i)
        record += static_cast<char>(100 + i);
    record.append(50, '\0');
    // Goes to qvr's own folder, the one maintenance lists, not to the working folder.
    testutil::write_file(qvr.program("COUNT.TRK"), record);
    auto radio = std::make_unique<testutil::SimProcess>();
    // Captures radio by reference, so once the pointer is replaced the same call starts the new
    // process. Both runs get the same link and memory file.
    auto start_radio = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args{"--link", qvr.work("com1"), "--memory", qvr.work("memory")};
        args.insert(args.end(), options.begin(), options.end());
        return radio->start(args, qvr.work("com1"), qvr.work("radio.out"));
    };
    ASSERT_TRUE(start_radio({"--band", "1"}));
    start();
    const std::vector<Mask> tracking = {TRACKING_PATH};
    // The values read are left unsaved with F2, so the list must still match
    // maintenance-files-count. The last stop has no keys: the box about the finished write has to
    // go away by itself.
    walk({
        {{"F3"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry",
         {DIRECTORY_PATH}},
        {{"F2"}, "maintenance-warning", "qvr maintenance: the warning (F2 of the utility keys)",
         "AUTHORIZED SERVICE PERSONNEL ONLY", {DIRECTORY_PATH}},
        {{"F1"}, "maintenance-files-count", "qvr maintenance: a tracking file listed", "COUNT",
         tracking},
        {{"F6"}, "maintenance-data-read", "qvr maintenance: the tracking data read (F6) from a radio",
         "QVR Tracking Data", {}},
        {{"Esc"}, "maintenance-save-read", "qvr maintenance: Save File of the values read",
         "Save  File", {}},
        {{"F2"}, "maintenance-files-count", "qvr maintenance: a tracking file listed", "Exit",
         tracking},
        {{"F5"}, "maintenance-write-count", "qvr maintenance: Write (F5) of the listed file",
         "Program Tracking Data", tracking},
        {{"F1"}, "maintenance-written", "qvr maintenance: the tracking data written",
         "Tracking data written.", tracking},
        {{}, "maintenance-files-count", "qvr maintenance: a tracking file listed", "Exit",
         tracking},
    });
    // The first radio is stopped before another is started on the same link; a result other than 0
    // ends the test here.
    ASSERT_EQ(radio->stop(), 0);
    radio = std::make_unique<testutil::SimProcess>();
    ASSERT_TRUE(start_radio({"--cut-readback", "100"}));
    // The same qvr goes on from the tracking files, where the first walk ended. The progress
    // changes while its box stands, so row 15 is masked from column 11 to 69 (11 + 59 - 1), and
    // the cursor with it; the column and width of a cursor mask have no effect. The failure box
    // comes without a key, and two presses of Enter then clear the two messages.
    walk({
        {{"F6"}, "maintenance-reading", "qvr maintenance: Read (F6), the radio silent after a part",
         "Reading radio tracking data.",
         {TRACKING_PATH, {15, 11, 59, "the progress, which counts on"},
          {golden::CURSOR_ROW, 0, 0, "it follows the progress"}}},
        {{}, "maintenance-read-failed", "qvr maintenance: the read broken off",
         "Read failed. Check Connection.", tracking},
        {{"Enter"}, "maintenance-check-connections", "qvr maintenance: the link's message after a failure",
         "Error - Check Connections.", tracking},
        {{"Enter"}, "maintenance-files-after-failed-read",
         "qvr maintenance: the tracking files after the failed read", "Exit", tracking},
    });
}

// The History utility of a file with transfers in the database.
TEST_F(GoldenQvr, HistoryOfAFile)
{
    std::string db = qvr.work("history.sqlite");
    // history_record() runs in the test process, not in qvr, so the variable has to be set here
    // before the first event is recorded.
    setenv("QVR_HISTORY", db.c_str(), 1);
    // The two times lie on either side of midnight UTC, so the dates they fall on depend on the
    // time zone; qvr is therefore started with TZ=UTC.
    const struct {
        const char* mode;
        int64_t started_ms;
        const char* outcome;
    } events[] = {
        {"write", 1766613600000, "done"},          // 2025-12-24 22:00 UTC
        {"read", 1766620800000, "read failed"},    // 2025-12-25 00:00 UTC
    };
    // Both events carry the fingerprint that is given the label below, and the file name of a
    // personality SetUp wrote. A different fingerprint there would leave "Unit 7" off these
    // transfers.
    for (const auto& e : events) {
        HistoryEvent event;
        event.program = "qvrwt";
        event.mode = e.mode;
        event.file_name = "RICH.QVR";
        event.started_ms = e.started_ms;
        event.fingerprint = "0123456789ab";
        event.outcome = outcome_from_name(e.outcome);
        history_record(event);
    }
    history_set_label("0123456789ab", "Unit 7");
    // The test process is done with the database; qvr gets its path through start() instead.
    setenv("QVR_HISTORY", "off", 1);
    start({{"QVR_HISTORY", db}, {"TZ", "UTC"}});
    // The events belong to RICH.QVR, so typing new leads to the message about no transfers
    // although NEW.QVR exists. The History stops have no masks, so the database's path, with its
    // random part, must not appear on them.
    walk({
        {{"F3"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry",
         {DIRECTORY_PATH}},
        {{"F4"}, "qvr-history", "qvr: History (F4), the transfers of a file", "Unit 7", {}},
        {{"F2"}, "qvr-history-backup", "qvr: History, the backup switched on (F2)",
         "writing (F2): On", {}},
        {{"Ctrl-X", "=new", "F1"}, "qvr-history-none", "qvr: History of a file without transfers",
         "No radio transfers recorded", {}},
        {{"Esc"}, "qvr-utility", "qvr: the directory with the utility keys (F3)", "Histry",
         {DIRECTORY_PATH}},
    });
}

}  // namespace
