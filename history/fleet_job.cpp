/*
 * Keeps batches of units in PostgreSQL tables that several benches share, and hands the units out
 * one at a time. The free functions create, cancel, list and show jobs over a connection of their
 * own; FleetJobBench keeps one connection for a bench and goes through open(), then claim(),
 * radio() and finish() for a unit. The unit's row is the shared state: a handout raises its claim
 * number, and later writes must name that number, so a bench that lost its unit changes nothing.
 * While a unit is held, a Lease thread keeps extending its lease. Pushed events can finish units
 * too, which is why reconcile_sql() runs before units are picked or shown.
 */
#include "history/fleet_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <signal.h>

#include "common/personality.h"
#include "common/sha256.h"
#include "common/text.h"
#include "history/history_chain.h"
#include "history/history_pg.h"
#include "history/history_server.h"

namespace {

// How long the job commands give a statement once connected (a job of
// thousands of units is made in one transaction).
constexpr int64_t COMMAND_QUERY_MS = 60000;

// The longest name, unit, ANI code or text a row may bring.
constexpr size_t NAME_MAX_BYTES = FLEET_UNIT_VALUE_MAX;

// The bench's event that finishes unit u: the unit programmed by the bench
// that holds it, pushed after the claim (both times the server's), into
// the radio noted for it (none noted: the server was lost before).
const char UNIT_EVENT[] =
    "e.unit = u.unit AND e.bench = u.bench AND e.mode = 'fleet write' AND e.outcome = 'done'"
    " AND e.fingerprint <> '' AND e.pushed_at >= u.claimed_at"
    " AND (u.fingerprint = '' OR e.fingerprint = u.fingerprint)";

// A unit as people see it: a claim whose lease ran out is no longer held.
const char STATE_SHOWN[] =
    "CASE WHEN u.state = 'claimed' AND u.lease_until < clock_timestamp() THEN"
    " CASE WHEN u.fingerprint = '' AND u.partly_fingerprint = '' THEN 'waiting'"
    " ELSE 'partly written' END ELSE u.state END";

// Turns a timestamp column into whole milliseconds since 1970; a NULL timestamp gives 0, so the
// reader gets a number either way.
std::string ms_of(const char* column)
{
    return std::string("coalesce((extract(epoch FROM ") + column + ") * 1000)::bigint, 0)";
}

// Held units whose event reached the server are done, in its radio
// (job_id 0: of every job). Run on its own, before a claim and a status.
// A radio whose events name two held units of a job makes only the first
// of them done: one radio is never two units (nor does the statement break
// the index that says so, which would stop every claim of the job).
std::string reconcile_sql()
{
    // DISTINCT ON with the ORDER BY keeps the lowest place for each job and radio. If places 3 and
    // 5 are both claimed and both match events of one radio, place 3 becomes done; on the next run
    // NOT EXISTS finds it, so place 5 stays claimed. The lease is not looked at: a claim that ran
    // out but was not yet handed out again can still be finished by its event.
    return std::string("UPDATE qvr_fleet_units t SET state = 'done', lease_until = NULL,"
                       " fingerprint = m.fingerprint FROM (SELECT DISTINCT ON (u.job_id,"
                       " e.fingerprint) u.job_id, u.place, e.fingerprint"
                       " FROM qvr_fleet_units u JOIN qvr_events e ON ") +
           UNIT_EVENT +
           " WHERE ($1::bigint = 0 OR u.job_id = $1::bigint) AND u.state = 'claimed'"
           " AND NOT EXISTS (SELECT 1 FROM qvr_fleet_units d WHERE d.job_id = u.job_id"
           " AND d.state = 'done' AND d.fingerprint = e.fingerprint)"
           " ORDER BY u.job_id, e.fingerprint, u.place) m"
           " WHERE t.job_id = m.job_id AND t.place = m.place AND t.state = 'claimed'";
}

// Needs the alias u, and brackets around it wherever it is joined with AND, since it holds an OR
// at its top level. Done and failed units are not in it, so claim() does not pick them.
const char HANDED_OUT[] =
    "u.state IN ('waiting', 'partly written')"
    " OR (u.state = 'claimed' AND u.lease_until < clock_timestamp())";

// The unit taken: a radio left in it by a claim that ran out is kept as
// its first partly written one.
const char TAKE[] =
    "UPDATE qvr_fleet_units SET state = 'claimed', bench = $3, claim = claim + 1,"
    " claimed_at = clock_timestamp(),"
    " lease_until = clock_timestamp() + $4::bigint * interval '1 millisecond',"
    " partly_bench = CASE WHEN state = 'claimed' AND fingerprint <> '' AND partly_fingerprint = ''"
    "  THEN bench ELSE partly_bench END,"
    " partly_fingerprint = CASE WHEN state = 'claimed' AND partly_fingerprint = ''"
    "  THEN fingerprint ELSE partly_fingerprint END,"
    " fingerprint = ''"
    " WHERE job_id = $1::bigint AND place = $2::integer"
    " RETURNING unit, ani, radio_text, claim";

// The claim number tells holders of the same unit apart. Bench A holds claim 1, its lease runs out
// and bench B takes the unit as claim 2: a statement of A still says claim 1 and changes no rows.
// It uses up $1 to $3, so statements built on it number their own values from $4.
const char HELD[] = " WHERE job_id = $1::bigint AND place = $2::integer AND claim = $3::integer";

const char RENEW[] =
    "UPDATE qvr_fleet_units"
    " SET lease_until = clock_timestamp() + $4::bigint * interval '1 millisecond'";

// Returns "" once connected, else the reason. The deadline is counted from this call, apart from
// the one of the statement that follows.
std::string connected(PgLink& link, const std::string& spec)
{
    return history_server_open(link, spec, history_now_ms() + history_timeout_ms());
}

// A command's connection to the server named by QVR_HISTORY (spec), or
// why there is none.
HistoryStatus command_link(PgLink& link, std::string& spec)
{
    // Filled in before the link is opened, because callers also need the name for their later
    // error texts.
    spec = history_server();
    if (spec.empty())
        return {HistoryStatus::failed,
                "QVR_HISTORY names no server (postgresql://HOST/DB or service=NAME): fleet "
                "jobs live on the shop's server"};
    std::string why = connected(link, spec);
    if (!why.empty())
        return history_server_error(spec, why);
    return {};
}

// Reads the columns strictly in the order summary_sql() selects them; a column added or moved
// there must be changed here too. Nothing is checked here: the caller asks the reader's ok()
// afterwards.
void read_summary(RowReader& in, FleetJobSummary& j)
{
    j.name = in.text(NAME_MAX_BYTES);
    j.created_by = in.text(NAME_MAX_BYTES);
    j.template_name = in.text();
    j.created_ms = in.number();
    // PostgreSQL sends a boolean as the text "t" or "f".
    j.cancelled = in.text(1) == "t";
    j.units = static_cast<int>(in.number());
    j.waiting = static_cast<int>(in.number());
    j.claimed = static_cast<int>(in.number());
    j.done = static_cast<int>(in.number());
    j.failed = static_cast<int>(in.number());
    j.partly = static_cast<int>(in.number());
}

// The LEFT JOIN keeps a job that has no units; count(u.place) skips its NULL row, so its counts
// come out as 0. The where text is put into the statement as it stands, so values belong in
// parameters such as $1.
std::string summary_sql(const char* where)
{
    std::string shown = STATE_SHOWN;
    // Counts by the shown state rather than the stored one: a claim that ran out is counted as
    // waiting or partly written, in agreement with the unit list of fleet_job_status().
    auto count = [&](const char* state) {
        return ", count(u.place) FILTER (WHERE " + shown + " = '" + state + "')";
    };
    return "SELECT j.name, j.created_by, j.template_name, " + ms_of("j.created_at") +
           ", j.cancelled_at IS NOT NULL, count(u.place)" + count("waiting") + count("claimed") +
           count("done") + count("failed") + count("partly written") +
           " FROM qvr_fleet_jobs j LEFT JOIN qvr_fleet_units u ON u.job_id = j.id " + where +
           " GROUP BY j.id ORDER BY j.id";
}

}  // namespace

