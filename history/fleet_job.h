// Fleet jobs on the shop's history server: one batch of units that several
// benches program, each unit once. A job holds its template (bytes and
// hash), its units with their values and its options. A bench claims one
// unit at a time, in a transaction (SELECT ... FOR UPDATE SKIP LOCKED),
// with a lease on the server's clock that it renews while it works; a unit
// whose lease ran out is handed out again, and the radio it was left in is
// kept as partly written. A unit is done once its bench says so, or once
// the bench's event of it (unit, radio, "fleet write", done) reached the
// server: a bench that lost the server records locally and its event
// finishes the unit when it is pushed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/history.h"

// The longest unit name, ANI or text line a job keeps, in bytes.
constexpr size_t FLEET_UNIT_VALUE_MAX = 256;

// One unit and its values, as the job stores them.
struct FleetJobUnit {
    std::string unit;   // the shop's name of the radio ("1007")
    std::string ani;    // its ANI code, decimal as typed
    std::string text;   // its first text line (when the job has texts)
};

struct FleetJob {
    std::string name;
    std::string template_name;            // the template's full path where the job was made
    std::vector<uint8_t> template_bytes;  // the personality file
    std::string template_sha256;
    bool with_text = false;               // the units carry a text line
    bool backup = false;                  // each radio read whole first
    std::string save_units;               // --save-units folder, "" for none
    std::vector<FleetJobUnit> units;      // (open: not read)
    int unit_count = 0;
};

// The job with its units on the server of QVR_HISTORY: failed when its name
// is taken or the server cannot be reached.
HistoryStatus fleet_job_create(const FleetJob& job);
// No more units of the job are handed out: not_found when there is none.
HistoryStatus fleet_job_cancel(const std::string& name);

// A unit as status shows it. state: "waiting", "claimed", "done", "failed"
// or "partly written" (a claim whose lease ran out on a radio counts as
// partly written until the unit is handed out again).
struct FleetUnitState {
    int place = 0;
    std::string unit, ani, state;
    std::string bench;            // claimed or done by; partly written at
    int64_t since_ms = 0;         // claimed, done or failed at (server's clock)
    std::string fingerprint;      // the radio (partly written: the first one)
    int64_t event = 0;            // done: the server's event of it, 0 until it arrives
    std::string message;          // failed: why
    std::string partly;           // done later: "FINGERPRINT at BENCH" of the first radio
};

struct FleetJobSummary {
    std::string name, created_by, template_name;
    int64_t created_ms = 0;
    bool cancelled = false;
    int units = 0, waiting = 0, claimed = 0, done = 0, failed = 0, partly = 0;
};

HistoryStatus fleet_job_list(std::vector<FleetJobSummary>& jobs);
HistoryStatus fleet_job_status(const std::string& name, FleetJobSummary& job,
                               std::vector<FleetUnitState>& units);

// A claim's lease: QVR_FLEET_LEASE in seconds (decimals allowed, 1 to
// 3600), else 60 s; in milliseconds. The bench renews it every third of it.
int fleet_lease_ms();

// One bench taking the units of one job, one at a time. Every step runs
// within the history time-out; a step that failed leaves problem() saying
// why, naming the server.
class FleetJobBench {
public:
    FleetJobBench();
    ~FleetJobBench();
    FleetJobBench(const FleetJobBench&) = delete;
    FleetJobBench& operator=(const FleetJobBench&) = delete;

    // The job of name (its units not read): not_found when there is none,
    // failed when the server cannot be read or its template is damaged.
    HistoryStatus open(const std::string& name, FleetJob& job);

    enum Claim { claimed, none_left, cancelled, failed };
    // The next unit for this bench, held from now on with its lease renewed
    // until finish. none_left: held_elsewhere() says how many units other
    // benches still hold.
    Claim claim(FleetJobUnit& unit);
    int held_elsewhere() const { return held_elsewhere_; }

    // A radio answered for the held unit. ok with done_as empty: it may be
    // programmed (its fingerprint is noted on the unit); ok with done_as
    // ("unit 1007 of job NAME, done at bench 2", or "held at bench 2" while
    // that bench holds it): it is a unit of the job already. failed: the server was not reached (the held unit may still
    // be programmed), or the unit was handed to another bench meanwhile
    // (lost() is true: it may not).
    HistoryStatus radio(const std::string& fingerprint, std::string& done_as);
    bool lost() const { return lost_; }

    // How the held unit ended: done; partly written (to be handed out
    // again); stopped or declined (no radio written: the unit is given back);
    // any other outcome leaves it failed with message.
    HistoryStatus finish(TransferOutcome outcome, const std::string& fingerprint,
                         const std::string& message);

    const std::string& problem() const { return problem_; }

private:
    struct Server;
    struct Lease;
    HistoryStatus fail(const std::string& why);
    std::unique_ptr<Server> server_;
    std::unique_ptr<Lease> lease_;
    std::string name_;
    int64_t job_id_ = 0;
    int place_ = 0;
    int claim_ = 0;
    int held_elsewhere_ = 0;
    bool lost_ = false;
    std::string problem_;
};
