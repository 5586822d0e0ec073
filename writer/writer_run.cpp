#include "writer/writer_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/personality.h"
#include "common/tool_config.h"
#include "history/transfer_event.h"
#include "image/encoder.h"
#include "image/radio_image.h"
#include "platform/platform.h"
#include "radiolink/line_trace.h"
#include "radiolink/radio_link.h"
#include "screen/screen.h"
#include "transfer/tool_main.h"
#include "transfer/transfer.h"

namespace {

// The run's data, in static storage for the whole run.
Personality personality;
RadioImage image;
uint8_t read_back[IMAGE_SIZE];
uint8_t before[IMAGE_SIZE];   // the radio's image read before writing (backup)

std::vector<uint8_t> image_bytes(const uint8_t* bytes)
{
    return std::vector<uint8_t>(bytes, bytes + IMAGE_SIZE);
}

// QVR_BACKUP=1 (also set by qvrwt --backup): the radio's whole image is read
// before it is written and kept in the history.
bool backup_wanted()
{
    const char* value = std::getenv("QVR_BACKUP");
    return value && std::string(value) == "1";
}

// The start of a normal write. With a backup, the radio's whole image is
// read instead of its alignment areas alone, and the areas are taken from
// it: the same boxes, one read in place of the block reads.
LinkResult begin_write(Line& line, HistoryEvent& event)
{
    RadioIdentity radio;
    LinkResult started;
    if (backup_wanted()) {
        started = begin_read_shown(line, before, IMAGE_SIZE, RADIO_TYPES_TOOLS,
                                   "Preparing radio personality.", radio);
        if (started == LinkResult::done) {
            for (const AlignmentArea& area : alignment_areas)
                std::memcpy(image.bytes + area.offset, before + area.offset, area.length);
            event.image_before = image_bytes(before);
        }
    } else {
        started = begin_write_shown(line, image.bytes, &radio);
    }
    if (started == LinkResult::done) {
        event.radio_type = radio.type;
        event.radio_level = std::to_string(radio.level);
        event.fingerprint = history_fingerprint(image.bytes);
    }
    event.outcome = history_outcome(started);
    return started;
}

// The verify's result in the event: the image read back, when it was read
// whole, and the outcome.
void record_verify(HistoryEvent& event, LinkResult verified)
{
    if (verified == LinkResult::done || verified == LinkResult::verify_differs)
        event.image_read = image_bytes(read_back);
    event.outcome = history_outcome(verified);
}

// Sends the end of programming, lets the radio settle and closes the port.
// The confirmation of a write whose verify found the radio as sent.
const char* const PROGRAMMED_AND_VERIFIED = "Radio programmed and verified.";

void end_transfer(Line& line, int port_index)
{
    link_end(line);
    delay_cs(75);
    comm_close_checked(port_index + 1);
}

// Reads the radio's image back and compares it with the one sent; a
// difference or a failed read is shown ("Error in verify.").
bool verify_shown(Line& line, HistoryEvent& event)
{
    LinkResult verified =
        link_verify_image(line, image.bytes, read_back, IMAGE_SIZE, show_progress_row);
    show_read_failure(verified);
    if (verified != LinkResult::done)
        show_transfer("Error in verify.", BOX_WAIT);
    record_verify(event, verified);
    return verified == LinkResult::done;
}

// The event's end: the message the user saw, the file as it is now.
void finish(HistoryEvent& event, const char* path)
{
    event.message = take_transfer_failures();
    event.file_sha256 = history_file_sha256(path);
    history_finish(event);
}

// Opens the run's port. One that cannot be opened ends the run before
// anything is sent (its box said which port and why), and its event.
bool open_port(int port_index, HistoryEvent& event, const char* path)
{
    if (comm_open_checked(port_index + 1))
        return true;
    screen_stop();
    event.outcome = HISTORY_PORT_NOT_OPENED;
    finish(event, path);
    return false;
}

// Sends the image under the box of message; the event gets what was sent
// and the outcome.
LinkResult write_shown(Line& line, HistoryEvent& event, const char* message)
{
    show_transfer(message, BOX_BUSY);
    event.image_written = image_bytes(image.bytes);
    LinkResult written = link_write_image(line, image.bytes, IMAGE_SIZE, show_progress_row);
    event.outcome = history_outcome(written);
    return written;
}

// The box of a file that is no personality (or no radio image) of the
// right length; the port is not opened for it.
int refuse_wrong_type()
{
    show_transfer("File is not correct type.", BOX_WAIT);
    screen_stop();
    return WRITER_NO_FILE;
}

// Saves the programmed record with its date, but only over the file as it
// was read: one saved meanwhile by someone else is kept. nullptr when saved,
// else the message that says why not.
const char* save_programming_date(const char* path, const Personality& as_read)
{
    static Personality now;
    if (personality_load(path, now) != PERSONALITY_LOADED ||
        std::memcmp(&now, &as_read, sizeof now) != 0)
        return "File changed while programming - programming date not saved.";
    if (!personality_save(path, personality))
        return "Could not save the programming date.";
    return nullptr;
}

int write_personality(const char* path)
{
    image_clear(image);
    personality_clear(personality);
    if (!file_exists(path)) {
        screen_stop();
        std::fputs("\n File does not exist - Cannot Continue.\n", stdout);
        return WRITER_NO_FILE;
    }
    int port_index = read_port_config();

    // Only a whole personality is programmed: a file of another length (a
    // raw image given without /h) would be sent as garbage and then cut or
    // padded to a personality's length.
    static Personality as_read;
    PersonalityLoad loaded = personality_load(path, as_read);
    if (loaded == PERSONALITY_WRONG_LENGTH)
        return refuse_wrong_type();
    // The file is rewritten after the image went out. One that cannot be
    // written is never programmed: the date could not be kept.
    if (loaded != PERSONALITY_LOADED || file_read_only(path)) {
        show_transfer("Cannot open personality file for update.", BOX_WAIT);
        screen_stop();
        return WRITER_NOT_WRITTEN;
    }
    personality = as_read;

    // A port that cannot be opened ends the run before anything is sent:
    // its box said which port and why.
    HistoryEvent event = history_start("qvrwt", "write", path);
    if (!open_port(port_index, event, path))
        return WRITER_NOT_WRITTEN;
    SerialLine serial(port_index);
    TracedLine line(serial, port_index);
    stamp_for_programming(personality, today_mmddyy());

    int result = WRITER_NOT_WRITTEN;
    const char* save_problem = nullptr;
    if (personality.alt_ref_osc != 0 &&
        !ask_yes_no("Is Alt. REF.OSC installed? Press 'Y' if yes or 'N' to abort")) {
        // Declined: nothing else is shown.
        event.outcome = HISTORY_DECLINED;
    } else if (begin_write(line, event) == LinkResult::done) {
        encode_personality(personality, image);
        LinkResult written = write_shown(line, event, "Writing radio personality.");
        if (written == LinkResult::done) {
            // The radio now holds this record: the file gets the date of
            // programming and the tone copy too. What stops that is told
            // once the radio is done with.
            save_problem = save_programming_date(path, as_read);
            show_transfer("verifying the write.", BOX_BUSY);
            if (verify_shown(line, event))
                result = WRITER_VERIFIED;
        } else {
            // The records did not all go out (the line went away): the
            // radio holds part of them, and the user must know.
            show_transfer(CHECK_CONNECTIONS, BOX_WAIT);
        }
    }
    end_transfer(line, port_index);
    if (result == WRITER_VERIFIED)
        message_box_brief(TRANSFER_ATTR, PROGRAMMED_AND_VERIFIED);
    if (save_problem)
        show_transfer(save_problem, BOX_WAIT);
    screen_stop();
    finish(event, path);
    return result;
}

int write_raw_image(const char* path)
{
    // The image is read before the port is opened: only a regular file of
    // exactly one image goes to the radio (a pipe is never waited on). A
    // file that cannot be read at all ends as a failed transfer.
    image_clear(image);
    std::vector<uint8_t> bytes;
    long length = 0;
    bool readable = file_read(path, bytes, IMAGE_SIZE, &length);
    if ((readable && length != static_cast<long>(IMAGE_SIZE)) || (!readable && errno == EINVAL))
        return refuse_wrong_type();
    if (readable)
        std::memcpy(image.bytes, bytes.data(), IMAGE_SIZE);

    int port_index = read_port_config();
    HistoryEvent event = history_start("qvrwt", "raw write", path);
    if (!open_port(port_index, event, path))
        return WRITER_NOT_WRITTEN;
    SerialLine serial(port_index);
    TracedLine line(serial, port_index);

    int result = WRITER_NOT_WRITTEN;
    event.outcome = "file not read";
    if (readable) {
        link_set_speed(line);
        show_transfer("Beginning radio handshake sequence.", BOX_BUSY);
        LinkResult answered = link_handshake(line);
        event.outcome = history_outcome(answered);
        if (answered == LinkResult::done) {
            LinkResult written = write_shown(line, event, "Writing hex file to radio.");
            if (written == LinkResult::done) {
                show_transfer("Verifying the write.", BOX_BUSY);
                if (verify_shown(line, event))
                    result = WRITER_VERIFIED;
            }
        }
    }
    // The radio's own areas are known here only from what it sent back.
    if (!event.image_read.empty())
        event.fingerprint = history_fingerprint(event.image_read.data());
    if (result != WRITER_VERIFIED)
        show_transfer(CHECK_CONNECTIONS, BOX_WAIT);
    end_transfer(line, port_index);
    if (result == WRITER_VERIFIED)
        message_box_brief(TRANSFER_ATTR, PROGRAMMED_AND_VERIFIED);
    screen_stop();
    finish(event, path);
    return result;
}

}  // namespace

int writer_run(const char* path, bool raw_mode)
{
    screen_start_tool();
    return raw_mode ? write_raw_image(path) : write_personality(path);
}
