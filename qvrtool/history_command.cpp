// qvrtool history: the recorded events, newest first, one line each or CSV.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "common/text.h"
#include "history/history_server.h"
#include "history/history_store.h"
#include "history/history_text.h"
#include "qvrtool/commands.h"

namespace {

// With the shop's events, a last column names the bench of each.
void print_csv_header(bool shop)
{
    // The columns must stay in step with the order of fields in print_csv_row.
    std::cout << "event,started_utc,duration_ms,user,host,program,mode,unit,file,file_sha256,"
                 "radio_type,radio_level,fingerprint,label,new_fingerprint,new_label,outcome,"
                 "message"
              << (shop ? ",bench\n" : "\n");
}

void print_csv_row(const HistoryEntry& h, bool shop)
{
    const HistoryEvent& e = h.event;
    // A radio_type below 0 leaves its column empty instead of writing a negative number.
    std::string fields[] = {
        std::to_string(h.id), history_utc_time(e.started_ms), std::to_string(e.duration_ms),
        e.user, e.host, e.program, e.mode, e.unit, e.file_name, e.file_sha256,
        e.radio_type < 0 ? "" : std::to_string(e.radio_type), e.radio_level, e.fingerprint,
        h.label, e.new_fingerprint, h.new_label, outcome_name(e.outcome), e.message};
    const char* sep = "";
    for (const std::string& f : fields) {
        std::cout << sep << csv_field(shown_utf8(f));
        sep = ",";
    }
    std::cout << (shop ? "," + csv_field(shown_utf8(h.bench)) : "") << '\n';
}

// The bench's name as the listing's first column: 12 wide, a longer one cut.
std::string bench_column(const std::string& bench)
{
    // A name of 13 such as "frontcounter2" becomes "frontcounte~". The result is then at most 12
    // long, so 13 less its size is at least 1 and a space follows even a full column.
    std::string shown = bench.size() > 12 ? bench.substr(0, 11) + "~" : bench;
    return shown + std::string(13 - shown.size(), ' ');
}

}  // namespace

std::string csv_field(const std::string& s)
{
    // Only a field with a comma, a quote or a line break is wrapped; inside it each quote is
    // doubled, so a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void add_history_command(CLI::App& app, int& exit_code)
{
    struct Options {
        HistoryQuery query;
        std::string since;
        bool csv = false;
    };
    // The callback holds a copy of this pointer, which keeps the bound variables alive after the
    // function returns; exit_code is held by reference and must outlive the parsing.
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
    CLI::App* verify = cmd->add_subcommand(
        "verify", "Check every bench's chain of events, here and on the shop's server: "
                  "name each event removed, changed or put in (exit 1)");
    verify->callback([&exit_code] {
        std::vector<std::string> summary, problems;
        HistoryStatus checked = history_verify(summary, problems);
        // Both lists are written before the status is looked at, so what was found ahead of a
        // failure is still shown.
        for (const std::string& line : summary)
            std::cout << line << "\n";
        for (const std::string& line : problems)
            std::cout << line << "\n";
        // A check that failed gives 2 even when problems were found; 1 means it succeeded and
        // found some.
        if (checked.kind != HistoryStatus::ok) {
            std::cerr << "qvrtool history verify: " << checked.text << "\n";
            exit_code = 2;
        } else if (!problems.empty()) {
            exit_code = 1;
        }
    });
    cmd->callback([options, verify, &exit_code] {
        // CLI11 runs this callback also when verify was given, after verify's own; without the
        // return the events would be listed too.
        if (verify->parsed())
            return;
        if (!options->since.empty() &&
            !history_parse_date(options->since, options->query.since_ms)) {
            std::cerr << "qvrtool history: --since: not a date: " << options->since << "\n";
            exit_code = 2;
            return;
        }
        // Each event is written as it is read.
        size_t events = 0;
        HistoryStatus listed =
            history_each(options->query, [&](const HistoryEntry& h, bool shop) {
                if (options->csv) {
                    // The header waits for the first event because shop, which decides on the
                    // bench column, comes with it.
                    if (events == 0)
                        print_csv_header(shop);
                    print_csv_row(h, shop);
                } else {
                    // The shop's events: each line begins with the bench that recorded it.
                    std::cout << (h.bench.empty() ? "" : shown_utf8(bench_column(h.bench)))
                              << history_event_line(h) << '\n';
                }
                ++events;
            });
        // Events already written stay on the output; the exit code is what marks the listing as
        // failed.
        if (listed.kind != HistoryStatus::ok) {
            std::cerr << "qvrtool history: " << listed.text << "\n";
            exit_code = 2;
            return;
        }
        // A listing that succeeded can still carry a message. It goes to standard error, apart
        // from the CSV rows, and leaves exit_code alone.
        if (!listed.text.empty())
            std::cerr << "qvrtool history: " << listed.text << "\n";
        if (events == 0) {
            std::cerr << "No events match.\n";
            // No event brought the shop flag, so the bench column is decided here:
            // history_server() must give something and the listing must have left no message.
            if (options->csv)
                print_csv_header(!history_server().empty() && listed.text.empty());
        }
    });
}