int fleet_lease_ms()
{
    const char* named = std::getenv("QVR_FLEET_LEASE");
    if (named && *named) {
        char* end = nullptr;
        double s = std::strtod(named, &end);
        // The whole text must be a number within the range: "1.5" gives 1500, while "90s" stops at
        // the "s" and "0.5" is too small, so both fall back to 60000. The upper bound also keeps
        // the product well within an int.
        if (*end == '\0' && s >= 1 && s <= 3600)
            return static_cast<int>(s * 1000);
    }
    return 60000;
}

// The job row and its units go in as one transaction. Each early return comes before COMMIT, so a
// failure half way leaves no job with only some of its units.
HistoryStatus fleet_job_create(const FleetJob& job)
{
    std::string spec;
    PgLink link;
    HistoryStatus opened = command_link(link, spec);
    if (opened.kind != HistoryStatus::ok)
        return opened;
    // One point in time shared by BEGIN, the inserts and COMMIT: the whole job has to be stored
    // within it, not each statement.
    int64_t deadline = history_now_ms() + COMMAND_QUERY_MS;
    if (!link.run("BEGIN", {}, deadline))
        return history_server_error(spec, link.problem());
    // With ON CONFLICT DO NOTHING a name already taken is no SQL error but an answer without a
    // row, which the row count below tells apart from a failed statement. The template travels as
    // hex text and is decoded by the server.
    PgResult r = link.run(
        "INSERT INTO qvr_fleet_jobs (name, template_name, template, template_sha256, with_text,"
        " backup, save_units, created_by) VALUES ($1, $2, decode($3, 'hex'), $4, $5, $6, $7, $8)"
        " ON CONFLICT (name) DO NOTHING RETURNING id",
        {job.name, job.template_name, lower_hex(job.template_bytes), job.template_sha256,
         job.with_text ? "t" : "f", job.backup ? "t" : "f", job.save_units, history_bench()},
        deadline);
    if (!r)
        return history_server_error(spec, link.problem());
    if (PQntuples(r.get()) != 1)
        return history_server_error(spec, "a job named " + shown_utf8(job.name) +
                                              " is there already");
    std::string id = PQgetvalue(r.get(), 0, 0);
    // Places count from 1 in the order of job.units, and claim() hands units out by place, so this
    // order is the order of work.
    for (size_t i = 0; i < job.units.size(); ++i) {
        const FleetJobUnit& u = job.units[i];
        if (!link.run("INSERT INTO qvr_fleet_units (job_id, place, unit, ani, radio_text)"
                      " VALUES ($1, $2, $3, $4, $5)",
                      {id, std::to_string(i + 1), u.unit, u.ani, u.text}, deadline))
            return history_server_error(spec, link.problem());
    }
    if (!link.run("COMMIT", {}, deadline))
        return history_server_error(spec, link.problem());
    return {};
}

