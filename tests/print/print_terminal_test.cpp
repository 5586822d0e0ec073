// The Print dialog of the real qvr on a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "tests/print/cups_server.h"
#include "tests/qvr_program.h"
#include "tests/harness/term_harness.h"

namespace {

using testutil::QvrProgram;

// Screen places of the dialog (window rows 5..20, columns 20..60).
constexpr int OUTPUT_ROW = 5 + 4, OUTPUT_COL = 20 + 18;
constexpr int FILE_ROW = 5 + 6, FILE_COL = 20 + 3;

// Text at a place that can be seen: drawn, and not in its own background
// colour (a hidden field is drawn in colour 0, black on black).
bool visible(term::Terminal& t, int row, int col, const std::string& text)
{
    if (!t.has_text_at(row, col, text))
        return false;
    // The colours of the first cell stand for the whole text. A background of -1 counts as black
    // here, so colour 0 on it is hidden.
    term::Cell c = t.cell(row, col);
    return !(c.fg == c.bg || (c.fg == 0 && c.bg == -1));
}

// Waits until visible() gives the wanted answer.
bool wait_visible(term::Terminal& t, int row, int col, const std::string& text, bool wanted)
{
    // Hidden text is still drawn, so waiting for text to go would not notice it; this asks
    // visible() instead. It looks before each pump and gives up after 400 rounds.
    for (int i = 0; i < 400; ++i) {
        if (visible(t, row, col, text) == wanted)
            return true;
        t.pump(50);
    }
    return false;
}

bool is_printout_temp(const std::string& name)
{
    // The length is tested first, then the two leading bytes; the other six may be anything.
    return name.size() == 8 && name.compare(0, 2, "\x9C\xEC") == 0;
}

class PrintDialog : public ::testing::Test {
protected:
    explicit PrintDialog(bool with_printer = true) : qvr(with_printer) {}

    // Leaves every test with the dialog open for UNIT1 and Printer as the output. Each key waits
    // for the screen of the one before, since a key sent too early would go to the wrong window.
    void SetUp() override
    {
        qvr.write_ovr("QVR", 1, 0);
        testutil::write_file(qvr.work("UNIT1.QVR"),
                             testutil::read_file(PRINTER_FIXTURE_DIR "/new.QVR"));
        ASSERT_TRUE(qvr.start(t)) << t.screen_dump();
        ASSERT_TRUE(t.wait_text_anywhere("UNIT1")) << t.screen_dump();
        t.send_key("F3");
        ASSERT_TRUE(t.wait_text_anywhere("Print ")) << t.screen_dump();
        t.send_key("F6");
        ASSERT_TRUE(t.wait_text_anywhere("Print Personality")) << t.screen_dump();
        ASSERT_TRUE(t.wait_text(OUTPUT_ROW, OUTPUT_COL, "Printer")) << t.screen_dump();
        EXPECT_TRUE(t.wait_text(5 + 3, 20 + 18, "UNIT1"));
    }

    // What qvrpt writes for the personality qvr passes it.
    std::string printout()
    {
        // Runs qvrpt on its own with the same full path, because the path is printed in the
        // report's first line and the texts are compared byte for byte.
        testutil::RunResult r =
            testutil::run_program(qvr.program("qvrpt"), {qvr.work("UNIT1.QVR")});
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.out.empty());
        return r.out;
    }

    void expect_no_temporary_file()
    {
        for (const std::string& name : qvr.help_names())
            EXPECT_FALSE(is_printout_temp(name)) << "temporary printout left in HELP";
    }

    // The dialog has closed, on qvr's own screen.
    bool dialog_closed()
    {
        // The missing title alone is not enough: it would also be missing if qvr had left its full
        // screen.
        return t.wait_for(
            [&] { return t.alt_screen() && t.find_text("Print Personality").first < 0; });
    }

    // F1, then the dialog has closed.
    void print_now()
    {
        // An ASSERT that fails in here ends this helper only; the calling test carries on.
        t.send_key("F1");
        ASSERT_TRUE(dialog_closed()) << t.screen_dump();
    }

    QvrProgram qvr;
    term::Terminal t;
};

class PrintWithoutPrinterProgram : public PrintDialog {
protected:
    PrintWithoutPrinterProgram() : PrintDialog(false) {}
};

