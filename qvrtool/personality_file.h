// Personality files as the subcommands open them: a file that cannot be
// read, or that is not 1288 bytes, is reported on standard error.
#pragma once

#include <string>

#include "common/personality.h"

// Loads path into p; false after one message naming the file and why.
bool load_personality_file(const std::string& path, Personality& p);