// Sets only the mark that claim() looks at before it picks a unit; units already held are not
// touched and can still be finished. The coalesce keeps the time of the first cancel, and since
// the row is returned either way, cancelling twice is ok both times.
HistoryStatus fleet_job_cancel(const std::string& name)
{
    std::string spec;
    PgLink link;
    HistoryStatus opened = command_link(link, spec);
    if (opened.kind != HistoryStatus::ok)
        return opened;
    PgResult r = link.run("UPDATE qvr_fleet_jobs SET cancelled_at = coalesce(cancelled_at, now())"
                          " WHERE name = $1 RETURNING id",
                          {name}, history_now_ms() + COMMAND_QUERY_MS);
    if (!r)
        return history_server_error(spec, link.problem());
    return PQntuples(r.get()) == 1 ? HistoryStatus{} : HistoryStatus{HistoryStatus::not_found};
}

HistoryStatus fleet_job_list(std::vector<FleetJobSummary>& jobs)
{
    jobs.clear();
    std::string spec;
    PgLink link;
    HistoryStatus opened = command_link(link, spec);
    if (opened.kind != HistoryStatus::ok)
        return opened;
    int64_t deadline = history_now_ms() + COMMAND_QUERY_MS;
    PgResult r;
    // The events are applied first, so that units finished by a pushed event are counted as done.
    // Parameter "0" means the units of every job.
    if (!link.run(reconcile_sql().c_str(), {"0"}, deadline) ||
        !(r = link.run(summary_sql("").c_str(), {}, deadline)))
        return history_server_error(spec, link.problem());
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        RowReader in(r.get(), i);
        FleetJobSummary j;
        read_summary(in, j);
        // Asked once after the whole row was read. A bad row ends the listing with an error, and
        // the jobs before it are already in the list.
        if (!in.ok())
            return history_server_error(spec, "a job out of shape (" + std::to_string(i + 1) +
                                                  " of the list)");
        jobs.push_back(j);
    }
    return {};
}

