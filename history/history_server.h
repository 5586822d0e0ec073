// The shop's history server: one PostgreSQL database for several benches.
// When QVR_HISTORY holds a libpq connection string or URI
// ("postgresql://bench@shop-server/qvr", "service=qvr"), every event is
// still recorded in the bench's own SQLite database first, then pushed to
// the server within the time-out; an event that does not get there waits
// in the local database for the next run or qvrtool sync. A push is
// idempotent: the server keeps each event's UUID once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/history.h"

// Whether text is a libpq connection string or URI rather than a file.
bool history_is_server(const std::string& text);

// The server's connection string from QVR_HISTORY, "" when none.
std::string history_server();

// The server as messages name it: "HOST/DB" (or "service NAME"), never
// a password or any other part of the connection string.
std::string history_server_shown(const std::string& spec);

// How long a transfer gives the server: QVR_HISTORY_TIMEOUT in seconds
// (decimals allowed, 0.1 to 60), else 2 s; in milliseconds.
int history_timeout_ms();

// Pushes the events waiting in the local database to the server within the
// time-out. pushed and waiting count the events sent now and those still
// waiting. ok when every one got there (or no server is configured), else
// failed with a one-line warning naming the server.
struct SyncCount {
    int pushed = 0;
    int waiting = 0;
};
HistoryStatus history_sync(SyncCount& count);

// Creates the server's schema, or brings an older one up to this suite's
// version; changes nothing when it is there already.
HistoryStatus history_server_init();

// The chains of the local database and of the server (when one is
// configured and reached): one line per event removed, changed or put in.
// summary gets one line per database checked. failed when a database could
// not be read.
HistoryStatus history_verify(std::vector<std::string>& summary, std::vector<std::string>& problems);
