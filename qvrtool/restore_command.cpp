// qvrtool restore: an event's image (before writing, or with --written the
// one written) back into the connected radio as a raw write with verify,
// only into the radio the event was made with unless --force, and then with
// that radio's own alignment areas kept. Only what the event's images show
// is trusted: their lengths, their stored hashes, the fingerprints computed
// from them.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "common/sha256.h"
#include "common/text.h"
#include "common/tool_config.h"
#include "compare/compare.h"
#include "history/history_store.h"
#include "history/history_text.h"
#include "qvrtool/commands.h"
#include "image/decoder.h"
#include "session/session.h"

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

// What the stored event can be trusted with: the image asked for, checked
// against its length and stored hash, and the fingerprints of the radio it
// was made with, computed from the images themselves. Every image the radio
// held carries the radio's fingerprint (the one recorded, of the image read
// before when there is one); only a tracking write changes it, to the new
// one it records. "" when the row holds together, else why not.
struct Checked {
    std::vector<uint8_t> image;
    std::vector<std::string> fingerprints;
};

std::string check_event(const HistoryEntry& entry, bool written, Checked& out)
{
    const HistoryEvent& e = entry.event;
    bool done = e.outcome == TransferOutcome::done;
    const struct {
        const std::vector<uint8_t>& image;
        const std::string& sha256;
        bool in_radio;   // the radio held it: read before, written and verified, read
    } images[] = {
        {e.image_before, entry.before_sha256, true},
        {e.image_written, entry.written_sha256, done},
        {e.image_read, entry.read_sha256, done},
    };
    std::string first;   // the fingerprint of the first image the radio held
    for (const auto& i : images) {
        if (i.image.empty())
            continue;
        if (i.image.size() != IMAGE_SIZE)
            return "an image of " + std::to_string(i.image.size()) + " bytes";
        if (i.sha256 != sha256_hex(i.image.data(), i.image.size()))
            return "an image does not match its stored hash";
        if (!i.in_radio)
            continue;
        std::string f = history_fingerprint(i.image.data());
        bool changed = e.mode == "tracking write" && &i.image != &e.image_before;
        const std::string& expected = first.empty() ? e.fingerprint
                                      : changed    ? e.new_fingerprint
                                                   : first;
        if (f != expected)
            return "its radio fingerprint " + shown_utf8(e.fingerprint) +
                   " is not that of any image it holds";
        if (first.empty())
            first = f;
        out.fingerprints.push_back(f);
    }
    if (first.empty())
        return "no image the radio held";
    out.image = written ? e.image_written : e.image_before;
    return "";
}

// The radio on the cable and what the restore will change, in the
// printout's terms; then the question.
bool confirm_on_terminal(const std::string& question, const RadioImage& now,
                         const std::vector<uint8_t>& image, bool same_radio)
{
    std::string fingerprint = history_fingerprint(now.bytes);
    std::vector<HistoryEntry> labelled;
    std::string label;
    if (history_list({.radio = fingerprint, .limit = 1}, labelled).kind ==
            HistoryStatus::ok &&
        !labelled.empty())
        label = labelled[0].event.fingerprint == fingerprint ? labelled[0].label
                                                             : labelled[0].new_label;
    std::cerr << "The radio on the cable: " << shown_utf8(history_radio_text(fingerprint, label))
              << (same_radio ? "" : " (another radio: its own alignment areas are kept)") << "\n";
    static Personality held, restored;
    RadioImage to_write{};
    std::memcpy(to_write.bytes, image.data(), IMAGE_SIZE);
    personality_clear(held);
    personality_clear(restored);
    decode_image(now, held);
    decode_image(to_write, restored);
    std::vector<Difference> ds = personality_differences(held, restored);
    if (ds.empty())
        std::cerr << "It holds the settings of this image already.\n";
    for (const Difference& d : ds)
        std::cerr << "  " << shown_cp437(difference_line(d)) << "\n";
    return confirmed(question);
}

