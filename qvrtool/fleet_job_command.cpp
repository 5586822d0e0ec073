// qvrtool fleet-job create|list|status|cancel: a batch of units kept on the
// shop's history server, which the benches take with qvrtool fleet --job.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "common/sha256.h"
#include "common/text.h"
#include "history/fleet_job.h"
#include "history/history_server.h"
#include "history/history_text.h"
#include "platform/platform.h"
#include "qvrtool/commands.h"
#include "qvrtool/fleet_units.h"
#include "qvrtool/personality_file.h"

namespace {

// A job is named on command lines: letters, digits, '.', '-' and '_'.
bool job_name_ok(const std::string& name)
{
    // Accepts 1 to 64 characters from a fixed ASCII list, whatever the locale: "van_7" passes,
    // while in "van 7" the search stops at index 3, the space, and the name is refused.
    return !name.empty() && name.size() <= 64 &&
           name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                  "0123456789.-_") == std::string::npos;
}

struct CreateOptions {
    std::string name, templ;
    UnitsOptions units;
    bool backup = false;
};

// fleet_job_create comes last, so a bad name, template or unit list returns before any job is
// stored. The result is the exit code: 2 for bad usage, a template that does not load or a failed
// create, 1 for a unit name that is too long; a refusal by read_units passes through with its own
// code.
int create_job(const CreateOptions& o)
{
    if (!job_name_ok(o.name)) {
        std::fprintf(stderr, "qvrtool fleet-job create: %s: a job's name is 1 to 64 letters, "
                             "digits, '.', '-' or '_'\n",
                     shown_utf8(o.name).c_str());
        return 2;
    }
    if (o.units.ani_from.empty() && o.units.units_file.empty()) {
        std::fprintf(stderr,
                     "qvrtool fleet-job create: give --ani-from N --count C or --units FILE.csv\n");
        return 2;
    }
    static Personality templ;
    if (!load_personality_file(o.templ, templ))
        return 2;
    std::vector<Unit> list;
    FleetJob job;
    // read_units also sets job.with_text, which decides in take_unit whether a unit's text is
    // applied along with its ANI code. A nonzero result is the exit code itself.
    if (int refused = read_units(o.units, templ, list, job.with_text)) {
        if (refused == 1)
            std::fprintf(stderr, "qvrtool: the job was not made\n");
        return refused;
    }
    // The limit counts bytes, so a name with accented UTF-8 letters reaches it sooner.
    for (const Unit& u : list)
        if (u.unit.size() > FLEET_UNIT_VALUE_MAX) {
            std::fprintf(stderr,
                         "qvrtool fleet-job create: unit %s: a unit's name is at most %zu bytes\n"
                         "qvrtool: the job was not made\n",
                         shown_utf8(u.unit).c_str(), FLEET_UNIT_VALUE_MAX);
            return 1;
        }
    job.name = o.name;
    job.template_name = full_path(o.templ);
    // The struct is stored as its raw bytes and hashed over those same bytes; run_job copies
    // PERSONALITY_SIZE of them straight back into a Personality, so both ends must agree on its
    // layout.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&templ);
    job.template_bytes.assign(bytes, bytes + PERSONALITY_SIZE);
    job.template_sha256 = sha256_hex(bytes, PERSONALITY_SIZE);
    job.backup = o.backup;
    // Kept as given, unlike the template's path: run_job checks and expands the folder on the
    // bench that takes the units.
    job.save_units = o.units.save_dir;
    // Only the values travel, not each Unit's personality: take_unit builds that again from the
    // template for a claimed unit.
    for (const Unit& u : list)
        job.units.push_back({u.unit, u.ani, u.text});
    HistoryStatus made = fleet_job_create(job);
    if (made.kind != HistoryStatus::ok) {
        std::fprintf(stderr, "qvrtool fleet-job create: %s\n", made.text.c_str());
        return 2;
    }
    std::printf("job %s: %zu units on history server %s\n", shown_utf8(o.name).c_str(),
                list.size(), history_server_shown(history_server()).c_str());
    return 0;
}

// A column of width w (a longer text is cut, ending in '~').
std::string column(const std::string& text, size_t w)
{
    // With w 5, "123456" becomes "1234~" and one space, and "12" gets four spaces. The result is w
    // + 1 bytes either way, which keeps a gap between columns; w must be at least 1, as w - 1 is
    // unsigned.
    std::string shown = text.size() > w ? text.substr(0, w - 1) + "~" : text;
    return shown + std::string(w + 1 - shown.size(), ' ');
}

std::string job_state(const FleetJobSummary& j)
{
    // Cancelled wins even when every unit is done. Only done units count towards finished: a job
    // of 10 with 9 done and 1 failed is still open.
    return j.cancelled ? "cancelled" : j.done == j.units ? "finished" : "open";
}

