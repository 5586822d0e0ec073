// qvr's History utility on a terminal: the selected file's transfers from
// the database, and the backup switch the writer it runs inherits.
#include <gtest/gtest.h>

#include <cstdlib>

#include "history/history.h"
#include "history/history_store.h"
#include "tests/harness/term_harness.h"
#include "tests/testutil.h"

namespace {

const std::string QVR = std::string(QVR_BIN_DIR) + "/qvr";

TEST(HistoryView, ShowsTheSelectedFilesTransfersAndSwitchesBackups)
{
    testutil::TempDir dir;
    std::string db = dir / "history.sqlite";
    setenv("QVR_HISTORY", db.c_str(), 1);
    setenv("TZ", "UTC", 1);
    const struct {
        const char* file;
        const char* mode;
        int64_t started_ms;
        const char* outcome;
    } events[] = {
        {"/shop/FLEET.QVR", "write", 1766613600000, "done"},           // 2025-12-24 22:00
        {"OTHER.QVR", "write", 1766617200000, "done"},
        {"fleet.qvr", "read", 1766620800000, "read failed"},            // 2025-12-25 00:00
    };
    // Newer events of another file do not push the file's own out of the
    // view's eight rows.
    for (int i = 0; i < 9; ++i) {
        HistoryEvent event;
        event.program = "qvrwt";
        event.mode = "write";
        event.file_name = "NEWER.QVR";
        event.started_ms = 1766700000000 + i;
        ASSERT_EQ(history_record(event).text, "");
    }
    for (const auto& e : events) {
        HistoryEvent event;
        event.program = "qvrwt";
        event.mode = e.mode;
        event.file_name = e.file;
        event.started_ms = e.started_ms;
        event.fingerprint = "0123456789ab";
        event.outcome = outcome_from_name(e.outcome);
        ASSERT_EQ(history_record(event).text, "");
    }
    ASSERT_EQ(history_set_label("0123456789ab", "Unit 7").text, "");
    testutil::write_file(dir / "FLEET.QVR", std::string(1288, '\0'));

    term::Terminal t;
    term::RunOptions options;
    options.cwd = dir.path();
    options.env = {{"QVR_HISTORY", db}, {"TZ", "UTC"}};
    ASSERT_TRUE(t.start(QVR, {}, options));
    ASSERT_TRUE(t.wait_text(2, 5, "Directory")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text_anywhere("FLEET")) << t.screen_dump();
    t.send_key("F3");
    ASSERT_TRUE(t.wait_text_anywhere("Histry")) << t.screen_dump();
    t.send_key("F4");
    ASSERT_TRUE(t.wait_text_anywhere("Radio History")) << t.screen_dump();
    // The file's two events, newest first, whatever folder and case they
    // were recorded with; the other file's event is not listed.
    EXPECT_TRUE(t.wait_text_anywhere(
        "2025-12-25 00:00  qvrwt read  0123456789ab (Unit 7)  read failed"))
        << t.screen_dump();
    EXPECT_TRUE(t.wait_text_anywhere("2025-12-24 22:00  qvrwt write  0123456789ab (Unit 7)  done"))
        << t.screen_dump();
    EXPECT_FALSE(t.wait_text_anywhere("2025-12-24 23:00", 200)) << t.screen_dump();
    EXPECT_TRUE(t.wait_text_anywhere("Backup of the radio before writing (F2): Off"));
    t.send_key("F2");
    EXPECT_TRUE(t.wait_text_anywhere("Backup of the radio before writing (F2): On"))
        << t.screen_dump();

    // Another name typed and shown with F1.
    t.send_key("Ctrl-X");
    t.type("other");
    t.send_key("F1");
    EXPECT_TRUE(t.wait_text_anywhere("2025-12-24 23:00  qvrwt write")) << t.screen_dump();
    t.send_key("Esc");
    EXPECT_TRUE(t.wait_text(2, 5, "Utility")) << t.screen_dump();
    setenv("QVR_HISTORY", "off", 1);
}

// With the shop's server out of reach, the view says so and lists the
// bench's own events (its default database).
TEST(HistoryView, WithoutTheShopsServerShowsTheBenchsOwnEvents)
{
    testutil::TempDir dir;
    setenv("QVR_HISTORY", (dir / "qvr/history.sqlite").c_str(), 1);
    setenv("TZ", "UTC", 1);
    HistoryEvent event;
    event.program = "qvrwt";
    event.mode = "write";
    event.file_name = "FLEET.QVR";
    event.started_ms = 1766613600000;   // 2025-12-24 22:00
    ASSERT_EQ(history_record(event).text, "");
    setenv("QVR_HISTORY", "off", 1);
    testutil::write_file(dir / "FLEET.QVR", std::string(1288, '\0'));

    term::Terminal t;
    term::RunOptions options;
    options.cwd = dir.path();
    options.env = {{"QVR_HISTORY", "host=" + dir / "no-server" + " dbname=qvr"},
                   {"XDG_DATA_HOME", dir.path()},
                   {"TZ", "UTC"}};
    ASSERT_TRUE(t.start(QVR, {}, options));
    ASSERT_TRUE(t.wait_text_anywhere("FLEET")) << t.screen_dump();
    t.send_key("F3");
    ASSERT_TRUE(t.wait_text_anywhere("Histry")) << t.screen_dump();
    t.send_key("F4");
    EXPECT_TRUE(t.wait_text_anywhere("History server not reached: this bench's own events."))
        << t.screen_dump();
    EXPECT_TRUE(t.wait_text_anywhere("2025-12-24 22:00  qvrwt write  -  done")) << t.screen_dump();
    t.send_key("Esc");
    EXPECT_TRUE(t.wait_text(2, 5, "Utility")) << t.screen_dump();
}

}  // namespace
