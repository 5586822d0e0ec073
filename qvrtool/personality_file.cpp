/*
 * Loads a personality file and turns each way it can fail into one message on standard error.
 */
#include "qvrtool/personality_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/text.h"
#include "platform/platform.h"

bool load_personality_file(const std::string& path, Personality& p)
{
    // Cleared first, so that an errno left by earlier work is not printed as the reason.
    errno = 0;
    switch (personality_load(path, p)) {
    case PERSONALITY_LOADED:
        return true;
    case PERSONALITY_CANNOT_OPEN:
        std::fprintf(stderr, "qvrtool: cannot read %s: %s\n", shown_utf8(path).c_str(),
                     errno ? std::strerror(errno) : "not a regular file");
        return false;
    case PERSONALITY_WRONG_LENGTH:
        std::fprintf(stderr, "qvrtool: %s is not a personality file (%ld bytes, not %zu)\n",
                     shown_utf8(path).c_str(), file_length(path), PERSONALITY_SIZE);
        return false;
    }
    // A result outside the listed ones counts as a failure.
    return false;
}
