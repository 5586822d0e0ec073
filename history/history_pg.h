// Inside the history library: one connection to the shop's PostgreSQL
// server that never waits past its deadline. Connecting and every statement
// run without blocking (libpq's asynchronous calls, poll() on its socket);
// when the deadline passes the connection is dropped and the step fails.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/history.h"

struct PgResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// A statement's parameter: text, or SQL NULL.
using PgParam = std::optional<std::string>;

class PgLink {
public:
    PgLink() = default;
    ~PgLink();
    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    // Connects to the server of spec before deadline_ms (history_now_ms's
    // clock). False when it cannot: problem() says why.
    bool connect(const std::string& spec, int64_t deadline_ms);
    // Runs one statement with text parameters before deadline_ms: its result
    // (rows or done), else nullptr and problem() says why.
    PgResult run(const char* sql, const std::vector<PgParam>& params, int64_t deadline_ms);
    // Why the last step failed, one line, its control bytes escaped.
    const std::string& problem() const { return problem_; }
    // False once the connection failed or was dropped (a statement the
    // server refused leaves it connected).
    bool connected() const { return conn_ != nullptr; }

private:
    bool wait(bool for_writing, int64_t deadline_ms);
    bool fail(const std::string& why);
    PGconn* conn_ = nullptr;
    std::string problem_;
};

// The columns of one row from the server, read in order and checked: what
// comes back is another program's data. Any value out of shape makes the
// row unusable (ok false).
class RowReader {
public:
    RowReader(const PGresult* r, int row) : r_(r), row_(row) {}
    bool ok() const { return ok_; }

    // A text of at most max bytes ("" for NULL).
    std::string text(size_t max = 4096);
    // A decimal integer.
    int64_t number();
    // A type code 0..255, -1 for NULL.
    int radio_type();
    // Hex of at most max bytes (encode(..., 'hex')).
    std::vector<uint8_t> bytes(size_t max);
    std::vector<uint8_t> image();

private:
    const char* next();
    const PGresult* r_;
    int row_;
    int col_ = 0;
    bool ok_ = true;
};

// The server's schema version in qvr_schema; the suite's is
// HISTORY_SERVER_SCHEMA_VERSION.
constexpr int HISTORY_SERVER_SCHEMA_VERSION = 2;

// Connects and checks that the server holds this suite's schema: "" when it
// does, else the reason (not reached, schema missing, older or newer).
std::string history_server_open(PgLink& link, const std::string& spec, int64_t deadline_ms);

// A step on the server that failed: "History server HOST/DB: why".
HistoryStatus history_server_error(const std::string& spec, const std::string& why);

// The server's side of history_store.h: the same answers from the shop's
// server, failed with a text naming it when it cannot be read. keep is the
// filter a listing applies to each row (the file's name).
struct HistoryEntry;
struct HistoryQuery;
HistoryStatus history_server_list(const std::string& spec, const HistoryQuery& query,
                                  std::vector<HistoryEntry>& out,
                                  bool (*keep)(const HistoryQuery&, const HistoryEntry&));
HistoryStatus history_server_find(const std::string& spec, int64_t id, HistoryEntry& out);
// One row of the server's events with every column (an event in full and
// its stamp, as history_server_find and the chain check read it). The row is
// another program's data: false when a value is out of shape (a number that
// is none, a text longer than a field holds, an image that is not hex of at
// most IMAGE_SIZE bytes, a column missing).
struct EventStamp;
constexpr int HISTORY_SERVER_ROW_COLUMNS = 29;
bool history_server_row(const PGresult* result, int row, HistoryEntry& entry, EventStamp& stamp);

HistoryStatus history_server_label(const std::string& spec, const std::string& fingerprint,
                                   const std::string& label);
