// The subcommands of qvrtool. Each adds itself to the program's CLI11 app;
// its callback leaves the program's exit code in `exit_code`: 0 success,
// 1 a difference or a refused action, 2 bad usage or an error.
#pragma once

#include <map>
#include <string>

#include "editor/channel_csv.h"

namespace CLI {
class App;
}

// The names of the channel list formats on the command line.
extern const std::map<std::string, CsvFormat> CSV_FORMATS;

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& s);

// One line per subcommand, each defined in qvrtool/<name>_command.cpp.
void add_history_command(CLI::App& app, int& exit_code);
void add_show_command(CLI::App& app, int& exit_code);
void add_label_command(CLI::App& app, int& exit_code);
void add_ports_command(CLI::App& app, int& exit_code);
void add_restore_command(CLI::App& app, int& exit_code);
void add_diff_command(CLI::App& app, int& exit_code);
void add_export_csv_command(CLI::App& app, int& exit_code);
void add_import_csv_command(CLI::App& app, int& exit_code);
void add_fleet_command(CLI::App& app, int& exit_code);
void add_fleet_job_command(CLI::App& app, int& exit_code);
void add_sync_command(CLI::App& app, int& exit_code);
void add_server_command(CLI::App& app, int& exit_code);
