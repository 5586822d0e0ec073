#include "session/session.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "image/encoder.h"
#include "platform/platform.h"
#include "radiolink/comm_port.h"
#include "radiolink/line_trace.h"

namespace {

constexpr char CHECK_CONNECTIONS_TEXT[] = "Error - Check Connections. Recycle power on radio.";

const char* const OSCILLATOR_QUESTION =
    "Is Alt. REF.OSC installed? Press 'Y' if yes or 'N' to abort";
const char* const HANDSHAKE = "Beginning radio handshake sequence.";
const char* const PREPARING = "Preparing radio personality.";
const char* const PROGRAMMED_AND_VERIFIED = "Radio programmed and verified.";

// What a link result reads as, and what it is recorded as: the one table.
struct LinkResultRow {
    LinkResult result;
    TransferOutcome outcome;
    const char* text;
};
constexpr LinkResultRow LINK_RESULTS[] = {
    {LinkResult::done, TransferOutcome::done, ""},
    {LinkResult::no_answer, TransferOutcome::no_answer, CHECK_CONNECTIONS_TEXT},
    {LinkResult::wrong_radio_type, TransferOutcome::wrong_radio_type, "Incorrect radio type."},
    {LinkResult::read_failed, TransferOutcome::read_failed, "Read failed. Check Connection."},
    {LinkResult::port_lost, TransferOutcome::port_lost, CHECK_CONNECTIONS_TEXT},
    {LinkResult::verify_differs, TransferOutcome::verify_differs, "Error in verify."},
};

const LinkResultRow& row_of(LinkResult result)
{
    for (const LinkResultRow& row : LINK_RESULTS)
        if (row.result == result)
            return row;
    return LINK_RESULTS[1];
}

std::vector<uint8_t> image_bytes(const uint8_t* bytes)
{
    return std::vector<uint8_t>(bytes, bytes + IMAGE_SIZE);
}

// The serial line of a session, refusing to carry anything once the job's
// stop flag is set.
class StoppableLine : public Line {
public:
    StoppableLine(Line& inner, const volatile sig_atomic_t* stop) : inner_(inner), stop_(stop) {}
    bool send(uint8_t byte) override { return !stopped() && inner_.send(byte); }
    int receive(long timeout_cs) override { return stopped() ? -1 : inner_.receive(timeout_cs); }
    void discard_input() override { inner_.discard_input(); }
    void set_baud(int baud) override { inner_.set_baud(baud); }
    void pause(long cs) override
    {
        if (!stopped())
            inner_.pause(cs);
    }
    bool stopped() const { return stop_ && *stop_; }

private:
    Line& inner_;
    const volatile sig_atomic_t* stop_;
};

// One job's port, line, event and the failures the user was shown.
class Session {
public:
    Session(const SessionJob& job, const SessionView& view) : job_(job), view_(view)
    {
        HistoryEvent& e = result_.event;
        e.started_ms = history_now_ms();
        e.program = job.program;
        e.mode = job.mode;
        e.unit = job.unit;
        e.file_sha256 = job.file_sha256;
        // qvr programs the personality it edits through a temporary copy
        // and names it here (see docs/architecture.md).
        const char* named = std::getenv("QVR_HISTORY_FILE");
        e.file_name = named && *named ? named : job.file_name;
    }

    // Opens the port; one that cannot be opened ends the job (the failure
    // names the port and why).
    bool open()
    {
        if (!comm_open(number())) {
            fail("Failed to initialize Comm Port.", comm_open_failure_line(number()).c_str());
            result_.outcome = TransferOutcome::port_not_opened;
            return false;
        }
        attach();
        return true;
    }

    // The line over an open port, once per session.
    void attach()
    {
        if (line_)
            return;
        serial_.emplace(job_.port_index);
        traced_.emplace(*serial_, job_.port_index);
        line_.emplace(*traced_, job_.stop);
    }

    Line& line() { return *line_; }
    // The line that carries a record to its end also after a stop.
    Line& whole_line() { return *traced_; }
    bool stopped() const { return line_ && line_->stopped(); }
    HistoryEvent& event() { return result_.event; }
    int number() const { return job_.port_index + 1; }