TEST_F(PrintDialog, TabStepsThroughTheOutputsAndBack)
{
    // "Printer No:" and the list of ports belong to the Printer output only, and the file field to
    // File; Tab must hide one group and show the other.
    const int PRINTER_ROW = 5 + 8, PRINTER_COL = 20 + 5, PORTS_ROW = 5 + 9, PORTS_COL = 20 + 11;
    EXPECT_TRUE(wait_visible(t, PRINTER_ROW, PRINTER_COL, "Printer No:", true)) << t.screen_dump();
    EXPECT_TRUE(wait_visible(t, PRINTER_ROW, 20 + 18, "1", true));
    t.send_key("Tab");
    // The blanks pad the word to the seven letters of "Printer", so letters left over from the
    // previous choice would fail the match.
    ASSERT_TRUE(t.wait_text(OUTPUT_ROW, OUTPUT_COL, "Screen ")) << t.screen_dump();
    EXPECT_TRUE(wait_visible(t, PRINTER_ROW, PRINTER_COL, "Printer No:", false)) << t.screen_dump();
    EXPECT_TRUE(wait_visible(t, PORTS_ROW, PORTS_COL, "1 - LPT1", false));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(OUTPUT_ROW, OUTPUT_COL, "File   ")) << t.screen_dump();
    // The field is filled in with the work folder and the personality's name with .LST, of which
    // 35 characters fit.
    std::string filled = (qvr.work_dir() + "/UNIT1.LST").substr(0, 35);
    EXPECT_TRUE(wait_visible(t, FILE_ROW, FILE_COL, filled, true)) << t.screen_dump();
    EXPECT_TRUE(wait_visible(t, PRINTER_ROW, PRINTER_COL, "Printer No:", false));
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(OUTPUT_ROW, OUTPUT_COL, "Printer")) << t.screen_dump();
    EXPECT_TRUE(wait_visible(t, PRINTER_ROW, PRINTER_COL, "Printer No:", true)) << t.screen_dump();
    EXPECT_TRUE(wait_visible(t, PORTS_ROW, PORTS_COL, "1 - LPT1", true));
    EXPECT_TRUE(wait_visible(t, FILE_ROW, FILE_COL, filled.substr(0, 5), false));
    t.send_key("F2");
    ASSERT_TRUE(dialog_closed());
}

TEST_F(PrintDialog, FileOutputIsWhatThePrinterProgramWrites)
{
    t.send_key("Tab");
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(OUTPUT_ROW, OUTPUT_COL, "File   ")) << t.screen_dump();
    // Enter goes from the output choice to the file field, and Ctrl-X empties the name filled in
    // there before a new one is typed.
    t.send_key("Enter");
    t.send_key("Ctrl-X");
    t.type("Out.lst");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Printout written to file.")) << t.screen_dump();
    ASSERT_TRUE(dialog_closed()) << t.screen_dump();
    // The typed name has no folder, so the file is expected in qvr's work folder, with the case
    // kept as typed.
    EXPECT_EQ(testutil::read_file(qvr.work("Out.lst")), printout());
    expect_no_temporary_file();
}

TEST_F(PrintDialog, FileThatCannotBeWrittenIsReported)
{
    t.send_key("Tab");
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(OUTPUT_ROW, OUTPUT_COL, "File   ")) << t.screen_dump();
    t.send_key("Enter");
    t.send_key("Ctrl-X");
    t.type("NODIR/OUT.LST");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Problem with Print")) << t.screen_dump();
    t.send_key("Enter");
    // A missing folder must be reported and not created on the way.
    EXPECT_FALSE(std::filesystem::exists(qvr.work("NODIR")));
}