HistoryStatus fleet_job_status(const std::string& name, FleetJobSummary& job,
                               std::vector<FleetUnitState>& units)
{
    units.clear();
    std::string spec;
    PgLink link;
    HistoryStatus opened = command_link(link, spec);
    if (opened.kind != HistoryStatus::ok)
        return opened;
    int64_t deadline = history_now_ms() + COMMAND_QUERY_MS;
    PgResult r;
    // Reconciles every job, since only the name is known here and the statement selects by id.
    if (!link.run(reconcile_sql().c_str(), {"0"}, deadline) ||
        !(r = link.run(summary_sql("WHERE j.name = $1").c_str(), {name}, deadline)))
        return history_server_error(spec, link.problem());
    if (PQntuples(r.get()) == 0)
        return {HistoryStatus::not_found};
    RowReader head(r.get(), 0);
    read_summary(head, job);
    std::string shown = STATE_SHOWN;
    // A unit left partly written shows that radio and bench.
    std::string partly = "(" + shown + ") = 'partly written'";
    // A unit that finish() or a new claim marked has its first radio in partly_fingerprint. One
    // whose lease just ran out has not been through either, so its radio still stands in
    // fingerprint.
    std::string first_partly = "CASE WHEN u.partly_fingerprint <> '' THEN u.partly_fingerprint"
                               " ELSE u.fingerprint END";
    // The columns must stay in the order of the reads below. A waiting unit shows 0 as its time
    // because claimed_at may be left from an earlier claim. The event number is the highest
    // matching one, or 0 while a done unit has none on the server. The last column is filled only
    // for a done unit that was partly written before.
    std::string sql =
        "SELECT u.place, u.unit, u.ani, " + shown + ", CASE WHEN " + partly +
        " AND u.partly_bench <> '' THEN u.partly_bench ELSE u.bench END,"
        " CASE WHEN (" + shown + ") = 'waiting' THEN 0 ELSE " + ms_of("u.claimed_at") +
        " END, CASE WHEN " + partly + " THEN " + first_partly +
        " ELSE u.fingerprint END,"
        " coalesce((SELECT max(e.id) FROM qvr_events e WHERE u.state = 'done' AND " + UNIT_EVENT +
        "), 0), u.message,"
        " CASE WHEN u.state = 'done' AND u.partly_fingerprint <> ''"
        "  THEN u.partly_fingerprint || ' at ' || u.partly_bench ELSE '' END"
        " FROM qvr_fleet_units u JOIN qvr_fleet_jobs j ON j.id = u.job_id"
        " WHERE j.name = $1 ORDER BY u.place";
    // The head is checked first, so a job out of shape ends here without a second query, and the
    // error text follows whichever of the two failed.
    if (!head.ok() || !(r = link.run(sql.c_str(), {name}, deadline)))
        return history_server_error(spec, head.ok() ? link.problem() : "its job is out of shape");
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        RowReader in(r.get(), i);
        FleetUnitState u;
        u.place = static_cast<int>(in.number());
        u.unit = in.text(NAME_MAX_BYTES);
        u.ani = in.text(NAME_MAX_BYTES);
        u.state = in.text(NAME_MAX_BYTES);
        u.bench = in.text(NAME_MAX_BYTES);
        u.since_ms = in.number();
        u.fingerprint = in.text(64);
        u.event = in.number();
        u.message = in.text();
        u.partly = in.text(NAME_MAX_BYTES);
        const char* const states[] = {"waiting", "claimed", "done", "failed", "partly written"};
        // A state outside this list is reported as out of shape instead of being passed on to
        // callers.
        bool known = std::find(std::begin(states), std::end(states), u.state) != std::end(states);
        if (!in.ok() || !known)
            return history_server_error(spec, "unit " + std::to_string(i + 1) +
                                                  " of the job is out of shape");
        units.push_back(u);
    }
    return {};
}

// --- A bench's side ----------------------------------------------------------

struct FleetJobBench::Server {
    // Empty until open() sets it through command_link(); ready() connects again with the same
    // text, so open() has to come first.
    std::string spec;
    std::string bench = history_bench();
    PgLink link;
    // Connected (again, after a failure) with the suite's schema.
    std::string ready()
    {
        return link.connected() ? "" : connected(link, spec);
    }
};