    void step(const char* text)
    {
        if (view_.step && *text)
            view_.step(text);
    }
    ProgressFn progress()
    {
        return [this](const LinkProgress& p) {
            if (view_.progress)
                view_.progress(p);
        };
    }
    // A failure shown, and kept for the event.
    void fail(const char* text, const char* detail = nullptr)
    {
        note(detail ? std::string(text) + " " + detail : text);
        if (view_.failure)
            view_.failure(text, detail);
    }
    // A message of the event that was not shown as a failure.
    void note(const std::string& text)
    {
        std::string& m = result_.event.message;
        m += (m.empty() ? "" : " / ") + text;
    }
    void confirm(const char* text)
    {
        if (view_.confirmed)
            view_.confirmed(text);
    }
    bool ask(const char* question) { return !view_.ask || view_.ask(question); }

    LinkResult set(LinkResult r)
    {
        result_.link = r;
        result_.outcome = link_outcome(r);
        return r;
    }
    void set(TransferOutcome outcome) { result_.outcome = outcome; }
    TransferOutcome outcome() const { return result_.outcome; }

    // The radio as identified, its fingerprint from image's alignment areas.
    void identified(const RadioIdentity& radio, const uint8_t* image)
    {
        result_.event.radio_type = radio.type;
        result_.event.radio_level = std::to_string(radio.level);
        result_.event.fingerprint = history_fingerprint(image);
    }

    // The boxes of a failed start. A radio that did not answer identify at
    // all gets the box of a wrong type, as the tools always showed it, but is
    // recorded as not answering; a wrong type code is kept in the event.
    void start_failed(LinkResult r, const RadioIdentity& radio)
    {
        if (r == LinkResult::done)
            return;
        fail(link_result_text(r));
        if (r == LinkResult::wrong_radio_type) {
            result_.event.radio_type = radio.type;
            if (radio.type < 0)
                set(TransferOutcome::no_answer);
        }
    }

    // Reads the radio back and compares with what was written. The read's
    // failure and the verify's are shown; the image read back is kept when
    // it arrived whole.
    bool verify(const uint8_t* written, uint8_t* read_back)
    {
        LinkResult r = set(link_verify_image(line(), written, read_back, IMAGE_SIZE, progress()));
        if (r == LinkResult::done || r == LinkResult::verify_differs)
            result_.event.image_read = image_bytes(read_back);
        if (r == LinkResult::read_failed)
            fail(link_result_text(r));
        if (r != LinkResult::done)
            fail(link_result_text(LinkResult::verify_differs));
        return r == LinkResult::done;
    }

    // The end of programming, sent also after a stop, then the port closed.
    // After a write the radio is given time to settle; before the end of a
    // read it is given time to finish its answer.
    void end_after_write()
    {
        link_end(*traced_);
        delay_cs(75);
        close();
    }
    void end_after_read()
    {
        delay_cs(50);
        link_end(*traced_);
        close();
    }
    void close()
    {
        if (!comm_close(number()))
            fail("Failed to Restore initialized Comm Port.",
                 "   ERROR:  Interrupts still active     ");
    }

    SessionResult finish()
    {
        if (!job_.file_path.empty())
            result_.event.file_sha256 = history_file_sha256(job_.file_path);
        result_.event.outcome = result_.outcome;
        return result_;
    }

