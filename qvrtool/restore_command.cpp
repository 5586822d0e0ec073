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
#include "history/transfer_event.h"
#include "qvrtool/commands.h"
#include "radiolink/comm_port.h"
#include "radiolink/line_trace.h"
#include "radiolink/radio_link.h"

namespace {

// The event default of 0 is only a placeholder: the argument is required and must be positive.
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
    // Indexed by the value of p.step, so the order must match that enum, and a new step needs its
    // name here before it is reported.
    static const char* const steps[] = {"Handshake", "Preparing", "Reading the radio",
                                        "Writing the radio"};
    const char* what = steps[static_cast<int>(p.step)];
    bool terminal = ::isatty(2);
    // A report with done at 0 opens a step. On a terminal its name is padded to 40 columns to wipe
    // the line before it; elsewhere this is the one line the step gets.
    if (p.done == 0) {
        std::fprintf(stderr, terminal ? "\r%-40s" : "%s.\n", what);
    } else if (terminal) {
        // The ten trailing blanks cover what a longer earlier text left behind. The line break
        // comes only when done reaches total, so the next message starts on a line of its own.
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
    // End of input counts as no, as does an empty answer.
    if (!std::getline(std::cin, answer))
        return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

const char* failure_text(LinkResult r)
{
    switch (r) {
    case LinkResult::wrong_radio_type: return "Incorrect radio type.";
    case LinkResult::read_failed: return "Read failed. Check Connection.";
    case LinkResult::verify_differs: return "Error in verify.";
    default: return "Error - Check Connections. Recycle power on radio.";
    }
}

// The transfer itself, on an open port: read the radio, check its
// fingerprint, write and verify. Returns the exit code and fills the event.
int restore(Line& line, const std::vector<uint8_t>& image, const std::string& expected,
            const Options& o, HistoryEvent& event)
{
    uint8_t current[IMAGE_SIZE];
    uint8_t read_back[IMAGE_SIZE];
    RadioIdentity radio;
    // The radio is read before anything is written: this gives the fingerprint to compare and the
    // image the write is about to replace.
    LinkResult r = link_begin_read(line, current, IMAGE_SIZE, RADIO_TYPES_TOOLS, radio,
                                   show_progress);
    event.outcome = history_outcome(r);
    if (r != LinkResult::done) {
        event.message = failure_text(r);
        std::cerr << "qvrtool restore: " << event.message << "\n";
        return 2;
    }
    event.radio_type = radio.type;
    event.radio_level = std::to_string(radio.level);
    // Stored ahead of the fingerprint check, so a refused restore also records which radio was
    // connected and what it held.
    event.image_before.assign(current, current + IMAGE_SIZE);
    event.fingerprint = history_fingerprint(current);
    if (event.fingerprint != expected && !o.force) {
        event.outcome = "refused";
        event.message = "radio " + event.fingerprint + " is not the event's " + expected;
        std::cerr << "qvrtool restore: this radio (" << event.fingerprint
                  << ") is not the one of event " << o.event << " (" << expected
                  << "): not written; --force writes it anyway\n";
        return 1;
    }
    // Set before the write starts, so an event whose write fails still holds the image that was
    // being sent.
    event.image_written = image;
    r = link_write_image(line, image.data(), IMAGE_SIZE, show_progress);
    if (r == LinkResult::done) {
        // Verify runs only after a complete write. read_back is kept for a match and for a
        // difference, since the image was read in both cases; after other failures it is not
        // recorded.
        r = link_verify_image(line, image.data(), read_back, IMAGE_SIZE, show_progress);
        if (r == LinkResult::done || r == LinkResult::verify_differs)
            event.image_read.assign(read_back, read_back + IMAGE_SIZE);
    }
    // Replaces the outcome of the first read with that of the write or, if it ran, the verify.
    event.outcome = history_outcome(r);
    if (r != LinkResult::done) {
        event.message = failure_text(r);
        std::cerr << "qvrtool restore: " << event.message << "\n";
        return 2;
    }
    event.new_fingerprint = history_fingerprint(read_back);
    std::cerr << "qvrtool restore: radio written and verified.\n";
    return 0;
}

// Works in three stages: find and check the image, get consent, then open the port and transfer.
// The checks share err and each later one runs only while it is empty, so the first error is the
// one reported.
int run_restore(const Options& o)
{
    HistoryEntry entry;
    bool found = false;
    std::string err = history_find(o.event, entry, found);
    if (err.empty() && !found)
        err = "no event " + std::to_string(o.event);
    const char* which = o.written ? "written" : "before";
    // A reference into entry, not a copy, so entry has to outlive the transfer.
    const std::vector<uint8_t>& image =
        o.written ? entry.event.image_written : entry.event.image_before;
    // The exact size is a precondition of the write, which gets a bare pointer and IMAGE_SIZE. An
    // event that kept no image stops here, before the port is opened.
    if (err.empty() && image.size() != IMAGE_SIZE)
        err = "event " + std::to_string(o.event) + " holds no " + which + " image" +
              (o.written ? "" : " (qvrwt --backup or QVR_BACKUP=1 keeps one)");
    if (!err.empty()) {
        std::cerr << "qvrtool restore: " << err << "\n";
        return 2;
    }
    // The radio the image belongs to: a tracking write changed it.
    const HistoryEvent& e = entry.event;
    // If an event went from fingerprint A to B, its written image is expected in radio B. Without
    // a new fingerprint, A is used for both images.
    std::string expected =
        o.written && !e.new_fingerprint.empty() ? e.new_fingerprint : e.fingerprint;

    // The index counts from 0 and COM names from 1, so index 0 is COM1. The comm_ calls take the
    // COM number, the line objects the index.
    int port_index = read_port_config();
    std::string question = "Write the " + std::string(which) + " image of event " +
                           std::to_string(o.event) + " (" +
                           history_radio_text(expected, entry.label) + ", " +
                           history_local_time(e.started_ms) + ") to the radio on COM" +
                           std::to_string(port_index + 1) + "?";
    if (!o.yes) {
        // Standard input is tested because the answer is read from there. A script without --yes
        // is refused with exit code 1 instead of waiting for a reply.
        if (!::isatty(0)) {
            std::cerr << "qvrtool restore: not written: no terminal to ask; --yes writes\n";
            return 1;
        }
        if (!confirmed(question)) {
            std::cerr << "qvrtool restore: not written.\n";
            return 1;
        }
    }

    // Started only after consent, so a declined restore records no event. From here both branches
    // lead to history_finish, so a port that does not open is recorded too.
    HistoryEvent event = history_start(
        "qvrtool", "restore", "event " + std::to_string(o.event) + " " + which);
    // Stands when the port cannot be opened; otherwise the result of restore replaces it.
    int code = 2;
    if (!comm_open(port_index + 1)) {
        event.outcome = HISTORY_PORT_NOT_OPENED;
        event.message = comm_open_failure_line(port_index + 1);
        std::cerr << "qvrtool restore: " << event.message << "\n";
    } else {
        SerialLine serial(port_index);
        TracedLine line(serial, port_index);
        code = restore(line, image, expected, o, event);
        // Runs whatever restore returned, so a refused or failed transfer also ends the link, and
        // the pause comes before the port is closed.
        link_end(line);
        line.pause(75);
        comm_close(port_index + 1);
    }
    history_finish(event);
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
    // The exit code is set on success as well, since run_restore returns one on each path.
    cmd->callback([options, &exit_code] { exit_code = run_restore(*options); });
}
