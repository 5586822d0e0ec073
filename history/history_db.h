// Inside the history library: opening the database and its schema.
#pragma once

#include <sqlite3.h>

#include <string>

// Schema version kept in PRAGMA user_version.
constexpr int HISTORY_SCHEMA_VERSION = 1;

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
    // transaction (the caller commits; closing without that rolls back).
    // "" or why not.
    std::string open_for_writing(const std::string& path);
    // Opens an existing database for reading; absent is set when there is
    // none (and "" returned). "" or why not.
    std::string open_for_reading(const std::string& path, bool& absent);

    sqlite3* handle() const { return db_; }
    // The connection's last error text.
    std::string error() const;
    // True when the last error was SQLite's "busy".
    bool busy() const;

private:
    std::string check_schema(bool create);
    sqlite3* db_ = nullptr;
};

// "History database PATH: REASON" for every error text of the library.
std::string history_error(const std::string& path, const std::string& reason);