    SessionResult& result() { return result_; }

private:
    const SessionJob& job_;
    const SessionView& view_;
    SessionResult result_;
    std::optional<SerialLine> serial_;
    std::optional<TracedLine> traced_;
    std::optional<StoppableLine> line_;
};

// The start of a write: the radio's alignment areas into image, or with a
// backup its whole image read (kept as the event's before image) and the
// areas taken from it: the same boxes, one read in place of the block reads.
// wake: whether the handshake wakes the radio (see LinkWake).
LinkResult begin_write(Session& s, uint8_t* image, bool backup, LinkWake wake)
{
    RadioIdentity radio;
    LinkResult r;
    if (backup) {
        static uint8_t before[IMAGE_SIZE];
        r = link_begin_read(s.line(), before, IMAGE_SIZE, RADIO_TYPES_TOOLS, radio,
                            [&s](const LinkProgress& p) {
                                if (p.step == LinkStep::handshake)
                                    s.step(HANDSHAKE);
                                else if (p.done == 0)
                                    s.step(PREPARING);
                                s.progress()(p);
                            },
                            wake);
        if (r == LinkResult::done) {
            for (const AlignmentArea& area : alignment_areas)
                std::memcpy(image + area.offset, before + area.offset, area.length);
            s.event().image_before = image_bytes(before);
        }
    } else {
        r = link_begin_write(
            s.line(), image, radio,
            [&s](const LinkProgress& p) {
                s.step(p.step == LinkStep::handshake ? HANDSHAKE : PREPARING);
                s.progress()(p);
            },
            wake);
    }
    s.set(r);
    s.start_failed(r, radio);
    if (r == LinkResult::done)
        s.identified(radio, image);
    return r;
}

// The personality over the alignment areas in image, written and verified.
// A write that did not go out whole is told (the radio holds part of it).
// The image as its records, each one carried to its end: a stop takes
// effect between records. A stop after some records leaves the radio partly
// written.
LinkResult write_records(Session& s, const uint8_t* image)
{
    constexpr int RECORD_BYTES = LINK_IMAGE_SIZE / IMAGE_RECORDS;
    ProgressFn progress = s.progress();
    progress({LinkStep::writing, 0, IMAGE_RECORDS});
    for (int record = 0; record < IMAGE_RECORDS; ++record) {
        if (s.stopped()) {
            if (record > 0)
                s.set(TransferOutcome::partly_written);
            return LinkResult::port_lost;
        }
        int address = record * RECORD_BYTES;
        LinkResult sent =
            link_write_record(s.whole_line(), image + address, RECORD_BYTES, address);
        if (sent != LinkResult::done)
            return sent;
        progress({LinkStep::writing, record + 1, IMAGE_RECORDS});
        // A record cut short would make the radio take the next one as its data.
        s.line().pause(2);
    }
    return LinkResult::done;
}

bool write_and_verify(Session& s, const Personality& p, RadioImage& image, const char* writing,
                      const std::function<void()>& written)
{
    static uint8_t read_back[IMAGE_SIZE];
    encode_personality(p, image);
    s.step(writing);
    s.event().image_written = image_bytes(image.bytes);
    LinkResult sent = write_records(s, image.bytes);
    if (s.outcome() == TransferOutcome::partly_written)
        return false;
    if (s.set(sent) != LinkResult::done) {
        if (!s.stopped())
            s.fail(CHECK_CONNECTIONS);
        return false;
    }
    if (written)
        written();
    s.step("verifying the write.");
    return s.verify(image.bytes, read_back);
}

// Whether something answers a sync byte: the quiet knock before a transfer,
// and the transfer's wake (its handshake then sends its sync bytes at once).
bool radio_answers(Line& line)
{
    link_set_speed(line);
    line.discard_input();
    if (link_wake(line) != LinkResult::done)
        return false;
    line.discard_input();
    return line.send(0x55) && line.receive(200) >= 0;
}

}  // namespace

const char* const CHECK_CONNECTIONS = CHECK_CONNECTIONS_TEXT;

const char* link_result_text(LinkResult result)
{
    return row_of(result).text;
}

TransferOutcome link_outcome(LinkResult result)
{
    return row_of(result).outcome;
}

HistoryStatus session_record(SessionResult& result)
{
    result.event.duration_ms = history_now_ms() - result.event.started_ms;
    return history_record(result.event);
}

std::string session_port_problem(int port_index)
{
    if (!comm_open(port_index + 1))
        return comm_open_failure_line(port_index + 1);
    comm_close(port_index + 1);
    return "";
}

SessionResult session_write(const SessionJob& job, const WriteRequest& request,
                            const SessionView& view)
{
    Session s(job, view);
    if (!s.open())
        return s.finish();
    static RadioImage image;
    image_clear(image);
    const char* problem = nullptr;
    bool verified = false;
    if (request.ask_oscillator && request.personality->alt_ref_osc != 0 &&
        !s.ask(OSCILLATOR_QUESTION)) {
        s.set(TransferOutcome::declined);   // nothing else is shown
    } else if (begin_write(s, image.bytes, request.backup, LinkWake::send) == LinkResult::done) {
        verified = write_and_verify(s, *request.personality, image, "Writing radio personality.",
                                    [&] {
                                        if (request.written)
                                            problem = request.written();
                                    });
    }
    s.end_after_write();
    if (verified)
        s.confirm(PROGRAMMED_AND_VERIFIED);
    if (problem)
        s.fail(problem);
    return s.finish();
}

