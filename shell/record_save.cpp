/*
 * Saves a block of data through file_save_atomic and turns its errno into a message, with lack of
 * space told apart.
 */
#include "record_save.h"

#include <cerrno>

#include "platform.h"

const char* record_save_problem(const std::string& path, const void* data, size_t size)
{
    if (file_save_atomic(path, data, size))
        return nullptr;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
        return "Cannot save file - disk full";
    return "Could not open file.";
}
