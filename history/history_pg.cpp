/*
 * Runs statements on a PostgreSQL connection under a deadline and reads the rows that come back
 * with checks. Connecting and running both alternate between a libpq call that does not wait and
 * wait(), which polls the socket for the time left. A broken or late connection goes through
 * fail(), which keeps the reason and frees the connection, so later statements return at once.
 * RowReader takes a row's columns strictly in order and remembers the first misfit, so callers
 * read a whole row and ask ok() once.
 */
#include "history/history_pg.h"

#include <poll.h>

#include <cerrno>
#include <charconv>

#include <string_view>

#include "common/text.h"
#include "history/history.h"
#include "image/radio_image.h"

PgLink::~PgLink()
{
    // PQfinish does nothing for null, so a link that never connected or was dropped needs no
    // check.
    PQfinish(conn_);
}

namespace {

// libpq's messages end in a line break and may go on over several lines
// (a DETAIL, a HINT): the first one says it.
std::string one_line(std::string text)
{
    size_t start = text.find_first_not_of(" \n");
    text = start == std::string::npos ? "" : text.substr(start);
    text = text.substr(0, text.find('\n'));
    return shown_utf8(text.empty() ? std::string("the server broke off") : text);
}

}  // namespace

// Returns false so that callers can leave with "return fail(...)". Afterwards connected() is
// false, which tells a lost connection from a refused statement.
bool PgLink::fail(const std::string& why)
{
    problem_ = one_line(why);
    PQfinish(conn_);
    conn_ = nullptr;
    return false;
}

// Waits until the socket may be read (or written) or the deadline passes.
bool PgLink::wait(bool for_writing, int64_t deadline_ms)
{
    for (;;) {
        // Worked out anew each round, so a poll cut short by a signal waits only for the rest and
        // not for the full time again.
        int64_t left = deadline_ms - history_now_ms();
        if (left <= 0)
            return fail("no answer within the time-out");
        pollfd p{PQsocket(conn_), static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
        if (p.fd < 0)
            return fail(PQerrorMessage(conn_));
        int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return fail("poll failed");
    }
}

bool PgLink::connect(const std::string& spec, int64_t deadline_ms)
{
    conn_ = PQconnectStart(spec.c_str());
    if (!conn_)
        return fail("out of memory");
    if (PQstatus(conn_) == CONNECTION_BAD)
        return fail(PQerrorMessage(conn_));
    // The server's notices ("already exists, skipping") are not for people.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // libpq wants the first wait to be for writing, before PQconnectPoll is called at all.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    for (;;) {
        if (state == PGRES_POLLING_OK)
            break;
        if (state == PGRES_POLLING_FAILED)
            return fail(PQerrorMessage(conn_));
        if (!wait(state == PGRES_POLLING_WRITING, deadline_ms))
            return false;
        state = PQconnectPoll(conn_);
    }
    // Without this, sending a large statement could block inside libpq, past the deadline.
    if (PQsetnonblocking(conn_, 1) != 0)
        return fail(PQerrorMessage(conn_));
    return true;
}

PgResult PgLink::run(const char* sql, const std::vector<PgParam>& params, int64_t deadline_ms)
{
    // problem_ still holds the reason the connection was lost.
    if (!conn_)
        return nullptr;
    std::vector<const char*> values;
    // The pointers lead into params, which outlives the send; a null pointer is SQL NULL.
    for (const PgParam& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    if (!PQsendQueryParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(),
                           nullptr, nullptr, 0)) {
        fail(PQerrorMessage(conn_));
        return nullptr;
    }
    int flushed;
    // PQflush returns 1 while part of the statement is still unsent.
    while ((flushed = PQflush(conn_)) == 1)
        if (!wait(true, deadline_ms))
            return nullptr;
    if (flushed < 0) {
        fail(PQerrorMessage(conn_));
        return nullptr;
    }
    PgResult last;
    // The results are read until PQgetResult gives null, as libpq takes no further statement
    // before that. The last one counts.
    for (;;) {
        while (PQisBusy(conn_)) {
            if (!wait(false, deadline_ms))
                return nullptr;
            if (!PQconsumeInput(conn_)) {
                fail(PQerrorMessage(conn_));
                return nullptr;
            }
        }
        PGresult* r = PQgetResult(conn_);
        if (!r)
            break;
        last.reset(r);
    }
    ExecStatusType status = last ? PQresultStatus(last.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // The server refused the statement, but the connection is still good, so fail() is not
        // used here.
        problem_ = one_line(last ? PQresultErrorMessage(last.get()) : "");
        return nullptr;
    }
    return last;
}

