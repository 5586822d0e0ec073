#include "reader/reader_run.h"

#include "common/personality.h"
#include "common/tool_config.h"
#include "history/transfer_event.h"
#include "image/decoder.h"
#include "image/radio_image.h"
#include "platform/platform.h"
#include "radiolink/line_trace.h"
#include "radiolink/radio_link.h"
#include "screen/screen.h"
#include "transfer/tool_main.h"
#include "transfer/transfer.h"

#include <cstdio>
#include <string>

namespace {

// The run's data, in static storage for the whole run.
Personality personality;
RadioImage image;

// Saves what the radio delivered. The file is only replaced now that the
// whole image has arrived, and atomically: a failed save keeps the old file.
// A blank radio holds no personality: in normal mode no file is written.
// False, after the box that says why, when nothing was saved.
bool save_read(const char* path, bool raw_mode, int level)
{
    if (raw_mode) {
        if (!file_save_atomic(path, image.bytes, sizeof image.bytes)) {
            show_transfer("Could not save record. ", BOX_WAIT);
            return false;
        }
        return true;
    }
    if (image_blank(image)) {
        show_transfer(RADIO_BLANK_MESSAGE, BOX_WAIT);
        return false;
    }
    show_transfer("Converting Channel Data", BOX_BUSY);
    decode_image(image, personality);
    char level_text[4];
    std::snprintf(level_text, sizeof level_text, "%d", level);
    decode_software_level(level_text, personality);
    if (!personality_save(path, personality)) {
        show_transfer("Could not save record. ", BOX_WAIT);
        return false;
    }
    return true;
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

    // A read-only file is never replaced: refused before anything is asked
    // or read from the radio.
    if (file_read_only(path)) {
        show_transfer("Cannot open personality file for update.", BOX_WAIT);
        screen_stop();
        return READER_NOT_SAVED;
    }
    if (file_exists(path) &&
        !ask_yes_no("File exists. Press 'Y' to overwrite, 'N' to quit. ")) {
        // Declined: the radio is not contacted and the port not touched.
        screen_stop();
        return READER_NOT_SAVED;
    }

    port_index = read_port_config();
    // A port that cannot be opened ends the run before anything is sent:
    // its box said which port and why.
    HistoryEvent event = history_start("qvrrd", raw_mode ? "raw read" : "read", path);
    if (!comm_open_checked(port_index + 1)) {
        screen_stop();
        event.outcome = HISTORY_PORT_NOT_OPENED;
        event.message = take_transfer_failures();
        history_finish(event);
        return READER_NOT_SAVED;
    }
    show_transfer("Beginning radio handshake sequence.", BOX_BUSY);
    SerialLine serial(port_index);
    TracedLine line(serial, port_index);
    RadioIdentity radio;
    bool saved = false;
    LinkResult read = begin_read_shown(line, image.bytes, IMAGE_SIZE, RADIO_TYPES_TOOLS,
                                       "Reading radio personality.", radio);
    event.outcome = history_outcome(read);
    if (read != LinkResult::done) {
        show_transfer(CHECK_CONNECTIONS, BOX_WAIT);
    } else {
        event.radio_type = radio.type;
        event.radio_level = std::to_string(radio.level);
        event.fingerprint = history_fingerprint(image.bytes);
        event.image_read.assign(image.bytes, image.bytes + IMAGE_SIZE);
        saved = save_read(path, raw_mode, radio.level);
        if (!saved)
            event.outcome = HISTORY_NOT_SAVED;
    }

    delay_cs(50);
    link_end(line);
    comm_close_checked(port_index + 1);
    screen_stop();
    event.message = take_transfer_failures();
    if (event.outcome == HISTORY_DONE)
        event.file_sha256 = history_file_sha256(path);
    history_finish(event);
    return saved ? READER_SAVED : READER_NOT_SAVED;
}
