#include "history/history.h"

#include <pwd.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>

#include "common/sha256.h"
#include "common/text.h"
#include "history/history_chain.h"
#include "history/history_db.h"
#include "history/history_server.h"
#include "image/radio_image.h"
#include "platform/platform.h"

namespace {

const char SCHEMA[] =
    "CREATE TABLE events ("
    " id INTEGER PRIMARY KEY,"
    " started_ms INTEGER NOT NULL,"
    " duration_ms INTEGER NOT NULL,"
    " user TEXT NOT NULL,"
    " host TEXT NOT NULL,"
    " program TEXT NOT NULL,"
    " mode TEXT NOT NULL,"
    " unit TEXT NOT NULL,"
    " file_name TEXT NOT NULL,"
    " file_sha256 TEXT NOT NULL,"
    " radio_type INTEGER,"
    " radio_level TEXT NOT NULL,"
    " fingerprint TEXT NOT NULL,"
    " new_fingerprint TEXT NOT NULL,"
    " image_before BLOB,"
    " image_written BLOB,"
    " image_read BLOB,"
    " outcome TEXT NOT NULL,"
    " message TEXT NOT NULL,"
    " before_sha256 TEXT NOT NULL DEFAULT '',"
    " written_sha256 TEXT NOT NULL DEFAULT '',"
    " read_sha256 TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX events_fingerprint ON events (fingerprint);"
    "CREATE INDEX events_new_fingerprint ON events (new_fingerprint);"
    "CREATE TABLE labels (fingerprint TEXT PRIMARY KEY, label TEXT NOT NULL);";

// Version 3: each event's global name, bench and place in the bench's
// chain, and whether the shop's server has it yet.
const char CHAIN_SCHEMA[] =
    "ALTER TABLE events ADD COLUMN uuid TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE events ADD COLUMN bench TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE events ADD COLUMN seq INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE events ADD COLUMN prev_hash TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE events ADD COLUMN hash TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE events ADD COLUMN pushed INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX events_chain ON events (bench, seq);"
    "CREATE INDEX events_waiting ON events (id) WHERE pushed = 0;";

// Version 4: each event's file key (history_file_key) and the indexes the
// listings read by: the start (newest first, --since), the file key with
// the start (--file, the History view) and the failed events' start
// (--failed).
const char LISTING_SCHEMA[] =
    "ALTER TABLE events ADD COLUMN file_key TEXT NOT NULL DEFAULT '';"
    "CREATE INDEX events_started ON events (started_ms);"
    "CREATE INDEX events_file ON events (file_key, started_ms);"
    "CREATE INDEX events_failed ON events (started_ms) WHERE outcome <> 'done';";

// The columns a database of each version holds, from the version that
// brought them: a database that lacks one is no history database.
const struct {
    int since;
    const char* table;
    const char* columns;
} NEEDED_COLUMNS[] = {
    {1, "events", "id started_ms duration_ms user host program mode unit file_name file_sha256"
                  " radio_type radio_level fingerprint new_fingerprint image_before"
                  " image_written image_read outcome message"},
    {1, "labels", "fingerprint label"},
    {2, "events", "before_sha256 written_sha256 read_sha256"},
    {3, "events", "uuid bench seq prev_hash hash pushed"},
    {4, "events", "file_key"},
};

// When a database's log has grown to this many pages (about 15 events), a
// commit checkpoints it into the database and empties it. The log is kept
// short: a tool that opens the database while no other has it open reads
// the whole log to rebuild its index.
constexpr int CHECKPOINT_PAGES = 100;

const char INSERT[] =
    "INSERT INTO events (started_ms, duration_ms, user, host, program, mode, file_name,"
    " file_sha256, radio_type, radio_level, fingerprint, new_fingerprint, image_before,"
    " image_written, image_read, outcome, message, unit, before_sha256, written_sha256,"
    " read_sha256, uuid, bench, seq, prev_hash, hash, file_key)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The hash kept beside an image: "" for none.
std::string image_sha256(const std::vector<uint8_t>& image)
{
    return image.empty() ? "" : sha256_hex(image.data(), image.size());
}

// Falls back to the number of the effective user when the system has no entry for it, so user ID
// 1000 without an entry gives "1000".
std::string login_name()
{
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return pw->pw_name;
    return std::to_string(::geteuid());
}

std::string host_name()
{
    // The call gets one byte less than the array, so the last zero stays in place even when a long
    // name is cut without a terminator.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
}

// Creates the missing folders above path (mode 0700 for the new ones).
void make_parent_folders(const std::string& path)
{
    // The search starts at 1 to skip the root's slash: "/a/b/h.sqlite" makes "/a", then "/a/b",
    // and never the file name itself. Results are ignored because existing folders fail too; a
    // folder that is really missing shows up when SQLite opens the file.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

void bind_text(sqlite3_stmt* st, int index, const std::string& s)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes. insert_event passes temporaries such as
    // login_name(), which are gone before the statement runs.
    sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void bind_image(sqlite3_stmt* st, int index, const std::vector<uint8_t>& image)
{
    if (image.empty())
        sqlite3_bind_null(st, index);
    else
        sqlite3_bind_blob(st, index, image.data(), static_cast<int>(image.size()),
                          SQLITE_TRANSIENT);
}

// The next place in the bench's chain: the seq and hash of its last event
// in this database.
bool chain_next(sqlite3* db, EventStamp& stamp)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT seq, hash FROM events WHERE bench = ?"
                               " ORDER BY seq DESC LIMIT 1", -1, &st, nullptr) != SQLITE_OK)
        return false;
    bind_text(st, 1, stamp.bench);
    int rc = sqlite3_step(st);
    int64_t last = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    if (last == INT64_MAX) {   // a damaged row: the chain has no next place
        sqlite3_finalize(st);
        return false;
    }
    stamp.seq = last + 1;
    const unsigned char* prev = rc == SQLITE_ROW ? sqlite3_column_text(st, 1) : nullptr;
    stamp.prev_hash = prev ? reinterpret_cast<const char*>(prev) : "";
    sqlite3_finalize(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Gives the event its global name and its place after the bench's last one.
bool stamp_event(sqlite3* db, const HistoryEvent& e, EventStamp& stamp)
{
    stamp.uuid = history_new_uuid();
    if (!chain_next(db, stamp))
        return false;
    stamp.hash = history_chain_hash(e, stamp);
    return true;
}

bool insert_event(HistoryDb& db, const HistoryEvent& event)
{
    HistoryEvent e = event;
    if (e.user.empty())
        e.user = login_name();
    if (e.host.empty())
        e.host = host_name();
    EventStamp stamp{.bench = history_bench()};
    if (!stamp_event(db.handle(), e, stamp))
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), INSERT, -1, &st, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int64(st, 1, e.started_ms);
    sqlite3_bind_int64(st, 2, e.duration_ms);
    bind_text(st, 3, e.user);
    bind_text(st, 4, e.host);
    bind_text(st, 5, e.program);
    bind_text(st, 6, e.mode);
    bind_text(st, 7, e.file_name);
    bind_text(st, 8, e.file_sha256);
    if (e.radio_type >= 0)
        sqlite3_bind_int(st, 9, e.radio_type);
    else
        sqlite3_bind_null(st, 9);
    bind_text(st, 10, e.radio_level);
    bind_text(st, 11, e.fingerprint);
    bind_text(st, 12, e.new_fingerprint);
    bind_image(st, 13, e.image_before);
    bind_image(st, 14, e.image_written);
    bind_image(st, 15, e.image_read);
    bind_text(st, 16, outcome_name(e.outcome));
    bind_text(st, 17, e.message);
    bind_text(st, 18, e.unit);
    bind_text(st, 19, image_sha256(e.image_before));
    bind_text(st, 20, image_sha256(e.image_written));
    bind_text(st, 21, image_sha256(e.image_read));
    bind_text(st, 22, stamp.uuid);
    bind_text(st, 23, stamp.bench);
    sqlite3_bind_int64(st, 24, stamp.seq);
    bind_text(st, 25, stamp.prev_hash);
    bind_text(st, 26, stamp.hash);
    bind_text(st, 27, history_file_key(e.file_name));
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

}  // namespace

