// qvrtool: the suite's command-line program for people and scripts. Data on
// standard output, messages on standard error; exit 0 success, 1 a
// difference or a refused action, 2 bad usage or an error.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "qvrtool/commands.h"
#include "radiolink/line_trace.h"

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
  add_fleet_job_command(app, exit_code);
  add_sync_command(app, exit_code);
  add_server_command(app, exit_code);
  // The trace of the serial line, for the commands that talk to a radio
  // (QVR_TRACE when not given): before the command or after it.
  std::string trace;
  const char* trace_help = "Append what goes over the serial line to this file";
  app.add_option("--trace", trace, trace_help)->type_name("FILE");
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
    command->add_option("--trace", trace, trace_help)->type_name("FILE");
  app.parse_complete_callback([&trace] {
    if (!trace.empty()) trace_start(trace);
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }
  // Output that could not be written is an error, never a success (a
  // closed pipe has ended the program quietly already, by SIGPIPE).
  std::cout.flush();
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
    int err = errno;
    std::fprintf(stderr, "qvrtool: cannot write the output: %s\n",
                 err ? std::strerror(err) : "write error");
    return 2;
  }
  return exit_code;
}
