// The transfer session: every job with a radio, from opening the port to
// the radio leaving programming mode, and the job's history event. The
// programs only ask their questions and present what a session reports
// (boxes for the tools and maintenance, lines for qvrtool): a session shows
// nothing itself.
//
// Each job opens the port of job.port_index (a port that cannot be opened
// ends the job before anything is sent), runs the link, ends programming,
// closes the port and returns what came of it with the event built. The
// caller records the event (session_record) when its screen allows.
#pragma once

#include <csignal>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/personality.h"
#include "history/history.h"
#include "image/radio_image.h"
#include "radiolink/radio_link.h"

// What a front end shows of a session; every part may be left empty.
struct SessionView {
    // A step begins ("Writing radio personality."): the tools' busy box.
    std::function<void(const char* text)> step{};
    // How far the step is (records sent, characters read).
    std::function<void(const LinkProgress& progress)> progress{};
    // A failure the user must see (the tools wait for a key); detail is a
    // second line or nullptr. The session keeps these for the event.
    std::function<void(const char* text, const char* detail)> failure{};
    // A question before anything is written; true for yes (none: yes).
    std::function<bool(const char* question)> ask{};
    // The job went through ("Radio programmed and verified."): a brief box.
    std::function<void(const char* text)> confirmed{};
};

// Who runs the job, on which port, and what it is recorded as.
struct SessionJob {
    const char* program = "";       // "qvrwt", "qvrrd", "qvr", "qvrtool"
    const char* mode = "";          // "write", "read", "tracking write", ...
    int port_index = 0;             // 0 = COM1, 1 = COM2
    std::string file_name{};          // recorded as the event's file ($QVR_HISTORY_FILE wins)
    std::string file_path{};          // hashed for the event once the job is over ("" = none)
    std::string file_sha256{};        // the file's hash, when known before (file_path empty)
    std::string unit{};               // the shop's name of the radio in a fleet
    // Set (by a signal handler): the line carries nothing more and the
    // radio is told to leave programming mode.
    const volatile sig_atomic_t* stop = nullptr;
};

struct SessionResult {
    TransferOutcome outcome = TransferOutcome::done;
    LinkResult link = LinkResult::done;   // the last link operation's result
    HistoryEvent event;
    bool reached = true;   // false: a batch stopped before a radio was reached (no event)
};

// The tools' text of what a link operation came to: "" for done,
// "Incorrect radio type.", "Read failed. Check Connection.", "Error in
// verify." or "Error - Check Connections. Recycle power on radio.".
const char* link_result_text(LinkResult result);

// The outcome of a link result.
TransferOutcome link_outcome(LinkResult result);

// The box after a transfer that did not go through.
extern const char* const CHECK_CONNECTIONS;

// Records the event with its duration: failed, with the one-line warning
// for the caller to show its way, when it could not be recorded.
HistoryStatus session_record(SessionResult& result);

// Opens and closes the port: "" when it can be opened, else the line that
// names the port and why not (for a batch, before anything starts).
std::string session_port_problem(int port_index);

// --- The jobs ---------------------------------------------------------------

// A personality into the radio over its own alignment areas, then read back
// and compared. With backup the radio's whole image is read first (and kept
// as the event's image before); without it only the alignment areas are
// read. ask_oscillator: when the personality needs the alternative
// reference oscillator, the question comes first. written runs once every
// record went out, before the verify (the writer saves the date there); a
// problem it answers is shown once the radio is done with.
struct WriteRequest {
    const Personality* personality = nullptr;
    bool backup = false;
    bool ask_oscillator = false;
    std::function<const char*()> written{};
};
SessionResult session_write(const SessionJob& job, const WriteRequest& request,
                            const SessionView& view);

// A raw 512-byte image into the radio as it is (alignment areas included),
// after the handshake only, then verified. image nullptr: the file could
// not be read (the port is opened and closed, nothing is sent).
SessionResult session_raw_write(const SessionJob& job, const uint8_t* image,
                                const SessionView& view);

// The radio's whole image. first is the box before the handshake, purpose
// the one over the read. taken runs while the radio is still in programming
// mode, with the image and the radio's identity, and answers nullptr when
// the read is done with, else the failure to show (then the outcome is
// file_not_saved). After a failed read the connection box follows when
// check_connections. The event holds the file's hash only when the read is
// done.
struct ReadRequest {
    RadioTypes types = RADIO_TYPES_TOOLS;
    const char* first = "Beginning radio handshake sequence.";
    const char* purpose = "Reading radio personality.";
    bool check_connections = true;
    std::function<const char*(const RadioImage& image, const RadioIdentity& radio)> taken{};
};
SessionResult session_read(const SessionJob& job, const ReadRequest& request,
                           const SessionView& view);

// A few records of the radio's image: read whole first (under first, then
// purpose), change applied to the image read, then the records written.
// failed_text: shown (as a step) and recorded when a record did not go out.
struct RecordWriteRequest {
    const char* first = "";
    const char* purpose = "";
    const char* failed_text = "";
    std::span<const ImageRecord> records{};
    std::function<void(RadioImage& image)> change{};
};
SessionResult session_write_records(const SessionJob& job, const RecordWriteRequest& request,
                                    const SessionView& view);

// An image recorded in the history back into the radio as a raw write with
// verify, after a read of what the radio holds. The radio is the event's
// when its fingerprint is one of fingerprints (those of the images the
// event holds); another radio is refused, nothing written, unless force,
// and then gets the image with its own alignment areas kept. confirm runs
// on what the radio holds now, before anything is written (false: declined).
struct RestoreRequest {
    std::vector<uint8_t> image{};              // IMAGE_SIZE bytes, checked by the caller
    std::vector<std::string> fingerprints{};
    bool force = false;
    std::function<bool(const RadioImage& now, bool same_radio)> confirm{};
};
SessionResult session_restore(const SessionJob& job, const RestoreRequest& request,
                              const SessionView& view);

// One radio of a batch: waits (knocking quietly, the port closed between
// tries; the knock that finds a radio is its handshake's wake) until a
// radio answers and is_new accepts its fingerprint, then writes and
// verifies the personality as session_write does (with backup, the whole
// image read first). A radio is_new refuses is left, still_there
// is told once, and the wait goes on. With wait_past_failures a radio whose
// start fails is waited past too (passed is told why): nothing was written
// to it. Ended by job.stop while waiting: no event (reached false); a stop
// lets the record being sent finish, and a radio stopped part-way is
// partly written.
struct FleetRequest {
    const Personality* personality = nullptr;
    bool backup = false;
    bool wait_past_failures = false;
    std::function<bool(const std::string& fingerprint)> is_new{};
    std::function<void(const std::string& fingerprint)> still_there{};
    std::function<void(LinkResult result)> passed{};
};
SessionResult session_fleet_write(const SessionJob& job, const FleetRequest& request,
                                  const SessionView& view);
