// qvrtool diff A B: the settings that differ between two personality files,
// one line each in the printout's terms; exit 0 equal, 1 different.
// qvrtool diff A --radio: the connected radio read (as qvrrd reads it, into
// memory only) and compared with what A would put there.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "common/tool_config.h"
#include "compare/compare.h"
#include "platform/platform.h"
#include "qvrtool/commands.h"
#include "common/text.h"
#include "qvrtool/personality_file.h"
#include "session/session.h"

namespace {

void print_differences(const std::vector<Difference>& ds, bool json)
{
    if (!json) {
        // The values hold the personality's own text: CP437.
        for (const Difference& d : ds)
            std::printf("%s\n", shown_cp437(difference_line(d)).c_str());
        return;
    }
    std::printf("[");
    for (size_t i = 0; i < ds.size(); ++i)
        std::printf("%s\n  {\"setting\": %s, \"before\": %s, \"after\": %s}", i ? "," : "",
                    json_string(ds[i].setting).c_str(),
                    json_string(cp437_to_utf8(ds[i].before)).c_str(),
                    json_string(cp437_to_utf8(ds[i].after)).c_str());
    std::printf("%s]\n", ds.empty() ? "" : "\n");
}

// The radio's image, read as qvrrd reads it, into memory only; recorded in
// the history like every transfer. False after the message.
bool read_radio(RadioImage& image)
{
    SessionJob job{.program = "qvrtool", .mode = "compare",
                   .port_index = read_port_config()};
    SessionView view{.failure = [](const char* text, const char* detail) {
        std::fprintf(stderr, "qvrtool: %s\n", shown_utf8(detail ? detail : text).c_str());
    }};
    // A blank radio holds no personality to compare with.
    ReadRequest request{.check_connections = false,
                        .taken = [&image](const RadioImage& read, const RadioIdentity&) {
                            image = read;
                            return image_blank(read) ? RADIO_BLANK_MESSAGE : nullptr;
                        }};
    SessionResult result = session_read(job, request, view);
    std::string warning = session_record(result).text;
    if (!warning.empty())
        std::fprintf(stderr, "qvrtool: %s\n", warning.c_str());
    return result.outcome == TransferOutcome::done;
}

}  // namespace

// The callback runs when the command line is parsed, after this function has returned. The options
// are therefore held by a shared_ptr copied into the lambda, and exit_code, taken by reference,
// must still exist then.
void add_diff_command(CLI::App& app, int& exit_code)
{
    struct Options {
        std::string first, second;
        bool json = false, radio = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "diff", "List the settings that differ between two personality files, or between a "
                "file and the connected radio");
    cmd->add_option("A", options->first, "personality file")->required();
    CLI::Option* second =
        cmd->add_option("B", options->second, "personality file to compare it with");
    CLI::Option* radio = cmd->add_flag(
        "--radio", options->radio, "compare with what the radio on the port holds (read only)");
    second->excludes(radio);
    cmd->add_flag("--json", options->json, "the differences as a JSON array");
    cmd->callback([options, &exit_code] {
        static Personality a, b;
        static RadioImage image;
        // CLI11 already refuses B together with --radio; this catches the case of neither.
        if (options->second.empty() && !options->radio) {
            std::fprintf(stderr, "qvrtool diff: give B.QVR or --radio\n");
            exit_code = 2;
            return;
        }
        // The order matters: A is loaded first, so the radio is not contacted when A cannot be
        // used.
        if (!load_personality_file(options->first, a) ||
            (!options->radio && !load_personality_file(options->second, b)) ||
            (options->radio && !read_radio(image))) {
            exit_code = 2;
            return;
        }
        std::vector<Difference> ds = options->radio ? radio_differences(a, image)
                                                    : personality_differences(a, b);
        print_differences(ds, options->json);
        exit_code = ds.empty() ? 0 : 1;
    });
}
