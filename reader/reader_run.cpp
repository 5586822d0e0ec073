#include "reader/reader_run.h"

#include "radiolink/comm_port.h"
#include "image/decoder.h"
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

// Saves what the radio delivered. The file is only replaced now that the
// whole image has arrived, and atomically: a failed save keeps the old file.
void save_read(const char* path, bool raw_mode)
{
    if (raw_mode) {
        if (!file_save_atomic(path, image.bytes, sizeof image.bytes))
            message_box(TEXT_ATTR, "Could not save record. ", BOX_WAIT, nullptr);
        return;
    }
    message_box(TEXT_ATTR, "Converting Channel Data", BOX_BUSY, nullptr);
    decode_image(image, personality);
    decode_software_level(radio_level, personality);
    if (!personality_save(path, personality))
        message_box(TEXT_ATTR, "Could not save record. ", BOX_WAIT, nullptr);
}

}  // namespace

int reader_run(const char* path, bool raw_mode)
{
    // The port is taken from qvr.ovr now and again once the overwrite
    // question is answered; the second reading is the one used.
    int port_index = read_port_config();
    screen_start_tool();
    image_clear(image);
    personality_clear(personality);

    if (file_exists(path) &&
        !ask_yes_no("File exists. Press 'Y' to overwrite, 'N' to quit. ")) {
        // Declined: the radio is not contacted and the port not touched.
        screen_stop();
        return READER_EXIT;
    }

    port_index = read_port_config();
    // A port that cannot be opened ends the run before anything is sent:
    // its box said which port and why.
    if (!comm_open_checked(port_index + 1)) {
        screen_stop();
        return READER_EXIT;
    }
    message_box(TEXT_ATTR, "Beginning radio handshake sequence.", BOX_BUSY, nullptr);
    if (link_begin_read(image.bytes, IMAGE_SIZE, port_index, 0) < 1)
        message_box(TEXT_ATTR, "Error - Check Connections. Recycle power on radio.", BOX_WAIT,
                    nullptr);
    else
        save_read(path, raw_mode);

    delay_cs(50);
    link_end(port_index);
    comm_close_checked(port_index + 1);
    screen_stop();
    return READER_EXIT;
}
