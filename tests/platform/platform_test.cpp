// The Linux layer: the case rule for file names, atomic saves, text reading,
// directory listings, the date and the clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <regex>

#include "tests/testutil.h"
#include "platform/platform.h"
#include "platform/terminate.h"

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
    // Zeroed and three bytes longer than the file, so fread stops after 5 bytes and the text still
    // ends in a NUL for the string comparison below.
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
    std::fclose(f);
    EXPECT_STREQ(buf, "12345");
    // The result carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(resolve_path(dir / "DATA.QVR"), dir / "Data.Qvr");

    EXPECT_TRUE(file_delete(dir / "DATA.QVR"));
    EXPECT_TRUE(dir.names().empty());
    EXPECT_FALSE(file_exists(dir / "DATA.QVR"));
    // -1 stands for a missing file, since 0 is the length of an empty one.
    EXPECT_EQ(file_length(dir / "DATA.QVR"), -1);
    EXPECT_FALSE(file_delete(dir / "DATA.QVR"));
}

TEST(CaseRule, ExactNameFirstAndNoGuessBetweenTwo)
{
    TempDir dir;
    write_file(dir / "a.txt", "lower");
    // The texts differ in length, 5 and 6 bytes, so the length alone tells which file was reached.
    // This needs a file system that keeps both spellings apart.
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
    // Reading under the old spelling shows that the save looked up SAVED.qvr first and replaced
    // Saved.QVR; the listing shows that no second spelling appeared.
    EXPECT_EQ(read_file(dir / "Saved.QVR"), "yz");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"New.Lst", "Saved.QVR"}));

    ::mkdir((dir / "Sub").c_str(), 0755);
    // The case rule finds directories too, but the file functions treat one like a missing file,
    // with length -1.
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
    // A save that swaps in a new file also brings that file's own mode, so the old 0600 has to be
    // carried over to it.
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
    // lstat reports on the link itself; stat would follow it and describe REAL.LST.
    ASSERT_EQ(::lstat((dir / "LINK.LST").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));   // the link itself is kept
    ASSERT_TRUE(file_write_output(dir / "NEW.LST", "fresh", 5));
    EXPECT_EQ(read_file(dir / "NEW.LST"), "fresh");
    // A missing folder is not created: the save fails and leaves the reason in errno.
    EXPECT_FALSE(file_write_output(dir / "NO-DIR/X.LST", "x", 1));
    EXPECT_EQ(errno, ENOENT);
}

TEST(Text, CarriageReturnsBeforeLineFeedsAndCtrlZ)
{
    // Ctrl-Z (0x1A) ends the text, and everything after it is dropped. In "\r\r\n" just the second
    // CR stands before the LF, so one CR remains. The literal with "after" is split in two because
    // the hex escape would otherwise swallow the letters a and f as further digits.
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
        // A leading dot marks an entry as hidden but does not keep it from matching, and a
        // directory is listed like a file. five.QVR.bak stays out because the pattern has to reach
        // the end of the name.
        EXPECT_EQ(e.is_directory, e.name == "SUB.QVR") << e.name;
        EXPECT_EQ(e.hidden, e.name == ".hidden.QVR") << e.name;
    }
    // The order of a directory listing is not fixed, so the names are sorted by byte value: the
    // dot first, then capitals, then small letters, which puts "Three.Qvr" before "two.qvr".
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
    // A bare name gives "." and not an empty string, so the result can still be used as a
    // directory.
    EXPECT_EQ(path_dir("C.QVR"), ".");
    EXPECT_EQ(path_dir("/C.QVR"), "/");
    EXPECT_EQ(path_name("dir/"), "");
}

TEST(Clock, DateAndCentiseconds)
{
    // Midnight may pass while the date is fetched, so the time is taken on both sides and either
    // day is accepted.
    std::time_t before = std::time(nullptr);
    std::string today = today_mmddyy();
    std::time_t after = std::time(nullptr);
    // This checks the form alone; 19/39/99 would pass too. The comparison with strftime below
    // checks the value.
    EXPECT_TRUE(std::regex_match(today, std::regex("[01][0-9]/[0-3][0-9]/[0-9][0-9]"))) << today;
    auto format = [](std::time_t t) {
        std::tm tm{};
        ::localtime_r(&t, &tm);
        char buf[16];
        std::strftime(buf, sizeof buf, "%m/%d/%y", &tm);
        return std::string(buf);
    };
    EXPECT_TRUE(today == format(before) || today == format(after)) << today;

    // 5 centiseconds are 50 ms. There is a lower bound only, because a busy machine may wake the
    // process later.
    long start = now_cs();
    delay_cs(5);
    EXPECT_GE(now_cs() - start, 5);
    // Delays of zero and below have to return, and the clock may stand still meanwhile but not run
    // backwards.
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
    // The unchanged text shows that neither refused call truncated the file, directly or through
    // the link.
    EXPECT_EQ(read_file(dir / "TARGET"), "keep");

    std::string a, b;
    int fa = file_create_unique(dir.path(), "pt", ".tmp", a);
    // The first file still exists here, so the same folder, prefix and suffix must lead to a
    // different name.
    int fb = file_create_unique(dir.path(), "pt", ".tmp", b);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    ::close(fa);
    ::close(fb);
    EXPECT_NE(a, b);
    EXPECT_EQ(path_dir(a), dir.path());
    // rfind with position 0 looks at the start only, which makes this a prefix test.
    EXPECT_EQ(path_name(a).rfind("pt", 0), 0u);
}