SessionResult session_raw_write(const SessionJob& job, const uint8_t* image,
                                const SessionView& view)
{
    static uint8_t read_back[IMAGE_SIZE];
    Session s(job, view);
    if (!s.open())
        return s.finish();
    bool verified = false;
    s.set(TransferOutcome::file_not_read);
    if (image) {
        link_set_speed(s.line());
        s.step(HANDSHAKE);
        if (s.set(link_handshake(s.line())) == LinkResult::done) {
            s.step("Writing hex file to radio.");
            s.event().image_written = image_bytes(image);
            if (s.set(link_write_image(s.line(), image, IMAGE_SIZE, s.progress())) ==
                LinkResult::done) {
                s.step("Verifying the write.");
                verified = s.verify(image, read_back);
            }
        }
    }
    // The radio's own areas are known here only from what it sent back.
    if (!s.event().image_read.empty())
        s.event().fingerprint = history_fingerprint(s.event().image_read.data());
    if (!verified)
        s.fail(CHECK_CONNECTIONS);
    s.end_after_write();
    if (verified)
        s.confirm(PROGRAMMED_AND_VERIFIED);
    return s.finish();
}

namespace {

// The whole image read under first and purpose, with the failure boxes of
// the start; the event gets the radio and its fingerprint.
LinkResult read_whole(Session& s, RadioImage& image, RadioTypes types, const char* first,
                      const char* purpose, RadioIdentity& radio)
{
    s.step(first);
    image_clear(image);
    LinkResult r = s.set(link_begin_read(s.line(), image.bytes, IMAGE_SIZE, types, radio,
                                         [&s, purpose](const LinkProgress& p) {
                                             if (p.step == LinkStep::handshake)
                                                 s.step(HANDSHAKE);
                                             else if (p.done == 0)
                                                 s.step(purpose);
                                             s.progress()(p);
                                         }));
    s.start_failed(r, radio);
    if (r == LinkResult::done)
        s.identified(radio, image.bytes);
    return r;
}

}  // namespace

SessionResult session_read(const SessionJob& job, const ReadRequest& request,
                           const SessionView& view)
{
    Session s(job, view);
    if (!s.open())
        return s.finish();
    static RadioImage image;
    RadioIdentity radio;
    if (read_whole(s, image, request.types, request.first, request.purpose, radio) !=
        LinkResult::done) {
        if (request.check_connections)
            s.fail(CHECK_CONNECTIONS);
    } else {
        s.event().image_read = image_bytes(image.bytes);
        if (request.taken) {
            if (const char* problem = request.taken(image, radio)) {
                s.fail(problem);
                s.set(TransferOutcome::file_not_saved);
            }
        }
    }
    s.end_after_read();
    SessionResult r = s.finish();
    // The file holds this radio's personality only when the read is done.
    if (r.outcome != TransferOutcome::done)
        r.event.file_sha256.clear();
    return r;
}

SessionResult session_write_records(const SessionJob& job, const RecordWriteRequest& request,
                                    const SessionView& view)
{
    Session s(job, view);
    if (!s.open())
        return s.finish();
    static RadioImage image;
    RadioIdentity radio;
    if (read_whole(s, image, RADIO_TYPES_MAIN_PROGRAM, request.first, request.purpose, radio) !=
        LinkResult::done) {
        s.close();   // the radio is not told to leave programming mode
        return s.finish();
    }
    // The radio's image before and after: the records may change its
    // alignment areas, and so its fingerprint.
    HistoryEvent& e = s.event();
    e.image_before = image_bytes(image.bytes);
    if (request.change)
        request.change(image);
    e.image_written = image_bytes(image.bytes);
    e.new_fingerprint = history_fingerprint(image.bytes);
    bool complete = true;
    for (const ImageRecord& rec : request.records) {
        LinkResult sent =
            link_write_record(s.line(), image.bytes + rec.address, rec.count, rec.address);
        if (sent != LinkResult::done) {
            complete = false;
            s.set(sent);
            s.note(request.failed_text);
            break;
        }
        delay_cs(2);
    }
    if (!complete)
        s.step(request.failed_text);
    s.end_after_write();
    return s.finish();
}

