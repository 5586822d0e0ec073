// qvrwt --backup keeps the radio's image before the write, and qvrtool
// restore puts it back byte for byte, only into the same radio.
#include <gtest/gtest.h>

#include <cstdlib>

#include "history/history.h"
#include "history/history_store.h"
#include "tests/tools/tool_harness.h"

namespace {

class Restore : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("QVR_HISTORY", folder.path("shop.sqlite").c_str(), 1);
        folder.write_file("com1.memory", patterned_memory());
        folder.write_personality("FLEET.QVR", sample_personality());
        Radio radio(folder, folder.com1());
        ToolRun w = folder.run("qvrwt", {"--backup", "FLEET.QVR"});
        ASSERT_EQ(w.exit_code, 1) << w.err;
        written = radio.memory();
        ASSERT_NE(written, patterned_memory());
    }
    void TearDown() override { setenv("QVR_HISTORY", "off", 1); }

    HistoryEntry event(int64_t id)
    {
        HistoryEntry e;
        EXPECT_EQ(history_find(id, e).kind, HistoryStatus::ok) << id;
        return e;
    }

    ToolFolder folder;
    std::vector<uint8_t> written;
};

}  // namespace

TEST_F(Restore, BackupIsRecordedAndRestoredByteForByte)
{
    HistoryEntry backup = event(1);
    EXPECT_EQ(backup.event.image_before, patterned_memory());
    EXPECT_EQ(backup.event.image_written, written);
    EXPECT_EQ(backup.event.fingerprint, history_fingerprint(patterned_memory().data()));

    // Without a terminal it is refused unless --yes, before the port is
    // opened: no radio is needed to see that.
    ToolRun asked = folder.run("qvrtool", {"restore", "1"});
    EXPECT_EQ(asked.exit_code, 1) << asked.err;
    EXPECT_TRUE(has(asked.err, "--yes")) << asked.err;
    Radio radio(folder, folder.com1());
    ToolRun r = folder.run("qvrtool", {"restore", "1", "--yes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(radio.memory(), patterned_memory());

    HistoryEntry restore = event(2);
    EXPECT_EQ(restore.event.program + " " + restore.event.mode, "qvrtool restore");
    EXPECT_EQ(restore.event.file_name, "event 1 before");
    EXPECT_EQ(restore.event.image_before, written);
    EXPECT_EQ(restore.event.image_written, patterned_memory());
    EXPECT_EQ(restore.event.image_read, patterned_memory());
    EXPECT_EQ(outcome_name(restore.event.outcome), std::string("done"));
}

TEST_F(Restore, AnotherRadioIsRefusedUnlessForced)
{
    std::vector<uint8_t> other = patterned_memory();
    other[300] ^= 0x5A;   // alignment byte: another radio
    folder.write_file("com1.memory", other);
    {
        Radio radio(folder, folder.com1());
        ToolRun r = folder.run("qvrtool", {"restore", "1", "--yes"});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_TRUE(has(r.err, "not the one of event 1")) << r.err;
        EXPECT_EQ(radio.memory(), other);
    }
    EXPECT_EQ(outcome_name(event(2).event.outcome), std::string("refused"));

    Radio radio(folder, folder.com1());
    ToolRun r = folder.run("qvrtool", {"restore", "1", "--yes", "--force", "--written"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(radio.memory(), written);

    // Events without the image asked for, and events that do not exist.
    ToolRun missing = folder.run("qvrtool", {"restore", "2", "--written", "--yes"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_TRUE(has(missing.err, "event 2 holds no written image")) << missing.err;
    ToolRun none = folder.run("qvrtool", {"restore", "99", "--yes"});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_TRUE(has(none.err, "no event 99")) << none.err;
}