// --- The connection ----------------------------------------------------------

HistoryDb::~HistoryDb()
{
    // Closing with a transaction still open rolls it back, which is how a failed insert or COMMIT
    // leaves nothing behind. A null handle is accepted and does nothing.
    sqlite3_close_v2(db_);
}

std::string HistoryDb::problem() const
{
    if (!reason_.empty())
        return reason_;
    return db_ ? sqlite3_errmsg(db_) : "out of memory";
}

bool HistoryDb::refuse(const char* reason)
{
    reason_ = reason;
    return false;
}

const char* history_network_fs(long type)
{
    // statfs(2)'s magic numbers of the file systems served over a network.
    static const struct {
        unsigned long magic;
        const char* name;
    } network[] = {
        {0x6969, "NFS"},           {0x517b, "SMB"},         {0xff534d42, "CIFS"},
        {0xfe534d42, "SMB2"},      {0x65735546, "FUSE"},    {0x73757245, "Coda"},
        {0x5346414f, "AFS"},       {0x6b414653, "AFS"},     {0x01021997, "9P"},
        {0x564c, "NCP"},           {0x00c36400, "Ceph"},    {0x47504653, "GPFS"},
        {0x0bd00bd0, "Lustre"},    {0x013111a8, "IBRIX"},
    };
    for (const auto& fs : network)
        if (static_cast<unsigned long>(type) == fs.magic ||
            static_cast<uint32_t>(type) == static_cast<uint32_t>(fs.magic))
            return fs.name;
    return nullptr;
}