TEST_F(PrintDialog, FileInALongDirectoryGoesWhereItWasFilledIn)
{
    // The directory is changed from the screen under the dialog, so the dialog that SetUp opened
    // has to close first.
    t.send_key("F2");
    ASSERT_TRUE(dialog_closed()) << t.screen_dump();
    // Folders with periods and spaces, too long for the field.
    std::string relative = "radios/customer 1.0/j.smith";
    std::string deep = qvr.work(relative);
    std::filesystem::create_directories(deep);
    testutil::write_file(deep + "/UNIT1.QVR", testutil::read_file(PRINTER_FIXTURE_DIR "/new.QVR"));
    t.send_key("F3");   // Dir
    ASSERT_TRUE(t.wait_text_anywhere("Change Directory")) << t.screen_dump();
    t.send_key("Ctrl-X");
    t.type(relative);
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_gone("Change Directory")) << t.screen_dump();
    t.send_key("F6");
    ASSERT_TRUE(t.wait_text_anywhere("Print Personality")) << t.screen_dump();
    t.send_key("Tab");
    t.send_key("Tab");
    std::string full = deep + "/UNIT1.LST";
    // A path of 35 characters or fewer would fit the field whole and leave the shortening
    // untested.
    ASSERT_GT(full.size(), 35u);
    // The field shows the path's end, never its beginning.
    std::string shown = "..." + full.substr(full.size() - 32);
    // Three periods and the last 32 characters fill the 35 columns, here "...s/customer
    // 1.0/j.smith/UNIT1.LST". The file must still go to the full path.
    ASSERT_TRUE(t.wait_text(FILE_ROW, FILE_COL, shown)) << t.screen_dump();
    print_now();
    std::string report = testutil::read_file(full);
    // rfind with position 0 matches only at the start, so the report has to begin with this line
    // and the unshortened path.
    EXPECT_EQ(report.rfind("\nPersonality: " + deep + "/UNIT1.QVR", 0), 0u) << report;
    EXPECT_FALSE(std::filesystem::exists(qvr.work("...")));
}

TEST_F(PrintDialog, ExistingFileAndNoLeavesItAsItWas)
{
    testutil::write_file(qvr.work("OLD.LST"), "keep this");
    t.send_key("Tab");
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(OUTPUT_ROW, OUTPUT_COL, "File   ")) << t.screen_dump();
    t.send_key("Enter");
    t.send_key("Ctrl-X");
    t.type("OLD.LST");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("The file already exists!...Overwrite?! (Y/N)"))
        << t.screen_dump();
    // One letter answers the question, without Enter; the dialog then closes and the old file
    // stays.
    t.type("n");
    ASSERT_TRUE(dialog_closed()) << t.screen_dump();
    EXPECT_EQ(testutil::read_file(qvr.work("OLD.LST")), "keep this");
}

TEST_F(PrintDialog, PrinterNumberFiveIsRefused)
{
    t.send_key("Enter");   // to "Printer No:"
    t.send_key("Ctrl-X");
    t.type("5");
    // The number is checked when Enter leaves the field, before anything is printed.
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_anywhere("Invalid Device Number")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_gone("Invalid Device Number"));
    EXPECT_TRUE(t.wait_text_anywhere("Print Personality")) << "the dialog stays";
}

TEST_F(PrintDialog, SerialPrinterNeedsAPresentPort)
{
    t.send_key("Enter");   // to "Printer No:"; COM1 of this test has no device
    t.send_key("Ctrl-X");
    t.type("3");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_anywhere("  Invalid port entered")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_gone("Invalid port entered"));
    EXPECT_TRUE(t.wait_text_anywhere("Print Personality")) << "the dialog stays";
}

TEST_F(PrintDialog, PrinterMappedToAFileGetsCarriageReturns)
{
    testutil::write_file(qvr.work("lpt1"), "");   // the device is there
    print_now();
    std::string expected;
    // Only line feeds gain a carriage return; a form feed goes through as it is, so "X\n\f"
    // becomes "X\r\n\f".
    for (char c : printout()) {
        if (c == '\n')
            expected += '\r';
        expected += c;
    }
    EXPECT_EQ(testutil::read_file(qvr.work("lpt1")), expected);
    expect_no_temporary_file();
}

TEST_F(PrintDialog, MissingPrinterIsNamed)
{
    // Unlike the test before, no lpt1 file is created, so the printer's device does not exist.
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Device not present.")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(dialog_closed()) << t.screen_dump();
    expect_no_temporary_file();
}