SessionResult session_restore(const SessionJob& job, const RestoreRequest& request,
                              const SessionView& view)
{
    Session s(job, view);
    if (!s.open())
        return s.finish();
    static RadioImage current;
    static uint8_t read_back[IMAGE_SIZE];
    static uint8_t image[IMAGE_SIZE];
    RadioIdentity radio;
    if (read_whole(s, current, RADIO_TYPES_TOOLS, "", "", radio) == LinkResult::done) {
        HistoryEvent& e = s.event();
        e.image_before = image_bytes(current.bytes);
        bool same = false;
        for (const std::string& f : request.fingerprints)
            same = same || f == e.fingerprint;
        std::memcpy(image, request.image.data(), IMAGE_SIZE);
        if (!same && !request.force) {
            s.set(TransferOutcome::refused);
            s.note("radio " + e.fingerprint + " is not the event's");
        } else {
            // Another radio keeps its own calibration, as the writer keeps it.
            if (!same) {
                for (const AlignmentArea& area : alignment_areas)
                    std::memcpy(image + area.offset, current.bytes + area.offset, area.length);
                s.note("another radio: its own alignment areas kept");
            }
            if (request.confirm && !request.confirm(current, same)) {
                s.set(TransferOutcome::declined);
            } else {
                e.image_written = image_bytes(image);
                LinkResult sent = write_records(s, image);
                if (s.outcome() != TransferOutcome::partly_written && s.set(sent) != LinkResult::done)
                    s.fail(link_result_text(sent));
                else if (sent == LinkResult::done && s.verify(image, read_back))
                    e.new_fingerprint = history_fingerprint(read_back);
            }
        }
    }
    s.end_after_write();
    return s.finish();
}

SessionResult session_fleet_write(const SessionJob& job, const FleetRequest& request,
                                  const SessionView& view)
{
    Session s(job, view);
    s.attach();
    static RadioImage image;
    LinkResult begun = LinkResult::port_lost;
    std::string told;   // the radio still there, told once
    for (;;) {
        if (s.stopped())
            break;
        if (!comm_open(s.number())) {
            delay_cs(100);
            continue;
        }
        if (!radio_answers(s.line())) {
            comm_close(s.number());
            s.line().pause(100);
            continue;
        }
        image_clear(image);
        s.event().message.clear();
        begun = begin_write(s, image.bytes, request.backup, LinkWake::woken);
        if (begun == LinkResult::done && request.is_new(s.event().fingerprint))
            break;
        if (begun != LinkResult::done && !request.wait_past_failures)
            break;
        if (begun == LinkResult::done) {
            if (told != s.event().fingerprint && request.still_there)
                request.still_there(s.event().fingerprint);
            told = s.event().fingerprint;
        } else if (!s.stopped() && request.passed) {
            request.passed(begun);
        }
        // Not this unit's radio: left, and the wait goes on.
        s.event().image_before.clear();
        s.end_after_write();
        delay_cs(100);
    }
    bool reached = begun == LinkResult::done;
    bool written = false;   // every record went in
    bool verified = reached && write_and_verify(s, *request.personality, image,
                                                "Writing radio personality.",
                                                [&written] { written = true; });
    // Stopped in the verify, the radio holds the unit's image unverified: it
    // is no untouched radio to give the unit back from.
    if (s.stopped() && written && !verified)
        s.set(TransferOutcome::partly_written);
    if (s.outcome() == TransferOutcome::partly_written)
        s.note("partly written - program it again");
    else if (s.stopped() && !verified) {
        s.set(TransferOutcome::stopped);
        s.note("stopped by the user");
    }
    if (reached || !s.stopped())
        s.end_after_write();
    SessionResult r = s.finish();
    r.reached = reached;
    return r;
}
