// qvrimg: converts between raw radio image files and personality files,
// without a radio. The image is built and read exactly as the writer and
// the reader build and read it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/decoder.h"
#include "image/encoder.h"
#include "common/personality.h"
#include "platform/platform.h"
#include "image/radio_image.h"

namespace {

const char* const USAGE_LINE =
    "usage: qvrimg decode IMAGE PERSONALITY [LEVEL] | qvrimg encode PERSONALITY ALIGNMENT IMAGE";

const char* const HELP_TEXT =
    "Usage: qvrimg decode IMAGE PERSONALITY [LEVEL]\n"
    "       qvrimg encode PERSONALITY ALIGNMENT IMAGE\n"
    "\n"
    "decode  Converts the 512-byte radio image file IMAGE into the personality\n"
    "        file PERSONALITY, as the reader saves a radio it has read. LEVEL is\n"
    "        the radio's software level (for example 16); without it the radio\n"
    "        software version stays empty.\n"
    "encode  Converts the 1288-byte personality file PERSONALITY into the radio\n"
    "        image file IMAGE, as the writer builds it for a radio, around the\n"
    "        alignment areas taken from the 512-byte file ALIGNMENT (its other\n"
    "        bytes are ignored); \"-\" for ALIGNMENT leaves them all zero. No date\n"
    "        is stamped and the personality file is not changed.\n"
    "\n"
    "An output file is replaced only when the whole conversion succeeded.\n";

// Returns the exit status for a failed conversion, so callers can report and leave in one
// statement.
int fail(const std::string& message)
{
    std::fprintf(stderr, "qvrimg: %s\n", message.c_str());
    return 1;
}

// Reads a file that must be exactly one radio image long.
bool read_image(const std::string& path, RadioImage& image, std::string& error)
{
    std::vector<uint8_t> bytes;
    long length = -1;
    if (!file_read(path, bytes, IMAGE_SIZE, &length)) {
        error = "cannot read " + path;
        return false;
    }
    // Both counts must match, because the memcpy below takes IMAGE_SIZE bytes from the vector and
    // would run past the end of a shorter one. The image stays untouched on failure.
    if (length != static_cast<long>(IMAGE_SIZE) || bytes.size() != IMAGE_SIZE) {
        error = path + " is not a radio image: " + std::to_string(length) + " bytes, not " +
                std::to_string(IMAGE_SIZE);
        return false;
    }
    std::memcpy(image.bytes, bytes.data(), IMAGE_SIZE);
    return true;
}

bool valid_level(const std::string& level)
{
    // Accepts one to three digits: "16" passes, while "", "1000" and "-1" do not.
    if (level.empty() || level.size() > 3)
        return false;
    for (char c : level)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int run_decode(const std::string& image_path, const std::string& personality_path,
               const char* level)
{
    // Checked before any file is opened, so a bad argument costs no work. A null level means that
    // the argument was left out, which is allowed.
    if (level && !valid_level(level))
        return fail(std::string("LEVEL must be a decimal number of up to 3 digits, not \"") +
                    level + "\"");
    static RadioImage image;
    std::string error;
    if (!read_image(image_path, image, error))
        return fail(error);
    // A blank image is refused before decoding, so no personality file is written from it.
    if (image_blank(image))
        return fail(image_path + ": " + RADIO_BLANK_MESSAGE);
    static Personality p;
    // Whatever the decoder does not set is then saved as zero.
    personality_clear(p);
    decode_image(image, p);
    // The level comes from the command line, not from the image. It is stored after the decode, so
    // the decode cannot overwrite it.
    if (level)
        decode_software_level(level, p);
    if (!personality_save(personality_path, p))
        return fail("cannot write " + personality_path + ": " + std::strerror(errno));
    return 0;
}

int run_encode(const std::string& personality_path, const std::string& alignment_path,
               const std::string& image_path)
{
    // Loading comes first, so a missing or wrongly sized personality ends the run before the
    // alignment file is touched.
    static Personality p;
    switch (personality_load(personality_path, p)) {
    case PERSONALITY_LOADED:
        break;
    case PERSONALITY_CANNOT_OPEN:
        return fail("cannot read " + personality_path);
    case PERSONALITY_WRONG_LENGTH:
        return fail(personality_path + " is not a personality file: not " +
                    std::to_string(PERSONALITY_SIZE) + " bytes");
    }

    static RadioImage image;
    // Starts from a cleared image, which is also what the alignment areas keep when "-" is given.
    image_clear(image);
    if (alignment_path != "-") {
        static RadioImage alignment;
        std::string error;
        if (!read_image(alignment_path, alignment, error))
            return fail(error);
        // Each area goes to the same offset it has in the source, and the rest of the alignment
        // file is left out. This happens before encoding, so the encoder works on an image that
        // already holds these areas.
        for (const AlignmentArea& area : alignment_areas)
            std::memcpy(image.bytes + area.offset, alignment.bytes + area.offset,
                        static_cast<size_t>(area.length));
    }
    encode_personality(p, image);
    // The only write of this command, reached once all inputs have been read and accepted.
    if (!file_save_atomic(image_path, image.bytes, IMAGE_SIZE))
        return fail("cannot write " + image_path + ": " + std::strerror(errno));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Drops the program name, so args[0] is argv[1] and the optional level, args[3], is argv[4].
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(HELP_TEXT, stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("qvrimg %s\n", QVR_VERSION);
        return 0;
    }
    // An omitted level is passed as a null pointer, which run_decode tells apart from an empty
    // string; an empty one is refused.
    if (!args.empty() && args[0] == "decode" && (args.size() == 3 || args.size() == 4))
        return run_decode(args[1], args[2], args.size() == 4 ? argv[4] : nullptr);
    if (!args.empty() && args[0] == "encode" && args.size() == 4)
        return run_encode(args[1], args[2], args[3]);
    std::fprintf(stderr, "qvrimg: %s\n", USAGE_LINE);
    // Status 2 marks wrong usage, as against 1 for a conversion that failed.
    return 2;
}