// The held claim's lease, renewed from a thread of its own with a
// connection of its own, so that the radio's pacing never waits for the
// server. A renewal that finds the claim gone sets gone.
struct FleetJobBench::Lease {
    // The thread gets copies of spec and held, as it runs on after the constructor's arguments are
    // gone.
    Lease(const std::string& spec, std::vector<PgParam> held)
        : thread([this, spec, held] { renew(spec, held); })
    {
    }
    // The flag is set under the mutex so that the thread cannot miss it between testing it and
    // going to sleep. The join waits out a renewal under way, so once this returns no renewal of
    // the claim can follow.
    ~Lease()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        woken.notify_all();
        thread.join();
    }
    void renew(const std::string& spec, const std::vector<PgParam>& held)
    {
        // Signals (Ctrl-C) are the bench's: they must end its waits, not
        // this thread's.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        // The held values are job, place, claim and lease length, in the order $1 to $4.
        // lease_until is not tested, so a late renewal revives a lease that ran out as long as
        // nobody took the unit. A unit no longer claimed matches no row, also when its event made
        // it done.
        std::string sql = std::string(RENEW) + HELD + " AND state = 'claimed'";
        // With a lease of 60000 ms this is 20000 ms, so a renewal that fails at 20 s can be tried
        // again at 40 s. The loop waits first, because the claim itself has just set a full lease.
        std::chrono::milliseconds every(fleet_lease_ms() / 3);
        PgLink link;
        std::unique_lock<std::mutex> lock(mutex);
        while (!woken.wait_for(lock, every, [this] { return ending; })) {
            // Released while the server is spoken to, so that the destructor can set ending
            // meanwhile; taken again before the next wait.
            lock.unlock();
            if (link.connected() || connected(link, spec).empty()) {
                PgResult r = link.run(sql.c_str(), held, history_now_ms() + history_timeout_ms());
                // Only an answered update that changed no row proves the claim gone. A failed
                // connection or statement proves nothing and is simply tried again after the next
                // wait.
                if (r && std::string(PQcmdTuples(r.get())) == "0")
                    gone = true;
            }
            lock.lock();
        }
    }
    std::mutex mutex;
    std::condition_variable woken;
    bool ending = false;
    // Atomic because radio() reads it from the bench's thread without taking the mutex.
    std::atomic<bool> gone{false};
    std::thread thread;   // last: it starts once the rest is made
};

FleetJobBench::FleetJobBench() : server_(std::make_unique<Server>()) {}
// Defined here, where Server and Lease are complete types, as unique_ptr needs. The lease_ member
// goes first and joins its thread; a unit not finished stays claimed on the server until its lease
// runs out.
FleetJobBench::~FleetJobBench() = default;

HistoryStatus FleetJobBench::fail(const std::string& why)
{
    HistoryStatus s = history_server_error(server_->spec, why);
    problem_ = s.text;
    return s;
}

HistoryStatus FleetJobBench::open(const std::string& name, FleetJob& job)
{
    name_ = name;
    HistoryStatus opened = command_link(server_->link, server_->spec);
    if (opened.kind != HistoryStatus::ok) {
        problem_ = opened.text;
        return opened;
    }
    PgResult r = server_->link.run(
        "SELECT id, template_name, encode(template, 'hex'), template_sha256, with_text, backup,"
        " save_units, (SELECT count(*) FROM qvr_fleet_units u WHERE u.job_id = j.id)"
        " FROM qvr_fleet_jobs j WHERE name = $1",
        {name}, history_now_ms() + history_timeout_ms());
    if (!r)
        return fail(server_->link.problem());
    if (PQntuples(r.get()) == 0)
        return {HistoryStatus::not_found};
    RowReader in(r.get(), 0);
    job.name = name;
    // The later steps address the job by this id, so claim() needs an open() that returned ok.
    job_id_ = in.number();
    job.template_name = in.text();
    job.template_bytes = in.bytes(PERSONALITY_SIZE);
    job.template_sha256 = in.text(64);
    job.with_text = in.text(1) == "t";
    job.backup = in.text(1) == "t";
    job.save_units = in.text();
    job.unit_count = static_cast<int>(in.number());
    // Both size and hash must agree with the stored row before the job is accepted, so a bench
    // does not program radios from altered template bytes.
    if (!in.ok() || job.template_bytes.size() != PERSONALITY_SIZE ||
        sha256_hex(job.template_bytes.data(), job.template_bytes.size()) !=
            job.template_sha256)
        return fail("job " + shown_utf8(name) + " is damaged (its template is not the one stored)");
    return {};
}