HistoryStatus history_error(const std::string& path, const std::string& reason)
{
    return {HistoryStatus::failed, "History database " + shown_utf8(path) + ": " + reason};
}

namespace {

// SQLite's own file access, but a log already beside the database is opened
// as it is rather than created: after creating a file SQLite syncs its
// folder too, at the first sync of each connection, which a log that is
// there already does not need (it would be one more disk sync per event).
sqlite3_vfs* files_vfs = nullptr;

int open_file(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out)
{
    // An empty log may be one a reader made, whose folder entry no one
    // synced: it is opened as SQLite opens a new one.
    struct stat st {};
    if ((flags & SQLITE_OPEN_WAL) && name && ::stat(name, &st) == 0 && st.st_size > 0) {
        int rc = files_vfs->xOpen(files_vfs, name, file, flags & ~SQLITE_OPEN_CREATE, out);
        if (rc != SQLITE_CANTOPEN)
            return rc;
    }
    return files_vfs->xOpen(files_vfs, name, file, flags, out);
}

// The name of that file access for sqlite3_open_v2.
const char* history_vfs()
{
    static sqlite3_vfs vfs = [] {
        files_vfs = sqlite3_vfs_find(nullptr);
        sqlite3_vfs own = *files_vfs;
        own.zName = "qvr-history";
        own.xOpen = open_file;
        return own;
    }();
    static const int registered = sqlite3_vfs_register(&vfs, 0);
    return registered == SQLITE_OK ? vfs.zName : nullptr;
}

// A file's path as the path of an SQLite URI: every byte but letters,
// digits and "/-._~" as %XX.
std::string uri_path(const std::string& path)
{
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || (c && std::strchr("/-._~", c))) {
            out += static_cast<char>(c);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        }
    }
    return out;
}

