// The qvrpt program as the main program and a user run it: arguments, the
// chosen output, exit status and what is left on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "common/text.h"
#include "tests/printer/fixture.h"
#include "tests/testutil.h"

using testutil::read_file;
using testutil::run_program;
using testutil::RunOptions;
using testutil::TempDir;
using testutil::write_file;

namespace {

const std::string qvrpt = std::string(QVR_BIN_DIR) + "/qvrpt";

// lstat does not follow links, so even a dangling symbolic link counts as something left on disk.
// Any failure of the call reads as absent.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The expected text for both standard output and an output file. The path must be spelled just as
// it was passed to the program, and no newline ends the text.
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
    RunOptions in_dir;
    // Running inside the directory lets the arguments be bare names. The heading prints the name
    // as given, and the expected files hold it without a directory.
    in_dir.cwd = dir.path();

    auto r = run_program(qvrpt, {"NEW.QVR"}, in_dir);   // found under the case rule
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, fixture("new.txt"));
    EXPECT_EQ(r.err, "");

    // Once an output is named, standard output must stay empty.
    r = run_program(qvrpt, {"rich.QVR", "RICH.LST"}, in_dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "RICH.LST"), fixture("rich.txt"));

    // Further arguments are ignored; an existing output file is replaced.
    r = run_program(qvrpt, {"NEW.QVR", "RICH.LST", "extra", "/h"}, in_dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "RICH.LST"), fixture("new.txt"));
    // The exact listing also rules out stray temporary or backup files. Capitals sort before small
    // letters here.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"RICH.LST", "new.QVR", "rich.QVR"}));

    // The personality file is never changed.
    EXPECT_EQ(read_file(dir / "rich.QVR"), fixture("rich.QVR"));
}

TEST(Qvrpt, FileOfAnotherLengthPrintsTheInvalidLines)
{
    TempDir dir;
    // The cases are cut from or added to a good fixture, so only the length can make them invalid:
    // LONG.QVR is the whole file plus one byte.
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
        // The invalid lines count as a finished printout, so the status is 0, unlike the 2 for a
        // personality that cannot be read.
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, invalid_lines(path)) << c.name;

        // OUT.LST is used again by each case. The expected lines contain the case's own path, so a
        // file left from the case before would not pass.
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
    // The two messages differ in form: a missing file gets a fixed sentence, while other read
    // errors name the program, the path and the system's reason.
    const struct {
        const char* name;
        std::string err;
    } cases[] = {
        {"MISSING.QVR", "File does not exist.\n"},
        {"FOLDER.QVR", "qvrpt: cannot read " + dir / "FOLDER.QVR" + ": Is a directory\n"},
    };
    for (const auto& c : cases) {
        // Naming an output shows the order of work: the personality has to be read before the
        // output file is created.
        auto r = run_program(qvrpt, {dir / c.name, dir / "OUT.LST"});
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_FALSE(exists(dir / "OUT.LST")) << c.name;

        r = run_program(qvrpt, {dir / c.name});
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

// The same usage line goes to standard error with status 2 when the argument is missing, and to
// standard output with status 0 when it was asked for.
TEST(Qvrpt, NoArgumentOrHelpPrintsUsage)
{
    auto r = run_program(qvrpt, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "usage: qvrpt [--pdf] personality [output]\n");

    r = run_program(qvrpt, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "usage: qvrpt [--pdf] personality [output]\n");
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
        // Status 1 stands for a failure on the output side; 2 is kept for a missing argument or an
        // unreadable personality.
        EXPECT_EQ(r.status, 1) << c.output;
        EXPECT_EQ(r.out, "") << c.output;   // the report goes nowhere else
        EXPECT_EQ(r.err, "qvrpt: cannot write " + c.output + ": " + c.reason + "\n");
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"FOLDER", "rich.QVR"}));
    // Looks inside the folder as well, because the listing above would not show a file left there.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "FOLDER"));
}

