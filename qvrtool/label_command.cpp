// qvrtool label: the shop's own name for a radio, shown beside its
// fingerprint.
#include <CLI/CLI.hpp>

#include <iostream>

#include "common/text.h"
#include "history/history_store.h"
#include "qvrtool/commands.h"

namespace {

// A fingerprint as history_fingerprint writes it: 12 lower-case hex digits
// (upper case is taken too).
bool to_fingerprint(std::string& text)
{
    // Works in place: "00AB34CD56EF" comes out as "00ab34cd56ef", so history_set_label gets one
    // spelling. When false is returned, letters ahead of the bad character may already be lower
    // case.
    if (text.size() != 12)
        return false;
    for (char& c : text) {
        // The cast matters: isxdigit and tolower are undefined for a negative char, as bytes from
        // 0x80 up can be.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return true;
}

}  // namespace

void add_label_command(CLI::App& app, int& exit_code)
{
    struct Options {
        std::string fingerprint;
        std::string text;
    };
    auto options = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "label", "Name a radio (serial number, asset tag, owner) beside its fingerprint");
    cmd->add_option("FINGERPRINT", options->fingerprint, "The radio's fingerprint")->required();
    // Required although it may be empty, so that leaving it out is a usage error and does not
    // remove a label.
    cmd->add_option("TEXT", options->text, "The name; empty takes the label away")->required();
    cmd->callback([options, &exit_code] {
        // The test also rewrites the fingerprint, so it has to come before history_set_label.
        if (!to_fingerprint(options->fingerprint)) {
            std::cerr << "qvrtool label: not a fingerprint (12 hex digits): "
                      << shown_utf8(options->fingerprint) << "\n";
            exit_code = 2;
            return;
        }
        HistoryStatus set = history_set_label(options->fingerprint, options->text);
        if (set.kind != HistoryStatus::ok) {
            std::cerr << "qvrtool label: " << set.text << "\n";
            exit_code = 2;
        }
    });
}
