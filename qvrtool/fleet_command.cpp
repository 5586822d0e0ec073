// qvrtool fleet TEMPLATE: programs radio after radio from one personality,
// each with its own ANI code (and first text line), as qvrwt programs one:
// the radio's alignment areas kept, the same image, verified by reading it
// back, each radio recorded in the history with its unit.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>

#include "common/text.h"
#include "common/tool_config.h"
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
};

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
            return b.automatic ? !b.programmed.count(fingerprint) : fingerprint != b.last;
        },
        .still_there = [&](const std::string&) {
            end_status();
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
    for (; i < units.size() && !stop_requested; ++i) {
        const Unit& u = units[i];
        std::string label = "radio " + std::to_string(i + 1) + " of " +
                            std::to_string(units.size()) + " (unit " + shown_utf8(u.unit) + ")";
        SessionResult r = program_one(b, u, label);
        end_status();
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
            if (!automatic && i + 1 < units.size()) {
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
    return done.size() == units.size() ? 0 : 1;
}

struct FleetOptions {
    std::string templ, units_file, ani_from, save_dir;
    int count = 0;
    bool automatic = false, confirm = false, backup = false;
};

// The units of --ani-from N --count C: decimal ANI codes, as the ANI screen
// reads them; the range is checked at its ends.
void units_from_range(const FleetOptions& o, const Personality& templ, std::vector<Unit>& list,
                      std::vector<std::string>& problems)
{
    long long from = 0;
    const char* end = o.ani_from.data() + o.ani_from.size();
    auto [at, ec] = std::from_chars(o.ani_from.data(), end, from, 10);
    if (o.ani_from.empty() || ec != std::errc() || at != end || from < 0) {
        problems.push_back("ANI code " + shown_utf8(o.ani_from) +
                           ": Invalid data. Please enter numeric data.");
        return;
    }
    // The first code is checked before the last is counted, so that the
    // sum cannot overflow.
    for (int end = 0; end < 2; ++end) {
        Personality p = templ;
        std::string text = std::to_string(end == 0 ? from : from + o.count - 1);
        if (const char* problem = apply_values(p, text, nullptr)) {
            problems.push_back("ANI code " + text + ": " + problem);
            return;
        }
    }
    for (int k = 0; k < o.count; ++k) {
        Unit u{std::to_string(from + k), templ};
        apply_values(u.personality, u.unit, nullptr);
        list.push_back(u);
    }
}

// The fleet command once its options are read: its exit code.
int run_fleet(const FleetOptions& o)
{
    if (o.ani_from.empty() && o.units_file.empty()) {
        std::fprintf(stderr, "qvrtool fleet: give --ani-from N --count C or --units FILE.csv\n");
        return 2;
    }
    static Personality templ;
    if (!load_personality_file(o.templ, templ))
        return 2;
    std::vector<Unit> list;
    std::vector<std::string> problems;
    if (!o.units_file.empty()) {
        if (!units_from_csv(o.units_file, templ, !o.save_dir.empty(), list, problems)) {
            std::fprintf(stderr, "qvrtool: %s: %s\n", shown_utf8(problems[0]).c_str(),
                         errno ? std::strerror(errno) : "larger than 1 MiB, or not a regular file");
            return 2;
        }
    } else {
        units_from_range(o, templ, list, problems);
    }
    refuse_duplicates(list, problems);
    if (!o.save_dir.empty()) {
        refuse_unit_names(list, problems);
        if (!is_directory(o.save_dir))
            problems.push_back(shown_utf8(o.save_dir) + ": no such folder for --save-units");
    }
    if (!problems.empty()) {
        for (const std::string& p : problems)
            std::fprintf(stderr, "%s\n", p.c_str());
        std::fprintf(stderr, "qvrtool: no radio was programmed\n");
        return 1;
    }
    // The writer's question, once for the whole batch.
    if (templ.alt_ref_osc != 0) {
        char answer = ask("Is Alt. REF.OSC installed? Press 'Y' if yes or 'N' to abort ");
        if (answer != 'y' && answer != 'Y') {
            std::fprintf(stderr, "qvrtool: no radio was programmed\n");
            return 1;
        }
    }
    Batch b{read_port_config(), o.automatic, o.backup, full_path(o.save_dir), full_path(o.templ),
            history_file_sha256(o.templ), {}, "", ""};
    return run_batch(b, list);
}

}  // namespace

void add_fleet_command(CLI::App& app, int& exit_code)
{
    auto o = std::make_shared<FleetOptions>();
    CLI::App* cmd = app.add_subcommand(
        "fleet", "Program radio after radio from one personality, each with its own ANI code");
    cmd->add_option("TEMPLATE", o->templ, "personality file every radio gets")->required();
    CLI::Option* from =
        cmd->add_option("--ani-from", o->ani_from, "ANI code of the first radio (decimal)");
    CLI::Option* count =
        cmd->add_option("--count", o->count, "number of radios (with --ani-from)")
            ->check(CLI::Range(1, 10000));
    CLI::Option* units = cmd->add_option(
        "--units", o->units_file, "CSV of the radios: columns unit, ani and optionally text");
    from->needs(count);
    count->needs(from);
    units->excludes(from);
    CLI::Option* automatic =
        cmd->add_flag("--auto", o->automatic,
                      "program each radio as soon as one not programmed yet answers");
    cmd->add_flag("--confirm", o->confirm, "wait for Enter between radios (the default)")
        ->excludes(automatic);
    cmd->add_flag("--backup", o->backup,
                  "read each radio's whole image first and keep it in the history");
    cmd->add_option("--save-units", o->save_dir,
                    "save each unit's personality (with its ANI code and text) as DIR/UNIT.QVR");
    cmd->callback([o, &exit_code] { exit_code = run_fleet(*o); });
}
