// qvrtool fleet TEMPLATE: programs radio after radio from one personality,
// each with its own ANI code (and first text line), as qvrwt programs one:
// the radio's alignment areas kept, the same image, verified by reading it
// back, each radio recorded in the history with its unit. qvrtool fleet
// --job NAME runs the same loop on units claimed one by one from a job on
// the shop's server (history/fleet_job.h), shared with other benches.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "common/text.h"
#include "common/tool_config.h"
#include "editor/option_checks.h"
#include "history/fleet_job.h"
#include "history/history_server.h"
#include "history/history_text.h"
#include "platform/platform.h"
#include "platform/terminate.h"
#include "qvrtool/commands.h"
#include "qvrtool/fleet_units.h"
#include "qvrtool/personality_file.h"
#include "radiolink/comm_port.h"
#include "session/session.h"

namespace {

// Ctrl-C: the batch ends at the next safe point (between radios, or at once
// during a transfer: the line refuses to carry more and the radio is told to
// leave programming mode).
volatile sig_atomic_t stop_requested = 0;

void on_interrupt(int)
{
    stop_requested = 1;
}

void leave_ports()
{
    comm_close(1);
    comm_close(2);
}

// Interrupt handling of the batch. SIGTERM and SIGHUP still end the program
// at once with the ports closed.
void catch_interrupt()
{
    at_termination(leave_ports);
    struct sigaction sa = {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;   // no restart: a wait for Enter ends too
    sigaction(SIGINT, &sa, nullptr);
}

bool terminal = false;   // standard error is a terminal: one progress line rewritten

// A status line on standard error: rewritten in place on a terminal.
void status(const std::string& text)
{
    if (terminal)
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

void end_status()
{
    if (terminal)
        std::fputs("\r\033[K", stderr);
}

// Asks on standard input; the first character of the answer, or 0 at the
// end of the input or on Ctrl-C.
char ask(const std::string& question)
{
    end_status();
    std::fprintf(stderr, "%s", question.c_str());
    std::fflush(stderr);
    char line[64];
    bool answered = std::fgets(line, sizeof line, stdin) && !stop_requested;
    if (!::isatty(0))
        std::fputc('\n', stderr);   // the answer was not echoed: end the question's line
    return answered ? line[0] : 0;
}

struct Batch {
    int port_index;
    bool automatic;
    bool backup;
    std::string save_dir;               // --save-units, or empty
    std::string template_path;
    std::string template_sha256;
    std::set<std::string> programmed;   // fingerprints of the radios done
    std::string last;                   // the last radio done, "" when the next may be it
    std::string last_unit;
    // --job: the units are claimed from the shop's server, one before each
    // radio.
    FleetJobBench* job = nullptr;
    std::string job_name{};
    const Personality* templ = nullptr;
    bool with_text = false;
    std::map<std::string, std::string> done_in_job{}; // other units' radios, as the server named them
    std::string refusal{};               // why the radio just found is another unit's
    bool server_lost = false;            // no more units are taken
    bool cancelled = false;
};

// A radio answered for the held unit of a job: whether it gets the unit.
// One the server knows as another unit of the job is left (refusal says
// which). Without the server the held unit is programmed all the same,
// and no more are taken.
bool job_radio(Batch& b, const Unit& u, const std::string& fingerprint)
{
    b.refusal.clear();
    auto known = b.done_in_job.find(fingerprint);
    if (known != b.done_in_job.end()) {
        b.refusal = known->second;
        return false;
    }
    std::string done_as;
    HistoryStatus checked = b.job->radio(fingerprint, done_as);
    if (!done_as.empty()) {
        b.refusal = b.done_in_job[fingerprint] = done_as;
        return false;
    }
    if (checked.kind == HistoryStatus::ok)
        return true;
    end_status();
    b.server_lost = true;
    if (b.job->lost()) {
        // Another bench has the unit now: this radio is let go untouched.
        std::fprintf(stderr, "qvrtool: %s; unit %s is not programmed here\n", checked.text.c_str(),
                     shown_utf8(u.unit).c_str());
        stop_requested = 1;
        return true;
    }
    std::fprintf(stderr, "qvrtool: %s; unit %s is programmed all the same\n", checked.text.c_str(),
                 shown_utf8(u.unit).c_str());
    return true;
}

// How the held unit of a job ended, told to the server. A server that is
// not reached ends the taking of units; the unit's event waits on this
// bench and finishes it on the server once it is pushed.
void job_finish(Batch& b, const Unit& u, const SessionResult& r)
{
    if (!b.job)
        return;
    HistoryStatus told = b.job->finish(r.outcome, r.event.fingerprint, r.event.message);
    if (told.kind == HistoryStatus::ok)
        return;
    end_status();
    std::fprintf(stderr,
                 "qvrtool: %s; unit %s is recorded on this bench, and no more units are taken "
                 "from job %s (its event goes with the next run or qvrtool sync)\n",
                 told.text.c_str(), shown_utf8(u.unit).c_str(), shown_utf8(b.job_name).c_str());
    b.server_lost = true;
}

// The next unit of the job, claimed just before its radio: false when
// there is none to take (told why). A unit whose values this bench cannot
// program is marked failed with why.
bool take_unit(Batch& b, std::vector<Unit>& units)
{
    for (;;) {
        FleetJobUnit claimed;
        switch (b.job->claim(claimed)) {
        case FleetJobBench::claimed:
            break;
        case FleetJobBench::none_left:
            std::printf("job %s: no unit left to take", shown_utf8(b.job_name).c_str());
            if (b.job->held_elsewhere() > 0)
                std::printf(" (%d held at other benches)", b.job->held_elsewhere());
            std::printf("\n");
            return false;
        case FleetJobBench::cancelled:
            std::printf("job %s is cancelled: no more units are taken\n",
                        shown_utf8(b.job_name).c_str());
            b.cancelled = true;
            return false;
        case FleetJobBench::failed:
            std::fprintf(stderr, "qvrtool: %s; no more units are taken from job %s\n",
                         b.job->problem().c_str(), shown_utf8(b.job_name).c_str());
            b.server_lost = true;
            return false;
        }
        Unit u{claimed.unit, claimed.ani, claimed.text, *b.templ};
        std::vector<std::string> problems;
        if (const char* problem =
                apply_unit_values(u.personality, u.ani, b.with_text ? &u.text : nullptr))
            problems.push_back("ANI code " + shown_utf8(u.ani) + ": " + problem);
        else if (!b.save_dir.empty())
            refuse_unit_names({u}, problems);
        if (problems.empty()) {
            units.push_back(u);
            return true;
        }
        std::fprintf(stderr, "unit %s of job %s cannot be programmed: %s\n",
                     shown_utf8(u.unit).c_str(), shown_utf8(b.job_name).c_str(),
                     problems[0].c_str());
        if (b.job->finish(TransferOutcome::refused, "", problems[0]).kind != HistoryStatus::ok) {
            std::fprintf(stderr, "qvrtool: %s\n", b.job->problem().c_str());
            b.server_lost = true;
            return false;
        }
    }
}

// The file a unit's personality is saved as with --save-units.
std::string unit_path(const Batch& b, const Unit& u)
{
    return b.save_dir + "/" + u.unit + ".QVR";
}

// With --save-units: the unit's personality as programmed, saved and named
// in its event.
void save_unit(const Batch& b, const Unit& u, const Personality& p, HistoryEvent& event)
{
    std::string path = unit_path(b, u);
    if (personality_save(path, p)) {
        event.file_name = path;
        event.file_sha256 = history_file_sha256(path);
        return;
    }
    end_status();
    std::fprintf(stderr, "qvrtool: %s: could not save the unit's personality: %s\n",
                 shown_utf8(path).c_str(), std::strerror(errno));
}

// One radio of the batch, once one answers that was not just programmed
// (with --auto: not programmed in this batch at all). The event is
// recorded when a radio was reached; with --save-units the unit's
// personality is saved and named in it.
SessionResult program_one(Batch& b, const Unit& u, const std::string& label)
{
    status("waiting for " + label + " (Ctrl-C ends the batch)");
    Personality p = u.personality;
    set_slot_text(p.last_programmed, today_mmddyy());
    SessionJob job{.program = "qvrtool", .mode = "fleet write", .port_index = b.port_index,
                   .file_name = b.template_path, .file_sha256 = b.template_sha256,
                   .unit = u.unit, .stop = &stop_requested};
    // Its only reads are the backup and the verify.
    bool verifying = false;
    SessionView view{.progress = [&](const LinkProgress& pr) {
        if (pr.step != LinkStep::writing && pr.step != LinkStep::reading)
            return;
        if (pr.step == LinkStep::writing)
            verifying = true;
        const char* what = pr.step == LinkStep::writing ? "records sent" : "characters read";
        if (pr.done == 0)
            status(label + (pr.step == LinkStep::writing ? ": writing"
                            : verifying                  ? ": verifying"
                                                         : ": reading the radio"));
        else if (terminal)
            status(label + ": " + std::to_string(pr.done) + " of " + std::to_string(pr.total) +
                   " " + what);
    }};
    FleetRequest request{
        .personality = &p,
        .backup = b.backup,
        .wait_past_failures = b.automatic,
        .is_new = [&](const std::string& fingerprint) {
            b.refusal.clear();
            if (b.automatic ? b.programmed.count(fingerprint) : fingerprint == b.last)
                return false;
            return !b.job || job_radio(b, u, fingerprint);
        },
        .still_there = [&](const std::string&) {
            end_status();
            if (!b.refusal.empty())
                std::fprintf(stderr, "this radio is %s: connect the next radio\n",
                             b.refusal.c_str());
            else
                std::fprintf(stderr, "unit %s is still connected: connect the next radio\n",
                             shown_utf8(b.last_unit).c_str());
            status("waiting for " + label + " (Ctrl-C ends the batch)");
        },
        .passed = [&](LinkResult r) {
            end_status();
            std::fprintf(stderr, "a radio answered but was not programmed (%s): waiting\n",
                         link_result_text(r));
            status("waiting for " + label + " (Ctrl-C ends the batch)");
        },
    };
    SessionResult r = session_fleet_write(job, request, view);
    if (r.outcome == TransferOutcome::done) {
        b.programmed.insert(r.event.fingerprint);
        b.last = r.event.fingerprint;
        b.last_unit = u.unit;
        if (!b.save_dir.empty())
            save_unit(b, u, p, r.event);
    }
    if (r.reached) {
        std::string warning = session_record(r).text;
        if (!warning.empty()) {
            end_status();
            std::fprintf(stderr, "qvrtool: %s\n", warning.c_str());
        }
    }
    return r;
}

std::string join(const std::vector<std::string>& units)
{
    std::string out;
    for (const std::string& u : units)
        out += (out.empty() ? "" : " ") + shown_utf8(u);
    return out.empty() ? "-" : out;
}

int run_batch(Batch& b, std::vector<Unit>& units)
{
    bool automatic = b.automatic;
    terminal = ::isatty(2);
    catch_interrupt();
    // A port that cannot be opened at all is named before anything starts.
    std::string problem = session_port_problem(b.port_index);
    if (!problem.empty()) {
        std::fprintf(stderr, "qvrtool: %s\n", shown_utf8(problem).c_str());
        return 2;
    }

    std::vector<std::string> done, failed, partly, skipped;
    size_t i = 0;
    for (; !stop_requested && !b.server_lost; ++i) {
        if (i == units.size() && !(b.job && take_unit(b, units)))
            break;
        const Unit& u = units[i];
        std::string label = "radio " + std::to_string(i + 1) +
                            (b.job ? " (unit " + shown_utf8(u.unit) + " of job " +
                                         shown_utf8(b.job_name) + ")"
                                   : " of " + std::to_string(units.size()) + " (unit " +
                                         shown_utf8(u.unit) + ")");
        SessionResult r = program_one(b, u, label);
        end_status();
        // A failed radio's unit is held on for its retry.
        if (r.outcome == TransferOutcome::stopped || r.outcome == TransferOutcome::partly_written ||
            r.outcome == TransferOutcome::done)
            job_finish(b, u, r);
        if (r.outcome == TransferOutcome::stopped)
            break;
        if (r.outcome == TransferOutcome::partly_written) {
            partly.push_back(u.unit);
            std::printf("%s partly written - program it again\n", label.c_str());
            ++i;
            break;
        }
        if (r.outcome == TransferOutcome::done) {
            done.push_back(u.unit);
            std::printf("%s programmed and verified\n", label.c_str());
            std::fflush(stdout);
            if (!automatic && (i + 1 < units.size() || (b.job && !b.server_lost))) {
                char answer = ask("connect the next radio and press Enter (a and Enter: this "
                                  "radio again; Ctrl-C ends the batch): ");
                if (!answer)
                    stop_requested = 1;
                else if (answer == 'a' || answer == 'A')
                    b.last.clear();
            }
            continue;
        }
        std::printf("%s failed: %s\n", label.c_str(), link_result_text(r.link));
        std::fflush(stdout);
        char answer = ask("r to retry this radio, s to skip it: ");
        if (answer == 'r' || answer == 'R') {
            --i;
            continue;
        }
        if (answer == 0) {
            // Ctrl-C or the end of the input skips nothing: a job's unit goes
            // back, partly written when records may have reached its radio.
            SessionResult back = r;
            back.outcome = r.event.image_written.empty() ? TransferOutcome::stopped
                                                         : TransferOutcome::partly_written;
            job_finish(b, u, back);
        } else {
            job_finish(b, u, r);
        }
        failed.push_back(u.unit);
        if (answer == 0)
            stop_requested = 1;
    }
    for (; i < units.size(); ++i)
        skipped.push_back(units[i].unit);
    end_status();
    std::printf("done: %zu (%s), failed: %zu (%s), ", done.size(), join(done).c_str(),
                failed.size(), join(failed).c_str());
    if (!partly.empty())
        std::printf("partly written: %zu (%s), ", partly.size(), join(partly).c_str());
    std::printf("not programmed: %zu (%s)\n", skipped.size(), join(skipped).c_str());
    if (b.server_lost)
        return 2;
    return done.size() == units.size() && !b.cancelled ? 0 : 1;
}

struct FleetOptions {
    std::string templ, job;
    UnitsOptions units;
    bool automatic = false, confirm = false, backup = false;
};

// The writer's question, once for the whole batch: false when the batch
// may not go on.
bool oscillator_confirmed(const Personality& templ)
{
    if (templ.alt_ref_osc == 0)
        return true;
    char answer = ask("Is Alt. REF.OSC installed? Press 'Y' if yes or 'N' to abort ");
    if (answer == 'y' || answer == 'Y')
        return true;
    std::fprintf(stderr, "qvrtool: no radio was programmed\n");
    return false;
}

// qvrtool fleet --job NAME: the job's units, claimed one by one.
int run_job(const FleetOptions& o)
{
    FleetJobBench bench;
    FleetJob job;
    HistoryStatus opened = bench.open(o.job, job);
    if (opened.kind == HistoryStatus::not_found)
        std::fprintf(stderr, "qvrtool fleet: no job named %s on the server\n",
                     shown_utf8(o.job).c_str());
    else if (opened.kind != HistoryStatus::ok)
        std::fprintf(stderr, "qvrtool fleet: %s\n", opened.text.c_str());
    if (opened.kind != HistoryStatus::ok)
        return 2;
    if (!job.save_units.empty() && !is_directory(job.save_units)) {
        std::fprintf(stderr, "qvrtool fleet: %s: no such folder for the job's --save-units\n",
                     shown_utf8(job.save_units).c_str());
        return 2;
    }
    // Events an earlier run left waiting finish their units on the server
    // before this bench takes more.
    SyncCount synced;
    history_sync(synced);
    static Personality templ;
    std::memcpy(&templ, job.template_bytes.data(), PERSONALITY_SIZE);
    if (!oscillator_confirmed(templ))
        return 1;
    Batch b{read_port_config(), o.automatic, job.backup, full_path(job.save_units),
            job.template_name, job.template_sha256, {}, "", ""};
    b.job = &bench;
    b.job_name = job.name;
    b.templ = &templ;
    b.with_text = job.with_text;
    std::vector<Unit> units;
    return run_batch(b, units);
}

// The fleet command once its options are read: its exit code.
int run_fleet(const FleetOptions& o)
{
    if (!o.job.empty())
        return run_job(o);
    if (o.templ.empty() || (o.units.ani_from.empty() && o.units.units_file.empty())) {
        std::fprintf(stderr, "qvrtool fleet: give TEMPLATE with --ani-from N --count C or "
                             "--units FILE.csv, or --job NAME\n");
        return 2;
    }
    static Personality templ;
    if (!load_personality_file(o.templ, templ))
        return 2;
    std::vector<Unit> list;
    bool with_text = false;
    if (int refused = read_units(o.units, templ, list, with_text)) {
        if (refused == 1)
            std::fprintf(stderr, "qvrtool: no radio was programmed\n");
        return refused;
    }
    if (!oscillator_confirmed(templ))
        return 1;
    Batch b{read_port_config(), o.automatic, o.backup, full_path(o.units.save_dir),
            full_path(o.templ), history_file_sha256(o.templ), {}, "", ""};
    return run_batch(b, list);
}

}  // namespace

void add_fleet_command(CLI::App& app, int& exit_code)
{
    auto o = std::make_shared<FleetOptions>();
    CLI::App* cmd = app.add_subcommand(
        "fleet", "Program radio after radio from one personality, each with its own ANI code");
    CLI::Option* templ = cmd->add_option("TEMPLATE", o->templ, "personality file every radio gets");
    std::vector<CLI::Option*> batch = add_units_options(cmd, o->units, o->backup);
    batch.push_back(templ);
    CLI::Option* job = cmd->add_option(
        "--job", o->job, "take the units of this job on the shop's server (qvrtool fleet-job)");
    for (CLI::Option* option : batch)
        job->excludes(option);
    CLI::Option* automatic =
        cmd->add_flag("--auto", o->automatic,
                      "program each radio as soon as one not programmed yet answers");
    cmd->add_flag("--confirm", o->confirm, "wait for Enter between radios (the default)")
        ->excludes(automatic);
    cmd->callback([o, &exit_code] { exit_code = run_fleet(*o); });
}
