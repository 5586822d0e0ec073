/*
 * Keeps the shop's shared history on a PostgreSQL server: creates its tables, pushes local events
 * to it, lists and labels them there, and checks the chains on both sides. The environment names
 * the server, and each operation opens its own PgLink, which closes when the function returns.
 * Events travel one way: history_sync reads the local rows not yet marked, inserts them one by one
 * and then marks those the server took. Reading goes through RowReader, so the column lists in the
 * SQL and the read functions must keep the same order. Chain checking hands the rows of either
 * side to history_chain_problems.
 */
#include "history/history_server.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "common/sha256.h"
#include "common/text.h"
#include "history/history_chain.h"
#include "history/history_db.h"
#include "history/history_pg.h"
#include "history/history_store.h"
#include "image/radio_image.h"

namespace {

// How long qvrtool's own commands (listing, init, verify) give a statement
// once connected: they read or write many rows, and no transfer waits.
constexpr int64_t COMMAND_QUERY_MS = 60000;

// The server's tables. Each statement is run on its own, in one
// transaction; every one of them may run again (qvrtool server init is
// idempotent).
const char* const SERVER_SCHEMA[] = {
    "CREATE TABLE IF NOT EXISTS qvr_schema (version integer NOT NULL)",
    "CREATE TABLE IF NOT EXISTS qvr_events ("
    " id bigserial PRIMARY KEY,"
    " uuid uuid NOT NULL UNIQUE,"
    " bench text NOT NULL,"
    " seq bigint NOT NULL,"
    " prev_hash text NOT NULL,"
    " hash text NOT NULL,"
    " started_ms bigint NOT NULL,"
    " duration_ms bigint NOT NULL,"
    " \"user\" text NOT NULL,"
    " host text NOT NULL,"
    " program text NOT NULL,"
    " mode text NOT NULL,"
    " unit text NOT NULL,"
    " file_name text NOT NULL,"
    " file_sha256 text NOT NULL,"
    " radio_type integer,"
    " radio_level text NOT NULL,"
    " fingerprint text NOT NULL,"
    " new_fingerprint text NOT NULL,"
    " image_before bytea,"
    " image_written bytea,"
    " image_read bytea,"
    " outcome text NOT NULL,"
    " message text NOT NULL,"
    " before_sha256 text NOT NULL,"
    " written_sha256 text NOT NULL,"
    " read_sha256 text NOT NULL,"
    " pushed_at timestamptz NOT NULL DEFAULT now())",
    "CREATE INDEX IF NOT EXISTS qvr_events_started ON qvr_events (started_ms DESC, id DESC)",
    "CREATE INDEX IF NOT EXISTS qvr_events_fingerprint ON qvr_events (fingerprint)",
    "CREATE INDEX IF NOT EXISTS qvr_events_new_fingerprint ON qvr_events (new_fingerprint)",
    ("CREATE INDEX IF NOT EXISTS qvr_events_failed ON qvr_events (started_ms DESC)"
     " WHERE outcome <> 'done'"),
    "CREATE INDEX IF NOT EXISTS qvr_events_chain ON qvr_events (bench, seq)",
    "CREATE TABLE IF NOT EXISTS qvr_labels (fingerprint text PRIMARY KEY, label text NOT NULL)",
    // Version 2: fleet jobs (history/fleet_job.h). A job's units in their
    // order (place); a unit's state is waiting, claimed (by bench, until
    // lease_until on the server's clock), done (fingerprint), failed
    // (message) or partly written; claim counts the times it was handed
    // out. partly_bench and partly_fingerprint keep the first radio a unit
    // was left partly written in.
    "CREATE TABLE IF NOT EXISTS qvr_fleet_jobs ("
    " id bigserial PRIMARY KEY,"
    " name text NOT NULL UNIQUE,"
    " template_name text NOT NULL,"
    " template bytea NOT NULL,"
    " template_sha256 text NOT NULL,"
    " with_text boolean NOT NULL,"
    " backup boolean NOT NULL,"
    " save_units text NOT NULL,"
    " created_by text NOT NULL,"
    " created_at timestamptz NOT NULL DEFAULT now(),"
    " cancelled_at timestamptz)",
    "CREATE TABLE IF NOT EXISTS qvr_fleet_units ("
    " job_id bigint NOT NULL REFERENCES qvr_fleet_jobs (id),"
    " place integer NOT NULL,"
    " unit text NOT NULL,"
    " ani text NOT NULL,"
    " radio_text text NOT NULL,"
    " state text NOT NULL DEFAULT 'waiting',"
    " bench text NOT NULL DEFAULT '',"
    " claim integer NOT NULL DEFAULT 0,"
    " claimed_at timestamptz,"
    " lease_until timestamptz,"
    " fingerprint text NOT NULL DEFAULT '',"
    " message text NOT NULL DEFAULT '',"
    " partly_bench text NOT NULL DEFAULT '',"
    " partly_fingerprint text NOT NULL DEFAULT '',"
    " PRIMARY KEY (job_id, place),"
    " UNIQUE (job_id, unit))",
    // One radio is never two units of a job.
    ("CREATE UNIQUE INDEX IF NOT EXISTS qvr_fleet_units_radio"
     " ON qvr_fleet_units (job_id, fingerprint) WHERE state = 'done'"),
    // A held unit's event is found by its unit and bench at every claim,
    // whatever the size of the history.
    ("CREATE INDEX IF NOT EXISTS qvr_events_fleet_unit ON qvr_events (bench, unit)"
     " WHERE mode = 'fleet write' AND outcome = 'done'"),
};

// The parameters are numbered in the order push_params fills them. An event the server already
// has, by its uuid, is skipped without an error, so pushing it again does no harm and still counts
// as pushed.
const char PUSH[] =
    "INSERT INTO qvr_events (uuid, bench, seq, prev_hash, hash, started_ms, duration_ms,"
    " \"user\", host, program, mode, unit, file_name, file_sha256, radio_type, radio_level,"
    " fingerprint, new_fingerprint, image_before, image_written, image_read, outcome, message,"
    " before_sha256, written_sha256, read_sha256)"
    " VALUES ($1::uuid, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16,"
    " $17, $18, decode($19, 'hex'), decode($20, 'hex'), decode($21, 'hex'), $22, $23, $24,"
    " $25, $26)"
    " ON CONFLICT (uuid) DO NOTHING";

// The columns every listing reads, with the labels of both fingerprints,
// and those of one event in full.
const char LIST_COLUMNS[] =
    "SELECT e.id, e.started_ms, e.duration_ms, e.\"user\", e.host, e.program, e.mode,"
    " e.unit, e.file_name, e.file_sha256, e.radio_type, e.radio_level, e.fingerprint,"
    " e.new_fingerprint, e.outcome, e.message, e.bench,"
    " coalesce(l.label, ''), coalesce(n.label, '')";
// Begins with a comma because it follows LIST_COLUMNS. Its 10 columns and the 19 there make
// HISTORY_SERVER_ROW_COLUMNS, 29; a column added here needs that count and read_full changed with
// it.
const char FULL_COLUMNS[] =
    ", encode(e.image_before, 'hex'), encode(e.image_written, 'hex'),"
    " encode(e.image_read, 'hex'), e.before_sha256, e.written_sha256, e.read_sha256,"
    " e.uuid::text, e.seq, e.prev_hash, e.hash";
// What the chain check reads: the images by the server's SHA-256 of them,
// not the images themselves.
const char CHAIN_COLUMNS[] =
    ", encode(sha256(e.image_before), 'hex'), encode(sha256(e.image_written), 'hex'),"
    " encode(sha256(e.image_read), 'hex'), e.uuid::text, e.seq, e.prev_hash, e.hash";
// fingerprint is the key of qvr_labels, so each join finds at most one label and no event is
// listed twice.
const char FROM[] =
    " FROM qvr_events e LEFT JOIN qvr_labels l ON l.fingerprint = e.fingerprint"
    " LEFT JOIN qvr_labels n ON n.fingerprint = e.new_fingerprint AND e.new_fingerprint <> ''";

// An image that was not taken is stored as NULL, not as zero bytes. Reading turns NULL back into
// an empty vector, so the difference does not show in HistoryEvent.
PgParam image_param(const std::vector<uint8_t>& image)
{
    if (image.empty())
        return std::nullopt;
    return lower_hex(image);
}

// The columns of LIST_COLUMNS.
void read_listed(RowReader& in, HistoryEntry& h)
{
    // Each call takes the next column, so these lines must stand in the order of the SELECT.
    // Swapping two text fields would go unnoticed by ok().
    h.id = in.number();
    HistoryEvent& e = h.event;
    e.started_ms = in.number();
    e.duration_ms = in.number();
    e.user = in.text();
    e.host = in.text();
    e.program = in.text();
    e.mode = in.text();
    e.unit = in.text();
    e.file_name = in.text();
    // A SHA-256 in hex has 64 digits.
    e.file_sha256 = in.text(64);
    e.radio_type = in.radio_type();
    e.radio_level = in.text();
    e.fingerprint = in.text(64);
    e.new_fingerprint = in.text(64);
    e.outcome = outcome_from_name(in.text());
    e.message = in.text();
    h.bench = in.text();
    h.label = in.text();
    h.new_label = in.text();
}

// The stamp's columns, last in FULL_COLUMNS and CHAIN_COLUMNS.
void read_stamp(RowReader& in, const HistoryEntry& h, EventStamp& stamp)
{
    stamp.uuid = in.text(36);
    // The bench is not selected a second time; read_listed has to fill h before this runs.
    stamp.bench = h.bench;
    stamp.seq = in.number();
    stamp.prev_hash = in.text(64);
    stamp.hash = in.text(64);
}

// The columns of FULL_COLUMNS after them.
void read_full(RowReader& in, HistoryEntry& h, EventStamp& stamp)
{
    read_listed(in, h);
    h.event.image_before = in.image();
    h.event.image_written = in.image();
    h.event.image_read = in.image();
    h.before_sha256 = in.text(64);
    h.written_sha256 = in.text(64);
    h.read_sha256 = in.text(64);
    read_stamp(in, h, stamp);
}

}  // namespace