TEST_F(PrintDialog, ScreenOutputShowsThePrintoutAndLeavesNoFile)
{
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(OUTPUT_ROW, OUTPUT_COL, "Screen ")) << t.screen_dump();
    t.send_key("F1");
    // Only the first 40 characters of the path are compared, so a long work folder does not run
    // past the screen line.
    ASSERT_TRUE(t.wait_text_anywhere("Personality: " + qvr.work("UNIT1.QVR").substr(0, 40)))
        << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_gone("Personality: ")) << t.screen_dump();
    EXPECT_TRUE(t.wait_text_anywhere("Current Personalities"));
    expect_no_temporary_file();
}

TEST_F(PrintWithoutPrinterProgram, ScreenOutputReportsTheProblemAndThatNothingCanBeShown)
{
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(OUTPUT_ROW, OUTPUT_COL, "Screen ")) << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Problem with Print")) << t.screen_dump();
    t.send_key("Enter");
    // Two boxes follow each other: first the failed report, then the display that has nothing to
    // show. Each needs its own Enter.
    ASSERT_TRUE(t.wait_text_anywhere("Could not display file.")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(dialog_closed()) << t.screen_dump();
    expect_no_temporary_file();
}

// A printer program that takes its time: qvr's screen, with the dialog and
// its busy box, stays on the terminal while it runs.
TEST_F(PrintWithoutPrinterProgram, ScreenStaysWhileASlowPrinterProgramRuns)
{
    // Opening a FIFO for reading blocks until a writer opens it, so the script stands still for as
    // long as the test wants.
    const std::string fifo = qvr.work("release");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string started = qvr.work("started");
    // The script creates the started file before it blocks, and writes its report to its second
    // argument, where qvr expects the printout.
    testutil::write_file(qvr.program("qvrpt"),
                         "#!/bin/sh\n"
                         ": > '" + started + "'\n"
                         "read line < '" + fifo + "'\n"
                         "echo 'Personality: from the slow stand-in' > \"$2\"\n");
    ASSERT_EQ(::chmod(qvr.program("qvrpt").c_str(), 0755), 0);
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(OUTPUT_ROW, OUTPUT_COL, "Screen ")) << t.screen_dump();
    t.send_key("F1");
    // The file proves that the script is running; the screen alone could still be the one from
    // before the start.
    ASSERT_TRUE(t.wait_for([&] { return std::filesystem::exists(started); })) << t.screen_dump();
    // Gives a screen change caused by starting the program time to arrive before the checks.
    t.pump(100);
    EXPECT_TRUE(t.alt_screen());
    EXPECT_TRUE(t.has_text_at(2, 5, "Print")) << t.screen_dump();
    EXPECT_TRUE(t.find_text("Print Personality").first >= 0) << t.screen_dump();
    EXPECT_TRUE(t.find_text("Printout being generated").first >= 0) << t.screen_dump();
    // Releases the script; its read needs the line feed to finish the line.
    testutil::write_file(fifo, "go\n");
    ASSERT_TRUE(t.wait_text_anywhere("Personality: from the slow stand-in")) << t.screen_dump();
    t.send_key("Esc");
    ASSERT_TRUE(t.wait_text_gone("Personality: ")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text_anywhere("Current Personalities")) << t.screen_dump();
    expect_no_temporary_file();
}

TEST_F(PrintWithoutPrinterProgram, ProblemIsReportedAndNoTemporaryFileRemains)
{
    // With the device present the printer check passes, so the failure comes from the report; lpt1
    // must still be empty at the end.
    testutil::write_file(qvr.work("lpt1"), "");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Problem with Print")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_text_anywhere("Could not open temporary file.")) << t.screen_dump();
    t.send_key("Enter");
    ASSERT_TRUE(dialog_closed()) << t.screen_dump();
    expect_no_temporary_file();
    EXPECT_EQ(testutil::read_file(qvr.work("lpt1")), "");
}