int list_jobs()
{
    std::vector<FleetJobSummary> jobs;
    HistoryStatus listed = fleet_job_list(jobs);
    if (listed.kind != HistoryStatus::ok) {
        std::fprintf(stderr, "qvrtool fleet-job list: %s\n", listed.text.c_str());
        return 2;
    }
    if (jobs.empty()) {
        std::fprintf(stderr, "No fleet jobs on the server.\n");
        return 0;
    }
    std::printf("%s%s Units  Waiting  Claimed  Done  Failed  Partly  %s By\n",
                column("Job", 16).c_str(), column("State", 9).c_str(), column("Made", 19).c_str());
    for (const FleetJobSummary& j : jobs)
        std::printf("%s%s%6d  %7d  %7d  %4d  %6d  %6d  %s %s\n",
                    column(shown_utf8(j.name), 16).c_str(), column(job_state(j), 9).c_str(),
                    j.units, j.waiting, j.claimed, j.done, j.failed, j.partly,
                    history_local_time(j.created_ms).c_str(), shown_utf8(j.created_by).c_str());
    return 0;
}

struct StatusOptions {
    std::string name;
    bool csv = false, json = false;
};

// What a unit's state says beside it: the radio, event, message or the
// radio first left partly written.
std::string unit_note(const FleetUnitState& u)
{
    if (u.state == "failed")
        return shown_utf8(u.message);
    if (u.state != "done")
        return "";
    // Event 0 means the unit is done but its history event has not reached the server, as when a
    // bench lost the connection and sends it later.
    std::string note = u.event ? "event " + std::to_string(u.event) : "event not on the server yet";
    return note + (u.partly.empty() ? "" : "; first radio " + shown_utf8(u.partly) + " partly written");
}

void print_status_text(const FleetJobSummary& j, const std::vector<FleetUnitState>& units)
{
    std::printf("Job %s (%s): %d units: %d done, %d claimed, %d waiting, %d failed, %d partly "
                "written\n",
                shown_utf8(j.name).c_str(), job_state(j).c_str(), j.units, j.done, j.claimed,
                j.waiting, j.failed, j.partly);
    std::printf("Template %s, made by %s at %s\n", shown_utf8(j.template_name).c_str(),
                shown_utf8(j.created_by).c_str(), history_local_time(j.created_ms).c_str());
    // One lambda prints both the heading and the units, so their column widths cannot drift apart.
    // A long name is cut here; the CSV and JSON forms do not shorten it.
    auto row = [](const std::string& unit, const std::string& ani, const std::string& state,
                  const std::string& bench, const std::string& since, const std::string& radio,
                  const std::string& note) {
        std::string line = column(unit, 8) + column(ani, 5) + column(state, 14) +
                           column(bench, 12) + column(since, 19) + column(radio, 12) + note;
        // With an empty note the line would end in the Radio column's padding, so it is cut after
        // its last character that is not a space.
        std::printf("%s\n", line.substr(0, line.find_last_not_of(' ') + 1).c_str());
    };
    row("Unit", "ANI", "State", "Bench", "Since", "Radio", "Note");
    for (const FleetUnitState& u : units)
        row(shown_utf8(u.unit), shown_utf8(u.ani), u.state,
            u.bench.empty() ? "-" : shown_utf8(u.bench),
            u.since_ms ? history_local_time(u.since_ms) : "-",
            u.fingerprint.empty() ? "-" : shown_utf8(u.fingerprint), unit_note(u));
}

void print_status_csv(const std::vector<FleetUnitState>& units)
{
    // These nine headings follow the order of the fields array below; a column added to one must
    // be added to the other. Times are UTC here, where the text form shows local time.
    std::printf("unit,ani,state,bench,since_utc,fingerprint,event,message,partly_written\n");
    for (const FleetUnitState& u : units) {
        std::string fields[] = {u.unit, u.ani, u.state, u.bench,
                                u.since_ms ? history_utc_time(u.since_ms) : "", u.fingerprint,
                                u.event ? std::to_string(u.event) : "", u.message, u.partly};
        const char* sep = "";
        for (const std::string& f : fields) {
            std::printf("%s%s", sep, csv_field(shown_utf8(f)).c_str());
            sep = ",";
        }
        std::printf("\n");
    }
}

