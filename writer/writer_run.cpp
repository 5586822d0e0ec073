#include "writer/writer_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/personality.h"
#include "common/tool_config.h"
#include "image/encoder.h"
#include "image/radio_image.h"
#include "platform/platform.h"
#include "radiolink/radio_link.h"
#include "screen/screen.h"
#include "transfer/tool_main.h"
#include "transfer/transfer.h"

namespace {

// The run's data, in static storage for the whole run.
Personality personality;
RadioImage image;
uint8_t read_back[IMAGE_SIZE];

// Sends the end of programming, lets the radio settle and closes the port.
void end_transfer(Line& line, int port_index)
{
    link_end(line);
    delay_cs(75);
    comm_close_checked(port_index + 1);
}

// Reads the radio's image back and compares it with the one sent; a
// difference or a failed read is shown ("Error in verify.").
bool verify_shown(Line& line)
{
    LinkResult verified =
        link_verify_image(line, image.bytes, read_back, IMAGE_SIZE, show_progress_row);
    show_read_failure(verified);
    if (verified != LinkResult::done)
        show_transfer("Error in verify.", BOX_WAIT);
    return verified == LinkResult::done;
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
    if (!comm_open_checked(port_index + 1)) {
        screen_stop();
        return WRITER_NOT_WRITTEN;
    }
    SerialLine line(port_index);
    set_slot_text(personality.last_programmed, today_mmddyy());

    int result = WRITER_NOT_WRITTEN;
    const char* save_problem = nullptr;
    if (personality.alt_ref_osc != 0 &&
        !ask_yes_no("Is Alt. REF.OSC installed? Press 'Y' if yes or 'N' to abort")) {
        // Declined: nothing else is shown.
    } else if (begin_write_shown(line, image.bytes) == LinkResult::done) {
        encode_personality(personality, image);
        show_transfer("Writing radio personality.", BOX_BUSY);
        if (link_write_image(line, image.bytes, IMAGE_SIZE, show_progress_row) ==
            LinkResult::done) {
            // The radio now holds this record: the file gets the date of
            // programming (and the encoder's tone copy) too. What stops
            // that is told once the radio is done with.
            save_problem = save_programming_date(path, as_read);
            show_transfer("verifying the write.", BOX_BUSY);
            if (verify_shown(line))
                result = WRITER_VERIFIED;
        } else {
            // The records did not all go out (the line went away): the
            // radio holds part of them, and the user must know.
            show_transfer(CHECK_CONNECTIONS, BOX_WAIT);
        }
    }
    end_transfer(line, port_index);
    if (save_problem)
        show_transfer(save_problem, BOX_WAIT);
    screen_stop();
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
    if (!comm_open_checked(port_index + 1)) {
        screen_stop();
        return WRITER_NOT_WRITTEN;
    }
    SerialLine line(port_index);

    int result = WRITER_NOT_WRITTEN;
    if (readable) {
        link_set_speed(line);
        show_transfer("Beginning radio handshake sequence.", BOX_BUSY);
        if (link_handshake(line) == LinkResult::done) {
            show_transfer("Writing hex file to radio.", BOX_BUSY);
            if (link_write_image(line, image.bytes, IMAGE_SIZE, show_progress_row) ==
                LinkResult::done) {
                show_transfer("Verifying the write.", BOX_BUSY);
                if (verify_shown(line))
                    result = WRITER_VERIFIED;
            }
        }
    }
    if (result != WRITER_VERIFIED)
        show_transfer(CHECK_CONNECTIONS, BOX_WAIT);
    end_transfer(line, port_index);
    screen_stop();
    return result;
}

}  // namespace

int writer_run(const char* path, bool raw_mode)
{
    screen_start_tool();
    return raw_mode ? write_raw_image(path) : write_personality(path);
}
