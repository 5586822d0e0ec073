/*
 * Checks how a record is saved: its exact bytes replace the old file, and a failure returns a
 * message and leaves the old file as it was. The folder listing shows that no helper file stays
 * behind, after success or after a full disk.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/testutil.h"
#include "ui/record_save.h"

TEST(RecordSave, WritesExactlyTheRecord)
{
    testutil::TempDir dir;
    const unsigned char record[5] = {0, 1, 0xFF, '\n', 0x1A};
    testutil::write_file(dir / "OLD.TRK", "previous content, longer");
    EXPECT_EQ(record_save_problem(dir / "OLD.TRK", record, sizeof record), nullptr);
    // The length is given because the record starts with a zero byte, which would otherwise end
    // the string at once.
    EXPECT_EQ(testutil::read_file(dir / "OLD.TRK"), std::string("\0\1\xFF\n\x1A", 5));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"OLD.TRK"});
}

TEST(RecordSave, UnwritablePlaceCannotBeOpened)
{
    testutil::TempDir dir;
    const char record[3] = {1, 2, 3};
    EXPECT_STREQ(record_save_problem(dir / "no/such/dir/A.TRK", record, 3), "Could not open file.");
    ::mkdir((dir / "A.TRK").c_str(), 0755);
    EXPECT_STREQ(record_save_problem(dir / "A.TRK", record, 3), "Could not open file.");
    testutil::write_file(dir / "RO.TRK", "old");
    ::chmod((dir / "RO.TRK").c_str(), 0444);
    // The lower-case name must find RO.TRK and stop at its read-only mode, not create a second
    // file beside it.
    EXPECT_STREQ(record_save_problem(dir / "ro.trk", record, 3), "Could not open file.");
    EXPECT_EQ(testutil::read_file(dir / "RO.TRK"), "old");
}

TEST(RecordSave, FullDiskKeepsThePreviousFileAndLeavesNothingElse)
{
    testutil::TempDir dir;
    testutil::write_file(dir / "KEEP.TRK", "old");
    // The size limit stands in for a full disk; it is set in a child so
    // that the test program itself keeps writing freely.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl;
        // 70 bytes do not fit in 10. With SIGXFSZ ignored the write returns an error instead of
        // killing the child.
        rl.rlim_cur = rl.rlim_max = 10;
        ::setrlimit(RLIMIT_FSIZE, &rl);
        const std::string record(70, 'x');
        const char* problem = record_save_problem(dir / "KEEP.TRK", record.data(), record.size());
        ::_exit(problem && std::string(problem) == "Cannot save file - disk full" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testutil::read_file(dir / "KEEP.TRK"), "old");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"KEEP.TRK"});
}
