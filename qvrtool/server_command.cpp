// qvrtool sync and qvrtool server init: the shop's history server.
#include <CLI/CLI.hpp>

#include <iostream>

#include "history/history_server.h"
#include "qvrtool/commands.h"

// Two subcommands around the history server: one pushes waiting events, the other prepares the
// schema. Each function here only registers a callback, which runs later, while main parses the
// command line. A failure sets exit_code to 2 and success leaves it alone, so the variable must
// outlive the parse.
void add_sync_command(CLI::App& app, int& exit_code)
{
    CLI::App* cmd = app.add_subcommand(
        "sync", "Push the events waiting on this bench to the shop's history server");
    cmd->callback([&exit_code] {
        if (history_server().empty()) {
            std::cerr << "qvrtool sync: QVR_HISTORY names no server "
                         "(postgresql://HOST/DB or service=NAME)\n";
            exit_code = 2;
            return;
        }
        SyncCount count;
        HistoryStatus synced = history_sync(count);
        // Printed before the status is checked, so a failed sync still shows its counts, with the
        // reason after them on standard error.
        std::cout << "pushed " << count.pushed << ", waiting " << count.waiting << "\n";
        if (synced.kind != HistoryStatus::ok) {
            std::cerr << "qvrtool sync: " << synced.text << "\n";
            exit_code = 2;
        }
    });
}

void add_server_command(CLI::App& app, int& exit_code)
{
    CLI::App* cmd = app.add_subcommand("server", "The shop's history server");
    // A bare "server" fails the parse, which main turns into exit code 2.
    cmd->require_subcommand(1);
    CLI::App* init = cmd->add_subcommand(
        "init", "Create the history schema on the server named by QVR_HISTORY, or bring it "
                "up to date (changes nothing when it is)");
    init->callback([&exit_code] {
        HistoryStatus made = history_server_init();
        if (made.kind != HistoryStatus::ok) {
            std::cerr << "qvrtool server init: " << made.text << "\n";
            exit_code = 2;
            return;
        }
        std::cout << "History server " << history_server_shown(history_server())
                  << ": schema ready\n";
    });
}
