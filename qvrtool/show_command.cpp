// qvrtool show: one recorded event in full.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "common/sha256.h"
#include "common/text.h"
#include "compare/compare.h"
#include "history/history_store.h"
#include "history/history_text.h"
#include "image/decoder.h"
#include "qvrtool/commands.h"

namespace {

// Looks up one event by number and prints it as labelled rows, then the settings its write
// changed. The callback fills a single HistoryEntry, which both printing functions only read. A
// failed lookup prints no rows and ends in exit code 2. Image hashes are computed here from the
// bytes held, not taken from the stored ones.
std::string image_text(const std::vector<uint8_t>& image)
{
    return image.empty() ? "none" : std::to_string(image.size()) + " bytes, SHA-256 " +
                                        sha256_hex(image.data(), image.size());
}

void print_event(const HistoryEntry& h)
{
    const HistoryEvent& e = h.event;
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.1f s", static_cast<double>(e.duration_ms) / 1000);
    std::string type = "-";
    // A negative type stays "-"; others print as at least two upper-case hex digits, so 10 becomes
    // 0A.
    if (e.radio_type >= 0) {
        char code[16];
        std::snprintf(code, sizeof code, "%02X", e.radio_type);
        type = code;
    }
    const std::pair<const char*, std::string> rows[] = {
        {"Event", std::to_string(h.id)},
        {"Started", history_local_time(e.started_ms)},
        {"Duration", duration},
        {"Bench", h.bench},
        {"User", e.user + " on " + e.host},
        {"Program", e.program + " " + e.mode},
        {"Unit", e.unit},
        {"File", e.file_name.empty() ? "-" : e.file_name},
        {"File SHA-256", e.file_sha256.empty() ? "-" : e.file_sha256},
        {"Radio type", type},
        {"Software level", e.radio_level.empty() ? "-" : e.radio_level},
        {"Radio", history_radio_text(e.fingerprint, h.label)},
        {"Radio after", history_radio_text(e.new_fingerprint, h.new_label)},
        {"Outcome", history_outcome_text(e)},
        {"Image before", image_text(e.image_before)},
        {"Image written", image_text(e.image_written)},
        {"Image read", image_text(e.image_read)},
    };
    // These three rows are dropped when empty. They are matched by label text, so a label renamed
    // in the table must change here too.
    for (const auto& [name, value] : rows) {
        if ((std::string(name) == "Radio after" && e.new_fingerprint.empty()) ||
            (std::string(name) == "Unit" && e.unit.empty()) ||
            (std::string(name) == "Bench" && h.bench.empty()))
            continue;
        // The colon is joined on before padding: "Software level:" fills the 15 columns exactly.
        std::printf("%-15s %s\n", (std::string(name) + ":").c_str(), shown_utf8(value).c_str());
    }
}

// What the event changed in the radio's personality: the image before it
// and the one written, decoded and compared in the printout's terms.
void print_differences(const HistoryEvent& e)
{
    // Without two whole images there is nothing to compare, and the copies below would read past
    // the shorter vector.
    if (e.image_before.size() != IMAGE_SIZE || e.image_written.size() != IMAGE_SIZE)
        return;
    RadioImage before, written;
    std::memcpy(before.bytes, e.image_before.data(), IMAGE_SIZE);
    std::memcpy(written.bytes, e.image_written.data(), IMAGE_SIZE);
    Personality was{}, now{};
    decode_image(before, was);
    decode_image(written, now);
    std::vector<Difference> changes = personality_differences(was, now);
    // Eight spaces after the eight characters of "Changes:" line "none" up with the row values.
    std::printf("Changes:%s\n", changes.empty() ? "        none" : "");
    for (const Difference& d : changes)
        std::printf("  %s\n", shown_cp437(difference_line(d)).c_str());
}

}  // namespace

void add_show_command(CLI::App& app, int& exit_code)
{
    // The callback runs after this function has returned, so the number lives on the heap and the
    // lambda's copy of the pointer keeps it alive.
    auto id = std::make_shared<int64_t>(0);
    CLI::App* cmd = app.add_subcommand("show", "Show one recorded transfer in full");
    cmd->add_option("EVENT", *id, "The event number (first column of qvrtool history)")
        ->required()
        ->check(CLI::Range(int64_t{1}, INT64_MAX));
    cmd->callback([id, &exit_code] {
        HistoryEntry entry;
        HistoryStatus found = history_find(*id, entry);
        if (found.kind == HistoryStatus::not_found)
            found.text = "no event " + std::to_string(*id);
        if (found.kind != HistoryStatus::ok) {
            std::cerr << "qvrtool show: " << found.text << "\n";
            exit_code = 2;
            return;
        }
        // A successful lookup can still carry a message; it is shown and the exit code stays as it
        // was.
        if (!found.text.empty())
            std::cerr << "qvrtool show: " << found.text << "\n";
        print_event(entry);
        print_differences(entry.event);
    });
}