// entry and stamp are written to even when the row turns out to be unusable, so a caller may use
// them only after true.
bool history_server_row(const PGresult* result, int row, HistoryEntry& entry, EventStamp& stamp)
{
    RowReader in(result, row);
    read_full(in, entry, stamp);
    // ok() notices a column too few, the count one too many.
    return in.ok() && PQnfields(result) == HISTORY_SERVER_ROW_COLUMNS;
}

namespace {

// Connected with the suite's schema, for a qvrtool command.
std::string open_for_command(PgLink& link, const std::string& spec)
{
    // The short time-out is for reaching the server and checking its schema only. The command's
    // own statement afterwards gets a deadline of its own from COMMAND_QUERY_MS.
    return history_server_open(link, spec, history_now_ms() + history_timeout_ms());
}

}  // namespace

HistoryStatus history_server_error(const std::string& spec, const std::string& why)
{
    return {HistoryStatus::failed, "History server " + history_server_shown(spec) + ": " + why};
}

// Tells a connection string from other text by its form alone; nothing is connected to or parsed
// by libpq here.
bool history_is_server(const std::string& text)
{
    if (text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0)
        return true;
    // key=value form: a keyword of letters and '_' first.
    size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    // Something like "/data/a=b.db" fails at its first "/", while "host=db1" and "host = db1" both
    // pass.
    for (size_t i = 0; i < equals; ++i)
        if (!std::isalpha(static_cast<unsigned char>(text[i])) && text[i] != '_' &&
            text[i] != ' ')
            return false;
    return true;
}

