// The qvrpt program as the main program and a user run it: arguments, the
// chosen output, exit status and what is left on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/testutil.h"

using testutil::read_file;
using testutil::run_program;
using testutil::RunOptions;
using testutil::TempDir;
using testutil::write_file;

namespace {

const std::string qvrpt = std::string(QVR_BIN_DIR) + "/qvrpt";

std::string fixture(const std::string& name)
{
    return read_file(std::string(QVR_FIXTURE_DIR) + "/" + name);
}

// lstat does not follow links, so even a link that leads nowhere counts as existing.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The path is the one given on the command line, printed twice, with no line end after the second.
std::string invalid_lines(const std::string& path)
{
    return "\n***  Invalid Personality  *** " + path +
           "\n***  File is not a correct Personality  *** " + path;
}

}  // namespace

TEST(Qvrpt, PrintsFixturesToStandardOutputAndToAFile)
{
    TempDir dir;
    write_file(dir / "new.QVR", fixture("new.QVR"));
    write_file(dir / "rich.QVR", fixture("rich.QVR"));
    // Running inside the folder lets the arguments be bare names. The report prints the name as
    // typed, NEW.QVR, which is what new.txt holds.
    RunOptions in_dir;
    in_dir.cwd = dir.path();

    auto r = run_program(qvrpt, {"NEW.QVR"}, in_dir);   // found under the case rule
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, fixture("new.txt"));
    EXPECT_EQ(r.err, "");

    r = run_program(qvrpt, {"rich.QVR", "RICH.LST"}, in_dir);
    EXPECT_EQ(r.status, 0);
    // With an output named, nothing goes to standard output as well.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "RICH.LST"), fixture("rich.txt"));

    // Further arguments are ignored; an existing output file is replaced.
    r = run_program(qvrpt, {"NEW.QVR", "RICH.LST", "extra", "/h"}, in_dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "RICH.LST"), fixture("new.txt"));
    // The exact listing would reveal any helper file left by the three runs.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"RICH.LST", "new.QVR", "rich.QVR"}));

    // The personality file is never changed.
    EXPECT_EQ(read_file(dir / "rich.QVR"), fixture("rich.QVR"));
}

TEST(Qvrpt, FileOfAnotherLengthPrintsTheInvalidLines)
{
    TempDir dir;
    // The cases come close on the long side, with a single byte added to a whole file, so a check
    // for a minimum length alone would not pass.
    std::string rich = fixture("rich.QVR");
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"SHORT.QVR", rich.substr(0, 1287)},
        {"LONG.QVR", rich + "x"},
        {"EMPTY.QVR", ""},
    };
    for (const Case& c : cases) {
        std::string path = dir / c.name;
        write_file(path, c.bytes);
        auto r = run_program(qvrpt, {path});
        // A file of the wrong length is still an answer that can be printed, so the exit status is
        // 0. Status 2 is kept for a personality that cannot be read.
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, invalid_lines(path)) << c.name;

        // The same output file serves all the cases, so each round after the first also has to
        // replace the text of the one before.
        std::string out = dir / "OUT.LST";
        r = run_program(qvrpt, {path, out});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(read_file(out), invalid_lines(path)) << c.name;
    }
}