// Whether something other than a regular file stands at path (a folder, a
// pipe, a device): never a history database.
bool not_a_file(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

bool HistoryDb::open_for_writing(const std::string& path)
{
    if (not_a_file(path))
        return refuse("not a history database (not a regular file)");
    // A database that may not be written is left as it is: SQLite would open
    // it read-only and still add its WAL files beside it.
    if (file_read_only(path))
        return refuse("it is read-only");
    make_parent_folders(path);
    // SQLite's write-ahead log needs memory shared between the processes
    // that use the file: a network file system does not give it.
    struct statfs fs {};
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::statfs(folder.c_str(), &fs) == 0)
        if (const char* network = history_network_fs(fs.f_type)) {
            reason_ = std::string("on a network file system (") + network +
                      "), where SQLite cannot share it; for one history of several benches set "
                      "QVR_HISTORY to the shop's PostgreSQL server (postgresql://HOST/DB)";
            return false;
        }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        history_vfs()) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db_, HISTORY_BUSY_TIMEOUT_MS);
    // Closing never copies a log into the database: not into one the checks
    // below refuse (it is left byte for byte, its log too), and ours keeps
    // its log beside it (commit() below).
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The database is looked at before anything is changed: switching to WAL
    // rewrites the file's header, and a database that is not ours, or is
    // damaged, keeps it.
    if (!check_schema(false) || !check_columns() || !check_whole(path))
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr) != SQLITE_OK)
        return false;
    int rc = sqlite3_step(st);
    bool wal = rc == SQLITE_ROW && column_text(st, 0) == "wal";
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW)
        return false;
    if (!wal)
        return refuse("its write-ahead log cannot be switched on");
    // commit() syncs the log itself and checkpoints it when it has grown;
    // the log stays beside the database when the tool ends, so the next
    // event needs no new one (and a user who may only read finds it there).
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int pages) {
            static_cast<HistoryDb*>(self)->log_pages_ = pages;
            return SQLITE_OK;
        },
        this);
    if (sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    return check_schema(true);
}

bool HistoryDb::commit()
{
    log_pages_ = 0;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // A checkpoint syncs the log before it copies the log's pages into the
    // database, then syncs the database: when it copied every page, this
    // commit is on the disk twice over. It never waits: while another tool
    // reads or writes the log, the commit syncs the log alone and a later
    // event empties it.
    if (log_pages_ >= CHECKPOINT_PAGES) {
        sqlite3_busy_timeout(db_, 0);
        int pages = 0, copied = 0;
        int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &pages,
                                           &copied);
        if ((rc == SQLITE_OK || rc == SQLITE_BUSY) && pages >= 0 && copied == pages)
            return true;
    }
    return sync_log();
}

// One disk sync of the log, as synchronous=FULL makes at each commit.
bool HistoryDb::sync_log()
{
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK ||
        !log || !log->pMethods)
        return refuse("its log cannot be synced to the disk");
    if (log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK)
        return refuse("its log could not be synced to the disk");
    return true;
}

bool HistoryDb::busy() const
{
    // A refusal is final, also one after a commit whose checkpoint was busy.
    return reason_.empty() && db_ && (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_BUSY;
}

HistoryStatus::Kind HistoryDb::open_for_reading(const std::string& path)
{
    if (not_a_file(path)) {
        refuse("not a history database (not a regular file)");
        return HistoryStatus::failed;
    }
    if (!file_exists(path))
        return HistoryStatus::not_found;
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, history_vfs()) != SQLITE_OK)
        return HistoryStatus::failed;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, HISTORY_BUSY_TIMEOUT_MS);
    bool usable = check_schema(false);
    // A database in WAL mode whose log is gone (an earlier build took it
    // away at its end), in a folder this user may not write: SQLite cannot
    // make the log's index beside it, yet all its events are in the file.
    // Not when a rollback journal is there: its transaction is unfinished.
    int code = sqlite3_errcode(db_);
    if (!usable && (code == SQLITE_READONLY || code == SQLITE_CANTOPEN) &&
        sqlite3_extended_errcode(db_) != SQLITE_READONLY_ROLLBACK &&
        !file_exists(path + "-wal") && !file_exists(path + "-journal")) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        std::string uri = "file:" + uri_path(path) + "?immutable=1";
        if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                            history_vfs()) != SQLITE_OK)
            return HistoryStatus::failed;
        usable = check_schema(false);
    }
    return usable && check_columns() ? HistoryStatus::ok : HistoryStatus::failed;
}

// Once per run and database, before its first write: SQLite's quick check
// of every page and index (reading the whole file: docs/performance.md).
bool HistoryDb::check_whole(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    static std::set<std::tuple<std::string, dev_t, ino_t>> checked;
    auto key = std::make_tuple(path, st.st_dev, st.st_ino);
    if (checked.count(key))
        return true;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &q, nullptr) != SQLITE_OK)
        return false;
    int rc = sqlite3_step(q);
    bool whole = rc == SQLITE_ROW && column_text(q, 0) == "ok" && sqlite3_step(q) == SQLITE_DONE;
    sqlite3_finalize(q);
    if (!whole)
        return refuse("damaged (it fails SQLite's quick check), left as it is");
    checked.insert(key);
    return true;
}

