/*
 * Builds the history event of one transfer and hands it to the recorder. history_start stamps the
 * time that history_finish later subtracts, so the same event has to pass through both, with the
 * caller filling in the rest between them. A recording failure comes back as a warning text.
 */
#include "history/transfer_event.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

const char* history_outcome(LinkResult result)
{
    switch (result) {
    case LinkResult::done: return HISTORY_DONE;
    case LinkResult::no_answer: return "no answer";
    case LinkResult::wrong_radio_type: return "wrong radio type";
    case LinkResult::read_failed: return "read failed";
    case LinkResult::port_lost: return "port lost";
    case LinkResult::verify_differs: return "verify differs";
    }
    // Reached by a value outside the enumerators above; the switch has no default, so compilers
    // can warn about an unhandled one.
    return "failed";
}

HistoryEvent history_start(const char* program, const char* mode, const std::string& file)
{
    HistoryEvent e;
    e.started_ms = history_now_ms();
    e.program = program;
    e.mode = mode;
    // A variable that is set but empty counts as unset.
    const char* named = std::getenv("QVR_HISTORY_FILE");
    e.file_name = named && *named ? named : file;
    return e;
}

std::string history_file_sha256(const std::string& path)
{
    // Personality, tracking and image files are small; a larger one is
    // hashed as far as this.
    constexpr size_t MAX_BYTES = 1 << 20;
    std::vector<uint8_t> bytes;
    if (path.empty() || !file_read(path, bytes, MAX_BYTES))
        return "";
    return history_sha256(bytes.data(), bytes.size());
}

std::string history_finish(HistoryEvent& event, bool on_stderr)
{
    event.duration_ms = history_now_ms() - event.started_ms;
    std::string warning = history_record(event);
    if (!warning.empty() && on_stderr)
        std::fprintf(stderr, "%s: %s\n", event.program.c_str(), warning.c_str());
    return warning;
}