std::string history_server()
{
    const char* named = std::getenv("QVR_HISTORY");
    // Unset and not a server both give "", which callers take as having no server.
    return named && history_is_server(named) ? named : "";
}

// Builds the name of the server for messages from the host, port, database and service alone, so a
// user name or password in the spec does not get into them.
std::string history_server_shown(const std::string& spec)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(spec.c_str(), &error);
    // PQconninfoParse allocates a message when it fails. It is freed unread, and the text returned
    // instead quotes nothing of the spec.
    PQfreemem(error);
    if (!options)
        return "(a connection string libpq does not take)";
    std::string host, port, db, service;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        // Options the spec does not mention have no value.
        if (!o->val)
            continue;
        std::string k = o->keyword;
        // host wins over hostaddr whichever comes first in the list: it overwrites, while hostaddr
        // only fills an empty one.
        if (k == "host" || (k == "hostaddr" && host.empty()))
            host = o->val;
        else if (k == "port")
            port = o->val;
        else if (k == "dbname")
            db = o->val;
        else if (k == "service")
            service = o->val;
    }
    PQconninfoFree(options);
    std::string shown = service.empty() ? "" : "service " + service;
    // "host=db1 port=5433 dbname=shop" gives "db1:5433/shop". "service=shop" alone gives "service
    // shop", without a made-up host, as the service settles that.
    if (!host.empty() || !db.empty() || service.empty()) {
        if (!shown.empty())
            shown += " ";
        shown += (host.empty() ? "localhost" : host) + (port.empty() ? "" : ":" + port) + "/" +
                 (db.empty() ? "(default database)" : db);
    }
    return shown_utf8(shown);
}

