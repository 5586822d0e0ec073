// qvrtool: the suite's command-line program for people and scripts. Data on
// standard output, messages on standard error; exit 0 success, 1 a
// difference or a refused action, 2 bad usage or an error.
#include <CLI/CLI.hpp>

#include "qvrtool/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Keep, compare and transfer QVR-610/620 radio personalities.", "qvrtool"};
  app.set_version_flag("--version", std::string("qvrtool ") + QVR_VERSION);
  app.require_subcommand(1);
  int exit_code = 0;
  // Subcommands, one line each.
  add_history_command(app, exit_code);
  add_show_command(app, exit_code);
  add_label_command(app, exit_code);
  add_restore_command(app, exit_code);
  add_ports_command(app, exit_code);
  add_diff_command(app, exit_code);
  add_export_csv_command(app, exit_code);
  add_import_csv_command(app, exit_code);
  add_fleet_command(app, exit_code);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }
  return exit_code;
}
