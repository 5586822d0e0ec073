// Inside the history library: opening the database and its schema.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "history/history.h"
#include "history/history_chain.h"

// Schema version kept in PRAGMA user_version. Version 2 keeps a SHA-256 of
// each image beside it, version 3 each event's global name, bench, place in
// the bench's chain and whether the shop's server has it, version 4 the
// file's key and the indexes of the listings (start, file); an older
// database is upgraded when it is first opened for writing, and read as it
// is until then.
constexpr int HISTORY_SCHEMA_VERSION = 4;

// How long a tool waits for another one that is writing, in milliseconds.
constexpr int HISTORY_BUSY_TIMEOUT_MS = 3000;

// An open connection, closed with the object.
class HistoryDb {
public:
    HistoryDb() = default;
    ~HistoryDb();
    HistoryDb(const HistoryDb&) = delete;
    HistoryDb& operator=(const HistoryDb&) = delete;

    // Opens the database at path for writing, creating it (and its folder)
    // when missing, in WAL mode with its schema, and begins a write
    // transaction (commit() ends it; closing without that rolls back).
    // Before its first write in a run, a database must pass SQLite's quick
    // check and hold the tables and columns of its version; nothing in the
    // file changes until it has. False when it cannot: problem() says why.
    bool open_for_writing(const std::string& path);
    // Commits the write transaction so that it survives a power cut: one
    // disk sync of the log, or a checkpoint into the database when the log
    // has grown (two); a new log's header costs one more.
    bool commit();
    // Opens an existing database for reading (read-only, also for a user who
    // may not write it or its folder): not_found when there is none, failed
    // when it cannot be read (problem() says why).
    HistoryStatus::Kind open_for_reading(const std::string& path);

    sqlite3* handle() const { return db_; }
    // The schema version of the database opened.
    int version() const { return version_; }
    // Why the last step failed: the library's own reason, else SQLite's
    // error text of the connection.
    std::string problem() const;
    // True when the last error was SQLite's "busy".
    bool busy() const;

private:
    bool check_schema(bool create);
    bool check_columns();
    bool check_whole(const std::string& path);
    bool upgrade_from_1();
    bool upgrade_from_2();
    bool upgrade_from_3();
    bool sync_log();
    bool refuse(const char* reason);
    int version_ = 0;
    int log_pages_ = 0;   // the log's length after the last commit
    sqlite3* db_ = nullptr;
    std::string reason_;
};

// A column of a result row: text ("" for NULL) and bytes (none for NULL).
std::string column_text(sqlite3_stmt* st, int col);
std::vector<uint8_t> column_blob(sqlite3_stmt* st, int col);

// The key of a recorded file, its indexed column: the name without its
// folders and extension, in lower case ("dir/Fleet.QVR" -> "fleet"). Every
// file a listing's --file can match has the key of the file asked for.
std::string history_file_key(const std::string& file_name);

// The statement a listing runs for the query on this bench's database.
struct HistoryQuery;
std::string history_list_sql(const HistoryQuery& query);

// A before image as earlier builds recorded for a batch write: the alignment
// areas and zeros elsewhere, never what a radio held. Such an image is no
// before image.
bool history_false_before(const std::string& mode, const std::vector<uint8_t>& image);

// The events of a version 3 database with their stamps, in the order they
// were recorded; where is "" or a WHERE clause ("WHERE pushed = 0").
bool history_chain_rows(sqlite3* db, const char* where, std::vector<ChainRow>& out);

// The name of a file system served over a network (NFS, SMB/CIFS, FUSE
// such as sshfs, ...) from statfs's f_type; nullptr for a local one.
const char* history_network_fs(long type);

// failed with "History database PATH: REASON", every error text of the library.
HistoryStatus history_error(const std::string& path, const std::string& reason);
