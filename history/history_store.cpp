#include "history/history_store.h"

#include <strings.h>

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

// Whether a recorded file is the one asked for: by full path when the
// query names a folder, else by name, with or without the extension; case
// never counts.
bool file_matches(const std::string& wanted, const std::string& recorded)
{
    auto same = [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) == 0;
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

}  // namespace

namespace {

bool file_filter(const HistoryQuery& q, const HistoryEntry& h)
{
    return q.file_name.empty() || file_matches(q.file_name, h.event.file_name);
}

HistoryStatus local_list(const HistoryQuery& q, std::vector<HistoryEntry>& out);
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

HistoryStatus history_list(const HistoryQuery& q, std::vector<HistoryEntry>& out)
{
    return server_first([&] { return history_server_list(history_server(), q, out, file_filter); },
                        [&] { return local_list(q, out); });
}

HistoryStatus history_find(int64_t id, HistoryEntry& out)
{
    return server_first([&] { return history_server_find(history_server(), id, out); },
                        [&] { return local_find(id, out); });
}

namespace {

HistoryStatus local_list(const HistoryQuery& q, std::vector<HistoryEntry>& out)
{
    out.clear();
    std::string path;
    HistoryDb db;
    HistoryStatus opened = open_to_read(db, path);
    if (opened.kind == HistoryStatus::not_found)
        return {};   // no database yet: no events
    if (opened.kind != HistoryStatus::ok)
        return opened;
    std::string sql = std::string(COLUMNS) + FROM +
                      " WHERE e.started_ms >= ?1"
                      " AND (?2 = '' OR substr(e.fingerprint, 1, length(?2)) = lower(?2)"
                      "  OR substr(e.new_fingerprint, 1, length(?2)) = lower(?2)"
                      "  OR l.label = ?2 COLLATE NOCASE OR n.label = ?2 COLLATE NOCASE)"
                      " AND (?3 = 0 OR e.outcome <> 'done')"
                      " ORDER BY e.started_ms DESC, e.id DESC";
    // The limit counts the events the file filter lets through.
    if (q.limit > 0 && q.file_name.empty())
        sql += " LIMIT " + std::to_string(q.limit);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return history_error(path, db.problem());
    sqlite3_bind_int64(st, 1, q.since_ms);
    sqlite3_bind_text(st, 2, q.radio.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 3, q.failed_only ? 1 : 0);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        HistoryEntry h = entry_of(st);
        if (file_filter(q, h))
            out.push_back(std::move(h));
        if (q.limit > 0 && out.size() >= static_cast<size_t>(q.limit)) {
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
    if (rc != SQLITE_DONE ||
        sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return history_error(path, db.problem());
    return {};
}
