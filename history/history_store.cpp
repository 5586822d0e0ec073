#include "history/history_store.h"


#include "history/history_db.h"
#include "history/history_pg.h"
#include "history/history_server.h"
#include "platform/platform.h"

namespace {

// The columns every listing reads, with the labels of both fingerprints.
const char COLUMNS[] =
    "SELECT e.id, e.started_ms, e.duration_ms, e.user, e.host, e.program, e.mode,"
    " e.file_name, e.file_sha256, e.radio_type, e.radio_level, e.fingerprint,"
    " e.new_fingerprint, e.outcome, e.message,"
    " coalesce(l.label, ''), coalesce(n.label, ''), e.unit";
// The left joins keep events whose radio has no label, and coalesce turns the missing label into
// ''. The upsert in history_set_label needs fingerprint to be unique in labels, so neither join
// can repeat an event.
const char FROM[] =
    " FROM events e LEFT JOIN labels l ON l.fingerprint = e.fingerprint"
    " LEFT JOIN labels n ON n.fingerprint = e.new_fingerprint AND e.new_fingerprint <> ''";

HistoryEntry entry_of(sqlite3_stmt* st)
{
    HistoryEntry h;
    h.id = sqlite3_column_int64(st, 0);
    HistoryEvent& e = h.event;
    e.started_ms = sqlite3_column_int64(st, 1);
    e.duration_ms = sqlite3_column_int64(st, 2);
    e.user = column_text(st, 3);
    e.host = column_text(st, 4);
    e.program = column_text(st, 5);
    e.mode = column_text(st, 6);
    e.file_name = column_text(st, 7);
    e.file_sha256 = column_text(st, 8);
    e.radio_type = sqlite3_column_type(st, 9) == SQLITE_NULL ? -1 : sqlite3_column_int(st, 9);
    e.radio_level = column_text(st, 10);
    e.fingerprint = column_text(st, 11);
    e.new_fingerprint = column_text(st, 12);
    e.outcome = outcome_from_name(column_text(st, 13));
    e.message = column_text(st, 14);
    h.label = column_text(st, 15);
    h.new_label = column_text(st, 16);
    e.unit = column_text(st, 17);
    return h;
}

// The file name without its folders.
std::string name_part(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name without its extension.
std::string stem(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Text in ASCII lower case, as SQLite's lower() folds it.
std::string ascii_lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Whether a recorded file is the one asked for: by full path when the
// query names a folder, else by name, with or without the extension; case
// never counts.
bool file_matches(const std::string& wanted, const std::string& recorded)
{
    // Letters of ASCII in either case, as the file key folds them (not
    // the locale's letters).
    auto same = [](const std::string& a, const std::string& b) {
        return ascii_lower(a) == ascii_lower(b);
    };
    if (wanted.find('/') != std::string::npos)
        return same(wanted, recorded) || same(full_path(wanted), recorded);
    std::string name = name_part(recorded);
    return same(wanted, name) || (wanted.find('.') == std::string::npos && same(wanted, stem(name)));
}

// Opens the database to read: not_found when there is none yet, failed
// with why it cannot be read.
HistoryStatus open_to_read(HistoryDb& db, std::string& path)
{
    path = history_path();
    if (path.empty())
        return {HistoryStatus::failed, "History is off (QVR_HISTORY=off)"};
    HistoryStatus::Kind opened = db.open_for_reading(path);
    if (opened == HistoryStatus::failed)
        return history_error(path, db.problem());
    return {opened};
}


// The least text after every text that begins with prefix: its last byte
// one higher ("" when every byte is 0xFF, which no fingerprint's hex digits
// begin with).
std::string prefix_end(std::string prefix)
{
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF)
        prefix.pop_back();
    if (!prefix.empty())
        prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    return prefix;
}

// The listing's statement, holding the terms of the filters asked for and
// no others: a filter left out as "?2 = '' OR ..." keeps SQLite from the
// index of the filter given. --since reads the start's index, --file the
// file key's (a database of a version before the keys: every event, which
// file_matches sorts out), --radio both fingerprints' indexes and the
// fingerprints of the label, --failed the failed events' index; with no
// filter the start's index gives the order. The file key and radio terms
// select; file_matches decides.
std::string list_sql(const HistoryQuery& q, int version)
{
    std::string sql = std::string(COLUMNS) + FROM + " WHERE 1";
    if (q.since_ms != INT64_MIN)
        sql += " AND e.started_ms >= :since";
    if (!q.radio.empty())
        sql += " AND (e.fingerprint >= :low AND e.fingerprint < :high"
               " OR e.new_fingerprint >= :low AND e.new_fingerprint < :high"
               " OR e.fingerprint IN (SELECT fingerprint FROM labels"
               "  WHERE label = :radio COLLATE NOCASE)"
               " OR e.new_fingerprint IN (SELECT fingerprint FROM labels"
               "  WHERE label = :radio COLLATE NOCASE AND fingerprint <> ''))";
    if (!q.file_name.empty() && version >= 4)
        sql += " AND e.file_key = :file";
    if (q.failed_only)
        sql += " AND e.outcome <> 'done'";
    sql += " ORDER BY e.started_ms DESC, e.id DESC";
    // The limit counts the events the file filter lets through.
    if (q.limit > 0 && q.file_name.empty())
        sql += " LIMIT " + std::to_string(q.limit);
    return sql;
}

void bind_named(sqlite3_stmt* st, const char* name, const std::string& text)
{
    if (int index = sqlite3_bind_parameter_index(st, name))
        sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string history_file_key(const std::string& file_name)
{
    return ascii_lower(stem(name_part(file_name)));
}

std::string history_list_sql(const HistoryQuery& query)
{
    return list_sql(query, HISTORY_SCHEMA_VERSION);
}

namespace {

bool file_filter(const HistoryQuery& q, const HistoryEntry& h)
{
    return q.file_name.empty() || file_matches(q.file_name, h.event.file_name);
}

HistoryStatus local_each(const HistoryQuery& q, const HistoryEach& each);
HistoryStatus local_find(int64_t id, HistoryEntry& out);

// The server's answer, else the local one with the server's problem as its
// warning.
template <typename Server, typename Local>
HistoryStatus server_first(Server server, Local local)
{
    std::string spec = history_server();
    if (spec.empty())
        return local();
    HistoryStatus asked = server();
    if (asked.kind != HistoryStatus::failed)
        return asked;
    HistoryStatus here = local();
    if (here.kind == HistoryStatus::failed)
        return here;
    here.text = asked.text + "; this bench's own events shown";
    return here;
}

}  // namespace

HistoryStatus history_each(const HistoryQuery& q, const HistoryEach& each)
{
    auto shop = [&] {
        std::vector<HistoryEntry> events;
        HistoryStatus asked = history_server_list(history_server(), q, events, file_filter);
        if (asked.kind == HistoryStatus::ok)
            for (const HistoryEntry& h : events)
                each(h, true);
        return asked;
    };
    return server_first(shop, [&] { return local_each(q, each); });
}

HistoryStatus history_list(const HistoryQuery& q, std::vector<HistoryEntry>& out)
{
    out.clear();
    return history_each(q, [&](const HistoryEntry& h, bool) { out.push_back(h); });
}

HistoryStatus history_find(int64_t id, HistoryEntry& out)
{
    return server_first([&] { return history_server_find(history_server(), id, out); },
                        [&] { return local_find(id, out); });
}

namespace {

HistoryStatus local_each(const HistoryQuery& q, const HistoryEach& each)
{
    std::string path;
    HistoryDb db;
    HistoryStatus opened = open_to_read(db, path);
    if (opened.kind == HistoryStatus::not_found)
        return {};   // no database yet: no events
    if (opened.kind != HistoryStatus::ok)
        return opened;
    std::string sql = list_sql(q, db.version());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return history_error(path, db.problem());
    if (int since = sqlite3_bind_parameter_index(st, ":since"))
        sqlite3_bind_int64(st, since, q.since_ms);
    std::string low = ascii_lower(q.radio);
    bind_named(st, ":low", low);
    bind_named(st, ":high", prefix_end(low));
    bind_named(st, ":radio", q.radio);
    bind_named(st, ":file", history_file_key(q.file_name));
    int rc;
    int given = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        HistoryEntry h = entry_of(st);
        if (!file_filter(q, h))
            continue;
        each(h, false);
        if (q.limit > 0 && ++given >= q.limit) {
            rc = SQLITE_DONE;
            break;
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? HistoryStatus{} : history_error(path, db.problem());
}

HistoryStatus local_find(int64_t id, HistoryEntry& out)
{
    std::string path;
    HistoryDb db;
    HistoryStatus opened = open_to_read(db, path);
    if (opened.kind != HistoryStatus::ok)
        return opened;
    const char* hashes = db.version() >= 2 ? ", e.before_sha256, e.written_sha256, e.read_sha256"
                                           : ", '', '', ''";
    std::string sql = std::string(COLUMNS) + ", e.image_before, e.image_written, e.image_read" +
                      hashes + FROM + " WHERE e.id = ?";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return history_error(path, db.problem());
    sqlite3_bind_int64(st, 1, id);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        out = entry_of(st);
        out.event.image_before = column_blob(st, 18);
        out.event.image_written = column_blob(st, 19);
        out.event.image_read = column_blob(st, 20);
        out.before_sha256 = column_text(st, 21);
        out.written_sha256 = column_text(st, 22);
        out.read_sha256 = column_text(st, 23);
        // A database not yet upgraded still holds the false before images
        // of earlier builds' batch writes.
        if (history_false_before(out.event.mode, out.event.image_before))
            out.event.image_before.clear();
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_ROW)
        return {};
    return rc == SQLITE_DONE ? HistoryStatus{HistoryStatus::not_found}
                             : history_error(path, db.problem());
}

}  // namespace

// Labels are the shop's: with a server they are kept there only.
HistoryStatus history_set_label(const std::string& fingerprint, const std::string& label)
{
    if (std::string spec = history_server(); !spec.empty())
        return history_server_label(spec, fingerprint, label);
    std::string path = history_path();
    if (path.empty())
        return {HistoryStatus::failed, "History is off (QVR_HISTORY=off)"};
    HistoryDb db;
    if (!db.open_for_writing(path))
        return history_error(path, db.problem());
    const char* sql = label.empty()
                          ? "DELETE FROM labels WHERE fingerprint = ?1"
                          : "INSERT INTO labels (fingerprint, label) VALUES (?1, ?2)"
                            " ON CONFLICT (fingerprint) DO UPDATE SET label = excluded.label";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &st, nullptr) != SQLITE_OK)
        return history_error(path, db.problem());
    sqlite3_bind_text(st, 1, fingerprint.c_str(), -1, SQLITE_TRANSIENT);
    if (!label.empty())
        sqlite3_bind_text(st, 2, label.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE || !db.commit())
        return history_error(path, db.problem());
    return {};
}
