#include "writer/writer_run.h"

#include <cstdio>

#include "radiolink/comm_port.h"
#include "image/encoder.h"
#include "common/personality.h"
#include "platform/platform.h"
#include "image/radio_image.h"
#include "radiolink/radio_link.h"
#include "screen/screen.h"
#include "common/tool_config.h"

namespace {

constexpr int TEXT_ATTR = 14;

// The run's data, in static storage for the whole run.
Personality personality;
RadioImage image;
uint8_t read_back[IMAGE_SIZE];

// Shows the question and reads keys until Y, y, N or n; true for yes.
bool ask_yes_no(const char* question)
{
    message_box(TEXT_ATTR, question, BOX_BUSY, nullptr);
    for (;;) {
        int key = read_key();
        if (key == 'Y' || key == 'y')
            return true;
        if (key == 'N' || key == 'n')
            return false;
    }
}

// Sends the end of programming, lets the radio settle and closes the port.
void end_transfer(int port_index)
{
    link_end(port_index);
    delay_cs(75);
    comm_close_checked(port_index + 1);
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
        message_box(TEXT_ATTR, "Cannot open personality file for update.", BOX_WAIT, nullptr);
        screen_stop();
        return WRITER_NOT_WRITTEN;
    }

    // A port that cannot be opened ends the run before anything is sent:
    // its box said which port and why.
    if (!comm_open_checked(port_index + 1)) {
        screen_stop();
        return WRITER_NOT_WRITTEN;
    }
    set_slot_text(personality.last_programmed, today_mmddyy());

    int result = WRITER_NOT_WRITTEN;
    if (personality.alt_ref_osc != 0 &&
        !ask_yes_no("Is Alt. REF.OSC installed? Press 'Y' if yes or 'N' to abort")) {
        // Declined: nothing else is shown.
    } else if (link_begin_write(image.bytes, port_index) > 0) {
        encode_personality(personality, image);
        message_box(TEXT_ATTR, "Writing radio personality.", BOX_BUSY, nullptr);
        if (link_write_image(image.bytes, IMAGE_SIZE, port_index) > 0) {
            // The radio now holds this record: the file gets the date of
            // programming (and the encoder's tone copy) too.
            personality_save(path, personality);
            message_box(TEXT_ATTR, "verifying the write.", BOX_BUSY, nullptr);
            if (link_verify_image(image.bytes, read_back, IMAGE_SIZE, port_index) == 1)
                result = WRITER_VERIFIED;
            else
                message_box(TEXT_ATTR, "Error in verify.", BOX_WAIT, nullptr);
        } else {
            // The records did not all go out (the line went away): the
            // radio holds part of them, and the user must know.
            message_box(TEXT_ATTR, "Error - Check Connections. Recycle power on radio.", BOX_WAIT,
                        nullptr);
        }
    }
    end_transfer(port_index);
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

    int result = WRITER_NOT_WRITTEN;
    image_clear(image);
    FILE* f = file_open(path, "rb");
    if (f && read_and_close(f, image.bytes, IMAGE_SIZE)) {
        if (link_set_speed(port_index) > 0) {
            message_box(TEXT_ATTR, "Beginning radio handshake sequence.", BOX_BUSY, nullptr);
            if (link_handshake(port_index) > 0) {
                message_box(TEXT_ATTR, "Writing hex file to radio.", BOX_BUSY, nullptr);
                if (link_write_image(image.bytes, IMAGE_SIZE, port_index) > 0) {
                    message_box(TEXT_ATTR, "Verifying the write.", BOX_BUSY, nullptr);
                    if (link_verify_image(image.bytes, read_back, IMAGE_SIZE, port_index) == 1)
                        result = WRITER_VERIFIED;
                    else
                        message_box(TEXT_ATTR, "Error in verify.", BOX_WAIT, nullptr);
                }
            }
        }
    }
    if (result != WRITER_VERIFIED)
        message_box(TEXT_ATTR, "Error - Check Connections. Recycle power on radio.", BOX_WAIT,
                    nullptr);
    end_transfer(port_index);
    screen_stop();
    return result;
}

}  // namespace

int writer_run(const char* path, bool raw_mode)
{
    screen_start_tool();
    return raw_mode ? write_raw_image(path) : write_personality(path);
}