// A personality that cannot be read: the reason on standard error, exit 2,
// nothing written, not even an empty output file.
TEST(Qvrpt, PersonalityThatCannotBeOpenedWritesNothing)
{
    TempDir dir;
    ::mkdir((dir / "FOLDER.QVR").c_str(), 0755);
    // In the expected text / binds tighter than +, so the path is joined first and the message
    // built around it.
    const struct {
        const char* name;
        std::string err;
    } cases[] = {
        {"MISSING.QVR", "File does not exist.\n"},
        {"FOLDER.QVR", "qvrpt: cannot read " + dir / "FOLDER.QVR" + ": Is a directory\n"},
    };
    for (const auto& c : cases) {
        auto r = run_program(qvrpt, {dir / c.name, dir / "OUT.LST"});
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        // The personality has to be read before the output is touched; otherwise an empty file
        // would be left here.
        EXPECT_FALSE(exists(dir / "OUT.LST")) << c.name;

        r = run_program(qvrpt, {dir / c.name});
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

TEST(Qvrpt, NoArgumentOrHelpPrintsUsage)
{
    // Usage printed for want of an argument is an error, on standard error with status 2. The same
    // text asked for with --help is a normal result, on standard output with status 0.
    auto r = run_program(qvrpt, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "usage: qvrpt personality [output]\n");

    r = run_program(qvrpt, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "usage: qvrpt personality [output]\n");
    EXPECT_EQ(r.err, "");
}

TEST(Qvrpt, OutputThatCannotBeCreatedIsAnError)
{
    TempDir dir;
    write_file(dir / "rich.QVR", fixture("rich.QVR"));
    ::mkdir((dir / "FOLDER").c_str(), 0755);
    struct Case {
        std::string output;
        const char* reason;
    } cases[] = {
        {dir / "NO-SUCH-DIR/OUT.LST", "No such file or directory"},
        {dir / "FOLDER", "Is a directory"},
    };
    for (const Case& c : cases) {
        auto r = run_program(qvrpt, {dir / "rich.QVR", c.output});
        // Status 1 stands for trouble with the output, so a caller can tell it from the 2 of an
        // unreadable personality.
        EXPECT_EQ(r.status, 1) << c.output;
        EXPECT_EQ(r.out, "") << c.output;   // the report goes nowhere else
        EXPECT_EQ(r.err, "qvrpt: cannot write " + c.output + ": " + c.reason + "\n");
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"FOLDER", "rich.QVR"}));
    // Nothing may be left inside the folder either, in case the name was taken as a place to put
    // the file.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "FOLDER"));
}

TEST(Qvrpt, AReadOnlyOutputIsNeverReplaced)
{
    TempDir dir;
    write_file(dir / "rich.QVR", fixture("rich.QVR"));
    write_file(dir / "RO3.LST", "kept\n");
    ::chmod((dir / "RO3.LST").c_str(), 0444);
    // Renaming a new file over this one needs only write access to the folder, so the program has
    // to respect the file's own mode for the text to survive.
    auto r = run_program(qvrpt, {dir / "rich.QVR", dir / "RO3.LST"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qvrpt: cannot write " + (dir / "RO3.LST") + ": Permission denied\n");
    EXPECT_EQ(read_file(dir / "RO3.LST"), "kept\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"RO3.LST", "rich.QVR"}));
}

TEST(Qvrpt, FailedWriteKeepsThePreviousOutputFile)
{
    TempDir dir;
    write_file(dir / "rich.QVR", fixture("rich.QVR"));
    write_file(dir / "OUT.LST", "previous printout\n");
    // The report is some 5 KB; a file size limit of 2 KB fails it midway.
    RunOptions limited;
    // The limit is hit after some of the report has been written. Had the text gone straight into
    // OUT.LST, the previous printout would already be lost.
    limited.file_size_limit = 2048;
    auto r = run_program(qvrpt, {dir / "rich.QVR", dir / "OUT.LST"}, limited);
    EXPECT_EQ(r.status, 1);
    // The program has to live to report this: by default the signal for an exceeded file size
    // would end it without a message.
    EXPECT_EQ(r.err, "qvrpt: cannot write " + (dir / "OUT.LST") + ": File too large\n");
    EXPECT_EQ(read_file(dir / "OUT.LST"), "previous printout\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"OUT.LST", "rich.QVR"}));   // no temp file
}

TEST(Qvrpt, DevicesAreWrittenInPlace)
{
    TempDir dir;
    write_file(dir / "rich.QVR", fixture("rich.QVR"));
    // A device must be opened and written itself; putting a finished file in its place would
    // replace the device.
    auto r = run_program(qvrpt, {dir / "rich.QVR", "/dev/null"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");

    // This device can be opened but fails each write, so the error has to be noticed while writing
    // and not when opening.
    r = run_program(qvrpt, {dir / "rich.QVR", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qvrpt: cannot write /dev/full: No space left on device\n");

    RunOptions full_stdout;
    // Output may sit in a buffer until it is flushed, so the program has to check that its text
    // really went out before it ends with status 0.
    full_stdout.stdout_path = "/dev/full";
    r = run_program(qvrpt, {dir / "rich.QVR"}, full_stdout);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qvrpt: cannot write standard output: No space left on device\n");
}
