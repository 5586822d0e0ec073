// A history database of this suite as bytes, all of it in its one file (no
// log beside it), and the same with one page damaged where recording an
// event would never look: the labels table's page. SQLite's quick check
// finds that page; an insert does not.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "history/history.h"
#include "tests/testutil.h"

// Three events recorded at scratch (QVR_HISTORY is left naming it), then
// moved from the log into the file.
inline std::string whole_history_bytes(const std::string& scratch)
{
    setenv("QVR_HISTORY", scratch.c_str(), 1);
    for (int i = 0; i < 3; ++i) {
        HistoryEvent e;
        e.started_ms = 1000 * (i + 1);
        e.file_name = "A" + std::to_string(i) + ".QVR";
        e.image_written.assign(512, static_cast<uint8_t>(i));
        history_record(e);
    }
    sqlite3* db = nullptr;
    sqlite3_open(scratch.c_str(), &db);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
    return testutil::read_file(scratch);
}

inline std::string damaged_history_bytes(const std::string& scratch)
{
    std::string bytes = whole_history_bytes(scratch);
    sqlite3* db = nullptr;
    sqlite3_open(scratch.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rootpage, (SELECT page_size FROM pragma_page_size)"
                       " FROM sqlite_schema WHERE name = 'labels'",
                       -1, &st, nullptr);
    sqlite3_step(st);
    long page = sqlite3_column_int(st, 0), size = sqlite3_column_int(st, 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
    bytes.at(static_cast<size_t>((page - 1) * size)) = 0;   // no kind of b-tree page
    return bytes;
}
