// qvrtool restore: an event's image (before writing, or with --written the
// one written) back into the connected radio as a raw write with verify,
// only into the radio the event was made with unless --force.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "common/tool_config.h"
#include "history/history_store.h"
#include "history/history_text.h"
#include "qvrtool/commands.h"
#include "session/session.h"

namespace {

struct Options {
    int64_t event = 0;
    bool written = false;
    bool force = false;
    bool yes = false;
};

// On a terminal the progress is one line, rewritten; without one each step
// is a plain line.
void show_progress(const LinkProgress& p)
{
    static const char* const steps[] = {"Handshake", "Preparing", "Reading the radio",
                                        "Writing the radio"};
    const char* what = steps[static_cast<int>(p.step)];
    bool terminal = ::isatty(2);
    if (p.done == 0) {
        std::fprintf(stderr, terminal ? "\r%-40s" : "%s.\n", what);
    } else if (terminal) {
        std::fprintf(stderr, "\r%s: %d of %d%-10s", what, p.done, p.total, "");
        if (p.done == p.total)
            std::fputc('\n', stderr);
    }
}

// The question on a terminal; true for an answer starting with y or Y.
bool confirmed(const std::string& question)
{
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

int run_restore(const Options& o)
{
    HistoryEntry entry;
    HistoryStatus found = history_find(o.event, entry);
    std::string err = found.text;
    if (found.kind == HistoryStatus::not_found)
        err = "no event " + std::to_string(o.event);
    const char* which = o.written ? "written" : "before";
    const std::vector<uint8_t>& image =
        o.written ? entry.event.image_written : entry.event.image_before;
    if (err.empty() && image.size() != IMAGE_SIZE)
        err = "event " + std::to_string(o.event) + " holds no " + which + " image" +
              (o.written ? "" : " (qvrwt --backup or QVR_BACKUP=1 keeps one)");
    if (!err.empty()) {
        std::cerr << "qvrtool restore: " << err << "\n";
        return 2;
    }
    // The radio the image belongs to: a tracking write changed it.
    const HistoryEvent& e = entry.event;
    std::string expected =
        o.written && !e.new_fingerprint.empty() ? e.new_fingerprint : e.fingerprint;

    int port_index = read_port_config();
    std::string question = "Write the " + std::string(which) + " image of event " +
                           std::to_string(o.event) + " (" +
                           history_radio_text(expected, entry.label) + ", " +
                           history_local_time(e.started_ms) + ") to the radio on COM" +
                           std::to_string(port_index + 1) + "?";
    if (!o.yes) {
        if (!::isatty(0)) {
            std::cerr << "qvrtool restore: not written: no terminal to ask; --yes writes\n";
            return 1;
        }
        if (!confirmed(question)) {
            std::cerr << "qvrtool restore: not written.\n";
            return 1;
        }
    }

    SessionJob job{.program = "qvrtool", .mode = "restore", .port_index = port_index,
                   .file_name = "event " + std::to_string(o.event) + " " + which};
    SessionView view{.progress = show_progress, .failure = [](const char* text, const char* detail) {
                         std::cerr << "qvrtool restore: " << (detail ? detail : text) << "\n";
                     }};
    SessionResult result = session_restore(job, image, expected, o.force, view);
    int code = 2;
    if (result.outcome == TransferOutcome::done) {
        std::cerr << "qvrtool restore: radio written and verified.\n";
        code = 0;
    } else if (result.outcome == TransferOutcome::refused) {
        std::cerr << "qvrtool restore: this radio (" << result.event.fingerprint
                  << ") is not the one of event " << o.event << " (" << expected
                  << "): not written; --force writes it anyway\n";
        code = 1;
    }
    std::string warning = session_record(result).text;
    if (!warning.empty())
        std::cerr << "qvrtool: " << warning << "\n";
    return code;
}

}  // namespace

void add_restore_command(CLI::App& app, int& exit_code)
{
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "restore", "Write an event's image back to the connected radio, with verify");
    cmd->add_option("EVENT", options->event, "The event number")
        ->required()
        ->check(CLI::PositiveNumber);
    cmd->add_flag("--written", options->written,
                  "The image the event wrote, instead of the radio's image before it");
    cmd->add_flag("--force", options->force, "Also into a radio with another fingerprint");
    cmd->add_flag("--yes", options->yes, "Do not ask (needed without a terminal)");
    cmd->callback([options, &exit_code] { exit_code = run_restore(*options); });
}
