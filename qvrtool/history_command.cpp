// qvrtool history: the recorded events, newest first, one line each or CSV.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "common/text.h"
#include "history/history_store.h"
#include "history/history_text.h"
#include "qvrtool/commands.h"

namespace {

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string csv(const std::string& s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void print_csv(const std::vector<HistoryEntry>& entries)
{
    std::cout << "event,started_utc,duration_ms,user,host,program,mode,unit,file,file_sha256,"
                 "radio_type,radio_level,fingerprint,label,new_fingerprint,new_label,outcome,"
                 "message\n";
    for (const HistoryEntry& h : entries) {
        const HistoryEvent& e = h.event;
        std::string fields[] = {
            std::to_string(h.id), history_utc_time(e.started_ms), std::to_string(e.duration_ms),
            e.user, e.host, e.program, e.mode, e.unit, e.file_name, e.file_sha256,
            e.radio_type < 0 ? "" : std::to_string(e.radio_type), e.radio_level, e.fingerprint,
            h.label, e.new_fingerprint, h.new_label, outcome_name(e.outcome), e.message};
        const char* sep = "";
        for (const std::string& f : fields) {
            std::cout << sep << csv(shown_utf8(f));
            sep = ",";
        }
        std::cout << '\n';
    }
}

}  // namespace

void add_history_command(CLI::App& app, int& exit_code)
{
    struct Options {
        HistoryQuery query;
        std::string since;
        bool csv = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand("history", "List the recorded radio transfers, newest first");
    cmd->add_option("--radio", options->query.radio,
                    "Only the radio whose fingerprint begins so (any case), or of this label")
        ->option_text("FINGERPRINT|LABEL");
    cmd->add_option("--file", options->query.file_name,
                    "Only transfers of this file: a full path, or a name with or without its "
                    "extension, in any case")
        ->option_text("FILE");
    cmd->add_option("--since", options->since,
                    "Only transfers from this local date on (YYYY-MM-DD [HH:MM])")
        ->option_text("DATE");
    cmd->add_flag("--failed", options->query.failed_only, "Only transfers that failed");
    cmd->add_flag("--csv", options->csv, "CSV with a header row");
    cmd->callback([options, &exit_code] {
        if (!options->since.empty() &&
            !history_parse_date(options->since, options->query.since_ms)) {
            std::cerr << "qvrtool history: --since: not a date: " << options->since << "\n";
            exit_code = 2;
            return;
        }
        std::vector<HistoryEntry> entries;
        HistoryStatus listed = history_list(options->query, entries);
        if (listed.kind != HistoryStatus::ok) {
            std::cerr << "qvrtool history: " << listed.text << "\n";
            exit_code = 2;
            return;
        }
        if (entries.empty())
            std::cerr << "No events match.\n";
        if (options->csv) {
            print_csv(entries);
            return;
        }
        for (const HistoryEntry& h : entries)
            std::cout << history_event_line(h) << '\n';
    });
}
