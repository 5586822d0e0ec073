/*
 * Checks the steps of a printout one at a time, without the dialog: the printer's status, its
 * number, the temporary file, free space, running qvrpt and copying the text to the device. The
 * functions that look for a problem, and copy_printout, return a null pointer for success and
 * otherwise the message for the user. run_printer returns the program's exit status, or -1 if
 * nothing was started. Tests that touch files work in a temporary folder of their own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "tests/testutil.h"
#include "platform/printer_port.h"
#include "shell/printing.h"

namespace {

const std::string PERSONALITY = PRINTER_FIXTURE_DIR "/new.QVR";
// A full path, because run_printer starts nothing else.
const std::string QVRPT = QVR_BIN_DIR "/qvrpt";

}  // namespace

TEST(PrinterStatus, MessagesInTheirOrder)
{
    // Ready takes 0x80 and 0x10 together: 0x90, 0xD8 and 0xB9 have both, while either one alone
    // gets a message. 0x02 alone means an absent device, but with 0x01, 0x08 or 0x40 beside it
    // another message wins.
    struct Case {
        uint8_t status;
        const char* message;   // nullptr: ready
    } cases[] = {
        {0x90, nullptr},
        {0xD8, nullptr},
        {0xB9, nullptr},                              // ready wins over every other bit
        {0x10, "Printer not on line."},
        {0x30, "Printer not on line."},               // before paper out
        {0x38, "Out of paper."},
        {0x29, "Out of paper."},                      // before the time-out
        {0x09, "Printer timed out."},
        {0x03, "Printer timed out."},                 // before "not present"
        {0x18, "Printer busy."},
        {0x02, "Device not present."},
        {0x08, "Printer off line."},
        {0x0A, "Printer off line."},
        {0x00, "Printer error - printer not on line."},
        {0x80, "Printer error - printer not on line."},
        {0x42, "Printer error - printer not on line."},
    };
    for (const Case& c : cases) {
        const char* got = printer_status_problem(c.status);
        if (!c.message)
            EXPECT_EQ(got, nullptr) << std::hex << int(c.status);
        else
            EXPECT_STREQ(got ? got : "(ready)", c.message) << std::hex << int(c.status);
    }
}

TEST(PrinterStatus, DriverRegisterBecomesTheStatusByte)
{
    // Not busy, acknowledge and error lines high (no error), selected: ready.
    EXPECT_EQ(printer_status_from_register(0xD8), 0x90);
    // Busy, error line low (an error), paper out, not selected.
    EXPECT_EQ(printer_status_from_register(0x20), 0x68);
    // The driver's low bits never pretend a time-out or an absent device.
    EXPECT_EQ(printer_status_from_register(0xDF), 0x90);
}

TEST(PrinterStatus, MissingDeviceIsAbsentOtherFilesAreReady)
{
    testutil::TempDir dir;
    EXPECT_EQ(printer_status_byte(dir / "nothing"), PRINTER_ABSENT);
    EXPECT_STREQ(printer_status_problem(printer_status_byte(dir / "nothing")),
                 "Device not present.");
    testutil::write_file(dir / "lpt1", "");
    EXPECT_EQ(printer_status_problem(printer_status_byte(dir / "lpt1")), nullptr);
    // The pipe counts as ready although nobody reads it; it is copy_printout that refuses it
    // later.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(printer_status_problem(printer_status_byte(dir / "pipe")), nullptr);
}

TEST(PrinterNumber, ReadsLeadingDigits)
{
    // Leading blanks are skipped, and text without digits gives 0, the same as a typed 0. 5 comes
    // back as it is, so the caller has to check the range.
    struct Case {
        const char* text;
        int number;
    } cases[] = {{"1", 1}, {"4", 4}, {" 3", 3}, {"5", 5}, {"0", 0}, {"", 0}, {" ", 0}, {"x", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(printer_number(c.text), c.number) << '"' << c.text << '"';
}

TEST(PrintoutTemp, NamesFromTheProcessNumber)
{
    // The process number fills six digits and loses those above: 4194303 becomes 194303. Later
    // tries put a letter in the first place, a for 1 and z for 26, so names stay eight bytes long.
    // The literals are split because a hex escape would swallow the digits after it.
    EXPECT_EQ(printout_temp_name(1234, 0), "\x9C\xEC" "001234");
    EXPECT_EQ(printout_temp_name(1234, 1), "\x9C\xEC" "a01234");
    EXPECT_EQ(printout_temp_name(1234, 26), "\x9C\xEC" "z01234");
    EXPECT_EQ(printout_temp_name(4194303, 0), "\x9C\xEC" "194303");
}

TEST(PrintoutTemp, CreatedExclusivelyInAFolderMadeForIt)
{
    testutil::TempDir dir;
    const std::string help = dir / "HELP";
    std::string first, second;
    // The first call also makes the folder. The second finds the first name taken and moves on to
    // the next number.
    ASSERT_TRUE(printout_temp_create(help, first));
    EXPECT_EQ(first, help + "/" + printout_temp_name(::getpid(), 0));
    ASSERT_TRUE(printout_temp_create(help, second));
    EXPECT_EQ(second, help + "/" + printout_temp_name(::getpid(), 1));

    // A link planted under the next name is passed over, never opened.
    testutil::write_file(dir / "victim", "keep");
    const std::string planted = help + "/" + printout_temp_name(::getpid(), 2);
    ASSERT_EQ(::symlink((dir / "victim").c_str(), planted.c_str()), 0);
    std::string third;
    ASSERT_TRUE(printout_temp_create(help, third));
    EXPECT_EQ(third, help + "/" + printout_temp_name(::getpid(), 3));
    EXPECT_EQ(testutil::read_file(dir / "victim"), "keep");
}

TEST(PrintoutTemp, RemovedWhenASignalEndsTheProgram)
{
    testutil::TempDir dir;
    // The child dies by the signal while it owns a temporary file. It must end through _exit, or
    // it would go on running the remaining tests.
    pid_t pid = ::fork();
    if (pid == 0) {
        std::string path;
        if (!printout_temp_create(dir.path(), path))
            ::_exit(1);
        ::raise(SIGTERM);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Removing the file must not swallow the signal: the parent still has to see an end by
    // SIGTERM. Exit 1 would mean that no file was made, exit 2 that the signal did nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(dir.names().empty());

    std::string kept;
    ASSERT_TRUE(printout_temp_create(dir.path(), kept));
    printout_temp_remove(kept);
    EXPECT_TRUE(dir.names().empty());
}

TEST(FreeSpace, AskedOfTheFolderOrTheOneAboveIt)
{
    testutil::TempDir dir;
    EXPECT_EQ(free_space_problem(dir.path()), nullptr);
    EXPECT_EQ(free_space_problem(dir / "HELP"), nullptr);   // not made yet
    testutil::write_file(dir / "file", "");
    // The folder above is a plain file here, so there is no file system folder to ask and the
    // message comes back.
    EXPECT_STREQ(free_space_problem(dir / "file/HELP"), "Invalid Drive Specification");
}

TEST(CopyPrintout, LineEndsBecomeCarriageReturnLineFeed)
{
    testutil::TempDir dir;
    // A bare line feed gains a carriage return, an existing pair is not doubled, and the last line
    // stays without an end. The longer old content must be gone completely.
    testutil::write_file(dir / "text", "A\nB\r\n\nC");
    testutil::write_file(dir / "lpt", "old content that is longer");
    EXPECT_EQ(copy_printout(dir / "text", dir / "lpt"), nullptr);
    EXPECT_EQ(testutil::read_file(dir / "lpt"), "A\r\nB\r\n\r\nC");
}

TEST(CopyPrintout, MissingTextOrDevice)
{
    testutil::TempDir dir;
    testutil::write_file(dir / "text", "A\n");
    EXPECT_STREQ(copy_printout(dir / "none", dir / "lpt"), "Could not open temporary file.");
    EXPECT_STREQ(copy_printout(dir / "text", dir / "no/such/device"), "Could not open port.");
    // A pipe nobody reads is refused at once rather than waited on.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Opening a pipe for writing would normally wait for a reader, which would hang the caller
    // here.
    EXPECT_STREQ(copy_printout(dir / "text", dir / "pipe"), "Could not open port.");
}

TEST(RunPrinter, WritesWhatThePrinterProgramWrites)
{
    testutil::TempDir dir;
    ASSERT_EQ(run_printer(QVRPT, PERSONALITY, dir / "out.LST"), 0);
    // Both runs get the same personality path, since the report prints it.
    testutil::RunResult direct = testutil::run_program(QVRPT, {PERSONALITY});
    ASSERT_EQ(direct.status, 0);
    EXPECT_FALSE(direct.out.empty());
    EXPECT_EQ(testutil::read_file(dir / "out.LST"), direct.out);
}

TEST(RunPrinter, OnlyAFullPathStarts)
{
    testutil::TempDir dir;
    EXPECT_EQ(run_printer(dir / "qvrpt", PERSONALITY, dir / "out"), -1);
    // A bare name is not looked for along the search path.
    EXPECT_EQ(run_printer("true", PERSONALITY, dir / "out"), -1);
    EXPECT_FALSE(::access((dir / "out").c_str(), F_OK) == 0);
}
