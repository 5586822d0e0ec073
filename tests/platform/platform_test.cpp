// The Linux layer: the case rule for file names, atomic saves, text reading,
// directory listings, the date and the clock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <regex>

#include "tests/testutil.h"
#include "platform/platform.h"

using testutil::read_file;
using testutil::TempDir;
using testutil::write_file;

TEST(CaseRule, FilesAreFoundIgnoringCase)
{
    TempDir dir;
    write_file(dir / "Data.Qvr", "12345");
    EXPECT_TRUE(file_exists(dir / "DATA.QVR"));
    EXPECT_EQ(file_length(dir / "data.qvr"), 5);
    FILE* f = file_open(dir / "DATA.qvr", "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
    std::fclose(f);
    EXPECT_STREQ(buf, "12345");
    EXPECT_EQ(resolve_path(dir / "DATA.QVR"), dir / "Data.Qvr");

    EXPECT_TRUE(file_delete(dir / "DATA.QVR"));
    EXPECT_TRUE(dir.names().empty());
    EXPECT_FALSE(file_exists(dir / "DATA.QVR"));
    EXPECT_EQ(file_length(dir / "DATA.QVR"), -1);
    EXPECT_FALSE(file_delete(dir / "DATA.QVR"));
}

TEST(CaseRule, ExactNameFirstAndNoGuessBetweenTwo)
{
    TempDir dir;
    write_file(dir / "a.txt", "lower");
    write_file(dir / "A.TXT", "upper!");
    EXPECT_EQ(file_length(dir / "A.TXT"), 6);   // the exact name wins
    EXPECT_EQ(file_length(dir / "a.txt"), 5);
    EXPECT_FALSE(file_exists(dir / "A.txt"));   // two candidates: neither is taken
    EXPECT_FALSE(file_delete(dir / "A.txt"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"A.TXT", "a.txt"}));
}

TEST(CaseRule, NewFilesKeepTheirNameAndDirectoriesAreNoFiles)
{
    TempDir dir;
    FILE* f = file_open(dir / "New.Lst", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_TRUE(file_save_atomic(dir / "Saved.QVR", "x", 1));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"New.Lst", "Saved.QVR"}));
    // An atomic save under another case replaces the existing file.
    ASSERT_TRUE(file_save_atomic(dir / "SAVED.qvr", "yz", 2));
    EXPECT_EQ(read_file(dir / "Saved.QVR"), "yz");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"New.Lst", "Saved.QVR"}));

    ::mkdir((dir / "Sub").c_str(), 0755);
    EXPECT_FALSE(file_exists(dir / "SUB"));
    EXPECT_EQ(file_length(dir / "sub"), -1);
    EXPECT_TRUE(is_directory(dir / "SUB"));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(file_read(dir / "Sub", bytes, 10));
}

TEST(AtomicSave, KeepsPermissionsAndLeavesNoTempFile)
{
    TempDir dir;
    write_file(dir / "T.QVR", "old");
    ::chmod((dir / "T.QVR").c_str(), 0600);
    ASSERT_TRUE(file_save_atomic(dir / "T.QVR", "new", 3));
    struct stat st;
    ASSERT_EQ(::stat((dir / "T.QVR").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(dir / "T.QVR"), "new");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"T.QVR"}));
}

TEST(OutputFile, RegularFilesAreReplacedLinksWrittenThrough)
{
    TempDir dir;
    write_file(dir / "REAL.LST", "old");
    ::symlink("REAL.LST", (dir / "LINK.LST").c_str());
    ASSERT_TRUE(file_write_output(dir / "LINK.LST", "via link", 8));
    EXPECT_EQ(read_file(dir / "REAL.LST"), "via link");
    struct stat st;
    ASSERT_EQ(::lstat((dir / "LINK.LST").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));   // the link itself is kept
    ASSERT_TRUE(file_write_output(dir / "NEW.LST", "fresh", 5));
    EXPECT_EQ(read_file(dir / "NEW.LST"), "fresh");
    EXPECT_FALSE(file_write_output(dir / "NO-DIR/X.LST", "x", 1));
    EXPECT_EQ(errno, ENOENT);
}