// Every table and column of the database's version is there.
bool HistoryDb::check_columns()
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM pragma_table_info(?1) WHERE name = ?2", -1,
                           &st, nullptr) != SQLITE_OK)
        return false;
    bool all = true;
    for (const auto& needed : NEEDED_COLUMNS) {
        if (needed.since > version_)
            continue;
        std::string names = needed.columns;
        for (size_t at = 0; all && at < names.size();) {
            size_t end = std::min(names.find(' ', at), names.size());
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, needed.table, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, names.data() + at, static_cast<int>(end - at), SQLITE_STATIC);
            all = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 1;
            at = end + 1;
        }
    }
    sqlite3_finalize(st);
    return all || refuse("not a history database (a table or column of its version is missing)");
}

// The schema's version decides: 0 in an empty database is a new one (its
// schema created when create is set, inside the caller's write transaction),
// ours is used, anything else is left alone.
bool HistoryDb::check_schema(bool create)
{
    sqlite3_stmt* st = nullptr;
    const char* query =
        "SELECT (SELECT user_version FROM pragma_user_version),"
        " (SELECT count(*) FROM sqlite_schema)";
    if (sqlite3_prepare_v2(db_, query, -1, &st, nullptr) != SQLITE_OK)
        return false;
    int rc = sqlite3_step(st);
    int version = sqlite3_column_int(st, 0);
    int objects = sqlite3_column_int(st, 1);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW)
        return false;
    version_ = version;
    if (version == HISTORY_SCHEMA_VERSION || (version >= 1 && version < HISTORY_SCHEMA_VERSION && !create))
        return true;
    if (version >= 1 && version < HISTORY_SCHEMA_VERSION)
        return (version > 1 || upgrade_from_1()) && (version > 2 || upgrade_from_2()) &&
               upgrade_from_3();
    if (version > HISTORY_SCHEMA_VERSION) {
        reason_ = "made by a newer version of the suite (schema " + std::to_string(version) + ")";
        return false;
    }
    if (objects != 0)
        return refuse("not a history database");
    if (!create)
        return true;
    std::string schema = std::string(SCHEMA) + CHAIN_SCHEMA + LISTING_SCHEMA + "PRAGMA user_version=" +
                         std::to_string(HISTORY_SCHEMA_VERSION) + ";";
    version_ = HISTORY_SCHEMA_VERSION;
    return sqlite3_exec(db_, schema.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool history_false_before(const std::string& mode, const std::vector<uint8_t>& image)
{
    if (mode != "fleet write" || image.size() != IMAGE_SIZE)
        return false;
    std::vector<uint8_t> areas(IMAGE_SIZE, 0);
    for (const AlignmentArea& area : alignment_areas)
        std::memcpy(areas.data() + area.offset, image.data() + area.offset, area.length);
    return areas == image;
}

// Version 1 to 2, inside the caller's write transaction: the images' hashes
// as they are now, and the false before images of batch writes taken away.
bool HistoryDb::upgrade_from_1()
{
    const char* columns =
        "ALTER TABLE events ADD COLUMN before_sha256 TEXT NOT NULL DEFAULT '';"
        "ALTER TABLE events ADD COLUMN written_sha256 TEXT NOT NULL DEFAULT '';"
        "ALTER TABLE events ADD COLUMN read_sha256 TEXT NOT NULL DEFAULT '';";
    if (sqlite3_exec(db_, columns, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* update = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "SELECT id, mode, image_before, image_written, image_read"
                                      " FROM events", -1, &rows, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db_, "UPDATE events SET image_before = ?2, before_sha256 = ?3,"
                                      " written_sha256 = ?4, read_sha256 = ?5 WHERE id = ?1",
                                 -1, &update, nullptr) == SQLITE_OK;
    auto image = [&](int col) { return column_blob(rows, col); };
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
        const unsigned char* mode = sqlite3_column_text(rows, 1);
        std::vector<uint8_t> before = image(2);
        if (history_false_before(mode ? reinterpret_cast<const char*>(mode) : "", before))
            before.clear();
        sqlite3_reset(update);
        sqlite3_bind_int64(update, 1, sqlite3_column_int64(rows, 0));
        bind_image(update, 2, before);
        bind_text(update, 3, image_sha256(before));
        bind_text(update, 4, image_sha256(image(3)));
        bind_text(update, 5, image_sha256(image(4)));
        ok = sqlite3_step(update) == SQLITE_DONE;
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(update);
    if (!ok || rc != SQLITE_DONE)
        return false;
    version_ = 2;
    return sqlite3_exec(db_, "PRAGMA user_version=2", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Version 2 to 3, inside the caller's write transaction: the events so far
// get their global names and form this bench's chain in the order they
// were recorded; all of them wait for the shop's server.
bool HistoryDb::upgrade_from_2()
{
    if (sqlite3_exec(db_, CHAIN_SCHEMA, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    std::vector<ChainRow> rows;
    if (!history_chain_rows(db_, "", rows))
        return false;
    sqlite3_stmt* update = nullptr;
    if (sqlite3_prepare_v2(db_, "UPDATE events SET uuid = ?2, bench = ?3, seq = ?4,"
                                " prev_hash = ?5, hash = ?6 WHERE id = ?1",
                           -1, &update, nullptr) != SQLITE_OK)
        return false;
    EventStamp stamp{.bench = history_bench()};
    bool ok = true;
    for (const ChainRow& row : rows) {
        if (!ok)
            break;
        stamp.uuid = history_new_uuid();
        stamp.prev_hash = stamp.hash;
        ++stamp.seq;
        stamp.hash = history_chain_hash(row.event, stamp);
        sqlite3_reset(update);
        sqlite3_bind_int64(update, 1, row.id);
        bind_text(update, 2, stamp.uuid);
        bind_text(update, 3, stamp.bench);
        sqlite3_bind_int64(update, 4, stamp.seq);
        bind_text(update, 5, stamp.prev_hash);
        bind_text(update, 6, stamp.hash);
        ok = sqlite3_step(update) == SQLITE_DONE;
    }
    sqlite3_finalize(update);
    if (!ok)
        return false;
    version_ = 3;
    return sqlite3_exec(db_, "PRAGMA user_version=3", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Version 3 to 4, inside the caller's write transaction: the file key of
// every event so far, and the listings' indexes.
bool HistoryDb::upgrade_from_3()
{
    if (sqlite3_exec(db_, LISTING_SCHEMA, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* update = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "SELECT id, file_name FROM events", -1, &rows, nullptr) ==
                  SQLITE_OK &&
              sqlite3_prepare_v2(db_, "UPDATE events SET file_key = ?2 WHERE id = ?1", -1,
                                 &update, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
        sqlite3_reset(update);
        sqlite3_bind_int64(update, 1, sqlite3_column_int64(rows, 0));
        bind_text(update, 2, history_file_key(column_text(rows, 1)));
        ok = sqlite3_step(update) == SQLITE_DONE;
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(update);
    if (!ok || rc != SQLITE_DONE)
        return false;
    version_ = 4;
    return sqlite3_exec(db_, "PRAGMA user_version=4", nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string column_text(sqlite3_stmt* st, int col)
{
    const unsigned char* s = sqlite3_column_text(st, col);
    return s ? reinterpret_cast<const char*>(s) : "";
}

std::vector<uint8_t> column_blob(sqlite3_stmt* st, int col)
{
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, col));
    return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(st, col)) : std::vector<uint8_t>();
}

bool history_chain_rows(sqlite3* db, const char* where, std::vector<ChainRow>& out)
{
    std::string sql =
        "SELECT id, started_ms, duration_ms, user, host, program, mode, unit, file_name,"
        " file_sha256, radio_type, radio_level, fingerprint, new_fingerprint, image_before,"
        " image_written, image_read, outcome, message, uuid, bench, seq, prev_hash, hash"
        " FROM events " + std::string(where) + " ORDER BY id";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ChainRow r;
        r.id = sqlite3_column_int64(st, 0);
        HistoryEvent& e = r.event;
        e.started_ms = sqlite3_column_int64(st, 1);
        e.duration_ms = sqlite3_column_int64(st, 2);
        e.user = column_text(st, 3);
        e.host = column_text(st, 4);
        e.program = column_text(st, 5);
        e.mode = column_text(st, 6);
        e.unit = column_text(st, 7);
        e.file_name = column_text(st, 8);
        e.file_sha256 = column_text(st, 9);
        e.radio_type = sqlite3_column_type(st, 10) == SQLITE_NULL ? -1 : sqlite3_column_int(st, 10);
        e.radio_level = column_text(st, 11);
        e.fingerprint = column_text(st, 12);
        e.new_fingerprint = column_text(st, 13);
        e.image_before = column_blob(st, 14);
        e.image_written = column_blob(st, 15);
        e.image_read = column_blob(st, 16);
        e.outcome = outcome_from_name(column_text(st, 17));
        e.message = column_text(st, 18);
        r.stamp.uuid = column_text(st, 19);
        r.stamp.bench = column_text(st, 20);
        r.stamp.seq = sqlite3_column_int64(st, 21);
        r.stamp.prev_hash = column_text(st, 22);
        r.stamp.hash = column_text(st, 23);
        r.images = history_image_hashes(e);
        out.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// --- Recording ---------------------------------------------------------------

namespace {

// The outcomes and their stored names, in the enum's order.
constexpr const char* OUTCOME_NAMES[] = {
    "done",           "no answer",     "wrong radio type", "read failed",
    "port lost",      "verify differs", "port not opened", "declined",
    "file not read",  "file not saved", "refused",         "stopped",
    "partly written", "unknown",
};
static_assert(std::size(OUTCOME_NAMES) == static_cast<size_t>(TransferOutcome::unknown) + 1);

}  // namespace

const char* outcome_name(TransferOutcome outcome)
{
    return OUTCOME_NAMES[static_cast<size_t>(outcome)];
}

TransferOutcome outcome_from_name(const std::string& name)
{
    for (size_t i = 0; i < std::size(OUTCOME_NAMES); ++i)
        if (name == OUTCOME_NAMES[i])
            return static_cast<TransferOutcome>(i);
    return TransferOutcome::unknown;
}

int64_t history_now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string history_file_sha256(const std::string& path)
{
    // Personality, tracking and image files are small; a larger one is
    // hashed as far as this.
    constexpr size_t MAX_BYTES = 1 << 20;
    std::vector<uint8_t> bytes;
    if (path.empty() || !file_read(path, bytes, MAX_BYTES))
        return "";
    return sha256_hex(bytes.data(), bytes.size());
}

std::string history_fingerprint(const uint8_t* image512)
{
    std::string areas;
    for (const AlignmentArea& area : alignment_areas)
        areas.append(reinterpret_cast<const char*>(image512 + area.offset), area.length);
    return sha256_hex(areas.data(), areas.size()).substr(0, 12);
}

std::string history_path()
{
    const char* named = std::getenv("QVR_HISTORY");
    if (named && *named && !history_is_server(named))
        return std::string(named) == "off" ? "" : named;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/qvr/history.sqlite";
    const char* home = std::getenv("HOME");
    const passwd* pw = ::getpwuid(::geteuid());
    std::string base = home && *home ? home : pw ? pw->pw_dir : "";
    return base + "/.local/share/qvr/history.sqlite";
}

HistoryStatus history_record(const HistoryEvent& event) noexcept
{
    try {
        std::string path = history_path();
        if (path.empty())
            return {};
        // SQLite answers "busy" without waiting in a few cases (two tools
        // creating the database at once, a recovery under way): those are
        // tried again until the busy time-out has passed.
        int64_t deadline = history_now_ms() + HISTORY_BUSY_TIMEOUT_MS;
        for (;;) {
            HistoryDb db;
            if (db.open_for_writing(path) && insert_event(db, event) && db.commit()) {
                SyncCount count;
                HistoryStatus pushed = history_sync(count);
                return {HistoryStatus::ok, pushed.text};
            }
            if (!db.busy() || history_now_ms() >= deadline)
                return {HistoryStatus::failed,
                        "History not recorded in " + shown_utf8(path) + ": " + db.problem()};
            ::usleep(10000);
        }
    } catch (...) {
        return {HistoryStatus::failed, "History not recorded: out of memory"};
    }
}