TEST_F(PrintDialog, FileNamedPdfGetsThePdfOfThePrintout)
{
    t.send_key("Tab");
    t.send_key("Tab");
    ASSERT_TRUE(t.wait_text(OUTPUT_ROW, OUTPUT_COL, "File   ")) << t.screen_dump();
    t.send_key("Enter");
    t.send_key("Ctrl-X");
    // The ending in capitals must select PDF as well.
    t.type("Unit1.PDF");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Printout written to file.")) << t.screen_dump();
    ASSERT_TRUE(dialog_closed()) << t.screen_dump();
    // The "-" sends the extracted text to standard output. Finding the closing line there shows
    // that the PDF holds the printout up to its end.
    testutil::RunResult text =
        testutil::run_program("/usr/bin/pdftotext", {qvr.work("Unit1.PDF"), "-"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("End of Data"), std::string::npos) << text.out;
    expect_no_temporary_file();
}

// Print to Printer with the printers as queues of the test's own scheduler.
class PrintToQueue : public PrintDialog {
protected:
    void SetUp() override
    {
        // The scheduler has to answer before qvr starts. CUPS_SERVER is already set when cups is
        // constructed, so qvr inherits it.
        ASSERT_TRUE(cups.start());
        PrintDialog::SetUp();
    }

    // The printout as the queue gets it: CR LF lines.
    std::string printout_crlf()
    {
        std::string expected;
        for (char c : printout()) {
            if (c == '\n')
                expected += '\r';
            expected += c;
        }
        return expected;
    }

    // As a member of the derived class it is destroyed before qvr and t, so cupsd stops first.
    testutil::CupsServer cups;
};

TEST_F(PrintToQueue, QueueNamedInThePortsFileGetsTheJob)
{
    // Written while qvr is already running, so the mapping has to be read when printing, not only
    // at startup.
    qvr.write_ports("LPT1=cups:Office_Laser\n");
    t.send_key("F1");
    // The job number is 1 because each test's scheduler starts with an empty spool.
    ASSERT_TRUE(t.wait_text_anywhere("Printout sent to Office_Laser (job 1).")) << t.screen_dump();
    ASSERT_TRUE(dialog_closed()) << t.screen_dump();
    std::string expected = printout_crlf();
    // The message tells that the job was queued; its data reaches the file later, hence the wait.
    EXPECT_EQ(cups.wait_output("Office_Laser", expected.size()), expected);
    EXPECT_EQ(cups.titles("Office_Laser"), "Personality UNIT1.QVR\n");
    expect_no_temporary_file();
}

// Without an LPT1 line, the default device that does not exist gives way
// to the default destination.
TEST_F(PrintToQueue, MissingDefaultDeviceGoesToTheDefaultDestination)
{
    struct stat st;
    // On a machine with this device the fallback to the default destination would not take place.
    if (::stat("/dev/lp0", &st) == 0)
        GTEST_SKIP() << "this machine has /dev/lp0";
    // Replaces the ports file with one that names COM1 only, leaving LPT1 to its default.
    testutil::write_file(qvr.work("qvr.ports"), "COM1=" + qvr.work("com1") + "\n");
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("Printout sent to Office_Laser (job 1).")) << t.screen_dump();
    ASSERT_TRUE(dialog_closed()) << t.screen_dump();
    std::string expected = printout_crlf();
    EXPECT_EQ(cups.wait_output("Office_Laser", expected.size()), expected);
}

// Each state's message, with the queue's name under it; nothing is sent.
TEST_F(PrintToQueue, QueueStatesGiveThePrinterMessages)
{
    const struct {
        const char* queue;
        const char* message;
    } cases[] = {
        {"Stopped_Queue", "Printer off line."},
        {"Paperless", "Out of paper."},
        {"No_Such_Queue", "Device not present."},
    };
    bool first = true;
    for (const auto& c : cases) {
        qvr.write_ports(std::string("LPT1=cups:") + c.queue + "\n");
        // SetUp opened the dialog for the first case; after that it has closed, and F6 alone opens
        // it again.
        if (!first) {
            t.send_key("F6");
            ASSERT_TRUE(t.wait_text_anywhere("Print Personality")) << t.screen_dump();
        }
        first = false;
        t.send_key("F1");
        ASSERT_TRUE(t.wait_text_anywhere(c.message)) << c.queue << "\n" << t.screen_dump();
        EXPECT_TRUE(t.wait_text_anywhere(std::string("CUPS queue ") + c.queue)) << t.screen_dump();
        t.send_key("Enter");
        ASSERT_TRUE(dialog_closed()) << t.screen_dump();
        // The backend writes a title line for each job it gets, so an empty result means that none
        // reached the queue's printer.
        EXPECT_EQ(cups.titles(c.queue), "") << c.queue;
    }
    expect_no_temporary_file();
}

}  // namespace