FleetJobBench::Claim FleetJobBench::claim(FleetJobUnit& unit)
{
    // Ends the renewal of a unit held before. This does not finish that unit: without finish() it
    // stays claimed until its lease runs out.
    lease_.reset();
    std::string why = server_->ready();
    if (!why.empty()) {
        fail(why);
        return failed;
    }
    PgLink& link = server_->link;
    int64_t deadline = history_now_ms() + history_timeout_ms();
    std::string id = std::to_string(job_id_);
    // Takes the link's error text before ROLLBACK runs on the same link. It also serves a failure
    // before BEGIN, where PostgreSQL answers ROLLBACK with a mere warning.
    auto broken = [&] {
        fail(link.problem());
        link.run("ROLLBACK", {}, deadline);
        return failed;
    };
    // Must come before the pick: a unit whose lease ran out but whose event has arrived would
    // otherwise be handed out and programmed a second time.
    if (!link.run(reconcile_sql().c_str(), {id}, deadline) || !link.run("BEGIN", {}, deadline))
        return broken();
    PgResult r = link.run(
        "SELECT cancelled_at IS NOT NULL FROM qvr_fleet_jobs WHERE id = $1::bigint", {id}, deadline);
    if (!r || PQntuples(r.get()) != 1)
        return broken();
    if (std::string(PQgetvalue(r.get(), 0, 0)) == "t") {
        link.run("ROLLBACK", {}, deadline);
        return cancelled;
    }
    // Takes the lowest free place and locks its row until COMMIT. SKIP LOCKED lets benches claim
    // at the same moment without waiting: while one has place 3 locked, the next gets place 4.
    r = link.run((std::string("SELECT u.place FROM qvr_fleet_units u WHERE u.job_id = $1::bigint"
                              " AND (") +
                  HANDED_OUT + ") ORDER BY u.place LIMIT 1 FOR UPDATE SKIP LOCKED")
                     .c_str(),
                 {id}, deadline);
    if (!r)
        return broken();
    // No unit to hand out does not mean the job is finished: a claimed unit becomes free again
    // when its bench gives it back or its lease runs out, so the count is kept for
    // held_elsewhere().
    if (PQntuples(r.get()) == 0) {
        r = link.run("SELECT count(*) FROM qvr_fleet_units WHERE job_id = $1::bigint"
                     " AND state = 'claimed'",
                     {id}, deadline);
        if (!r || !link.run("COMMIT", {}, deadline))
            return broken();
        RowReader in(r.get(), 0);
        held_elsewhere_ = static_cast<int>(in.number());
        return none_left;
    }
    // Copied out because r is replaced by the answer to TAKE on the next line.
    std::string place = PQgetvalue(r.get(), 0, 0);
    r = link.run(TAKE, {id, place, server_->bench, std::to_string(fleet_lease_ms())}, deadline);
    // The unit counts as this bench's only after COMMIT succeeded; the returned row stays readable
    // in r after that.
    if (!r || PQntuples(r.get()) != 1 || !link.run("COMMIT", {}, deadline))
        return broken();
    RowReader in(r.get(), 0);
    unit.unit = in.text(NAME_MAX_BYTES);
    unit.ani = in.text(NAME_MAX_BYTES);
    unit.text = in.text(NAME_MAX_BYTES);
    claim_ = static_cast<int>(in.number());
    place_ = std::atoi(place.c_str());
    // The claim is committed by now, but no Lease is started, so the unit is handed out again once
    // its lease has run out.
    if (!in.ok()) {
        fail("a unit of job " + shown_utf8(name_) + " is out of shape");
        return failed;
    }
    lost_ = false;
    // The values follow the numbering of RENEW and HELD: job, place, claim, lease length.
    lease_ = std::make_unique<Lease>(server_->spec,
                                     std::vector<PgParam>{id, place, std::to_string(claim_),
                                                          std::to_string(fleet_lease_ms())});
    return claimed;
}

