// The reader's run: reads a radio into a personality file (normal mode) or
// saves its 512 bytes as they came (raw-image mode).
#pragma once

// qvrrd's exit code, whatever happened: callers learn the outcome from the
// file.
constexpr int READER_EXIT = 1;

// One whole run, from starting the screen to stopping it. Returns the exit
// code.
int reader_run(const char* path, bool raw_mode);