int history_timeout_ms()
{
    const char* named = std::getenv("QVR_HISTORY_TIMEOUT");
    if (named && *named) {
        char* end = nullptr;
        double s = std::strtod(named, &end);
        // The value is in seconds and must be a number to its end: "2.5" gives 2500, while "2s",
        // "0" and "90" get the default below.
        if (*end == '\0' && s >= 0.1 && s <= 60)
            return static_cast<int>(s * 1000);
    }
    return 2000;
}

// --- Pushing -----------------------------------------------------------------

namespace {

// One entry for each of PUSH's 26 parameters, in their order. The image hashes come from the row
// as read and are not computed again here. A negative radio_type goes as NULL, which
// RowReader::radio_type turns back into -1.
std::vector<PgParam> push_params(const ChainRow& row)
{
    const HistoryEvent& e = row.event;
    const EventStamp& s = row.stamp;
    return {s.uuid,
            s.bench,
            std::to_string(s.seq),
            s.prev_hash,
            s.hash,
            std::to_string(e.started_ms),
            std::to_string(e.duration_ms),
            e.user,
            e.host,
            e.program,
            e.mode,
            e.unit,
            e.file_name,
            e.file_sha256,
            e.radio_type < 0 ? PgParam() : PgParam(std::to_string(e.radio_type)),
            e.radio_level,
            e.fingerprint,
            e.new_fingerprint,
            image_param(e.image_before),
            image_param(e.image_written),
            image_param(e.image_read),
            outcome_name(e.outcome),
            e.message,
            row.images.before,
            row.images.written,
            row.images.read};
}

// Marks the events the server has now in the local database.
bool mark_pushed(const std::string& path, const std::vector<int64_t>& ids)
{
    // open_for_writing begins the transaction, so the marks are set together or not at all:
    // returning early closes the connection and rolls back.
    HistoryDb db;
    if (!db.open_for_writing(path))
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "UPDATE events SET pushed = 1 WHERE id = ?", -1, &st,
                           nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    for (int64_t id : ids) {
        // A statement must be reset before it takes a new id.
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, id);
        // After one failure no further update runs, and the COMMIT below is left out.
        ok = ok && sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    // Losing these marks costs little: the events are pushed once more, and PUSH skips the ones
    // the server has.
    return ok && sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

// Pushes the waiting events within one time-out. The status is ok when there is no server or
// nothing to push; otherwise count tells how far it got, also when the status is failed.
HistoryStatus history_sync(SyncCount& count)
{
    count = {};
    std::string spec = history_server();
    std::string path = history_path();
    if (spec.empty() || path.empty())
        return {};
    // Set once, before the local reading, and used for connecting and for all inserts. However
    // many events wait, the time for the server does not grow with them.
    int64_t deadline = history_now_ms() + history_timeout_ms();
    std::vector<ChainRow> rows;
    {
        // The block closes the reading connection before the network is used and before
        // mark_pushed opens the database for writing.
        HistoryDb db;
        HistoryStatus::Kind opened = db.open_for_reading(path);
        // The column "pushed" came with version 3, so an older database cannot be asked for it.
        if (opened == HistoryStatus::not_found || (opened == HistoryStatus::ok && db.version() < 3))
            return {};   // nothing recorded since the chains began
        if (opened != HistoryStatus::ok || !history_chain_rows(db.handle(), "WHERE pushed = 0", rows))
            return history_error(path, db.problem());
    }
    // Counted before connecting, so the caller learns the number even when the server cannot be
    // reached.
    count.waiting = static_cast<int>(rows.size());
    if (rows.empty())
        return {};
    PgLink link;
    std::string why = history_server_open(link, spec, deadline);
    // An event the server refuses (a name it cannot store) waits, and the
    // ones after it still go.
    std::vector<int64_t> pushed;
    std::string refused;
    // Each insert is a transaction of its own, so one refusal leaves the others in place. A
    // refused event keeps the link connected and the loop goes on; a lost connection fills why and
    // ends it. Only the first refusal is kept for the message.
    for (size_t i = 0; why.empty() && i < rows.size(); ++i) {
        if (link.run(PUSH, push_params(rows[i]), deadline))
            pushed.push_back(rows[i].id);
        else if (!link.connected())
            why = link.problem();
        else if (refused.empty())
            refused = "event " + std::to_string(rows[i].id) + " not taken: " + link.problem();
    }
    if (why.empty())
        why = refused;
    // Done before any failure is reported: what reached the server is marked even when the
    // connection broke later. If marking fails, count still shows all of them as waiting.
    if (!pushed.empty() && !mark_pushed(path, pushed))
        return history_error(path, "the events pushed could not be marked");
    count.pushed = static_cast<int>(pushed.size());
    // With 5 events waiting and the connection lost after 3, this leaves 2, and the message ends
    // in "2 events wait for the next run or qvrtool sync".
    count.waiting -= count.pushed;
    if (why.empty())
        return {};
    return history_server_error(spec, why + "; " + std::to_string(count.waiting) +
                                  (count.waiting == 1 ? " event waits" : " events wait") +
                                  " for the next run or qvrtool sync");
}

HistoryStatus history_server_init()
{
    std::string spec = history_server();
    if (spec.empty())
        return {HistoryStatus::failed,
                "QVR_HISTORY names no server (postgresql://HOST/DB or service=NAME)"};
    PgLink link;
    // Connects directly and not through history_server_open, which would turn down the very server
    // that still lacks the schema or has an older one.
    if (!link.connect(spec, history_now_ms() + history_timeout_ms()))
        return history_server_error(spec, link.problem());
    int64_t deadline = history_now_ms() + COMMAND_QUERY_MS;
    // PostgreSQL creates tables and indexes within the transaction too. Each return before COMMIT
    // closes the link, and the server then undoes everything.
    if (!link.run("BEGIN", {}, deadline))
        return history_server_error(spec, link.problem());
    // IF NOT EXISTS leaves a table that is there as it is. New tables and indexes reach an older
    // server this way; a column added to an existing CREATE TABLE would not.
    for (const char* statement : SERVER_SCHEMA)
        if (!link.run(statement, {}, deadline))
            return history_server_error(spec, link.problem());
    // One row holds the version; an older one is brought up to this one.
    PgResult r = link.run("SELECT coalesce(max(version), 0) FROM qvr_schema", {}, deadline);
    if (!r || PQntuples(r.get()) != 1)
        return history_server_error(spec, link.problem());
    std::string version = PQgetvalue(r.get(), 0, 0);
    std::string ours = std::to_string(HISTORY_SERVER_SCHEMA_VERSION);
    // Compares decimal numbers as text: the longer one is larger, and equal lengths compare digit
    // by digit. So "10" counts as newer than "2", which a plain text comparison would get wrong.
    if (version.size() > ours.size() || (version.size() == ours.size() && version > ours))
        return history_server_error(spec, "its schema is made by a newer version of the suite");
    // Deleting first leaves exactly one row, however often init has run.
    if (!link.run("DELETE FROM qvr_schema", {}, deadline) ||
        !link.run("INSERT INTO qvr_schema (version) VALUES ($1)", {ours}, deadline) ||
        !link.run("COMMIT", {}, deadline))
        return history_server_error(spec, link.problem());
    return {};
}

// --- Reading -----------------------------------------------------------------

HistoryStatus history_server_list(const std::string& spec, const HistoryQuery& q,
                                  std::vector<HistoryEntry>& out,
                                  bool (*keep)(const HistoryQuery&, const HistoryEntry&))
{
    // Cleared before anything can fail, so a server that cannot be reached leaves no old entries
    // in out.
    out.clear();
    PgLink link;
    std::string why = open_for_command(link, spec);
    if (!why.empty())
        return history_server_error(spec, why);
    // An empty $2 turns the radio filter off. Otherwise "3FA" finds fingerprints that begin with
    // "3fa", or a label that is "3fa" as a whole in either case. left() is used and not LIKE, so
    // "%" and "_" have no special meaning. Events of the same millisecond are ordered by id, which
    // keeps listings stable.
    std::string sql = std::string(LIST_COLUMNS) + FROM +
                      " WHERE e.started_ms >= $1::bigint"
                      " AND ($2 = '' OR left(e.fingerprint, length($2)) = lower($2)"
                      "  OR left(e.new_fingerprint, length($2)) = lower($2)"
                      "  OR lower(l.label) = lower($2) OR lower(n.label) = lower($2))"
                      " AND ($3 = '0' OR e.outcome <> 'done')"
                      " ORDER BY e.started_ms DESC, e.id DESC";
    // keep drops rows by file name only after they arrive. With a limit of 10 in the SQL, the 10
    // newest events could all be of other files and matching older ones would be missed, so the
    // loop below counts instead.
    if (q.limit > 0 && q.file_name.empty())
        sql += " LIMIT " + std::to_string(q.limit);
    PgResult r = link.run(sql.c_str(),
                          {std::to_string(q.since_ms), q.radio, q.failed_only ? "1" : "0"},
                          history_now_ms() + COMMAND_QUERY_MS);
    if (!r)
        return history_server_error(spec, link.problem());
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        RowReader in(r.get(), i);
        HistoryEntry h;
        read_listed(in, h);
        // One unusable row fails the whole listing; it is named by its position, counted from 1.
        // Rows before it are already in out, so out is complete only when the status is ok.
        if (!in.ok())
            return history_server_error(spec, "a row out of shape in its events (" + std::to_string(i + 1) +
                                          " of the listing)");
        if (keep(q, h))
            out.push_back(std::move(h));
        // Counts what was kept, not what was read. A limit of 0 or less means no limit.
        if (q.limit > 0 && out.size() >= static_cast<size_t>(q.limit))
            break;
    }
    return {};
}

HistoryStatus history_server_find(const std::string& spec, int64_t id, HistoryEntry& out)
{
    PgLink link;
    std::string why = open_for_command(link, spec);
    if (!why.empty())
        return history_server_error(spec, why);
    // The order of the pieces is the order read_full reads in: the listed columns, then the full
    // ones.
    std::string sql = std::string(LIST_COLUMNS) + FULL_COLUMNS + FROM + " WHERE e.id = $1::bigint";
    PgResult r = link.run(sql.c_str(), {std::to_string(id)}, history_now_ms() + COMMAND_QUERY_MS);
    if (!r)
        return history_server_error(spec, link.problem());
    // An unknown id is an answer, not a failure, and gets its own status.
    if (PQntuples(r.get()) == 0)
        return {HistoryStatus::not_found};
    // The stamp has to be read to check the whole row, but it is not handed to the caller.
    EventStamp stamp;
    if (!history_server_row(r.get(), 0, out, stamp))
        return history_server_error(spec, "event " + std::to_string(id) + " is out of shape");
    return {};
}

HistoryStatus history_server_label(const std::string& spec, const std::string& fingerprint,
                                   const std::string& label)
{
    PgLink link;
    std::string why = open_for_command(link, spec);
    if (!why.empty())
        return history_server_error(spec, why);
    int64_t deadline = history_now_ms() + COMMAND_QUERY_MS;
    // An empty label removes the radio's label, and removing one that is not there succeeds as
    // well. Otherwise the new label replaces the old one. qvr_labels does not refer to qvr_events,
    // so a fingerprint without events can be labelled too.
    bool done = label.empty()
                    ? bool(link.run("DELETE FROM qvr_labels WHERE fingerprint = $1", {fingerprint},
                                    deadline))
                    : bool(link.run("INSERT INTO qvr_labels (fingerprint, label) VALUES ($1, $2)"
                                    " ON CONFLICT (fingerprint) DO UPDATE SET label = excluded.label",
                                    {fingerprint, label}, deadline));
    return done ? HistoryStatus{} : history_server_error(spec, link.problem());
}

// --- Checking the chains -----------------------------------------------------

namespace {

std::string events_text(size_t n)
{
    return std::to_string(n) + (n == 1 ? " event" : " events");
}

// Broken chains are findings and not a failure: they go into problems and the status stays ok. It
// is failed only when the database cannot be read.
HistoryStatus verify_local(std::vector<std::string>& summary, std::vector<std::string>& problems)
{
    std::string path = history_path();
    // Without a local history there is nothing to check and no summary line.
    if (path.empty())
        return {};
    HistoryDb db;
    HistoryStatus::Kind opened = db.open_for_reading(path);
    if (opened == HistoryStatus::not_found) {
        summary.push_back("Local history " + shown_utf8(path) + ": no events yet");
        return {};
    }
    std::vector<ChainRow> rows;
    if (opened != HistoryStatus::ok)
        return history_error(path, db.problem());
    if (db.version() < 3) {
        summary.push_back("Local history " + shown_utf8(path) +
                          ": from before the chains (they begin with its next event)");
        return {};
    }
    // The empty clause takes all events, pushed or not; a chain with only some of them would show
    // gaps.
    if (!history_chain_rows(db.handle(), "", rows))
        return history_error(path, db.problem());
    std::vector<std::string> found = history_chain_problems(rows);
    summary.push_back("Local history " + shown_utf8(path) + ": " + events_text(rows.size()) +
                      (found.empty() ? ", every chain holds" : ", chains broken"));
    for (const std::string& p : found)
        problems.push_back("local: " + p);
    return {};
}

HistoryStatus verify_server(const std::string& spec, std::vector<std::string>& summary,
                            std::vector<std::string>& problems)
{
    PgLink link;
    std::string why = open_for_command(link, spec);
    if (!why.empty())
        return history_server_error(spec, why);
    // The order only settles how rows out of shape are reported; history_chain_problems sorts for
    // itself.
    std::string sql = std::string(LIST_COLUMNS) + CHAIN_COLUMNS + FROM + " ORDER BY e.id";
    PgResult r = link.run(sql.c_str(), {}, history_now_ms() + COMMAND_QUERY_MS);
    if (!r)
        return history_server_error(spec, link.problem());
    std::vector<ChainRow> rows;
    // problems may already hold the local findings. Comparing with this size tells whether the
    // server's rows added any.
    size_t before = problems.size();
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        RowReader in(r.get(), i);
        HistoryEntry h;
        ChainRow row;
        read_listed(in, h);
        // Values in braces are evaluated from left to right, so the three reads follow the order
        // of the columns. As arguments of a function call they would have no fixed order. The
        // hashes are worked out by the server from the images it holds, so a changed image shows
        // even if before_sha256 and the others still have the old value.
        row.images = {in.text(64), in.text(64), in.text(64)};
        read_stamp(in, h, row.stamp);
        row.id = h.id;
        row.event = std::move(h.event);
        // A row out of shape is left out of the chain check. If its bench has later events, its
        // place is therefore also reported as removed.
        if (!in.ok())
            problems.push_back("server: event " + std::to_string(row.id) + ": out of shape");
        else
            rows.push_back(std::move(row));
    }
    std::vector<std::string> found = history_chain_problems(rows);
    // The number counts only the rows that could be read. A row out of shape is enough for "chains
    // broken", even if the rest hold.
    summary.push_back("History server " + history_server_shown(spec) + ": " +
                      events_text(rows.size()) +
                      (found.empty() && problems.size() == before ? ", every chain holds" : ", chains broken"));
    for (const std::string& p : found)
        problems.push_back("server: " + p);
    return {};
}

}  // namespace

// Checks the local history first and then the server, if one is named. problems is complete only
// when the status is ok: when the local database cannot be read, the server is not asked.
HistoryStatus history_verify(std::vector<std::string>& summary, std::vector<std::string>& problems)
{
    summary.clear();
    problems.clear();
    HistoryStatus local = verify_local(summary, problems);
    if (local.kind != HistoryStatus::ok)
        return local;
    std::string spec = history_server();
    return spec.empty() ? HistoryStatus{} : verify_server(spec, summary, problems);
}
