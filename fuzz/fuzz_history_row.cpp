// A row of the history database as the tools read it back: the input's
// lines are the values of one event's columns, then the labels of its two
// fingerprints, then a listing's --radio and --file, each value as SQLite
// may hold it whatever the schema says ("n" NULL, "i" and a number an
// integer, "r" and a number a real, "b" and bytes a blob, anything else the
// line as text). The listing, the event in full and the chain check read
// it, and every line they make for the terminal is trusted text.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "history/history.h"
#include "history/history_server.h"
#include "history/history_store.h"
#include "history/history_text.h"

namespace {

const char* const COLUMNS[] = {
    "started_ms", "duration_ms", "user", "host", "program", "mode", "unit", "file_name",
    "file_sha256", "radio_type", "radio_level", "fingerprint", "new_fingerprint", "outcome",
    "message", "image_before", "image_written", "image_read", "before_sha256", "written_sha256",
    "read_sha256", "uuid", "bench", "seq", "prev_hash", "hash"};
constexpr size_t COLUMN_COUNT = sizeof COLUMNS / sizeof COLUMNS[0];

// Text that reaches a terminal as it is: no control byte, valid UTF-8.
bool trusted(const std::string& text)
{
    return shown_utf8(text) == text;
}

void bind(sqlite3_stmt* st, int at, const std::string& v)
{
    std::string rest = v.empty() ? "" : v.substr(1);
    switch (v.empty() ? 't' : v[0]) {
    case 'n': sqlite3_bind_null(st, at); break;
    case 'i': sqlite3_bind_int64(st, at, std::strtoll(rest.c_str(), nullptr, 10)); break;
    case 'r': sqlite3_bind_double(st, at, std::strtod(rest.c_str(), nullptr)); break;
    case 'b':
        sqlite3_bind_blob(st, at, rest.data(), static_cast<int>(rest.size()), SQLITE_TRANSIENT);
        break;
    default: sqlite3_bind_text(st, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
}

void run(sqlite3* db, const std::string& sql, const std::vector<std::string>& values)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        std::abort();
    for (size_t i = 0; i < values.size(); ++i)
        bind(st, static_cast<int>(i + 1), values[i]);
    sqlite3_step(st);   // a value the schema refuses leaves the row as it was
    sqlite3_finalize(st);
}

// The database of one recorded event, made once; its path.
const std::string& database()
{
    static const std::string path = [] {
        std::string p = fuzz::scratch_dir() + "/history.sqlite";
        ::setenv("QVR_HISTORY", p.c_str(), 1);
        HistoryEvent e;
        e.started_ms = 1766613600000;
        e.program = "qvrwt";
        e.mode = "write";
        e.file_name = "FLEET.QVR";
        e.fingerprint = "0123456789ab";
        fuzz::check(history_record(e).text.empty());
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> values;
    for (size_t start = 0; start < input.size() && values.size() < COLUMN_COUNT + 4;) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        values.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    auto value = [&](size_t i) { return i < values.size() ? values[i] : std::string(); };

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        std::abort();
    size_t columns = std::min(values.size(), COLUMN_COUNT);
    if (columns > 0) {
        std::string sql = "UPDATE events SET ";
        for (size_t i = 0; i < columns; ++i)
            sql += std::string(i ? ", " : "") + COLUMNS[i] + " = ?" + std::to_string(i + 1);
        run(db, sql + " WHERE id = 1",
            std::vector<std::string>(values.begin(), values.begin() + static_cast<long>(columns)));
    }
    run(db, "DELETE FROM labels", {});
    run(db, "INSERT OR REPLACE INTO labels VALUES ((SELECT fingerprint FROM events), ?1)",
        {value(COLUMN_COUNT)});
    run(db, "INSERT OR REPLACE INTO labels VALUES ((SELECT new_fingerprint FROM events), ?1)",
        {value(COLUMN_COUNT + 1)});
    sqlite3_close(db);

    const HistoryQuery queries[] = {
        {}, {.radio = value(COLUMN_COUNT + 2), .file_name = value(COLUMN_COUNT + 3)}};
    for (const HistoryQuery& q : queries) {
        std::vector<HistoryEntry> listed;
        fuzz::check(history_list(q, listed).kind == HistoryStatus::ok);
        fuzz::check(listed.size() <= 1);
        for (const HistoryEntry& h : listed)
            fuzz::check(h.id == 1 && trusted(history_event_line(h)));
    }
    HistoryEntry entry;
    fuzz::check(history_find(1, entry).kind == HistoryStatus::ok && entry.id == 1);
    fuzz::check(trusted(history_event_line(entry)));
    std::vector<std::string> summary, problems;
    history_verify(summary, problems);
    for (const auto* lines : {&summary, &problems})
        for (const std::string& line : *lines)
            fuzz::check(trusted(line));
    return 0;
}