void print_status_json(const FleetJobSummary& j, const std::vector<FleetUnitState>& units)
{
    std::printf("{\"job\": %s, \"state\": \"%s\", \"template\": %s, \"made_by\": %s, "
                "\"made_utc\": \"%s\", \"units\": [",
                json_string(j.name).c_str(), job_state(j).c_str(),
                json_string(j.template_name).c_str(), json_string(j.created_by).c_str(),
                history_utc_time(j.created_ms).c_str());
    // The first unit gets only a line break and later ones a comma before it, so no comma trails;
    // with no units the array closes as [].
    const char* sep = "\n  ";
    for (const FleetUnitState& u : units) {
        // A time or event of 0 is written as null. The strings built in the arguments live until
        // the printf statement ends, so their c_str() pointers hold for the call and no longer.
        std::printf("%s{\"unit\": %s, \"ani\": %s, \"state\": \"%s\", \"bench\": %s, "
                    "\"since_utc\": %s, \"fingerprint\": %s, \"event\": %s, \"message\": %s, "
                    "\"partly_written\": %s}",
                    sep, json_string(u.unit).c_str(), json_string(u.ani).c_str(), u.state.c_str(),
                    json_string(u.bench).c_str(),
                    u.since_ms ? ("\"" + history_utc_time(u.since_ms) + "\"").c_str() : "null",
                    json_string(u.fingerprint).c_str(),
                    u.event ? std::to_string(u.event).c_str() : "null",
                    json_string(u.message).c_str(), json_string(u.partly).c_str());
        sep = ",\n  ";
    }
    std::printf("%s]}\n", units.empty() ? "" : "\n");
}

// Fetches the whole job before printing, so a failed call leaves standard output empty. An unknown
// name gives 1, as in cancel_job; other failures give 2.
int job_status(const StatusOptions& o)
{
    FleetJobSummary job;
    std::vector<FleetUnitState> units;
    HistoryStatus read = fleet_job_status(o.name, job, units);
    if (read.kind == HistoryStatus::not_found) {
        std::fprintf(stderr, "qvrtool fleet-job status: no job named %s on the server\n",
                     shown_utf8(o.name).c_str());
        return 1;
    }
    if (read.kind != HistoryStatus::ok) {
        std::fprintf(stderr, "qvrtool fleet-job status: %s\n", read.text.c_str());
        return 2;
    }
    if (o.json)
        print_status_json(job, units);
    else if (o.csv)
        print_status_csv(units);
    else
        print_status_text(job, units);
    return 0;
}

// A bench at work hears of the cancelling from its next claim: take_unit then takes nothing more,
// and run_batch ends with 1 unless the server was lost.
int cancel_job(const std::string& name)
{
    HistoryStatus cancelled = fleet_job_cancel(name);
    if (cancelled.kind == HistoryStatus::not_found) {
        std::fprintf(stderr, "qvrtool fleet-job cancel: no job named %s on the server\n",
                     shown_utf8(name).c_str());
        return 1;
    }
    if (cancelled.kind != HistoryStatus::ok) {
        std::fprintf(stderr, "qvrtool fleet-job cancel: %s\n", cancelled.text.c_str());
        return 2;
    }
    std::printf("job %s cancelled: no more units are handed out\n", shown_utf8(name).c_str());
    return 0;
}

}  // namespace

void add_fleet_job_command(CLI::App& app, int& exit_code)
{
    CLI::App* cmd = app.add_subcommand(
        "fleet-job", "A batch of radios on the shop's history server, shared by the benches");
    // Exactly one of create, list, status or cancel must follow, or the parser reports an error.
    cmd->require_subcommand(1);

    // Parsing happens after this function has returned. The parser writes into these options by
    // reference, and the callback's copy of the shared pointer keeps them alive until then;
    // exit_code must outlive the parse too.
    auto c = std::make_shared<CreateOptions>();
    CLI::App* create = cmd->add_subcommand(
        "create", "Store a job: its template and units, checked as qvrtool fleet checks them");
    create->add_option("NAME", c->name, "the job's name")->required();
    create->add_option("TEMPLATE", c->templ, "personality file every radio gets")->required();
    add_units_options(create, c->units, c->backup);
    create->callback([c, &exit_code] { exit_code = create_job(*c); });

    CLI::App* list = cmd->add_subcommand("list", "The jobs on the server, with their counts");
    list->callback([&exit_code] { exit_code = list_jobs(); });

    auto s = std::make_shared<StatusOptions>();
    CLI::App* status = cmd->add_subcommand("status", "Each unit of a job and its state");
    status->add_option("NAME", s->name, "the job's name")->required();
    CLI::Option* csv = status->add_flag("--csv", s->csv, "CSV with a header row");
    status->add_flag("--json", s->json, "JSON")->excludes(csv);
    status->callback([s, &exit_code] { exit_code = job_status(*s); });

    // A lone argument needs no struct, but the string is shared for the same reason as the options
    // above.
    auto name = std::make_shared<std::string>();
    CLI::App* cancel = cmd->add_subcommand("cancel", "Hand out no more units of a job");
    cancel->add_option("NAME", *name, "the job's name")->required();
    cancel->callback([name, &exit_code] { exit_code = cancel_job(*name); });
}
