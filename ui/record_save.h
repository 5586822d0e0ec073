// Writing the record of a save dialog (a personality, a tracking file) to
// its file: the bytes exactly as held in memory, saved atomically, so that a
// failed save never leaves a truncated file or loses the previous one.
#pragma once

#include <cstddef>
#include <string>

// The question asked before an existing file is replaced.
constexpr const char* FILE_EXISTS_QUESTION = "File exists. Press 'Y' to overwrite, 'N' to quit.";

// Saves size bytes at path. nullptr when saved; otherwise the file is as it
// was and the message says why: "Cannot save file - disk full" when the file
// system (or the file size limit) has no room, else "Could not open file."
// (also for an existing file marked read-only).
const char* record_save_problem(const std::string& path, const void* data, size_t size);
