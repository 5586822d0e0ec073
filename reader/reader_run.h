// The reader's run: reads a radio into a personality file (normal mode) or
// saves its 512 bytes as they came (raw-image mode).
#pragma once

// qvrrd's exit codes: the meaning qvrwt gives 1 and 0.
constexpr int READER_SAVED = 1;       // the radio was read and its file saved
constexpr int READER_NOT_SAVED = 0;   // refused overwrite, no answer, wrong radio,
                                      // cut read, failed save, blank radio

// One whole run, from starting the screen to stopping it. Returns the exit
// code.
int reader_run(const char* path, bool raw_mode);
