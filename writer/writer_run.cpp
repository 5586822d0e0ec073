#include "writer/writer_run.h"

#include <cstdio>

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

// Reads up to max bytes of an open file into dest (a shorter file leaves
// the rest as it was, zero) and closes it. False on a read error.
bool read_and_close(FILE* f, void* dest, size_t max)
{
    std::fread(dest, 1, max, f);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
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

    // The file is opened for reading and writing, as it is rewritten after
    // the image went out. One that cannot be opened that way is never
    // programmed: the record would be the cleared one, not the file's.
    FILE* f = file_read_only(path) ? nullptr : file_open(path, "r+b");
    if (!f || !read_and_close(f, &personality, sizeof personality)) {
        show_transfer("Cannot open personality file for update.", BOX_WAIT);
        screen_stop();
        return WRITER_NOT_WRITTEN;
    }

    // A port that cannot be opened ends the run before anything is sent:
    // its box said which port and why.
    if (!comm_open_checked(port_index + 1)) {
        screen_stop();
        return WRITER_NOT_WRITTEN;
    }
    SerialLine line(port_index);
    set_slot_text(personality.last_programmed, today_mmddyy());

    int result = WRITER_NOT_WRITTEN;
    if (personality.alt_ref_osc != 0 &&
        !ask_yes_no("Is Alt. REF.OSC installed? Press 'Y' if yes or 'N' to abort")) {
        // Declined: nothing else is shown.
    } else if (begin_write_shown(line, image.bytes) == LinkResult::done) {
        encode_personality(personality, image);
        show_transfer("Writing radio personality.", BOX_BUSY);
        if (link_write_image(line, image.bytes, IMAGE_SIZE, show_progress_row) ==
            LinkResult::done) {
            // The radio now holds this record: the file gets the date of
            // programming (and the encoder's tone copy) too.
            personality_save(path, personality);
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
    screen_stop();
    return result;
}

int write_raw_image(const char* path)
{
    int port_index = read_port_config();
    if (!comm_open_checked(port_index + 1)) {
        screen_stop();
        return WRITER_NOT_WRITTEN;
    }
    SerialLine line(port_index);

    int result = WRITER_NOT_WRITTEN;
    image_clear(image);
    FILE* f = file_open(path, "rb");
    if (f && read_and_close(f, image.bytes, IMAGE_SIZE)) {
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
