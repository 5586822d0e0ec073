// qvrtool import-csv FILE.QVR IN.csv [--format qvr|chirp]: the channels of
// FILE.QVR replaced by those of IN.csv (in the format its header shows when
// none is given), every changed row checked as the channel data screen
// checks it; the file is saved (atomically) only when every row passes.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/text.h"
#include "editor/channel_csv.h"
#include "platform/platform.h"
#include "qvrtool/commands.h"
#include "qvrtool/personality_file.h"

namespace {

// The limit is 1,048,576 bytes, used both to cap the read and to judge the length it reports.
constexpr size_t CSV_LIMIT = 1 << 20;   // far above 16 channels of any spreadsheet

}  // namespace

const std::map<std::string, CsvFormat> CSV_FORMATS = {
    {"qvr", CsvFormat::QVR},
    {"chirp", CsvFormat::CHIRP},
};

void add_import_csv_command(CLI::App& app, int& exit_code)
{
    struct Options {
        std::string file, csv;
        std::string format;   // empty: the header row tells
    };
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "import-csv", "Replace the channels of a personality file by those of a CSV file");
    cmd->add_option("FILE", options->file, "personality file to change")->required();
    cmd->add_option("IN", options->csv, "CSV file, a header row then one channel a row")
        ->required();
    cmd->add_option("--format", options->format,
                    "qvr or chirp (default: the format the header row shows)")
        ->check(CLI::IsMember(CSV_FORMATS));
    cmd->callback([options, &exit_code] {
        static Personality p;
        if (!load_personality_file(options->file, p)) {
            exit_code = 2;
            return;
        }
        std::string csv = shown_utf8(options->csv);   // the file as messages name it
        std::vector<uint8_t> bytes;
        long length = 0;
        errno = 0;
        if (!file_read(options->csv, bytes, CSV_LIMIT, &length)) {
            std::fprintf(stderr, "qvrtool: cannot read %s: %s\n", csv.c_str(),
                         errno ? std::strerror(errno) : "not a regular file");
            exit_code = 2;
            return;
        }
        if (length > static_cast<long>(CSV_LIMIT)) {
            std::fprintf(stderr, "qvrtool: %s is too large for a channel list (%ld bytes)\n",
                         csv.c_str(), length);
            exit_code = 2;
            return;
        }
        ChannelCsvResult result =
            import_channels_csv(p, std::string(bytes.begin(), bytes.end()),
                                options->format.empty()
                                    ? std::nullopt
                                    : std::optional(CSV_FORMATS.at(options->format)));
        for (const std::string& w : result.warnings)
            std::fprintf(stderr, "%s: warning: %s\n", csv.c_str(), w.c_str());
        if (!result.problems.empty()) {
            for (const std::string& problem : result.problems)
                std::fprintf(stderr, "%s: %s\n", csv.c_str(), problem.c_str());
            std::fprintf(stderr, "qvrtool: %s left unchanged\n",
                         shown_utf8(options->file).c_str());
            exit_code = 1;
            return;
        }
        if (!personality_save(options->file, p)) {
            std::fprintf(stderr, "qvrtool: cannot save %s: %s\n",
                         shown_utf8(options->file).c_str(), std::strerror(errno));
            exit_code = 2;
        }
    });
}
