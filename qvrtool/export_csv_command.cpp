// qvrtool export-csv FILE.QVR [OUT.csv] [--format qvr|chirp]: the channels
// in use as CSV, on standard output or into OUT.csv (replaced atomically).
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "common/text.h"
#include "editor/channel_csv.h"
#include "platform/platform.h"
#include "qvrtool/commands.h"
#include "qvrtool/personality_file.h"

// Loads one personality, builds the whole CSV text in memory and only then picks where it goes.
// With no OUT it goes to standard output; otherwise OUT is first checked against the input file
// and then written in one call. The callback runs after parsing, so it holds the shared options by
// value. A failure sets exit_code to 2, while success leaves it as it was, so it must start at 0.
void add_export_csv_command(CLI::App& app, int& exit_code)
{
    struct Options {
        std::string file, out;
        std::string format = "qvr";
    };
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "export-csv", "Write the channels of a personality file as CSV, one channel a row");
    cmd->add_option("FILE", options->file, "personality file")->required();
    cmd->add_option("OUT", options->out, "CSV file to write (default: standard output)");
    // The check covers only a format given on the command line; the default "qvr" must itself be a
    // key of CSV_FORMATS, or at() below throws.
    cmd->add_option("--format", options->format, "qvr (the default) or chirp")
        ->check(CLI::IsMember(CSV_FORMATS));
    cmd->callback([options, &exit_code] {
        static Personality p;
        if (!load_personality_file(options->file, p)) {
            exit_code = 2;
            return;
        }
        std::string csv = channels_csv(p, CSV_FORMATS.at(options->format));
        if (options->out.empty()) {
            // Standard output is buffered, so a failed write may show only at the flush: both
            // results are tested.
            if (std::fwrite(csv.data(), 1, csv.size(), stdout) != csv.size() ||
                std::fflush(stdout) != 0) {
                std::fprintf(stderr, "qvrtool: cannot write standard output: %s\n",
                             std::strerror(errno));
                exit_code = 2;
            }
            return;
        }
        // The list never replaces the personality it comes from.
        struct stat in {}, out {};
        // Both by the file they name under the case rule, which the save uses.
        if (stat(resolve_path(options->file).c_str(), &in) == 0 &&
            stat(resolve_path(options->out).c_str(), &out) == 0 &&
            in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            std::fprintf(stderr, "qvrtool: %s is the personality file itself: not written\n",
                         shown_utf8(options->out).c_str());
            exit_code = 2;
            return;
        }
        // An OUT that does not exist yet fails its stat and comes straight here.
        if (!file_write_output(options->out, csv.data(), csv.size())) {
            std::fprintf(stderr, "qvrtool: cannot write %s: %s\n",
                         shown_utf8(options->out).c_str(), std::strerror(errno));
            exit_code = 2;
        }
    });
}
