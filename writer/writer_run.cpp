#include "writer/writer_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/personality.h"
#include "common/tool_config.h"
#include "image/encoder.h"
#include "image/radio_image.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "session/session.h"
#include "transfer/transfer.h"

namespace {

// The session's event is recorded once the screen has stopped: a warning
// goes to standard error.
void record(SessionResult& result)
{
    std::string warning = session_record(result).text;
    if (!warning.empty())
        std::fprintf(stderr, "qvrwt: %s\n", warning.c_str());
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
const char* save_programming_date(const char* path, const Personality& as_read,
                                  const Personality& programmed)
{
    static Personality now;
    if (personality_load(path, now) != PERSONALITY_LOADED ||
        std::memcmp(&now, &as_read, sizeof now) != 0)
        return "File changed while programming - programming date not saved.";
    if (!personality_save(path, programmed))
        return "Could not save the programming date.";
    return nullptr;
}

int write_personality(const char* path, bool backup)
{
    if (!file_exists(path)) {
        screen_stop();
        std::fputs("\n File does not exist - Cannot Continue.\n", stdout);
        return WRITER_NO_FILE;
    }
    int port_index = read_port_config();

    // Only a whole personality is programmed: a file of another length (a
    // raw image given without /h) would be sent as garbage and then cut or
    // padded to a personality's length.
    static Personality as_read, personality;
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
    stamp_for_programming(personality, today_mmddyy());

    SessionJob job{.program = "qvrwt", .mode = "write", .port_index = port_index,
                   .file_name = full_path(path), .file_path = path};
    // Once the radio holds this record, the file gets the date of
    // programming and the tone copy too; what stops that is told once the
    // radio is done with.
    WriteRequest request{.personality = &personality, .backup = backup, .ask_oscillator = true,
                         .written = [&] {
                             return save_programming_date(path, as_read, personality);
                         }};
    SessionResult result = session_write(job, request, box_view());
    screen_stop();
    record(result);
    return result.outcome == TransferOutcome::done ? WRITER_VERIFIED : WRITER_NOT_WRITTEN;
}

int write_raw_image(const char* path)
{
    // The image is read before the port is opened: only a regular file of
    // exactly one image goes to the radio (a pipe is never waited on). A
    // file that cannot be read at all ends as a failed transfer.
    std::vector<uint8_t> bytes;
    long length = 0;
    bool readable = file_read(path, bytes, IMAGE_SIZE, &length);
    if ((readable && length != static_cast<long>(IMAGE_SIZE)) || (!readable && errno == EINVAL))
        return refuse_wrong_type();

    SessionJob job{.program = "qvrwt", .mode = "raw write", .port_index = read_port_config(),
                   .file_name = full_path(path), .file_path = path};
    SessionResult result =
        session_raw_write(job, readable ? bytes.data() : nullptr, box_view());
    screen_stop();
    record(result);
    return result.outcome == TransferOutcome::done ? WRITER_VERIFIED : WRITER_NOT_WRITTEN;
}

}  // namespace

int writer_run(const char* path, bool raw_mode, bool backup)
{
    screen_start_tool();
    return raw_mode ? write_raw_image(path) : write_personality(path, backup);
}