std::string RowReader::text(size_t max)
{
    const char* v = next();
    std::string s = v ? v : "";
    // The value is returned even when too long; only ok() tells the caller not to use it.
    if (s.size() > max)
        ok_ = false;
    return s;
}

int64_t RowReader::number()
{
    const char* v = next();
    int64_t n = 0;
    std::string_view s = v ? v : "";
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole value must be a number: "12x", an empty text, NULL and a number beyond 64 bits
    // each clear ok_.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        ok_ = false;
    return n;
}

int RowReader::radio_type()
{
    // The column count is checked first because a missing column is not a NULL: it goes on to
    // number(), which clears ok_.
    if (col_ < PQnfields(r_) && PQgetisnull(r_, row_, col_)) {
        ++col_;
        return -1;
    }
    int64_t n = number();
    if (n < 0 || n > 255)
        ok_ = false;
    return static_cast<int>(n);
}

std::vector<uint8_t> RowReader::bytes(size_t max)
{
    // Two hex digits make a byte, so the limit on the text is twice max.
    std::string h = text(2 * max);
    std::vector<uint8_t> out;
    if (h.size() % 2 != 0) {
        ok_ = false;
        return out;
    }
    for (size_t i = 0; i < h.size(); i += 2) {
        uint8_t b = 0;
        auto [end, ec] = std::from_chars(h.data() + i, h.data() + i + 2, b, 16);
        // A pair such as "4g" stops the parse after one digit, which the end pointer shows.
        if (ec != std::errc() || end != h.data() + i + 2)
            ok_ = false;
        out.push_back(b);
    }
    return out;
}

std::vector<uint8_t> RowReader::image()
{
    return bytes(IMAGE_SIZE);
}

const char* RowReader::next()
{
    if (col_ >= PQnfields(r_)) {
        ok_ = false;
        ++col_;
        return nullptr;
    }
    int c = col_++;
    return PQgetisnull(r_, row_, c) ? nullptr : PQgetvalue(r_, row_, c);
}

std::string history_server_open(PgLink& link, const std::string& spec, int64_t deadline_ms)
{
    if (!link.connect(spec, deadline_ms))
        return link.problem();
    // Asked first because selecting from a missing table would come back as a bare SQL error. The
    // one deadline covers connecting and both statements.
    PgResult r = link.run("SELECT to_regclass('qvr_schema') IS NOT NULL", {}, deadline_ms);
    if (!r)
        return link.problem();
    if (PQntuples(r.get()) != 1 || std::string_view(PQgetvalue(r.get(), 0, 0)) != "t")
        return "no history schema there (qvrtool server init creates it)";
    r = link.run("SELECT max(version) FROM qvr_schema", {}, deadline_ms);
    if (!r)
        return link.problem();
    std::string_view text = PQntuples(r.get()) == 1 ? PQgetvalue(r.get(), 0, 0) : "";
    // An empty table gives NULL, read as "" and so version 0, which counts as older. Text that is
    // no number, or one too large for an int, ends as -1 and falls through to the last return.
    int version = text.empty() ? 0 : -1;
    if (!text.empty() && std::from_chars(text.data(), text.data() + text.size(), version).ptr !=
        text.data() + text.size())
        version = -1;
    if (version == HISTORY_SERVER_SCHEMA_VERSION)
        return "";
    if (version >= 0 && version < HISTORY_SERVER_SCHEMA_VERSION)
        return "its schema " + std::to_string(version) +
               " is older than this suite's (qvrtool server init brings it up to date)";
    return "its schema is made by a newer version of the suite";
}
