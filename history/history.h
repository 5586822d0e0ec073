// Every transfer with a radio leaves one event in the shop's history
// database (SQLite, one file per machine): who moved what to or from which
// radio, when, the images involved and how it ended.
//
// Recording never gets in the way of a transfer: history_record never
// throws, never waits longer than the database's busy time-out, never
// changes a database it cannot use, and answers with a warning for the
// caller to show once the transfer is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How a transfer ended. The history's outcome column holds the name of one
// of these ("done", "no answer", ...); a stored name of none of them is read
// back as unknown.
enum class TransferOutcome {
    done,
    no_answer,         // the radio did not answer the handshake or a block in full
    wrong_radio_type,  // identify found no accepted type code
    read_failed,       // a character of an image answer did not arrive
    port_lost,         // a character could not be handed to the line
    verify_differs,    // the image read back was not the one written
    port_not_opened,   // the port could not be opened; nothing was sent
    declined,          // the user said no before anything was written
    file_not_read,     // the file to write could not be read
    file_not_saved,    // read, but its file could not be saved
    refused,           // the connected radio is not the one asked for
    stopped,           // stopped by the user (Ctrl-C)
    partly_written,    // stopped part-way through the records: program it again
    unknown,           // read back: a name this build does not know
};

// The stored name of an outcome.
const char* outcome_name(TransferOutcome outcome);
// The outcome of a stored name; unknown for any other text.
TransferOutcome outcome_from_name(const std::string& name);

struct HistoryEvent {
    int64_t started_ms = 0;       // start, milliseconds since 1970 UTC
    int64_t duration_ms = 0;
    std::string user;             // login name (history_record fills it when empty)
    std::string host;             // host name (likewise)
    std::string program;          // "qvrwt", "qvrrd", "qvr", "qvrtool"
    std::string mode;             // "write", "raw write", "read", "tracking write", ...
    std::string unit;             // the shop's name of the radio in a fleet ("1003"), else empty
    std::string file_name;        // the personality or image file, as the user named it
    std::string file_sha256;      // SHA-256 of that file's bytes, lower-case hex
    int radio_type = -1;          // type code the radio answered, -1 when none
    std::string radio_level;      // software level as answered ("16"), empty when none
    std::string fingerprint;      // the radio's fingerprint (before a tracking write)
    std::string new_fingerprint;  // after a tracking write changed the alignment areas
    std::vector<uint8_t> image_before;   // read before writing, when there is one
    std::vector<uint8_t> image_written;
    std::vector<uint8_t> image_read;     // read back or read
    TransferOutcome outcome = TransferOutcome::done;
    std::string message;          // the failure message the user saw
};

// What an operation on the history came to: the library's one kind of
// error. text says why, naming the database, when kind is failed; with ok
// it is a warning (or empty) for the caller to show.
struct HistoryStatus {
    enum Kind { ok, not_found, failed };
    Kind kind = ok;
    std::string text{};
};

// Milliseconds since 1970 UTC, for started_ms and durations.
int64_t history_now_ms();

// SHA-256 of a file's bytes, "" when it cannot be read.
std::string history_file_sha256(const std::string& path);

// The radio's fingerprint: a short hash (12 hex digits) of the alignment
// areas of a 512-byte image, the bytes each radio is tuned with.
std::string history_fingerprint(const uint8_t* image512);

// The database file: $QVR_HISTORY, else $XDG_DATA_HOME/qvr/history.sqlite,
// else ~/.local/share/qvr/history.sqlite (also when QVR_HISTORY names the
// shop's server: the bench's own database). Empty when QVR_HISTORY is "off".
std::string history_path();

// Adds the event to the database (created with its folder on first use),
// then, with the shop's server configured, pushes what waits to it within
// the time-out (history_server.h). ok when it was recorded or history is
// off, else failed with a one-line warning that names the database and why
// the event was not recorded; ok with a one-line warning when it was
// recorded but the server did not take it (it waits for the next run).
HistoryStatus history_record(const HistoryEvent& event) noexcept;
