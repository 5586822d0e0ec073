#include "reader/reader_run.h"

#include "common/personality.h"
#include "common/tool_config.h"
#include "image/decoder.h"
#include "image/radio_image.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "session/session.h"
#include "transfer/tool_main.h"
#include "transfer/transfer.h"

#include <cstdio>
#include <string>

namespace {

// Saves what the radio delivered. The file is only replaced now that the
// whole image has arrived, and atomically: a failed save keeps the old file.
// A blank radio holds no personality: in normal mode no file is written.
// nullptr when saved, else the failure to show.
const char* save_read(const char* path, bool raw_mode, const RadioImage& image, int level)
{
    const char* const NOT_SAVED = "Could not save record. ";
    if (raw_mode)
        return file_save_atomic(path, image.bytes, sizeof image.bytes) ? nullptr : NOT_SAVED;
    if (image_blank(image))
        return RADIO_BLANK_MESSAGE;
    show_transfer("Converting Channel Data", BOX_BUSY);
    static Personality personality;
    personality_clear(personality);
    decode_image(image, personality);
    char level_text[4];
    std::snprintf(level_text, sizeof level_text, "%d", level);
    decode_software_level(level_text, personality);
    return personality_save(path, personality) ? nullptr : NOT_SAVED;
}

}  // namespace

int reader_run(const char* path, bool raw_mode)
{
    // The port is taken from qvr.ovr now and again once the overwrite
    // question is answered; the second reading is the one used.
    read_port_config();
    screen_start_tool();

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

    SessionJob job{.program = "qvrrd", .mode = raw_mode ? "raw read" : "read",
                   .port_index = read_port_config(), .file_name = full_path(path),
                   .file_path = path};
    ReadRequest request{.taken = [&](const RadioImage& image, const RadioIdentity& radio) {
        return save_read(path, raw_mode, image, radio.level);
    }};
    SessionResult result = session_read(job, request, box_view());
    screen_stop();
    std::string warning = session_record(result).text;
    if (!warning.empty())
        std::fprintf(stderr, "qvrrd: %s\n", warning.c_str());
    return result.outcome == TransferOutcome::done ? READER_SAVED : READER_NOT_SAVED;
}