TEST(Qvrpt, AReadOnlyOutputIsNeverReplaced)
{
    TempDir dir;
    write_file(dir / "rich.QVR", fixture("rich.QVR"));
    write_file(dir / "RO3.LST", "kept\n");
    ::chmod((dir / "RO3.LST").c_str(), 0444);
    // On POSIX systems a rename may replace a read-only file, since only the directory's
    // permission counts. A program that writes a new file and renames it must therefore check the
    // old one itself to give this error.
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
    // Writing past the process's file size limit raises SIGXFSZ, which by default kills the
    // program. Status 1 with "File too large" shows that the write came back as an error and was
    // handled.
    limited.file_size_limit = 2048;
    auto r = run_program(qvrpt, {dir / "rich.QVR", dir / "OUT.LST"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qvrpt: cannot write " + (dir / "OUT.LST") + ": File too large\n");
    EXPECT_EQ(read_file(dir / "OUT.LST"), "previous printout\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"OUT.LST", "rich.QVR"}));   // no temp file
}

TEST(Qvrpt, DevicesAreWrittenInPlace)
{
    TempDir dir;
    write_file(dir / "rich.QVR", fixture("rich.QVR"));
    // A device must be opened and written as it is; putting a new file in its place would destroy
    // the device entry.
    auto r = run_program(qvrpt, {dir / "rich.QVR", "/dev/null"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");

    // /dev/full opens normally and fails on writing with "No space left on device", so the error
    // has to be caught after the open succeeded.
    r = run_program(qvrpt, {dir / "rich.QVR", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qvrpt: cannot write /dev/full: No space left on device\n");

    // The same failure on standard output. Buffered output may fail only when it is flushed, so
    // the exit status cannot be settled before that.
    RunOptions full_stdout;
    full_stdout.stdout_path = "/dev/full";
    r = run_program(qvrpt, {dir / "rich.QVR"}, full_stdout);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qvrpt: cannot write standard output: No space left on device\n");
}

namespace {

// A page's lines without blanks at their ends, leading empty lines and the
// page's common indentation: what a text extractor keeps of a page.
std::vector<std::string> page_lines(const std::string& page)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The test is <= so that the piece after the last newline is taken too, even an empty one:
    // "a\n" gives "a" and "". The next start is then past the end and stops the loop.
    while (start <= page.size()) {
        size_t end = page.find('\n', start);
        if (end == std::string::npos)
            end = page.size();
        std::string line = page.substr(start, end - start);
        // For a line of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, which
        // erases the whole line.
        line.erase(line.find_last_not_of(' ') + 1);
        // An empty line is dropped only while nothing has been kept yet. Later ones stay, so gaps
        // inside a page are compared as well.
        if (!line.empty() || !lines.empty())
            lines.push_back(line);
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    // npos is the largest size_t, so the first line with text replaces it. If no line has text the
    // list is already empty and npos is not used below.
    size_t indent = std::string::npos;
    for (const std::string& line : lines)
        if (!line.empty())
            indent = std::min(indent, line.find_first_not_of(' '));
    // Removes the same amount from each line, so relative columns survive: indents of 3 and 5
    // become 0 and 2.
    for (std::string& line : lines)
        if (!line.empty())
            line.erase(0, indent);
    return lines;
}

// Pages as a printer puts them: a form feed or 66 lines end a page.
std::vector<std::vector<std::string>> printer_pages(const std::string& text)
{
    std::vector<std::string> pages(1);
    int lines = 0;
    for (char c : text) {
        // Each newline is counted here, but only the 66th is swallowed as a page break; the others
        // fall through to the last branch and stay in the page.
        if (c == '\n' && ++lines == 66) {
            pages.emplace_back();
            lines = 0;
        } else if (c == '\f') {
            pages.emplace_back();
            lines = 0;
        } else {
            pages.back() += c;
        }
    }
    // Pages without text are dropped. The report ends in a form feed, which opens one last page
    // with nothing on it.
    std::vector<std::vector<std::string>> out;
    for (const std::string& page : pages)
        if (!page_lines(page).empty())
            out.push_back(page_lines(page));
    return out;
}

// Picks one value from pdfinfo's "key:   value" lines, without the padding blanks. A missing key
// gives an empty string, so the caller's comparison fails and nothing throws.
std::string pdf_info(const std::string& pdf, const std::string& key)
{
    std::string info = run_program("/usr/bin/pdfinfo", {pdf}).out;
    size_t at = info.find(key + ":");
    if (at == std::string::npos)
        return "";
    size_t value = info.find_first_not_of(' ', at + key.size() + 1);
    return info.substr(value, info.find('\n', value) - value);
}

}  // namespace

// The PDF holds the text report's lines and pages; its text, read back by
// pdftotext at the font's character width (10 points of DejaVu Sans Mono:
// 6.02 points), is the report's, with CP437 letters and box drawing as
// their characters.
TEST(Qvrpt, PdfHoldsTheReportPageForPage)
{
    TempDir dir;
    std::string rich = fixture("rich.QVR");
    size_t at = rich.find("Last line #7");
    // Fatal, because replace would throw if the text were not found.
    ASSERT_NE(at, std::string::npos);
    // Twelve bytes replace twelve, so the file keeps its length and still loads. The literal is
    // split after \x81 because a hex escape takes in every hex digit that follows, and b and e are
    // such digits.
    rich.replace(at, 12, "\x81" "ber \xC9\xCD\xBB #7 ");   // "über ╔═╗ #7 "
    write_file(dir / "rich.QVR", rich);
    RunOptions in_dir;
    in_dir.cwd = dir.path();
    // The program's own text report is the reference for the PDF, so the test compares its two
    // outputs with each other.
    std::string text = run_program(qvrpt, {"rich.QVR"}, in_dir).out;
    // The CP437 byte must reach the text report unconverted; otherwise the conversion below would
    // start from the wrong text.
    ASSERT_NE(text.find("\x81" "ber"), std::string::npos);

    auto r = run_program(qvrpt, {"rich.QVR", "out.pdf"}, in_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto extracted = run_program("/usr/bin/pdftotext", {"-layout", "-fixed", "6.02", dir / "out.pdf", "-"});
    ASSERT_EQ(extracted.status, 0);
    std::vector<std::vector<std::string>> got;
    size_t start = 0;
    // pdftotext ends each page with a form feed, so each one found closes a page.
    for (size_t ff; (ff = extracted.out.find('\f', start)) != std::string::npos; start = ff + 1)
        got.push_back(page_lines(extracted.out.substr(start, ff - start)));

    std::string unicode = cp437_to_utf8(text);
    auto want = printer_pages(unicode);
    // Guards the comparison that follows: two empty lists would be equal as well.
    EXPECT_EQ(want.size(), 2u);
    EXPECT_EQ(got, want);
    // Searches the raw extraction, since page_lines has taken the common indentation off the
    // compared pages.
    EXPECT_NE(extracted.out.find("   über ╔═╗ #7"), std::string::npos);
    EXPECT_EQ(pdf_info(dir / "out.pdf", "Title").rfind("Personality rich.QVR - ", 0), 0u);
    EXPECT_EQ(pdf_info(dir / "out.pdf", "Pages"), "2");
}

// --pdf or the .pdf ending in any case makes the PDF, to a file or to
// standard output, on the paper the system names.
TEST(Qvrpt, PdfByOptionOrNameOnTheSystemsPaper)
{
    TempDir dir;
    write_file(dir / "rich.QVR", fixture("rich.QVR"));
    RunOptions in_dir;
    in_dir.cwd = dir.path();
    // The first case asks for a PDF by the name's ending, in capitals; the second by the option,
    // although the output is called .TXT. The sizes are in points: A4 is 210 by 297 mm, letter 8.5
    // by 11 inches.
    const struct {
        const char* paper;
        std::vector<std::string> args;
        std::string pdf;
        const char* size;
    } cases[] = {
        {"a4", {"rich.QVR", "RICH.PDF"}, "RICH.PDF", "595.276 x 841.89 pts (A4)"},
        {"letter", {"--pdf", "rich.QVR", "RICH.TXT"}, "RICH.TXT", "612 x 792 pts (letter)"},
    };
    for (const auto& c : cases) {
        ::setenv("PAPERSIZE", c.paper, 1);
        // The program sees the paper through the environment it inherits. The checks in this loop
        // are not fatal, so the unsetenv after it is reached even when a case fails.
        auto r = run_program(qvrpt, c.args, in_dir);
        EXPECT_EQ(r.status, 0) << c.paper << r.err;
        EXPECT_EQ(read_file(dir / c.pdf).rfind("%PDF-", 0), 0u) << c.paper;
        EXPECT_EQ(pdf_info(dir / c.pdf, "Page size"), c.size);
    }
    ::unsetenv("PAPERSIZE");

    // Copied from in_dir to keep the working directory, so that the bare name rich.QVR is still
    // found.
    RunOptions to_file = in_dir;
    to_file.stdout_path = dir / "stdout.pdf";
    EXPECT_EQ(run_program(qvrpt, {"--pdf", "rich.QVR"}, to_file).status, 0);
    EXPECT_EQ(pdf_info(dir / "stdout.pdf", "Pages"), "2");
}