TEST(Text, CarriageReturnsBeforeLineFeedsAndCtrlZ)
{
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"one\r\ntwo\r\n", "one\ntwo\n"},
        {"unix\nlines\n", "unix\nlines\n"},
        {"lone\rcr\r", "lone\rcr\r"},          // only a CR before LF is dropped
        {"a\r\r\nb", "a\r\nb"},
        {std::string("end\x1A" "after\r\n"), "end"},
        {std::string("\x1A"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_from_bytes(c.bytes), c.text) << c.bytes;

    TempDir dir;
    write_file(dir / "HELP.TXT", "Line 1\r\nLine 2\r\n\x1A\r\n garbage");
    std::string text;
    ASSERT_TRUE(text_read(dir / "help.txt", text));
    EXPECT_EQ(text, "Line 1\nLine 2\n");
    EXPECT_FALSE(text_read(dir / "MISSING.TXT", text));
}

TEST(Directory, ListsMatchingNamesIgnoringCase)
{
    TempDir dir;
    for (const char* name : {"ONE.QVR", "two.qvr", "Three.Qvr", "four.txt", "five.QVR.bak",
                             ".hidden.QVR"})
        write_file(dir / name, "");
    ::mkdir((dir / "SUB.QVR").c_str(), 0755);
    std::vector<DirEntry> entries;
    ASSERT_TRUE(directory_list(dir.path(), "*.QVR", entries));
    std::vector<std::string> names;
    for (const DirEntry& e : entries) {
        names.push_back(e.name);
        EXPECT_EQ(e.is_directory, e.name == "SUB.QVR") << e.name;
        EXPECT_EQ(e.hidden, e.name == ".hidden.QVR") << e.name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.QVR", "ONE.QVR", "SUB.QVR", "Three.Qvr",
                                               "two.qvr"}));
    EXPECT_FALSE(directory_list(dir / "missing", "*.QVR", entries));
}

TEST(Directory, PatternMatching)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.QVR", "a.qvr", true},   {"*.QVR", ".QVR", true},   {"*.QVR", "a.qv", false},
        {"*.TRK", "x.trk", true},   {"?.QVR", "ab.QVR", false}, {"??.QVR", "ab.qvr", true},
        {"*", "", true},            {"a*b*c", "AxxBxxC", true}, {"a*b*c", "axxbxx", false},
        {"*.QVR", "a.QVR.bak", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Paths, DirectoryAndName)
{
    EXPECT_EQ(path_dir("a/b/C.QVR"), "a/b");
    EXPECT_EQ(path_name("a/b/C.QVR"), "C.QVR");
    EXPECT_EQ(path_dir("C.QVR"), ".");
    EXPECT_EQ(path_dir("/C.QVR"), "/");
    EXPECT_EQ(path_name("dir/"), "");
}

TEST(Clock, DateAndCentiseconds)
{
    std::time_t before = std::time(nullptr);
    std::string today = today_mmddyy();
    std::time_t after = std::time(nullptr);
    EXPECT_TRUE(std::regex_match(today, std::regex("[01][0-9]/[0-3][0-9]/[0-9][0-9]"))) << today;
    auto format = [](std::time_t t) {
        std::tm tm{};
        ::localtime_r(&t, &tm);
        char buf[16];
        std::strftime(buf, sizeof buf, "%m/%d/%y", &tm);
        return std::string(buf);
    };
    EXPECT_TRUE(today == format(before) || today == format(after)) << today;

    long start = now_cs();
    delay_cs(5);
    EXPECT_GE(now_cs() - start, 5);
    long t = now_cs();
    delay_cs(0);
    delay_cs(-3);
    EXPECT_GE(now_cs(), t);
}

TEST(TempFiles, CreatedExclusivelyNeverThroughALink)
{
    TempDir dir;
    write_file(dir / "TARGET", "keep");
    ::symlink("TARGET", (dir / "LINK").c_str());
    EXPECT_LT(file_create_exclusive(dir / "LINK"), 0);
    EXPECT_LT(file_create_exclusive(dir / "TARGET"), 0);
    EXPECT_EQ(read_file(dir / "TARGET"), "keep");

    std::string a, b;
    int fa = file_create_unique(dir.path(), "pt", ".tmp", a);
    int fb = file_create_unique(dir.path(), "pt", ".tmp", b);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    ::close(fa);
    ::close(fb);
    EXPECT_NE(a, b);
    EXPECT_EQ(path_dir(a), dir.path());
    EXPECT_EQ(path_name(a).rfind("pt", 0), 0u);
}