// First looks for the radio among the job's other units, and only when it is in none notes it on
// the held one. That note ties a later event to the right radio, and lets TAKE keep the radio as
// partly written if the claim runs out.
HistoryStatus FleetJobBench::radio(const std::string& fingerprint, std::string& done_as)
{
    done_as.clear();
    std::string why = server_->ready();
    if (!why.empty())
        return fail(why);
    PgLink& link = server_->link;
    int64_t deadline = history_now_ms() + history_timeout_ms();
    std::string id = std::to_string(job_id_);
    // Also a radio another unit holds: its bench may have programmed it
    // and not yet told the server.
    PgResult r = link.run("SELECT unit, bench, state = 'done' FROM qvr_fleet_units"
                          " WHERE job_id = $1::bigint AND state IN ('done', 'claimed')"
                          " AND fingerprint = $2 AND place <> $3::integer"
                          " ORDER BY state = 'done' DESC LIMIT 1",
                          {id, fingerprint, std::to_string(place_)}, deadline);
    if (!r)
        return fail(link.problem());
    // A done unit is sorted before a held one, so it is the one named when both match. The held
    // unit's row is left unchanged here, without this fingerprint.
    if (PQntuples(r.get()) > 0) {
        RowReader in(r.get(), 0);
        std::string unit = in.text(NAME_MAX_BYTES), bench = in.text(NAME_MAX_BYTES);
        std::string done = in.text(1);
        if (!in.ok())
            return fail("a unit of job " + shown_utf8(name_) + " is out of shape");
        done_as = "unit " + shown_utf8(unit) + " of job " + shown_utf8(name_) +
                  (done == "t" ? ", done at bench " : ", held at bench ") + shown_utf8(bench);
        return {};
    }
    r = link.run((std::string("UPDATE qvr_fleet_units SET fingerprint = $4") + HELD +
                  " AND state = 'claimed'")
                     .c_str(),
                 {id, std::to_string(place_), std::to_string(claim_), fingerprint}, deadline);
    if (!r)
        return fail(link.problem());
    // The update finds no row when the claim number moved on or the unit is no longer claimed; the
    // lease thread may have noticed it earlier. Either way lost_ tells the caller that this is not
    // a mere connection failure.
    if (std::string(PQcmdTuples(r.get())) == "0" || (lease_ && lease_->gone)) {
        lost_ = true;
        return fail("the unit was handed to another bench (this bench's lease ran out)");
    }
    return {};
}

// Picks the new state from the outcome, then writes it with the message in one statement under the
// claim number. If the server cannot be reached the row stays claimed, until a pushed event
// finishes it or the lease runs out.
HistoryStatus FleetJobBench::finish(TransferOutcome outcome, const std::string& fingerprint,
                                    const std::string& message)
{
    // The renewal is stopped and joined before the state changes, as its statement expects a
    // claimed unit.
    lease_.reset();
    // $4 is the message; $5, the radio, only where the new state keeps it
    // (a parameter no statement names has no type, and the server refuses it).
    std::string set;
    bool with_radio = true;
    // The partly written columns are left alone, so that status can still name the radio an
    // earlier attempt was left in.
    if (outcome == TransferOutcome::done)
        set = "state = 'done', fingerprint = $5";
    else if (outcome == TransferOutcome::partly_written)
        set = "state = 'partly written',"
              " partly_bench = CASE WHEN partly_fingerprint = '' THEN bench ELSE partly_bench END,"
              " partly_fingerprint = CASE WHEN partly_fingerprint = '' THEN $5"
              "  ELSE partly_fingerprint END, fingerprint = ''";
    else if (outcome == TransferOutcome::stopped || outcome == TransferOutcome::declined) {
        // Nothing was written this time, but a radio left partly written by an earlier claim still
        // counts: such a unit goes back to that state, not to waiting.
        set = "state = CASE WHEN partly_fingerprint = '' THEN 'waiting' ELSE 'partly written' END,"
              " bench = '', fingerprint = ''";
        with_radio = false;
    } else {
        // This state is not in HANDED_OUT, so claim() does not offer the unit again.
        set = "state = 'failed', fingerprint = $5";
    }
    std::string why = server_->ready();
    if (!why.empty())
        return fail(why);
    PgLink& link = server_->link;
    // Unlike radio() and the renewal, this does not ask for state claimed: a unit that its event
    // has already made done under the same claim is still found, and is not taken for a lost one.
    std::string sql = "UPDATE qvr_fleet_units SET " + set +
                      ", message = $4, lease_until = NULL" + HELD;
    std::vector<PgParam> params = {std::to_string(job_id_), std::to_string(place_),
                                   std::to_string(claim_), message};
    if (with_radio)
        params.push_back(fingerprint);
    PgResult r = link.run(sql.c_str(), params, history_now_ms() + history_timeout_ms());
    if (!r)
        return fail(link.problem());
    if (std::string(PQcmdTuples(r.get())) == "0") {
        lost_ = true;
        return fail("the unit was handed to another bench meanwhile (this bench's lease ran out)");
    }
    return {};
}