// The event and what of it can be trusted; the exit code of a refusal
// (after its message), else 0.
int load_event(const Options& o, HistoryEntry& entry, Checked& checked)
{
    HistoryStatus found = history_find(o.event, entry);
    if (found.kind != HistoryStatus::ok) {
        std::cerr << "qvrtool restore: "
                  << (found.kind == HistoryStatus::not_found ? "no event " + std::to_string(o.event)
                                                             : found.text)
                  << "\n";
        return 2;
    }
    if (!found.text.empty())
        std::cerr << "qvrtool restore: " << found.text << "\n";
    const std::string event_name = "event " + std::to_string(o.event);
    if ((o.written ? entry.event.image_written : entry.event.image_before).empty()) {
        std::cerr << "qvrtool restore: " << event_name << " holds no "
                  << (o.written ? "written image: nothing was written"
                                : "before image: the radio was not read whole before it was "
                                  "written (qvrwt --backup, qvrtool fleet --backup or "
                                  "QVR_BACKUP=1 keep one); --written writes the image it wrote")
                  << "\n";
        return 1;
    }
    std::string damage = check_event(entry, o.written, checked);
    if (!damage.empty()) {
        std::cerr << "qvrtool restore: " << event_name << " is damaged: " << damage
                  << "; nothing written\n";
        return 1;
    }
    return 0;
}

// What the restore came to, told; its exit code.
int told(const SessionResult& result, const Checked& checked, const Options& o,
         const std::string& expected)
{
    switch (result.outcome) {
    case TransferOutcome::done: {
        bool same = std::find(checked.fingerprints.begin(), checked.fingerprints.end(),
                              result.event.fingerprint) != checked.fingerprints.end();
        std::cerr << "qvrtool restore: radio written and verified"
                  << (same ? "" : " (its own alignment areas kept)") << ".\n";
        return 0;
    }
    case TransferOutcome::refused:
        std::cerr << "qvrtool restore: this radio (" << result.event.fingerprint
                  << ") is not the one of event " << o.event << " (" << shown_utf8(expected)
                  << "): not written; --force writes it with this radio's own alignment areas\n";
        return 1;
    case TransferOutcome::declined:
        std::cerr << "qvrtool restore: not written.\n";
        return 1;
    default:
        return 2;
    }
}

int run_restore(const Options& o)
{
    HistoryEntry entry;
    Checked checked;
    if (int refused = load_event(o, entry, checked))
        return refused;
    const HistoryEvent& e = entry.event;
    const char* which = o.written ? "written" : "before";
    const std::string event_name = "event " + std::to_string(o.event);
    int port_index = read_port_config();
    std::string question = "Write the " + std::string(which) + " image of " + event_name + " (" +
                           shown_utf8(history_radio_text(e.fingerprint, entry.label)) + ", " +
                           history_local_time(e.started_ms) + ") to the radio on COM" +
                           std::to_string(port_index + 1) + "?";
    if (!o.yes && !::isatty(0)) {
        std::cerr << "qvrtool restore: not written: no terminal to ask; --yes writes\n";
        return 1;
    }

    SessionJob job{.program = "qvrtool", .mode = "restore", .port_index = port_index,
                   .file_name = event_name + " " + which};
    SessionView view{.progress = show_progress, .failure = [](const char* text, const char* detail) {
                         std::cerr << "qvrtool restore: " << shown_utf8(detail ? detail : text)
                                   << "\n";
                     }};
    RestoreRequest request{.image = checked.image, .fingerprints = checked.fingerprints,
                           .force = o.force};
    if (!o.yes)
        request.confirm = [&](const RadioImage& now, bool same) {
            return confirm_on_terminal(question, now, checked.image, same);
        };
    SessionResult result = session_restore(job, request, view);
    int code = told(result, checked, o, e.fingerprint);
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
        ->check(CLI::Range(int64_t{1}, INT64_MAX));
    cmd->add_flag("--written", options->written,
                  "The image the event wrote, instead of the radio's image before it");
    cmd->add_flag("--force", options->force, "Also into a radio with another fingerprint");
    cmd->add_flag("--yes", options->yes, "Do not ask (needed without a terminal)");
    cmd->callback([options, &exit_code] { exit_code = run_restore(*options); });
}
