// qvrtool diff A B: the settings that differ between two personality files,
// one line each in the printout's terms; exit 0 equal, 1 different.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "compare/compare.h"
#include "qvrtool/commands.h"
#include "qvrtool/personality_file.h"

namespace {

std::string json_string(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void print_differences(const std::vector<Difference>& ds, bool json)
{
    if (!json) {
        for (const Difference& d : ds)
            std::printf("%s\n", difference_line(d).c_str());
        return;
    }
    std::printf("[");
    for (size_t i = 0; i < ds.size(); ++i)
        std::printf("%s\n  {\"setting\": %s, \"before\": %s, \"after\": %s}", i ? "," : "",
                    json_string(ds[i].setting).c_str(), json_string(ds[i].before).c_str(),
                    json_string(ds[i].after).c_str());
    std::printf("%s]\n", ds.empty() ? "" : "\n");
}

}  // namespace

void add_diff_command(CLI::App& app, int& exit_code)
{
    struct Options {
        std::string first, second;
        bool json = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "diff", "List the settings that differ between two personality files.");
    cmd->add_option("A", options->first, "personality file")->required();
    cmd->add_option("B", options->second, "personality file to compare it with")->required();
    cmd->add_flag("--json", options->json, "the differences as a JSON array");
    cmd->callback([options, &exit_code] {
        static Personality a, b;
        if (!load_personality_file(options->first, a) ||
            !load_personality_file(options->second, b)) {
            exit_code = 2;
            return;
        }
        std::vector<Difference> ds = personality_differences(a, b);
        print_differences(ds, options->json);
        exit_code = ds.empty() ? 0 : 1;
    });
}