// --- What every save of the suite guarantees --------------------------------

namespace {

// Follows links, so the path of a link gives the inode of its target; 0 means that stat failed.
ino_t inode_of(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Does not follow the link, so a dangling one counts as well; a missing path gives false.
bool is_link(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Runs fn in a child process whose files may grow to at most limit bytes
// (a full disk for the writes of fn); returns fn's result.
bool with_file_size_limit(rlim_t limit, const std::function<bool()>& fn)
{
    // The limit cannot be raised again by an ordinary process, so it is set in a child and ends
    // with it. The child leaves through _exit, which skips the exit handlers it inherited from the
    // test program; its exit code carries the result.
    pid_t pid = ::fork();
    if (pid == 0) {
        // By default this signal kills a process that writes past the limit. Ignored, the write
        // fails with an error instead, and fn can clean up and return false.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        ::_exit(fn() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that died of a signal counts as false too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(SaveRule, ALinkIsKeptAndItsTargetReplacedWholeInItsOwnFolder)
{
    TempDir dir;
    ::mkdir((dir / "other").c_str(), 0755);
    write_file(dir / "other/REAL.LST", "old report");
    ::symlink("other/REAL.LST", (dir / "LINK.LST").c_str());
    ::symlink("LINK.LST", (dir / "CHAIN.LST").c_str());
    ::symlink("other/NEW.LST", (dir / "DANGLING.LST").c_str());
    using Save = bool (*)(const std::string&, const void*, size_t);
    for (Save save : {Save(file_write_output), Save(file_save_atomic)}) {
        for (const char* link : {"LINK.LST", "CHAIN.LST"}) {
            SCOPED_TRACE(link);
            // Taken anew before each save, because every replacement changes it.
            ino_t before = inode_of(dir / "other/REAL.LST");
            // The link's own name is the content, so the text read back shows that this save
            // reached the target, not the one before.
            ASSERT_TRUE(save(dir / link, link, std::strlen(link)));
            EXPECT_EQ(read_file(dir / "other/REAL.LST"), link);
            EXPECT_NE(inode_of(dir / "other/REAL.LST"), before);   // replaced, not written over
            EXPECT_TRUE(is_link(dir / link));
        }
        // In the first round the target does not exist and is created through the link; in the
        // second it is there and gets replaced.
        ASSERT_TRUE(save(dir / "DANGLING.LST", "made", 4));
        EXPECT_EQ(read_file(dir / "other/NEW.LST"), "made");
        EXPECT_TRUE(is_link(dir / "DANGLING.LST"));
        EXPECT_EQ(dir.names().size(), 4u);   // other/ and the three links, no new file
    }
    ::symlink("LOOP2", (dir / "LOOP1").c_str());
    ::symlink("LOOP1", (dir / "LOOP2").c_str());
    EXPECT_FALSE(file_write_output(dir / "LOOP1", "x", 1));
    // LOOP1 and LOOP2 point at each other, so following them has no end. The save must give up
    // with ELOOP and not put a file in the link's place.
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(is_link(dir / "LOOP1"));
}

TEST(SaveRule, AFullDiskLeavesTheTargetOfALinkWhole)
{
    TempDir dir;
    write_file(dir / "REAL.LST", "the old report");
    ::symlink("REAL.LST", (dir / "LINK.LST").c_str());
    // Well over the 4096 bytes allowed below, so the save fails after part of the data is written.
    const std::string big(20000, 'r');
    EXPECT_FALSE(with_file_size_limit(4096, [&] {
        return file_write_output(dir / "LINK.LST", big.data(), big.size());
    }));
    EXPECT_EQ(read_file(dir / "REAL.LST"), "the old report");
    // Just the file and its link: the partly written new file is gone.
    EXPECT_EQ(dir.names().size(), 2u);
}

TEST(SaveRule, AReadOnlyFileIsNeverReplaced)
{
    TempDir dir;
    write_file(dir / "RO.QVR", "keep");
    ::chmod((dir / "RO.QVR").c_str(), 0444);
    ::symlink("RO.QVR", (dir / "LINK.QVR").c_str());
    using Save = bool (*)(const std::string&, const void*, size_t);
    for (Save save : {Save(file_write_output), Save(file_save_atomic)})
        for (const char* name : {"RO.QVR", "ro.qvr", "LINK.QVR"}) {
            SCOPED_TRACE(name);
            // Successful calls do not reset errno, so an EACCES from the previous pass could
            // otherwise satisfy the check.
            errno = 0;
            // Renaming over a file needs write permission for the folder, not the file, so mode
            // 0444 alone would not stop a replacement. The save has to refuse by itself, also when
            // the file is reached by another case or a link.
            EXPECT_FALSE(save(dir / name, "new", 3));
            EXPECT_EQ(errno, EACCES);
        }
    EXPECT_EQ(read_file(dir / "RO.QVR"), "keep");
    EXPECT_EQ(dir.names().size(), 2u);

    // A pipe, or a link to one, is never swapped for a file.
    ::mkfifo((dir / "PIPE.QVR").c_str(), 0666);
    ::symlink("PIPE.QVR", (dir / "TO-PIPE.QVR").c_str());
    for (const char* name : {"PIPE.QVR", "TO-PIPE.QVR"}) {
        EXPECT_FALSE(file_save_atomic(dir / name, "new", 3)) << name;
        EXPECT_EQ(errno, EINVAL) << name;
    }
    struct stat st;
    ASSERT_EQ(::stat((dir / "PIPE.QVR").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(dir.names().size(), 4u);
}

TEST(SaveRule, NewFilesOfKilledSavesAreRemovedByTheNextSaveOnly)
{
    TempDir dir;
    write_file(dir / "T.QVR", "old");
    write_file(dir / ".T.QVR.123456.new", "torn");      // left by a killed save
    write_file(dir / ".T.QVR.654321.new", "in progress");
    write_file(dir / ".T.QVR.12345.new", "not ours");    // other names stay
    write_file(dir / ".U.QVR.123456.new", "another file's");
    int busy = ::open((dir / ".T.QVR.654321.new").c_str(), O_RDONLY);
    // A flock lock belongs to the open file description, not to the process, so a save that opens
    // the file anew meets the lock even in this same process. The descriptor must stay open until
    // the save returns.
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);               // a save still running
    ASSERT_TRUE(file_save_atomic(dir / "T.QVR", "new", 3));
    ::close(busy);
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    // Of the leftovers just .T.QVR.123456.new is gone: 654321 is locked, 12345 is one character
    // short of the pattern, and .U.QVR belongs to another target.
    EXPECT_EQ(names, (std::vector<std::string>{".T.QVR.12345.new", ".T.QVR.654321.new",
                                               ".U.QVR.123456.new", "T.QVR"}));
    EXPECT_EQ(read_file(dir / "T.QVR"), "new");
}

TEST(SaveRule, ASignalDuringASaveRemovesItsNewFile)
{
    TempDir dir;
    // 8 MiB, so that a save takes long enough for the signal to have a good chance of landing
    // inside one. The rounds repeat it because the moment varies.
    const std::string big(8 << 20, 'b');
    for (int round = 0; round < 3; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            at_termination([] {});   // a program with the termination handler
            // Saves without end until killed, and reports once, after the first complete save, so
            // T.QVR exists before the signal is sent.
            for (bool first = true;; first = false) {
                if (!file_save_atomic(dir / "T.QVR", big.data(), big.size()))
                    ::_exit(1);
                if (first && ::write(ready[1], "r", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(ready[1]);
        char c;
        // The parent has closed its own writing end, so a child that fails early makes read return
        // 0 here instead of blocking forever.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The child must still die of SIGTERM after the cleanup, not exit normally, so that its
        // parent can see the cause.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"T.QVR"}));
        // Whichever save was interrupted, the name holds one complete version of 8388608 bytes.
        EXPECT_EQ(file_length(dir / "T.QVR"), static_cast<long>(big.size()));
    }
}

TEST(Inputs, OnlyRegularFilesAreReadAndOpeningNeverWaits)
{
    TempDir dir;
    ::mkfifo((dir / "FIFO.BIN").c_str(), 0644);
    ::symlink("/dev/zero", (dir / "ZERO.BIN").c_str());
    write_file(dir / "REAL.BIN", "abc");
    ::symlink("REAL.BIN", (dir / "LINK.BIN").c_str());
    struct Case {
        const char* name;
        bool read;
    } cases[] = {{"FIFO.BIN", false}, {"ZERO.BIN", false}, {"REAL.BIN", true}, {"LINK.BIN", true}};
    for (const Case& c : cases) {
        // Starts with one element, and length with -7, so stale values show: a refused read must
        // empty the vector, and a successful one must set both.
        std::vector<uint8_t> bytes{1};
        long length = -7;
        errno = 0;
        // The FIFO has no writer, so a plain blocking open would hang the test here, and /dev/zero
        // has no end to read to. A link to a regular file is followed.
        EXPECT_EQ(file_read(dir / c.name, bytes, 512, &length), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(bytes.size(), 3u);
            EXPECT_EQ(length, 3);
        } else {
            EXPECT_EQ(errno, EINVAL) << c.name;
            EXPECT_TRUE(bytes.empty()) << c.name;
        }
    }
}
