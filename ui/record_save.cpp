#include "ui/record_save.h"

#include <cerrno>

#include "platform/platform.h"

const char* record_save_problem(const std::string& path, const void* data, size_t size)
{
    // A file marked read-only is never replaced, although the rename of an
    // atomic save would do it.
    if (file_read_only(path))
        return "Could not open file.";
    if (file_save_atomic(path, data, size))
        return nullptr;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
        return "Cannot save file - disk full";
    return "Could not open file.";
}
